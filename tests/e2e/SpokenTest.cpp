// What a blind user hears: Orca follows the program under openbox, in Russian, while
// the test is taken with the keys alone. Each step waits for what Orca should say; what
// it said at every step is printed at the end.
#include "OrvennaSession.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>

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

TEST_F(Spoken, StartUpNamesTheMainWindow) {
    EXPECT_TRUE(Heard(0, e2e::kCaption)) << Orca().Transcript();
}

} // namespace
