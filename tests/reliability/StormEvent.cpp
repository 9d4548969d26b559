/*
 * Turns a storm event into one readable line naming its kind and the fields that kind uses, so a
 * shrunk failing sequence can be printed. Buttons other than left, right and middle print as
 * "none". Coordinates are printed with 17 significant digits so they read back as the same double.
 */
#include "StormEvent.h"

#include <QKeySequence>
#include <sstream>

namespace orvenna_test {

namespace {

const char* ButtonName(Qt::MouseButton button) {
    return button == Qt::LeftButton     ? "left"
           : button == Qt::RightButton  ? "right"
           : button == Qt::MiddleButton ? "middle"
                                        : "none";
}

const char* CloseName(TCloseBy close) {
    const char* const names[] = {"OK button", "Enter", "close button"};
    // Indexed by the enum's value, so the order must stay that of TCloseBy: OkButton, EnterKey,
    // CloseButton.
    return names[int(close)];
}

std::string Number(double value) {
    std::ostringstream text;
    // With the default 6 digits, 2147483648 would print as 2.14748e+09 and fractional positions
    // would be rounded.
    text.precision(17);
    text << value;
    return text.str();
}

} // namespace

std::string Describe(const TStormEvent& event) {
    const std::string at = Number(event.X) + ", " + Number(event.Y);
    switch (event.Kind) {
    case TStormKind::Move:
        return "Move(" + at + ")";
    case TStormKind::Press:
        return "Press(" + at + ", " + ButtonName(event.Button) + ")";
    case TStormKind::Release:
        return "Release(" + at + ", " + ButtonName(event.Button) + ")";
    case TStormKind::Restart:
        return "Restart()";
    case TStormKind::Paint:
        return "Paint(" + at + ", " + std::to_string(event.Width) + ", " +
               std::to_string(event.Height) + ")";
    case TStormKind::Minimize:
        return "Minimize()";
    case TStormKind::Restore:
        return "Restore()";
    case TStormKind::AboutTest:
        return "AboutTest()";
    case TStormKind::Key: {
        // Only Shift and Control are named; any other modifier is left out of the text.
        std::string text = "Key(" + QKeySequence(event.Key).toString().toStdString();
        if (event.Modifiers & Qt::ShiftModifier) {
            text += ", shift";
        }
        if (event.Modifiers & Qt::ControlModifier) {
            text += ", ctrl";
        }
        return text + ")";
    }
    case TStormKind::AboutBox: {
        std::string text = "AboutBox(closed by " + std::string(CloseName(event.CloseBy));
        for (const TStormClick& click : event.Clicks) {
            text += "; click " + Number(click.X) + ", " + Number(click.Y) + ", " +
                    ButtonName(click.Button);
        }
        return text + ")";
    }
    }
    // Reached only for a Kind value outside the enumerators.
    return "?";
}

} // namespace orvenna_test
