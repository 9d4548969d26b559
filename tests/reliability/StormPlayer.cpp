#include "StormPlayer.h"

#include "AboutBoxDriver.h"
#include "StormChecks.h"

#include <QApplication>
#include <QKeyEvent>

namespace orvenna_test {

// The help calls as they come: the test's topic from the menu, or the topic of the
// highlighted figure once the result is shown; nothing else.
void TStormPlayer::OnHelp(const THelpCall& call) {
    if (call.File != "Base.db" || call.Command != HELP_CONTEXT || call.Window != Form1) {
        Pending = {"help call", "a help call for another file, command or window"};
    } else if (call.Data == 60) {
        ++aboutTestCalls_;
    } else if (!TestDone || HotFigure == 0 || call.Data != Figures[HotFigure].Kind * 10u) {
        Pending = {"help call", "topic " + std::to_string(call.Data) + " opened with " +
                                    (TestDone ? "the result" : "no result") + " shown and figure " +
                                    std::to_string(HotFigure) + " highlighted"};
    } else {
        ++Stats.FigureHelp;
    }
}

void TStormPlayer::Reset() {
    window_.ReleaseAll();
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    Form1->setWindowState(Qt::WindowNoState);
    // A left click on an empty spot of the client area, outside the figures' band,
    // ends any capture that a lost release has left behind.
    window_.Move(200, 80);
    window_.Click(200, 80);
    Form1->N1->trigger();
    for (int r = 1; r <= 5; ++r) {
        Ranking[r] = 0;
    }
    window_.Move(-50, -50);
    QCoreApplication::processEvents();
    Pending = {};
    keyHighlight_ = false;
}

void TStormPlayer::Apply(const TStormEvent& event) {
    const int hot = HotFigure;
    switch (event.Kind) {
    case TStormKind::Key:
        window_.Key(event.Key, event.Modifiers);
        // A key highlights without touching the cursor; a move sets it again.
        keyHighlight_ = HotFigure != hot ? HotFigure != 0 : keyHighlight_;
        break;
    case TStormKind::Move:
        window_.Move(event.X, event.Y);
        // A move the window does not see (over the messages) leaves a key's highlight.
        keyHighlight_ = keyHighlight_ && HotFigure == hot;
        break;
    case TStormKind::Press:
        window_.Press(event.X, event.Y, event.Button);
        break;
    case TStormKind::Release:
        window_.Release(event.X, event.Y, event.Button);
        break;
    case TStormKind::Restart:
        Form1->N1->trigger();
        break;
    case TStormKind::Paint:
        Form1->Client->Invalidate(QRect(int(event.X), int(event.Y), event.Width, event.Height));
        Form1->Client->repaint();
        break;
    case TStormKind::Minimize:
        Form1->setWindowState(Form1->windowState() | Qt::WindowMinimized);
        break;
    case TStormKind::Restore:
        Form1->setWindowState(Form1->windowState() & ~Qt::WindowMinimized);
        break;
    case TStormKind::AboutTest: {
        const int before = aboutTestCalls_;
        Form1->N5->trigger();
        if (aboutTestCalls_ != before + 1) {
            Pending = {"about the test", "\"О тесте\" did not open topic 60 once"};
        }
        break;
    }
    case TStormKind::AboutBox:
        ShowAboutBox(event);
        break;
    }
    QCoreApplication::processEvents();
}

// The about box as "О программе" shows it: modal, so that clicks on the main window
// meanwhile change nothing; then closed the way the event says.
void TStormPlayer::ShowAboutBox(const TStormEvent& event) {
    bool opened = false;
    const TAboutBoxShowing showing = orvenna_test::ShowAboutBox([&] {
        opened = AboutBox->isVisible() && !Form1->isEnabled() &&
                 QApplication::activeModalWidget() == AboutBox;
        const std::string before = TableText();
        for (const TStormClick& click : event.Clicks) {
            window_.Click(click.X, click.Y, click.Button);
            ++Stats.BlockedClicks;
        }
        if (TableText() != before) {
            Pending = {"about box", "a click on the main window went through the modal "
                                    "about box"};
        }
        CloseAboutBox(event.CloseBy);
    });
    ++Stats.AboutBoxes;
    const TModalResult expected = event.CloseBy == TCloseBy::CloseButton ? mrCancel : mrOk;
    if (!opened) {
        Pending = {"about box", "the about box did not show as a modal window"};
    } else if (showing.TimedOut) {
        Pending = {"about box", "the about box did not close: " + Describe(event)};
    } else if (showing.Result != expected) {
        Pending = {"about box",
                   "the about box ended with result " + std::to_string(showing.Result)};
    }
}

// Closes the about box: a click on its OK button through the window system, Enter, or
// the window's close button.
void TStormPlayer::CloseAboutBox(TCloseBy closeBy) {
    switch (closeBy) {
    case TCloseBy::OkButton: {
        TButton* ok = AboutBox->OKButton;
        const QPointF centre = QPointF(ok->mapTo(AboutBox, ok->rect().center()));
        // Press and release as one click: nothing queued meanwhile (a timer that fell
        // due on a busy machine) comes between them.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            window_.timestamp += 1000;
            qt_handleMouseEvent(AboutBox->windowHandle(), centre, AboutBox->mapToGlobal(centre),
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::LeftButton, type, Qt::NoModifier, window_.timestamp);
        }
        QCoreApplication::processEvents();
        break;
    }
    case TCloseBy::EnterKey: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(AboutBox, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(AboutBox, &release);
        break;
    }
    case TCloseBy::CloseButton:
        AboutBox->close();
        break;
    }
}

} // namespace orvenna_test
