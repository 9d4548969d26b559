// The program as a screen reader follows it: a whole test taken with the keys alone and
// read back through the accessibility tree and its events only, and the about box as a
// modal dialog with its links. Every event the reader was told is printed at the end,
// step by step.
#include "Figures.h"
#include "OrvennaSession.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

using e2e::AccessibleEvent;
using e2e::AccessibleNode;

const std::string kStartText =
    "Посмотрите на пять фигур, изображенных на странице.\n\nВыберите из них ту, в отношении "
    "которой вы можете сказать: Это - \"Я\".\n\nНе занимайтесь никаким логическим анализом, не "
    "раздумывайте долго. Постарайтесь почувствовать свою форму.\n";
const std::string kRankingText =
    "Проранжируйте оставшиеся фигуры в порядке вашего предпочтения\n\nПоследняя фигура, "
    "которую вы выберите, будет явно не вашей формой\n";
const std::string kResultStart = "Вы поместили на первое место Круг, это - Ваша основная фигура";

std::vector<std::string> Names(const AccessibleNode* group) {
    std::vector<std::string> names;
    if (group) {
        for (const AccessibleNode& child : group->children) {
            names.push_back(child.name);
        }
    }
    return names;
}

const AccessibleNode* Figures(const AccessibleNode& tree) {
    return tree.Find("panel", "Фигуры");
}

// What the status bar's first item shows (the bar's own name is that from Qt 6.8 on, and
// empty before).
std::string StatusText(const AccessibleNode& tree) {
    const AccessibleNode* bar =
        tree.Find([](const AccessibleNode& node) { return node.role == "status bar"; });
    return bar && !bar->children.empty() ? bar->children.front().name : std::string();
}

// A screen reader's session: the steps taken, and what the reader was told at each.
class ScreenReader : public ::testing::Test {
  protected:
    ScreenReader() {
        e2e::LaunchOptions options;
        options.screenReader = true;
        session_ = std::make_unique<e2e::OrvennaSession>(options);
    }
    ~ScreenReader() override {
        // The transcript: what a screen reader hears at each step.
        const std::vector<AccessibleEvent> events = Reader().Events();
        for (std::size_t k = 0; k < steps_.size(); ++k) {
            const std::size_t to = k + 1 < steps_.size() ? steps_[k + 1].second : events.size();
            std::cout << "[" << steps_[k].first << "]\n";
            for (std::size_t at = steps_[k].second; at < to && at < events.size(); ++at) {
                std::cout << "    " << events[at].Describe() << "\n";
            }
        }
    }

    e2e::OrvennaSession& Session() { return *session_; }
    e2e::AccessibilityReader& Reader() { return session_->Reader(); }

    // Presses the keys as a new step of the transcript; the index of its first event.
    // Each check waits for the event it needs, so a step's events that come late are
    // printed with the next step, and change no result.
    std::size_t Keys(const std::string& step, const std::vector<std::string>& keys) {
        const std::size_t from = Reader().Events().size();
        steps_.emplace_back(step, from);
        Session().User().Keys(keys);
        return from;
    }
    // Whether an event of this type about an object of this name came from `from` on.
    bool Told(std::size_t from, const std::string& type, const std::string& name, int detail = -1) {
        return Reader().WaitForEvent(
                   [&](const AccessibleEvent& event) {
                       return event.type == type && event.name == name &&
                              (detail < 0 || event.detail == detail);
                   },
                   from) >= 0;
    }
    bool ToldText(std::size_t from, const std::string& start) {
        return Reader().WaitForEvent(
                   [&](const AccessibleEvent& event) {
                       return event.type == "object:text-changed:insert" &&
                              event.name == "Сообщения" && event.data.rfind(start, 0) == 0;
                   },
                   from) >= 0;
    }

    std::unique_ptr<e2e::OrvennaSession> session_;
    std::vector<std::pair<std::string, std::size_t>> steps_;
};

