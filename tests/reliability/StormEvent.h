// One event of the event storm, as data that can be replayed and printed.
#pragma once

#include <QtGlobal>
#include <qnamespace.h>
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

} // namespace orvenna_test
