// What a blind user hears: Orca follows the program under openbox, in Russian, while
// the test is taken with the keys alone. Each step waits for what Orca should say; what
// it said at every step is printed at the end.
#include "OrvennaSession.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;

class Spoken : public ::testing::Test {
  protected:
    Spoken() {
        e2e::LaunchOptions options;
        options.orca = true;
        options.desktop = {1024, 768, e2e::WindowManagerKind::Openbox, 0};
        session_ = std::make_unique<e2e::OrvennaSession>(options);
        steps_.emplace_back("start", 0);
    }
    ~Spoken() override {
        Settle();
        const std::vector<std::string> said = Orca().Utterances();
        for (std::size_t k = 0; k < steps_.size(); ++k) {
            const std::size_t to = k + 1 < steps_.size() ? steps_[k + 1].second : said.size();
            std::cout << "[" << steps_[k].first << "]\n";
            for (std::size_t at = steps_[k].second; at < to && at < said.size(); ++at) {
                std::cout << "    «" << said[at] << "»\n";
            }
        }
    }

    e2e::OrvennaSession& Session() { return *session_; }
    e2e::Orca& Orca() { return session_->Speech(); }

    // Presses the keys as a new step; the index of the first utterance after them.
    std::size_t Keys(const std::string& step, const std::vector<std::string>& keys) {
        Settle();
        const std::size_t from = Orca().Utterances().size();
        steps_.emplace_back(step, from);
        Session().User().Keys(keys);
        return from;
    }
    // Waits until Orca has said nothing new for a moment, so that each step of the
    // transcript holds what that step made it say.
    void Settle() {
        std::size_t count = Orca().Utterances().size();
        int quiet = 0;
        e2e::WaitUntil([&] {
            std::this_thread::sleep_for(100ms);
            const std::size_t now = Orca().Utterances().size();
            quiet = now == count ? quiet + 1 : 0;
            count = now;
            return quiet >= 5;
        });
    }
    // Whether Orca says something that holds `text`, from the utterance `from` on; the
    // index of that utterance in `*at` when given.
    bool Heard(std::size_t from, const std::string& text, int* at = nullptr) {
        const int found = Orca().WaitForUtterance(text, from);
        if (at) {
            *at = found;
        }
        return found >= 0;
    }

    std::unique_ptr<e2e::OrvennaSession> session_;
    std::vector<std::pair<std::string, std::size_t>> steps_;
};

// Once the window is there, the instructions are read whole, in one breath.
TEST_F(Spoken, StartUpReadsTheInstructions) {
    int at = -1;
    ASSERT_TRUE(Heard(0, "Посмотрите на пять фигур", &at)) << Orca().Transcript();
    const std::string said = Orca().Utterances()[std::size_t(at)];
    for (const char* part : {"Выберите из них ту", "Постарайтесь почувствовать свою форму"}) {
        EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << Orca().Transcript();
    }
}

// The whole test by keys: what each step must make Orca say.
TEST_F(Spoken, AWholeTestTakenByKeys) {
    // The instructions, whole, once the window is there.
    int at = -1;
    EXPECT_TRUE(Heard(0, "Посмотрите на пять фигур", &at)) << Orca().Transcript();
    EXPECT_TRUE(Heard(std::size_t(std::max(at, 0)), "Постарайтесь почувствовать свою форму"))
        << Orca().Transcript();

    // Every key that moves the highlight names the figure, the first one too.
    const std::pair<std::string, std::string> moves[] = {
        {"Right", "Квадрат"},     {"Right", "Треугольник"}, {"Right", "Круг"},
        {"Left", "Треугольник"},  {"End", "Зигзаг"},        {"Home", "Квадрат"},
        {"Right", "Треугольник"}, {"Right", "Круг"}};
    for (const auto& [key, figure] : moves) {
        const std::size_t from = Keys(key + ": " + figure, {key});
        EXPECT_TRUE(Heard(from, figure)) << key << " to " << figure << "\n"
                                         << Orca().Transcript(from);
    }

    // A choice names the figure; the first brings the ranking instructions, the later
    // ones the number of figures left.
    std::size_t from = Keys("Return: the circle chosen first", {"Return"});
    EXPECT_TRUE(Heard(from, "Выбран Круг")) << Orca().Transcript(from);
    EXPECT_TRUE(Heard(from, "Проранжируйте оставшиеся фигуры")) << Orca().Transcript(from);
    EXPECT_TRUE(Heard(from, "будет явно не вашей формой")) << Orca().Transcript(from);
    const std::tuple<std::string, std::string, std::string> choices[] = {
        {"Home", "Квадрат", "Осталось выбрать три фигуры"},
        {"End", "Зигзаг", "Осталось выбрать две фигуры"},
        {"Home", "Треугольник", "Осталось выбрать одну фигуру"}};
    for (const auto& [key, figure, left] : choices) {
        from = Keys(key + ": " + figure, {key});
        EXPECT_TRUE(Heard(from, figure)) << Orca().Transcript(from);
        from = Keys("Return: " + figure + " chosen", {"Return"});
        EXPECT_TRUE(Heard(from, "Выбран " + figure)) << Orca().Transcript(from);
        EXPECT_TRUE(Heard(from, left)) << Orca().Transcript(from);
    }

    // The fifth choice: the result, whole, before anything else.
    from = Keys("Home: the rectangle, the last", {"Home"});
    EXPECT_TRUE(Heard(from, "Прямоугольник")) << Orca().Transcript(from);
    from = Keys("Return: the rectangle chosen, the result", {"Return"});
    EXPECT_TRUE(Heard(from, "Вы поместили на первое место Круг, это - Ваша основная фигура", &at))
        << Orca().Transcript(from);
    // Orca echoes the key first.
    const std::vector<std::string> said = Orca().Utterances();
    for (std::size_t k = from; k < std::size_t(std::max(at, 0)) && k < said.size(); ++k) {
        EXPECT_EQ(said[k].rfind("return", 0), 0u) << "said before the result: " << said[k];
    }
    // In one breath, to its end; then the status line.
    const std::string result = at >= 0 ? said[std::size_t(at)] : std::string();
    for (const char* part : {"Остальные четыре фигуры", "наибольшие трудности"}) {
        EXPECT_NE(result.find(part), std::string::npos) << part << "\n" << Orca().Transcript(from);
    }
    EXPECT_TRUE(Heard(std::size_t(std::max(at, 0)), "Для просмотра информации о фигуре"))
        << Orca().Transcript(from);

    // The ranked figures, with the same keys, by rank and name.
    const std::pair<std::string, std::string> ranked[] = {{"Home", "1 Круг"},
                                                          {"Right", "2 Квадрат"},
                                                          {"Right", "3 Зигзаг"},
                                                          {"End", "5 Прямоугольник"}};
    for (const auto& [key, figure] : ranked) {
        from = Keys(key + ": " + figure, {key});
        EXPECT_TRUE(Heard(from, figure)) << key << " to " << figure << "\n"
                                         << Orca().Transcript(from);
    }
    for (const std::string& said : Orca().Utterances()) {
        EXPECT_EQ(said.find("—"), std::string::npos) << said;
        EXPECT_EQ(said.find("Строка состояния строка состояния"), std::string::npos) << said;
    }
}