TEST_F(ScreenReader, FollowsAWholeTestTakenByKeysAlone) {
    AccessibleNode tree;
    steps_.emplace_back("start", 0);
    ASSERT_TRUE(Reader().WaitForTree(
        [](const AccessibleNode& t) { return Names(Figures(t)) == e2e::StartNames(); }, &tree))
        << "the figures: " << ::testing::PrintToString(Names(Figures(tree))) << "\n"
        << Reader().Log();
    const AccessibleNode* frame = tree.Find("frame", e2e::kCaption);
    ASSERT_NE(frame, nullptr);
    for (const AccessibleNode& figure : Figures(tree)->children) {
        EXPECT_EQ(figure.role, "push button");
        EXPECT_TRUE(figure.Has("enabled") && figure.Has("showing") && figure.Has("focusable"))
            << figure.name;
        EXPECT_FALSE(figure.Has("focused")) << figure.name;
    }
    const AccessibleNode* memo = tree.Find("text", "Сообщения");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->text, kStartText);
    EXPECT_EQ(StatusText(tree), "Для выбора фигуры щелкните на ней мышью");

    // The highlight moves with the keys, in the order the figures stand, round the ends.
    const std::pair<std::string, std::string> moves[] = {
        {"Right", "Квадрат"},    {"Right", "Треугольник"}, {"Right", "Круг"},
        {"Left", "Треугольник"}, {"End", "Зигзаг"},        {"Right", "Квадрат"},
        {"Left", "Зигзаг"},      {"Home", "Квадрат"},      {"Right", "Треугольник"},
        {"Right", "Круг"}};
    for (const auto& [key, figure] : moves) {
        const std::size_t from = Keys(key, {key});
        EXPECT_TRUE(Told(from, "focus:", figure)) << key << " to " << figure;
    }
    ASSERT_TRUE(Reader().WaitForTree(
        [](const AccessibleNode& t) {
            const AccessibleNode* circle = t.Find("push button", "Круг");
            return circle && circle->Has("focused");
        },
        &tree));
    EXPECT_FALSE(tree.Find("push button", "Квадрат")->Has("focused"));

    // Each choice: the figure becomes unavailable; the first brings new instructions.
    std::size_t from = Keys("Return: the circle chosen first", {"Return"});
    EXPECT_TRUE(Told(from, "object:state-changed:enabled", "Круг", 0));
    EXPECT_TRUE(ToldText(from, "Проранжируйте оставшиеся фигуры"));
    ASSERT_TRUE(Reader().WaitForTree(
        [](const AccessibleNode& t) {
            const AccessibleNode* memo = t.Find("text", "Сообщения");
            const AccessibleNode* circle = t.Find("push button", "Круг");
            return memo && memo->text == kRankingText && circle && !circle->Has("enabled");
        },
        &tree));
    const AccessibleNode* circle = tree.Find("push button", "Круг");
    EXPECT_FALSE(circle->Has("showing") || circle->Has("focusable") || circle->Has("focused"))
        << ::testing::PrintToString(circle->states);

    // The fifth choice is heard as the result.
    const std::pair<std::string, std::string> choices[] = {
        {"Home", "Квадрат"}, {"End", "Зигзаг"}, {"Home", "Треугольник"}, {"Home", "Прямоугольник"}};
    for (const auto& [key, figure] : choices) {
        from = Keys(key, {key});
        EXPECT_TRUE(Told(from, "focus:", figure)) << key << " to " << figure;
        from = Keys("Return: " + figure + " chosen", {"Return"});
        if (figure != "Прямоугольник") {
            EXPECT_TRUE(Told(from, "object:state-changed:enabled", figure, 0)) << figure;
        }
    }

    // The result: the text, the status, and the figures renamed by rank in their new order.
    const std::vector<std::string> ranks = {"1 Круг", "2 Квадрат", "3 Зигзаг", "4 Треугольник",
                                            "5 Прямоугольник"};
    EXPECT_TRUE(ToldText(from, kResultStart));
    for (const std::string& rank : ranks) {
        EXPECT_TRUE(Told(from, "object:property-change:accessible-name", rank)) << rank;
    }
    ASSERT_TRUE(Reader().WaitForTree(
        [&](const AccessibleNode& t) { return Names(Figures(t)) == ranks; }, &tree))
        << ::testing::PrintToString(Names(Figures(tree)));
    for (const AccessibleNode& figure : Figures(tree)->children) {
        EXPECT_TRUE(figure.Has("enabled") && figure.Has("showing")) << figure.name;
    }
    memo = tree.Find("text", "Сообщения");
    EXPECT_EQ(memo->text.rfind(kResultStart, 0), 0u) << memo->text;
    EXPECT_EQ(StatusText(tree), "Для просмотра информации о фигуре щелкните на ней мышью");

    // Enter on the circle, first now, opens its help topic in a frame of its own.
    from = Keys("Home", {"Home"});
    EXPECT_TRUE(Told(from, "focus:", "1 Круг"));
    Keys("Return: the circle's help topic", {"Return"});
    const bool shown = Reader().WaitForTree(
        [](const AccessibleNode& t) {
            return t.Find([](const AccessibleNode& node) {
                return node.role == "frame" && node.name == "Справка, Круг" && node.Has("showing");
            });
        },
        &tree);
    std::string frames;
    for (const AccessibleNode& window : tree.children) {
        frames += window.role + " \"" + window.name + "\"; ";
    }
    ASSERT_TRUE(shown) << "the program's windows: " << frames;

    // Its links are links: Tab reaches the first ("квадратом", to the square's topic),
    // and Enter follows it.
    const AccessibleNode* viewer = tree.Find("frame", "Справка, Круг");
    const auto links =
        viewer->FindAll([](const AccessibleNode& node) { return node.role == "link"; });
    ASSERT_GE(links.size(), 5u);
    EXPECT_EQ(links.front()->name, "квадратом");
    EXPECT_TRUE(links.front()->actions.count("Press"));
    from = Keys("Tab in the help viewer", {"Tab"});
    EXPECT_TRUE(Told(from, "focus:", "квадратом"));
    Keys("Return: the link followed", {"Return"});
    EXPECT_TRUE(Reader().WaitForTree(
        [](const AccessibleNode& t) { return t.Find("frame", "Справка, Квадрат") != nullptr; },
        &tree));
}

