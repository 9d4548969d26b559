// What a blind user hears: Orca follows the program under openbox, in Russian, while
// the test is taken with the keys alone. Each step waits for what Orca should say; what
// it said at every step is printed at the end. The spoken cases of the main window and
// its dialogs go here, those of the help viewer in tests/help/HelpSpokenTest.cpp; both
// are written on the one Orca fixture, e2e::SpokenSteps.
#include "SpokenSteps.h"

#include <tuple>

namespace {

class Spoken : public e2e::SpokenSteps {};

// Once the window is there, the instructions are read whole, in one breath.
TEST_F(Spoken, StartUpReadsTheInstructions) {
    int at = -1;
    ASSERT_TRUE(Heard(0, "Посмотрите на пять фигур", &at)) << Transcript();
    const std::string said = Speech().Utterances()[std::size_t(at)];
    for (const char* part : {"Выберите из них ту", "Постарайтесь почувствовать свою форму"}) {
        EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << Transcript();
    }
}

// The whole test by keys: what each step must make Orca say.
TEST_F(Spoken, AWholeTestTakenByKeys) {
    // The instructions, whole, once the window is there.
    int at = -1;
    EXPECT_TRUE(Heard(0, "Посмотрите на пять фигур", &at)) << Transcript();
    EXPECT_TRUE(Heard(std::size_t(std::max(at, 0)), "Постарайтесь почувствовать свою форму"))
        << Transcript();

    // Every key that moves the highlight names the figure, the first one too.
    const std::pair<std::string, std::string> moves[] = {
        {"Right", "Квадрат"},     {"Right", "Треугольник"}, {"Right", "Круг"},
        {"Left", "Треугольник"},  {"End", "Зигзаг"},        {"Home", "Квадрат"},
        {"Right", "Треугольник"}, {"Right", "Круг"}};
    for (const auto& [key, figure] : moves) {
        const std::size_t from = Keys(key + ": " + figure, {key});
        EXPECT_TRUE(Heard(from, figure)) << key << " to " << figure << "\n" << Transcript(from);
    }

    // A choice names the figure; the first brings the ranking instructions, the later
    // ones the number of figures left.
    std::size_t from = Keys("Return: the circle chosen first", {"Return"});
    EXPECT_TRUE(Heard(from, "Выбран Круг")) << Transcript(from);
    EXPECT_TRUE(Heard(from, "Проранжируйте оставшиеся фигуры")) << Transcript(from);
    EXPECT_TRUE(Heard(from, "будет явно не вашей формой")) << Transcript(from);
    const std::tuple<std::string, std::string, std::string> choices[] = {
        {"Home", "Квадрат", "Осталось выбрать три фигуры"},
        {"End", "Зигзаг", "Осталось выбрать две фигуры"},
        {"Home", "Треугольник", "Осталось выбрать одну фигуру"}};
    for (const auto& [key, figure, left] : choices) {
        from = Keys(key + ": " + figure, {key});
        EXPECT_TRUE(Heard(from, figure)) << Transcript(from);
        from = Keys("Return: " + figure + " chosen", {"Return"});
        EXPECT_TRUE(Heard(from, "Выбран " + figure)) << Transcript(from);
        EXPECT_TRUE(Heard(from, left)) << Transcript(from);
    }

    // The fifth choice: the result, whole, before anything else.
    from = Keys("Home: the rectangle, the last", {"Home"});
    EXPECT_TRUE(Heard(from, "Прямоугольник")) << Transcript(from);
    from = Keys("Return: the rectangle chosen, the result", {"Return"});
    EXPECT_TRUE(Heard(from, "Вы поместили на первое место Круг, это - Ваша основная фигура", &at))
        << Transcript(from);
    // Orca echoes the key first.
    const std::vector<std::string> said = Speech().Utterances();
    for (std::size_t k = from; k < std::size_t(std::max(at, 0)) && k < said.size(); ++k) {
        EXPECT_EQ(said[k].rfind("return", 0), 0u) << "said before the result: " << said[k];
    }
    // In one breath, to its end; then the status line.
    const std::string result = at >= 0 ? said[std::size_t(at)] : std::string();
    for (const char* part : {"Остальные четыре фигуры", "наибольшие трудности"}) {
        EXPECT_NE(result.find(part), std::string::npos) << part << "\n" << Transcript(from);
    }
    EXPECT_TRUE(Heard(std::size_t(std::max(at, 0)), "Для просмотра информации о фигуре"))
        << Transcript(from);

    // The ranked figures, with the same keys, by rank and name.
    const std::pair<std::string, std::string> ranked[] = {{"Home", "1 Круг"},
                                                          {"Right", "2 Квадрат"},
                                                          {"Right", "3 Зигзаг"},
                                                          {"End", "5 Прямоугольник"}};
    for (const auto& [key, figure] : ranked) {
        from = Keys(key + ": " + figure, {key});
        EXPECT_TRUE(Heard(from, figure)) << key << " to " << figure << "\n" << Transcript(from);
    }
    for (const std::string& said : Speech().Utterances()) {
        EXPECT_EQ(said.find("—"), std::string::npos) << said;
        EXPECT_EQ(said.find("Строка состояния строка состояния"), std::string::npos) << said;
    }
}

// The menus by keys: each move reads the menu and its active item, and "Начать заново"
// reads the instructions again.
TEST_F(Spoken, MenusAndRestart) {
    ASSERT_TRUE(Heard(0, "Постарайтесь почувствовать свою форму")) << Transcript();
    std::size_t from = Keys("Right: the square", {"Right"});
    EXPECT_TRUE(Heard(from, "Квадрат")) << Transcript(from);
    from = Keys("Return: the square chosen", {"Return"});
    EXPECT_TRUE(Heard(from, "Проранжируйте")) << Transcript(from);

    // F10 opens the first menu with no item active yet: its name is read.
    from = Keys("F10: the menu Тест", {"F10"});
    int at = -1;
    EXPECT_TRUE(Heard(from, "Тест", &at)) << Transcript(from);
    // Each move to the next menu reads its name, then its active item; not the message
    // area that the window's focus returns to while the next menu opens.
    const std::tuple<std::string, std::string, std::string> moves[] = {
        {"Right", "Справка", "О тесте"}, {"Left", "Тест", "Начать заново"}};
    std::size_t last = std::size_t(std::max(at, 0));
    for (const auto& [key, menu, item] : moves) {
        from = Keys(key + ": the menu " + menu, {key});
        int named = -1;
        EXPECT_TRUE(Heard(from, menu, &named)) << key << "\n" << Transcript(from);
        EXPECT_TRUE(Heard(std::size_t(std::max(named, 0)), item, &at))
            << key << ": " << item << " after " << menu << "\n"
            << Transcript(from);
        // The message area was not read between the last move's words and this name.
        EXPECT_FALSE(Said(last, std::size_t(std::max(named, 0)), "Сообщения")) << Transcript(last);
        last = std::size_t(std::max(at, 0));
    }

    from = Keys("Return: Начать заново", {"Return"});
    EXPECT_TRUE(Heard(from, "Посмотрите на пять фигур")) << Transcript(from);
    EXPECT_TRUE(Heard(from, "Постарайтесь почувствовать свою форму")) << Transcript(from);
    from = Keys("Right: the square again", {"Right"});
    EXPECT_TRUE(Heard(from, "Квадрат")) << Transcript(from);
}

// Tab goes from the figures to the message area, read there line by line with the
// arrows, and back to the figures, whose keys name them again.
TEST_F(Spoken, TabToTheMessagesReadsThemLineByLine) {
    // The window opens with the message area focused, as ever.
    int at = -1;
    ASSERT_TRUE(Heard(0, "Сообщения", &at)) << Transcript();
    EXPECT_TRUE(Heard(std::size_t(at), "Постарайтесь почувствовать свою форму")) << Transcript();
    std::size_t from = Keys("Tab: the figures", {"Tab"});
    EXPECT_TRUE(Heard(from, "Фигуры")) << Transcript(from);
    from = Keys("Tab: the message area", {"Tab"});
    EXPECT_TRUE(Heard(from, "Сообщения")) << Transcript(from);
    from = Keys("Down: the blank line", {"Down"});
    from = Keys("Down: the first line of the choice", {"Down"});
    EXPECT_TRUE(Heard(from, "Выберите из них ту")) << Transcript(from);
    from = Keys("Up: the blank line", {"Up"});
    from = Keys("Up: the first line", {"Up"});
    EXPECT_TRUE(Heard(from, "Посмотрите на пять фигур")) << Transcript(from);

    from = Keys("Tab: back to the figures", {"Tab"});
    EXPECT_TRUE(Heard(from, "Фигуры")) << Transcript(from);
    from = Keys("Right: the square", {"Right"});
    EXPECT_TRUE(Heard(from, "Квадрат")) << Transcript(from);
}

} // namespace
