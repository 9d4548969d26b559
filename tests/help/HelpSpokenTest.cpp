// The help viewer as a blind user hears it: Orca follows the program under openbox, in
// Russian; the test's topic is opened from the menu by keys, a link is followed and the
// reader goes back, with the keys alone. Each step waits for what Orca should say; what
// it said at every step is printed at the end. The spoken cases of the help viewer go
// here, those of the main window and its dialogs in tests/e2e/SpokenTest.cpp; both are
// written on the one Orca fixture, e2e::SpokenSteps.
#include "SpokenSteps.h"

namespace {

class HelpSpoken : public e2e::SpokenSteps {};

TEST_F(HelpSpoken, ATopicIsHeardByLineAndEachLinkAndTopicReachedByKeysIsNamed) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Transcript();

    // Return on "О тесте", active as "Справка" opens, opens the topic.
    std::size_t from = OpenFromHelpMenu({"Return"}, "Справка — О тесте");
    EXPECT_TRUE(Heard(from, "Справка, О тесте")) << Transcript(from);

    // The text is read a line at a time: the first paragraph's opening line, not the
    // whole topic in one breath.
    const std::size_t line = Keys("Down", {"Down"});
    EXPECT_TRUE(Heard(line, "Вельмарский тест Тервальд")) << Transcript(line);

    // Tab reaches the links in order, each read with its own text; nothing more of the
    // topic was read before the first.
    int at = -1;
    from = Keys("Tab: квадрате", {"Tab"});
    EXPECT_TRUE(Heard(from, "квадрате", &at)) << Transcript(from);
    EXPECT_FALSE(Said(line, std::size_t(std::max(at, 0)), "Как проходить тест"))
        << Transcript(line);
    from = Keys("Tab: треугольнике", {"Tab"});
    EXPECT_TRUE(Heard(from, "треугольнике")) << Transcript(from);

