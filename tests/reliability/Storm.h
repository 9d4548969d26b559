// An event storm on the real main window: random input of every kind the window can
// get, recorded so that a failing run can be replayed and shrunk to a short sequence.
#pragma once

#include "../MainWindowFixture.h"

#include <QtGlobal>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvenna_test {

enum class TStormKind {
    Move,      // the mouse moves to (X, Y)
    Press,     // Button goes down at (X, Y)
    Release,   // Button comes up at (X, Y)
    Restart,   // "Тест → Начать заново"
    Paint,     // the window system asks to repaint the rectangle X, Y, Width, Height
    Minimize,  // the window is minimized
    Restore,   // and restored
    AboutTest, // "Справка → О тесте"
    AboutBox, // "Справка → О программе": the modal about box, Clicks meanwhile, closed
    Key, // Key is pressed and released on the main window, with Modifiers
};

// How the about box is closed.
enum class TCloseBy { OkButton, EnterKey, CloseButton };

struct TStormClick {
    double X = 0, Y = 0; // client coordinates of the main window
    Qt::MouseButton Button = Qt::LeftButton;
};

struct TStormEvent {
    TStormKind Kind = TStormKind::Move;
    double X = 0, Y = 0;
    Qt::MouseButton Button = Qt::NoButton;
    int Width = 0, Height = 0;
    TCloseBy CloseBy = TCloseBy::OkButton;
    std::vector<TStormClick> Clicks; // while the about box is open, on the main window
    Qt::Key Key = Qt::Key_unknown;
    Qt::KeyboardModifiers Modifiers;
};

// The event as a line of C++-like text, e.g. "Press(35, 35, right)".
std::string Describe(const TStormEvent& event);

// Makes random events: moves anywhere (inside, on every edge, far outside, the extreme
// 32-bit values), presses and releases of each button, left drags out of the window,
// restarts at any moment, repaints, minimize and restore, the help topic of the test,
// the about box, and keys: those the figures take, with and without modifiers, and
// others. Presses on the menu bar are left out: they open the menus, whose
// commands come as events of their own. The same seed gives the same events for the
// same run of the window.
class TStormGenerator {
  public:
    TStormGenerator(std::uint64_t seed, int menuBarHeight);

    // Appends the next event, or the few events of one gesture, to `events`; the
    // figures' places are taken from the table as it stands.
    void Next(std::vector<TStormEvent>& events);

  private:
    double X();
    double Y();
    double ExtremeValue();
    bool Chance(double probability);
    int Between(int low, int high);
    Qt::MouseButton AnyButton();
    // A place for a press: anywhere but on the menu bar.
    void PressPlace(double& x, double& y);

    std::mt19937_64 random_;
    int menuBarHeight_;
    Qt::MouseButtons held_; // the buttons held as the events so far leave them
};

} // namespace orvenna_test
