// Plays the event storm's events on the main window, as the window system and the user
// would, and keeps what it saw go wrong while playing them: a help call for a topic the
// state does not allow, an about box that did not show as a modal window or did not
// close, "О тесте" that did not open its topic.
#pragma once

#include "MainWindowFixture.h"
#include "StormChecks.h"
#include "StormEvent.h"
#include "StormStats.h"

namespace orvenna_test {

class TStormPlayer {
  public:
    explicit TStormPlayer(MainWindowDriver& window) : window_(window) {}

    // Back to a fresh start: no button held, the window restored, a new test, and the
    // pointer at one place outside the window; nothing pending.
    void Reset();
    void Apply(const TStormEvent& event);
    // The help calls as they come, from the window's help handler.
    void OnHelp(const THelpCall& call);

    // Whether the highlight was last set by a key, which leaves the cursor as it was.
    bool KeyHighlight() const { return keyHighlight_; }

    TFailure Pending; // the first thing that went wrong while playing, until Reset
    TStormStats Stats;

  private:
    void ShowAboutBox(const TStormEvent& event);
    void CloseAboutBox(TCloseBy closeBy);

    MainWindowDriver& window_;
    bool keyHighlight_ = false;
    int aboutTestCalls_ = 0;
};

} // namespace orvenna_test