    // Return follows the link: the new topic is named.
    from = Keys("Return: the link followed", {"Return"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — Треугольник").has_value());
    EXPECT_TRUE(Heard(from, "Треугольник")) << Transcript(from);

    // The first link of the new topic is read with its own text, not as a link of the
    // topic left.
    const std::size_t link = Keys("Tab: the first link of the new topic", {"Tab"});
    EXPECT_TRUE(Heard(link, "квадрат")) << Transcript(link);

    // Back returns to the test's topic and names it; the link before was not read with
    // the old topic's text.
    from = Keys("Alt+Left: back", {"alt+Left"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — О тесте").has_value());
    EXPECT_TRUE(Heard(from, "О тесте", &at)) << Transcript(from);
    EXPECT_FALSE(Said(link, std::size_t(std::max(at, 0)), "квадрате")) << Transcript(link);

    // Forward names the topic again.
    from = Keys("Alt+Right: forward", {"alt+Right"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — Треугольник").has_value());
    EXPECT_TRUE(Heard(from, "Треугольник")) << Transcript(from);
}

// A numbered list's item is read by line with the number the window shows before it.
TEST_F(HelpSpoken, AListItemIsHeardWithItsNumber) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Transcript();
    const std::size_t menu = OpenFromHelpMenu({"Return"}, "Справка — О тесте");
    ASSERT_TRUE(Heard(menu, "Справка, О тесте")) << Transcript(menu);
    // The text has the focus, and the reader has said so: each Down's line comes after.
    int focused = -1;
    ASSERT_TRUE(Heard(menu, "О тесте только для чтения", &focused)) << Transcript(menu);

    // Down a line at a time, each line heard before the next key, to the list's first
    // item; how many lines come before it depends on how the window wraps them.
    int item = -1;
    for (int line = 0; line < 40 && item < 0; ++line) {
        const std::size_t from = Keys("Down", {"Down"});
        ASSERT_TRUE(Heard(from, "")) << Transcript(menu);
        const std::vector<std::string> said = Speech().Utterances();
        for (std::size_t at = std::size_t(focused); at < said.size(); ++at) {
            if (said[at].find("Посмотрите на пять фигур в окне") != std::string::npos) {
                item = int(at);
            }
        }
    }
    ASSERT_GE(item, 0) << Transcript(menu);
    EXPECT_EQ(Speech().Utterances()[std::size_t(item)].rfind("1. Посмотрите", 0), 0u)
        << Transcript(std::size_t(item));
    const std::size_t from = Keys("Down: the second item", {"Down"});
    EXPECT_TRUE(Heard(from, "2. Выберите из них ту")) << Transcript(from);
}

// Alt+Down and Alt+Up go from heading to heading, and each heading is read as the line
// the caret lands on.
TEST_F(HelpSpoken, AltDownAndAltUpReadTheNextAndThePreviousHeading) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Transcript();
    const std::size_t menu = OpenFromHelpMenu({"Return"}, "Справка — О тесте");
    ASSERT_TRUE(Heard(menu, "О тесте только для чтения")) << Transcript(menu);

    const std::pair<std::string, std::string> presses[] = {
        {"alt+Down", "Как проходить тест"},
        {"alt+Down", "Как читать результат"},
        {"alt+Up", "Как проходить тест"},
    };
    for (const auto& [key, heading] : presses) {
        const std::size_t from = Keys(key + ": " + heading, {key});
        EXPECT_TRUE(Heard(from, heading)) << Transcript(from);
    }
}

// The about box's links are read with their labels.
TEST_F(HelpSpoken, TheAboutBoxsLinksAreHeardWithTheirLabels) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Transcript();
    const std::size_t menu = OpenFromHelpMenu({"Down", "Return"}, "О программе");
    ASSERT_TRUE(Heard(menu, "OK")) << Transcript(menu);
    // Each label is read with its link, without its colon; what each Tab made Orca say
    // ends where the next Tab's words come, the last at the OK button again.
    const std::pair<std::string, std::string> tabs[] = {
        {"URL", "URL"}, {"E-Mail", "E-Mail"}, {"OK", "OK"}};
    std::size_t last = 0;
    std::string lastLabel;
    for (const auto& [step, heard] : tabs) {
        const std::size_t from = Keys("Tab: " + step, {"Tab"});
        int at = -1;
        EXPECT_TRUE(Heard(from, heard, &at)) << Transcript(from);
        if (!lastLabel.empty()) {
            EXPECT_FALSE(Said(last, std::size_t(std::max(at, 0)), lastLabel + " :"))
                << "the label's colon read out\n"
                << Transcript(last);
        }
        last = from;
        lastLabel = step;
    }
}

// The find bar says which match of how many is selected, as the word is put in and at
// each Return, and when it goes round or finds nothing; the search names its list with
// the count of topics found, and a result opened names its topic, then the word found.
TEST_F(HelpSpoken, TheFindBarsMatchesAndTheSearchsResultsAreHeard) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Transcript();
    const std::size_t menu = OpenFromHelpMenu({"Return"}, "Справка — О тесте");
    ASSERT_TRUE(Heard(menu, "О тесте только для чтения")) << Transcript(menu);

    // Each step waits for Orca to have taken its keys (it echoes them) before the next.
    // «заново» is twice in the topic, the caret at its top.
    std::size_t from = Keys("ctrl+f: the find bar", {"ctrl+f"});
    ASSERT_TRUE(Heard(from, "control")) << Transcript(from);
    from = Paste("заново");
    EXPECT_TRUE(Heard(from, "выделен")) << Transcript(from);
    EXPECT_TRUE(Heard(from, "1 из 2")) << Transcript(from);
    from = Keys("Return: the next match", {"Return"});
    EXPECT_TRUE(Heard(from, "2 из 2")) << Transcript(from);
    from = Keys("Return: round to the first", {"Return"});
    EXPECT_TRUE(Heard(from, "1 из 2, с начала")) << Transcript(from);
    from = Keys("shift+Return: round to the last", {"shift+Return"});
    EXPECT_TRUE(Heard(from, "2 из 2, с конца")) << Transcript(from);
    from = Keys("ctrl+a: the word selected", {"ctrl+a"});
    ASSERT_TRUE(Heard(from, "control")) << Transcript(from);
    from = Paste("заново щщщ");
    EXPECT_TRUE(Heard(from, "Не найдено")) << Transcript(from);
    // Esc closes the bar; what Orca says of the text it comes back to depends on how far
    // it has got with the selection's words, so nothing is asked of it here.
    Keys("Escape: back to the text", {"Escape"});

    from = Keys("ctrl+shift+f: the search field", {"ctrl+shift+f"});
    ASSERT_TRUE(Heard(from, "shift")) << Transcript(from);
    Paste("лидер");
    from = Keys("Down: into the list", {"Down"});
    EXPECT_TRUE(Heard(from, "Найдено разделов: 2")) << Transcript(from);
    EXPECT_TRUE(Heard(from, "Список с 2 элементами")) << Transcript(from);
    // The second result is another topic than the one shown.
    from = Keys("Down: the second result", {"Down"});
    ASSERT_TRUE(Heard(from, "Треугольник")) << Transcript(from);
    // The topic opens with the word found selected: its text is named by the topic's
    // title, then the word is read.
    from = Keys("Return: the topic opened", {"Return"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — Треугольник").has_value());
    int named = -1;
    EXPECT_TRUE(Heard(from, "Треугольник только для чтения", &named)) << Transcript(from);
    EXPECT_TRUE(Heard(std::size_t(std::max(named, 0)), "лидерства")) << Transcript(from);
}

} // namespace
