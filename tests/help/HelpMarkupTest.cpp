// The help markup: blocks and links, link targets, the HTML the viewer is given, and
// the text check the reader applies.
#include "HelpMarkup.h"

#include <gtest/gtest.h>

namespace {

using Kind = THelpBlockKind;

THelpSpan Text(const char* text) {
    return {text, {}};
}
THelpSpan Link(const char* text, const char* target) {
    return {text, target};
}

} // namespace

TEST(HelpMarkup, ParsesBlocksAndLinks) {
    struct Case {
        const char* markup;
        std::vector<THelpBlock> blocks;
    };
    const Case cases[] = {
        {"", {}},
        {"\n \n\t\n", {}},
        {"Одна строка.", {{Kind::Paragraph, {Text("Одна строка.")}}}},
        {"Две\n  строки  \n\nВторой абзац\r\n",
         {{Kind::Paragraph, {Text("Две строки")}}, {Kind::Paragraph, {Text("Второй абзац")}}}},
        {"## Заголовок\n\nТекст",
         {{Kind::Heading, {Text("Заголовок")}}, {Kind::Paragraph, {Text("Текст")}}}},
        {"Текст\n## Заголовок\nснова текст\n##без пробела",
         {{Kind::Paragraph, {Text("Текст")}},
          {Kind::Heading, {Text("Заголовок")}},
          {Kind::Paragraph, {Text("снова текст ##без пробела")}}}},
        {"- первый\n  продолжение\n- второй\n\nпосле",
         {{Kind::ListItem, {Text("первый продолжение")}},
          {Kind::ListItem, {Text("второй")}},
          {Kind::Paragraph, {Text("после")}}}},
        {"1. первый\n2. второй\n  дальше\n10. десятый\n1.без пробела\n1234. не номер",
         {{Kind::NumberedItem, {Text("первый")}},
          {Kind::NumberedItem, {Text("второй дальше")}},
          {Kind::NumberedItem, {Text("десятый 1.без пробела 1234. не номер")}}}},
        {"Вводная\n- пункт",
         {{Kind::Paragraph, {Text("Вводная")}}, {Kind::ListItem, {Text("пункт")}}}},
        {"См. [Круг](30) и [сайт](https://example.org/a?b=1).",
         {{Kind::Paragraph,
           {Text("См. "), Link("Круг", "30"), Text(" и "),
            Link("сайт", "https://example.org/a?b=1"), Text(".")}}}},
        {"[a](1)[b](2)", {{Kind::Paragraph, {Link("a", "1"), Link("b", "2")}}}},
        // What is not a whole link stays text.
        {"[без цели] и [пусто]() и [](30) и [с пробелом](3 0) и [незакрыто](30",
         {{Kind::Paragraph,
           {Text("[без цели] и [пусто]() и [](30) и [с пробелом](3 0) и "
                 "[незакрыто](30")}}}},
        {"[[вложено](10)", {{Kind::Paragraph, {Text("["), Link("вложено", "10")}}}},
        {"скобка [", {{Kind::Paragraph, {Text("скобка [")}}}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(ParseHelpMarkup(item.markup), item.blocks) << item.markup;
    }
}

TEST(HelpMarkup, ClassifiesLinkTargets) {
    struct Case {
        const char* target;
        THelpTargetKind kind;
        std::int64_t topic;
    };
    const Case cases[] = {
        {"30", THelpTargetKind::Topic, 30},
        {"60", THelpTargetKind::Topic, 60},
        {"999999999", THelpTargetKind::Topic, 999999999},
        {"0", THelpTargetKind::Unknown, 0},
        {"1000000000", THelpTargetKind::Unknown, 0},
        {"-5", THelpTargetKind::Unknown, 0},
        {"30a", THelpTargetKind::Unknown, 0},
        {"", THelpTargetKind::Unknown, 0},
        {"http://example.org/", THelpTargetKind::Outside, 0},
        {"HTTPS://example.org/path?q=1&r=2", THelpTargetKind::Outside, 0},
        {"mailto:support@example.org", THelpTargetKind::Outside, 0},
        {"https://", THelpTargetKind::Unknown, 0},
        {"https://example.org/\"onclick=", THelpTargetKind::Unknown, 0},
        {"https://example.org/<b>", THelpTargetKind::Unknown, 0},
        {"https://пример.рф/", THelpTargetKind::Unknown, 0},
        {"file:///etc/passwd", THelpTargetKind::Unknown, 0},
        {"javascript:alert(1)", THelpTargetKind::Unknown, 0},
        {"ftp://example.org/", THelpTargetKind::Unknown, 0},
        {"/usr/bin/xterm", THelpTargetKind::Unknown, 0},
        {"topic:30", THelpTargetKind::Unknown, 0},
    };
    for (const Case& item : cases) {
        const THelpTarget target = ClassifyHelpTarget(item.target);
        EXPECT_EQ(target.Kind, item.kind) << item.target;
        EXPECT_EQ(target.Topic, item.topic) << item.target;
    }
}

TEST(HelpMarkup, RendersEscapedHtmlWithOnlyFollowableLinks) {
    struct Case {
        const char* title;
        const char* body;
        const char* html;
    };
    const Case cases[] = {
        {"Круг", "Абзац.", "<h2>Круг</h2>\n<p>Абзац.</p>\n"},
        {"<b>&", "<script>alert('x')</script> \"q\"",
         "<h2>&lt;b&gt;&amp;</h2>\n<p>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; "
         "&quot;q&quot;</p>\n"},
        {"T", "## Раздел\n- один\n- два\n\nконец",
         "<h2>T</h2>\n<h3>Раздел</h3>\n<ul>\n<li>один</li>\n<li>два</li>\n</ul>\n<p>конец</p>\n"},
        {"T", "- последний", "<h2>T</h2>\n<ul>\n<li>последний</li>\n</ul>\n"},
        {"T", "1. раз\n2. два\n- точка\n\n3. три",
         "<h2>T</h2>\n<ol>\n<li>раз</li>\n<li>два</li>\n</ol>\n<ul>\n<li>точка</li>\n</ul>\n"
         "<ol>\n<li>три</li>\n</ol>\n"},
        {"T", "[Круг](30)", "<h2>T</h2>\n<p><a href=\"topic:30\">Круг</a></p>\n"},
        {"T", "[Круг](030)", "<h2>T</h2>\n<p><a href=\"topic:30\">Круг</a></p>\n"},
        {"T", "[сайт](https://example.org/?a=1&b=2)",
         "<h2>T</h2>\n<p><a href=\"https://example.org/?a=1&amp;b=2\">сайт</a></p>\n"},
        {"T", "[<i>](mailto:a@example.org)",
         "<h2>T</h2>\n<p><a href=\"mailto:a@example.org\">&lt;i&gt;</a></p>\n"},
        // Links the viewer would not follow show their text only.
        {"T", "[x](javascript:alert(1)) [файл](file:///etc/passwd)",
         "<h2>T</h2>\n<p>x) файл</p>\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(RenderHelpHtml(item.title, item.body), item.html) << item.body;
    }
}

TEST(HelpMarkup, AcceptsOnlyCleanUtf8Text) {
    struct Case {
        std::string text;
        bool single;
        bool multi;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"", true, true},
        {"Круг — фигура «гармонии».", true, true},
        {"😀 emoji", true, true},
        {"две\nстроки\tи таб\r\n", false, true},
        {"nul\0inside"s, false, false},
        {"bell\a", false, false},
        {"del\x7F", false, false},
        {"\xC2\x85 next line (C1)", false, false},
        {"\xC0\xAF overlong slash", false, false},
        {"\xE0\x80\xAF overlong 3", false, false},
        {"\xF0\x80\x80\xAF overlong 4", false, false},
        {"\xED\xA0\x80 surrogate", false, false},
        {"\xF4\x90\x80\x80 beyond U+10FFFF", false, false},
        {"\xD0", false, false},
        {"\xD0 truncated", false, false},
        {"\x80 stray continuation", false, false},
        {"\xFF", false, false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(IsCleanHelpText(item.text, false), item.single) << item.text;
        EXPECT_EQ(IsCleanHelpText(item.text, true), item.multi) << item.text;
    }
}
