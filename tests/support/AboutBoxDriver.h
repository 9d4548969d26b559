// Shows the about box from a test: its modal loop runs while the test acts on it.
#pragma once

#include "Unit1.h"
#include "Unit3.h"

#include <QTimer>
#include <functional>

namespace orvenna_test {

struct TAboutBoxShowing {
    TModalResult Result = mrNone; // what ShowModal returned, when the test called it
    bool TimedOut = false;        // nothing closed the box: the safety net did, after 5 s
};

// Shows the about box the way `open` does (its ShowModal when not given; the menu
// command, for instance) and runs `whileShown` once its modal loop is running;
// `whileShown` is expected to close it. A safety net closes it with mrCancel after five
// seconds, so that a broken close cannot hang the test; both timers end with the
// showing, so neither reaches a later one.
inline TAboutBoxShowing ShowAboutBox(const std::function<void()>& whileShown,
                                     const std::function<void()>& open = nullptr) {
    TAboutBoxShowing showing;
    QTimer act, safety;
    act.setSingleShot(true);
    safety.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, whileShown);
    QObject::connect(&safety, &QTimer::timeout, [&showing] {
        showing.TimedOut = true;
        AboutBox->ModalResult = mrCancel;
    });
    act.start(0);
    safety.start(5000);
    if (open) {
        open();
    } else {
        showing.Result = AboutBox->ShowModal();
    }
    act.stop();
    safety.stop();
    return showing;
}

// "Справка → О программе", the box closed with its OK button once it shows.
inline TAboutBoxShowing AboutBoxFromTheMenu() {
    return ShowAboutBox([] { AboutBox->OKButton->click(); }, [] { Form1->N6->trigger(); });
}

} // namespace orvenna_test
