// Finding and searching the help's text: folding, the find's matches, the words of a
// search, the line shown for a result, and the full-text index over the built help file.
#include "HelpSearch.h"
#include "HelpFind.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The topics of the help file the build made, as the viewer shows them.
std::vector<THelpPage> BuiltPages() {
    THelpBook book;
    return HelpPages(book, QStringLiteral(ORVENNA_BUILT_HELP_FILE));
}

std::vector<THelpContext> Contexts(const std::vector<THelpFound>& found) {
    std::vector<THelpContext> contexts;
    for (const THelpFound& hit : found) {
        contexts.push_back(hit.Context);
    }
    return contexts;
}

} // namespace

TEST(HelpFind, FoldsCaseAndYoLetterForLetter) {
    EXPECT_EQ(FoldForFinding(QStringLiteral("ЕЩЁ Ещё ёлка Word")),
              QStringLiteral("еще еще елка word"));
    const QString text = QStringLiteral("Всё ЁЖИК");
    EXPECT_EQ(FoldForFinding(text).size(), text.size());
}

TEST(HelpFind, FindsEveryOccurrenceWhateverTheCaseAndYo) {
    struct Case {
        const char* text;
        const char* query;
        std::vector<int> found;
    };
    const Case cases[] = {
        {"ещё и ЕЩЕ, и Ещё", "еще", {0, 6, 13}},
        {"ещё и ЕЩЕ", "ЕЩЁ", {0, 6}},
        {"аааа", "аа", {0, 2}}, // one after another, not overlapping
        {"квадрат", "круг", {}},
        {"квадрат", "", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(FindAll(QString::fromUtf8(test.text), QString::fromUtf8(test.query)), test.found);
    }
}

TEST(HelpFind, AWordIsFoundOnlyWhereItBeginsAWord) {
    const QString text = QStringLiteral("Конфликт и лидерство, Лидер.");
    EXPECT_EQ(FindWordStart(text, QStringLiteral("лидер")), 11);
    EXPECT_EQ(FindWordStart(text, QStringLiteral("ликт")), -1) << "inside a word";
    EXPECT_EQ(FindWordStart(text, QStringLiteral("конф")), 0);
}

TEST(HelpFind, TheWordsOfASearchAreItsLettersAndDigitsFolded) {
    EXPECT_EQ(SearchWords(QStringLiteral("  Лидер,  ЁЖ-2 ")),
              QStringList({QStringLiteral("лидер"), QStringLiteral("еж"), QStringLiteral("2")}));
    // What FTS5 would take for its own syntax is no word at all.
    EXPECT_TRUE(SearchWords(QStringLiteral("\"* ^ () : + -")).isEmpty());
    EXPECT_EQ(SearchWords(QStringLiteral("NEAR(круг")),
              QStringList({QStringLiteral("near"), QStringLiteral("круг")}));
}

TEST(HelpSearch, APageIsTheDisplayedTextWithoutItsMarkup) {
    const QString text = HelpPageText(
        QStringLiteral("Круг"),
        QStringLiteral("Первый [квадрат](10) абзац.\n\n## Заголовок\n\n- пункт **раз**"));
    EXPECT_EQ(text, QStringLiteral("Круг\nПервый квадрат абзац.\nЗаголовок\nпункт **раз**"));
}

TEST(HelpSearch, TheLineOfAResultIsCutAtWordsAroundTheFirstWordFound) {
    const QString text =
        QStringLiteral("Заголовок\nНачало строки, в которой слово лидерство стоит далеко от "
                       "начала и от конца, так что строка обрезана с обеих сторон, как и должно "
                       "быть в списке результатов поиска.\nДругая строка");
    const QString line = LineAround(text, {QStringLiteral("лидер")});
    ASSERT_TRUE(line.endsWith(QStringLiteral(" …"))) << line.toStdString();
    const QString inner = line.chopped(2);
    EXPECT_TRUE(inner.contains(QStringLiteral("лидерство")));
    // A piece of the word's line, cut between words, never inside one.
    const qsizetype at = text.indexOf(inner);
    ASSERT_GE(at, 0) << inner.toStdString();
    EXPECT_FALSE(inner.contains(QLatin1Char('\n')));
    EXPECT_TRUE(at == 0 || !IsFindWordCharacter(text.at(at - 1)));
    EXPECT_FALSE(IsFindWordCharacter(text.at(at + inner.size())));
    // A word on the first line of the text is shown from the line's start.
    EXPECT_EQ(LineAround(text, {QStringLiteral("друг")}), QStringLiteral("Другая строка"));
}

// The topics of `pages` holding a word that begins with each of `words`, worked out on
// the text itself.
static std::set<THelpContext> Holding(const std::vector<THelpPage>& pages,
                                      const QStringList& words) {
    std::set<THelpContext> contexts;
    for (const THelpPage& page : pages) {
        bool all = !words.isEmpty();
        for (const QString& word : words) {
            all = all && FindWordStart(page.Text, word) >= 0;
        }
        if (all) {
            contexts.insert(page.Context);
        }
    }
    return contexts;
}

TEST(HelpSearch, FindsExactlyTheTopicsHoldingAWordThatBeginsWithEachWord) {
    const std::vector<THelpPage> pages = BuiltPages();
    ASSERT_EQ(pages.size(), 6u);
    const THelpSearch search(pages);
    ASSERT_TRUE(search.Ready());
    // Words as a reader types them, and what the full-text syntax would take for its own:
    // all are only words here.
    const char* searches[] = {"лидер",
                              "Лидер",
                              "еще",
                              "ещё",
                              "круг",
                              "квадрат порядок",
                              "ответственн",
                              "тест фигур",
                              "нетакогослова",
                              "\"",
                              "*",
                              "круг OR квадрат",
                              "NEAR(круг квадрат)",
                              "title:круг",
                              "круг\"",
                              "^круг",
                              "",
                              "   "};
    for (const char* query : searches) {
        SCOPED_TRACE(query);
        const QStringList words = SearchWords(QString::fromUtf8(query));
        const std::vector<THelpContext> found = Contexts(search.Find(QString::fromUtf8(query)));
        EXPECT_EQ(std::set<THelpContext>(found.begin(), found.end()), Holding(pages, words));
        EXPECT_EQ(std::set<THelpContext>(found.begin(), found.end()).size(), found.size());
    }
    EXPECT_FALSE(Holding(pages, {QStringLiteral("лидер")}).empty());
    EXPECT_GE(Holding(pages, {QStringLiteral("еще")}).size(), 3u) << "«еще» finds «ещё»";
    EXPECT_TRUE(search.Find(QStringLiteral("круг OR квадрат")).empty()) << "«or» is in no topic";
}

TEST(HelpSearch, ATopicNamedByTheSearchComesFirstWithItsTitleAndALineOfText) {
    const THelpSearch search(BuiltPages());
    const std::vector<THelpFound> found = search.Find(QStringLiteral("треугольник"));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].Context, 20u);
    EXPECT_EQ(found[0].Title, QStringLiteral("Треугольник"));
    EXPECT_TRUE(FoldForFinding(found[0].Line).contains(QStringLiteral("треугольник")))
        << found[0].Line.toStdString();
}

TEST(HelpSearch, AnEmptyHelpFindsNothing) {
    const THelpSearch search({});
    EXPECT_TRUE(search.Ready());
    EXPECT_TRUE(search.Find(QStringLiteral("круг")).empty());
}