TEST_F(ScreenReader, FindsTheAboutBoxAModalDialogWhoseLinksTabReaches) {
    AccessibleNode tree;
    steps_.emplace_back("start", 0);
    ASSERT_TRUE(
        Reader().WaitForTree([](const AccessibleNode& t) { return Figures(t) != nullptr; }, &tree))
        << Reader().Log();
    // F10 opens "Тест", Right "Справка" with its first item, Down "О программе".
    Keys("F10, Right, Down, Return: О программе", {"F10"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return !Session().OpenMenus().empty(); }));
    Session().User().Keys({"Right"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return Session().OpenMenus().size() == 1; }));
    Session().User().Keys({"Down", "Return"});
    const auto about = Session().WaitForWindowTitled("О программе");
    ASSERT_TRUE(about.has_value());
    Session().User().Focus(about->id);

    ASSERT_TRUE(Reader().WaitForTree(
        [](const AccessibleNode& t) {
            const AccessibleNode* dialog = t.Find("dialog", "О программе");
            return dialog && dialog->Has("modal") && dialog->Has("showing");
        },
        &tree))
        << Reader().Log();
    const AccessibleNode* dialog = tree.Find("dialog", "О программе");
    const auto links =
        dialog->FindAll([](const AccessibleNode& node) { return node.role == "link"; });
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->name.rfind("http", 0), 0u) << links[0]->name;
    EXPECT_NE(links[1]->name.find('@'), std::string::npos) << links[1]->name;
    for (const AccessibleNode* link : links) {
        EXPECT_TRUE(link->Has("focusable")) << link->name;
        EXPECT_TRUE(link->actions.count("Press")) << link->name;
    }

    // The dialog opens on OK; Tab goes to the web link, the mail link, and back to OK.
    EXPECT_TRUE(dialog->Find("push button", "OK")->Has("focused"));
    std::size_t from = Keys("Tab", {"Tab"});
    EXPECT_TRUE(Told(from, "focus:", links[0]->name));
    from = Keys("Tab", {"Tab"});
    EXPECT_TRUE(Told(from, "focus:", links[1]->name));
    from = Keys("Tab", {"Tab"});
    EXPECT_TRUE(Told(from, "focus:", "OK"));
    Keys("Return: OK", {"Return"});
    EXPECT_TRUE(Reader().WaitForTree(
        [](const AccessibleNode& t) {
            const AccessibleNode* dialog = t.Find("dialog", "О программе");
            return !dialog || !dialog->Has("showing");
        },
        &tree));
}

} // namespace
