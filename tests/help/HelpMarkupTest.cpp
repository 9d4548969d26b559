// The help markup: blocks and links, link targets, the HTML the viewer is given, and
// the text check the reader applies.
#include "HelpMarkup.h"
#include "CleanText.h"

#include "HelpFormat.h"

#include <gtest/gtest.h>

namespace {

using Kind = THelpBlockKind;

// A span with an empty target is plain text; Link keeps its target exactly as written, for
// comparison with what the parser gives.
THelpSpan Text(const char* text) {
    return {text, {}};
}
THelpSpan Link(const char* text, const char* target) {
    return {text, target};
}

} // namespace

// Each markup is parsed to blocks, each block a kind and its spans in order.
TEST(HelpMarkup, ParsesBlocksAndLinks) {
    struct Case {
        const char* markup;
        std::vector<THelpBlock> blocks;
    };
    // Lines of one block are joined with single blanks and trimmed, so "Две\n  строки  " gives
    // "Две строки"; a blank line, a "## " heading, a "- " item or a number such as 1 or 10 with ".
    // " starts a new block, while "##без пробела", "1.без пробела" and "1234." run on as text. A
    // link needs both brackets, a non-empty text and a target without blanks.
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
    // Whole block lists are compared, so a span split in two or a block too many fails the case.
    for (const Case& item : cases) {
        EXPECT_EQ(ParseHelpMarkup(item.markup), item.blocks) << item.markup;
    }
}

// Each target is classified, with the topic number it gives.
TEST(HelpMarkup, ClassifiesLinkTargets) {
    struct Case {
        const char* target;
        THelpTargetKind kind;
        std::int64_t topic;
    };
    // Topic targets are decimal numbers from 1 to 999999999; 0, 1000000000, a sign or trailing
    // letters make them Unknown. Outside targets are http or https in any case with a host, or
    // mailto with a recipient first; a host of non-ASCII letters, quotes or angle brackets, and
    // every other scheme, are Unknown.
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
        {"mailto:?subject=no%20one", THelpTargetKind::Unknown, 0},
        {"mailto:,b@example.org", THelpTargetKind::Unknown, 0},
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
        // Topic stays 0 for every kind but Topic.
        EXPECT_EQ(target.Topic, item.topic) << item.target;
    }
}

TEST(HelpMarkup, RendersEscapedHtmlWithOnlyFollowableLinks) {
    struct Case {
        const char* title;
        const char* body;
        const char* html;
    };
    // The title becomes h2, a heading h3; items of one kind share one ul or ol, and a change of
    // kind or a paragraph closes the list, so "1. раз 2. два - точка 3. три" gives two ol lists
    // around one ul. "030" is written out as topic:30. In the last case the link's target ends at
    // the first ")", so "javascript:alert(1" is refused and the ")" after it stays text, giving
    // "x)".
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
        // A mail link keeps its recipient and subject, nothing else.
        {"T", "[x](mailto:a@example.com?attach=/etc/passwd&subject=Hi&cc=b@example.com)",
         "<h2>T</h2>\n<p><a href=\"mailto:a@example.com?subject=Hi\">x</a></p>\n"},
        // Links the viewer would not follow show their text only.
        {"T", "[x](javascript:alert(1)) [файл](file:///etc/passwd)",
         "<h2>T</h2>\n<p>x) файл</p>\n"},
    };
    for (const Case& item : cases) {
        // The whole HTML is compared, so text and attributes must come out escaped exactly as
        // listed.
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
    // Both modes take empty text, Cyrillic, typographic marks and four-byte emoji; the body mode
    // also takes line feed, carriage return and tab. Both refuse NUL, bell, DEL, the C1 control
    // U+0085, overlong forms, surrogates, values past U+10FFFF, and cut, stray or impossible
    // bytes.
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
        // false is the mode the reader tests apply to a title, true the mode for a body.
        EXPECT_EQ(IsCleanText(item.text, false), item.single) << item.text;
        EXPECT_EQ(IsCleanText(item.text, true), item.multi) << item.text;
    }
}