// The menus by keys: moving to the next menu reads its item, and "Начать заново" reads
// the instructions again.
TEST_F(Spoken, MenusAndRestart) {
    ASSERT_TRUE(Heard(0, "Постарайтесь почувствовать свою форму")) << Orca().Transcript();
    std::size_t from = Keys("Right: the square", {"Right"});
    from = Keys("Return: the square chosen", {"Return"});
    EXPECT_TRUE(Heard(from, "Проранжируйте")) << Orca().Transcript(from);

    from = Keys("F10: the menu Тест", {"F10"});
    EXPECT_TRUE(Heard(from, "Тест")) << Orca().Transcript(from);
    // The next menu opens with its first item, which is read last, not the message area
    // that the window's focus returns to meanwhile.
    from = Keys("Right: the menu Справка", {"Right"});
    int at = -1;
    EXPECT_TRUE(Heard(from, "О тесте", &at)) << Orca().Transcript(from);
    Settle();
    EXPECT_EQ(Orca().Transcript(std::size_t(std::max(at, 0))).find("Сообщения"), std::string::npos)
        << Orca().Transcript(from);
    from = Keys("Left: the menu Тест again", {"Left"});
    EXPECT_TRUE(Heard(from, "Начать заново")) << Orca().Transcript(from);

    from = Keys("Return: Начать заново", {"Return"});
    EXPECT_TRUE(Heard(from, "Посмотрите на пять фигур")) << Orca().Transcript(from);
    EXPECT_TRUE(Heard(from, "Постарайтесь почувствовать свою форму")) << Orca().Transcript(from);
    from = Keys("Right: the square again", {"Right"});
    EXPECT_TRUE(Heard(from, "Квадрат")) << Orca().Transcript(from);
}

// Tab goes from the figures to the message area, read there line by line with the
// arrows, and back to the figures, whose keys name them again.
TEST_F(Spoken, TabToTheMessagesReadsThemLineByLine) {
    // The window opens with the message area focused, as ever.
    int at = -1;
    ASSERT_TRUE(Heard(0, "Сообщения", &at)) << Orca().Transcript();
    EXPECT_TRUE(Heard(std::size_t(at), "Постарайтесь почувствовать свою форму"))
        << Orca().Transcript();
    std::size_t from = Keys("Tab: the figures", {"Tab"});
    EXPECT_TRUE(Heard(from, "Фигуры")) << Orca().Transcript(from);
    from = Keys("Tab: the message area", {"Tab"});
    EXPECT_TRUE(Heard(from, "Сообщения")) << Orca().Transcript(from);
    from = Keys("Down: the blank line", {"Down"});
    from = Keys("Down: the first line of the choice", {"Down"});
    EXPECT_TRUE(Heard(from, "Выберите из них ту")) << Orca().Transcript(from);
    from = Keys("Up: the blank line", {"Up"});
    from = Keys("Up: the first line", {"Up"});
    EXPECT_TRUE(Heard(from, "Посмотрите на пять фигур")) << Orca().Transcript(from);

    from = Keys("Tab: back to the figures", {"Tab"});
    EXPECT_TRUE(Heard(from, "Фигуры")) << Orca().Transcript(from);
    from = Keys("Right: the square", {"Right"});
    EXPECT_TRUE(Heard(from, "Квадрат")) << Orca().Transcript(from);
}

} // namespace
