// A case that Orca listens to: the program under openbox, in Russian, taken with the keys
// alone. The case is a series of named steps; each records where Orca's utterances
// stood when its keys were pressed and waits for what it should make Orca say. What was
// said at every step, cut where the next step began, is printed at the end. The one
// fixture of every spoken case: the main window's in SpokenTest.cpp, the help viewer's
// in tests/help/HelpSpokenTest.cpp.
//
//   class Spoken : public e2e::SpokenSteps {};
//   TEST_F(Spoken, Something) {
//       const std::size_t from = Keys("Right: the square", {"Right"});
//       EXPECT_TRUE(Heard(from, "Квадрат")) << Transcript(from);
//   }
#pragma once

#include "OrvennaSession.h"

#include <gtest/gtest.h>

namespace e2e {

class SpokenSteps : public ::testing::Test {
  protected:
    SpokenSteps();
    ~SpokenSteps() override;

    OrvennaSession& Session() { return *session_; }
    Orca& Speech() { return session_->Speech(); }

    // Begins a step: the index of the first utterance that belongs to it.
    std::size_t Step(const std::string& name);
    // Begins a step and presses its keys; the index of the first utterance after them.
    std::size_t Keys(const std::string& name, const std::vector<std::string>& keys);

    // Waits for an utterance from `from` on that holds `text`; its index in `*at` when
    // given, -1 if none came.
    bool Heard(std::size_t from, const std::string& text, int* at = nullptr);
    // Whether an utterance said already, from `from` up to `to` (not included), holds
    // `text`; it waits for nothing.
    bool Said(std::size_t from, std::size_t to, const std::string& text);
    // A step that opens "Справка" by keys: F10 opens "Тест", Right "Справка" with its
    // first item active, then `keys` choose an item; it ends when the window titled
    // `title` is there. The index of the step's first utterance.
    std::size_t OpenFromHelpMenu(const std::vector<std::string>& keys, const std::string& title);
    // A step that puts `text` into the focused field as Ctrl+V does (typed, Cyrillic goes
    // through keys that xdotool maps while it types, which the program can read after the
    // map has changed again while the screen reader holds its keys); the index of its
    // first utterance.
    std::size_t Paste(const std::string& text);

    // The utterances from `from` on, for failure messages.
    std::string Transcript(std::size_t from = 0) { return Speech().Transcript(from); }

  private:
    std::unique_ptr<OrvennaSession> session_;
    std::vector<std::pair<std::string, std::size_t>> steps_;
};

} // namespace e2e