TEST(HelpMarkup, LinksOutLeadToTheWebAddressOrToOneMailRecipientAndSubject) {
    struct Case {
        const char* target;
        const char* address;
    };
    // Web addresses come back unchanged. A mail address keeps its first recipient, ending at a
    // comma whether written or as %2C or %2c, and only a non-empty subject, written in lower case;
    // the scheme becomes lower case and "#" ends the address. Targets that are not outside links
    // give an empty string.
    const Case cases[] = {
        {"https://example.org/page?a=1&attach=x#top", "https://example.org/page?a=1&attach=x#top"},
        {"HTTP://example.org/", "HTTP://example.org/"},
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"MailTo:a@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com?attach=/etc/passwd&cc=b@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com?Subject=Orvenna%20help&attach=/etc/passwd",
         "mailto:a@example.com?subject=Orvenna%20help"},
        {"mailto:a@example.com?body=x&subject=Hi#frag", "mailto:a@example.com?subject=Hi"},
        {"mailto:a@example.com?attachment=~/.ssh/id_rsa&subject=", "mailto:a@example.com"},
        {"mailto:a@example.com,b@example.com?subject=Hi", "mailto:a@example.com?subject=Hi"},
        {"mailto:a@example.com%2Cb@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com%2cb@example.com", "mailto:a@example.com"},
        {"mailto:a@example.com#x?attach=/etc/passwd", "mailto:a@example.com"},
        {"mailto:?to=a@example.com", ""},
        {"30", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
    };
    for (const Case& item : cases) {
        // The address is compared whole, so a kept parameter such as cc or attach fails the case.
        EXPECT_EQ(HelpLinkAddress(item.target), item.address) << item.target;
    }
}

// Each body either stays within every bound or must report the first word of the bound it exceeds.
TEST(HelpMarkup, TellsWhichBoundABodyExceeds) {
    using namespace HelpFormat;
    const auto repeat = [](const std::string& unit, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += unit;
        }
        return text;
    };
    // A word of exactly MaxWordBytes bytes is the longest allowed.
    const std::string word(MaxWordBytes, 'x');
    // A paragraph of whole words (and blanks) of exactly the bound's length.
    const std::string fullBlock = repeat(std::string(99, 'x') + ' ', MaxBlockBytes / 100) +
                                  std::string(MaxBlockBytes % 100, 'x');
    struct Case {
        const char* what;
        std::string body;
        const char* exceeded; // the start of the message, or "" if within the bounds
    };
    // Bounds count bytes: "ж" takes two in UTF-8, so MaxWordBytes/2 of them fill a word and one
    // more exceeds it. Joined lines gain a blank per break: 42 lines of 99 x make 42·99 + 41 =
    // 4199 bytes, which this case expects to exceed the block bound. In the longest body each unit
    // is 127 x and two newlines, 129 bytes, and the tail of MaxBodyBytes%129 x brings it to
    // exactly MaxBodyBytes.
    const Case cases[] = {
        {"an empty body", "", ""},
        {"the longest word", word + " " + word + "\n" + word, ""},
        {"a word one byte longer", "a " + word + "x b", "a word"},
        {"a link whose target makes the word too long",
         "[x](https://example.org/" + std::string(MaxWordBytes, 'a') + ")", "a word"},
        {"a word of two-byte letters", repeat("ж", MaxWordBytes / 2), ""},
        {"one more letter", repeat("ж", MaxWordBytes / 2 + 1), "a word"},
        {"the most blocks", repeat("- x\n", MaxBlocks), ""},
        {"one block more", repeat("x\n\n", MaxBlocks + 1), "there are more"},
        {"one list item more", repeat("1. x\n", MaxBlocks + 1), "there are more"},
        {"blank lines are no blocks", repeat("x\n\n\n\n", MaxBlocks), ""},
        {"the longest block", fullBlock, ""},
        {"a block one byte longer", fullBlock + "x", "a paragraph"},
        {"lines joined into one block", repeat(std::string(99, 'x') + "\n", 42), "a paragraph"},
        {"a long block of a link's text only", "[" + fullBlock + "](30) [" + fullBlock + "](30)",
         "a paragraph"},
        {"the longest body",
         repeat(std::string(127, 'x') + "\n\n", MaxBodyBytes / 129) +
             std::string(MaxBodyBytes % 129, 'x'),
         ""},
        {"a body one byte longer", std::string(MaxBodyBytes + 1, ' '), "the text"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // HelpBoundExceeded gives an empty string within all bounds and otherwise a message naming
        // the bound; only its start is compared.
        const std::string exceeded = HelpBoundExceeded(item.body);
        EXPECT_EQ(exceeded.substr(0, std::string(item.exceeded).size()), item.exceeded);
        // The second check fails an unexpected message when none is expected, since substr(0, 0)
        // matches any message.
        EXPECT_EQ(exceeded.empty(), std::string(item.exceeded).empty()) << exceeded;
    }
}
