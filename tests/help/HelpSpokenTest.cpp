// The help viewer as a blind user hears it: Orca follows the program under openbox, in
// Russian; the test's topic is opened from the menu by keys, a link is followed and the
// reader goes back, with the keys alone. Each step waits for what Orca should say; what
// it said at every step is printed at the end.
#include "OrvennaSession.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono_literals;

class HelpSpoken : public ::testing::Test {
  protected:
    HelpSpoken() {
        e2e::LaunchOptions options;
        options.orca = true;
        options.desktop = {1024, 768, e2e::WindowManagerKind::Openbox, 0};
        session_ = std::make_unique<e2e::OrvennaSession>(options);
        steps_.emplace_back("start", 0);
    }
    ~HelpSpoken() override {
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
    // Whether Orca says something that holds `text`, from the utterance `from` on.
    bool Heard(std::size_t from, const std::string& text) {
        return Orca().WaitForUtterance(text, from) >= 0;
    }
    // Whether anything Orca said from `from` on holds `text`, without waiting.
    bool Said(std::size_t from, const std::string& text) {
        const std::vector<std::string> said = Orca().Utterances();
        for (std::size_t at = from; at < said.size(); ++at) {
            if (said[at].find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<e2e::OrvennaSession> session_;
    std::vector<std::pair<std::string, std::size_t>> steps_;
};

TEST_F(HelpSpoken, ATopicIsHeardByLineAndEachLinkAndTopicReachedByKeysIsNamed) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Orca().Transcript();

    // F10 opens "Тест", Right "Справка" with "О тесте" active, Return opens the topic.
    Keys("F10, Right, Return: Справка, О тесте", {"F10"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return !Session().OpenMenus().empty(); }));
    Session().User().Keys({"Right"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return Session().OpenMenus().size() == 1; }));
    Session().User().Keys({"Return"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — О тесте").has_value());
    std::size_t from = steps_.back().second;
    EXPECT_TRUE(Heard(from, "О тесте")) << Orca().Transcript(from);

    // The text is read a line at a time: the first paragraph's opening line, not the
    // whole topic in one breath.
    from = Keys("Down", {"Down"});
    EXPECT_TRUE(Heard(from, "Вельмарский тест Тервальд")) << Orca().Transcript(from);
    Settle();
    EXPECT_FALSE(Said(from, "Как проходить тест")) << Orca().Transcript(from);

    // Tab reaches the links in order, each read with its own text.
    for (const char* link : {"квадрате", "треугольнике"}) {
        from = Keys(std::string("Tab: ") + link, {"Tab"});
        EXPECT_TRUE(Heard(from, link)) << Orca().Transcript(from);
    }

    // Return follows the link: the new topic is named.
    from = Keys("Return: the link followed", {"Return"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — Треугольник").has_value());
    EXPECT_TRUE(Heard(from, "Треугольник")) << Orca().Transcript(from);

    // The first link of the new topic is read with its own text, not as a link of the
    // topic left.
    from = Keys("Tab: the first link of the new topic", {"Tab"});
    EXPECT_TRUE(Heard(from, "квадрат")) << Orca().Transcript(from);
    Settle();
    EXPECT_FALSE(Said(from, "квадрате")) << Orca().Transcript(from);

    // Back returns to the test's topic and names it.
    from = Keys("Alt+Left: back", {"alt+Left"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — О тесте").has_value());
    EXPECT_TRUE(Heard(from, "О тесте")) << Orca().Transcript(from);

    // Forward names the topic again.
    from = Keys("Alt+Right: forward", {"alt+Right"});
    ASSERT_TRUE(Session().WaitForWindowTitled("Справка — Треугольник").has_value());
    EXPECT_TRUE(Heard(from, "Треугольник")) << Orca().Transcript(from);
}

// The about box's links are read with their labels.
TEST_F(HelpSpoken, TheAboutBoxsLinksAreHeardWithTheirLabels) {
    ASSERT_TRUE(Heard(0, e2e::kCaption)) << Orca().Transcript();
    Keys("F10, Right, Down, Return: Справка, О программе", {"F10"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return !Session().OpenMenus().empty(); }));
    Session().User().Keys({"Right"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return Session().OpenMenus().size() == 1; }));
    Session().User().Keys({"Down", "Return"});
    ASSERT_TRUE(Session().WaitForWindowTitled("О программе").has_value());
    ASSERT_TRUE(Heard(steps_.back().second, "OK")) << Orca().Transcript(steps_.back().second);
    for (const char* label : {"URL", "E-Mail"}) {
        const std::size_t from = Keys(std::string("Tab: ") + label, {"Tab"});
        EXPECT_TRUE(Heard(from, label)) << Orca().Transcript(from);
        Settle();
        EXPECT_FALSE(Said(from, std::string(label) + " :")) << "the label's colon read out\n"
                                                            << Orca().Transcript(from);
    }
}

} // namespace
