// The event storm: a long seeded random sequence of input on the real main window,
// checked after every event. A failure is replayed from a restarted window and shrunk
// to a short sequence that still shows it, printed with the seed.
#include "AboutBoxDriver.h"
#include "MainWindowFixture.h"
#include "Sanitizer.h"
#include "Shrink.h"
#include "StormChecks.h"
#include "StormGenerator.h"
#include "StormStats.h"
#include "Watchdog.h"

#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

using namespace orvenna_test;

namespace {

// The storm's size and seed; both can be set from outside to rerun or widen a run.
std::uint64_t EnvironmentNumber(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

class EventStorm : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The offscreen platform says at every modal showing and every menu that it
        // cannot raise windows or grab the keyboard; a storm would print that thousands
        // of times. Everything else Qt says is let through.
        previousHandler_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (!message.startsWith(QLatin1String("This plugin does not support"))) {
                    previousHandler_(type, context, message);
                }
            });
        SetHelpHandler([this](const THelpCall& call) { OnHelp(call); });
        menuBarHeight_ = Form1->MainMenu1->height();
    }

    void TearDown() override {
        Reset();
        MainWindowTest::TearDown();
        qInstallMessageHandler(previousHandler_);
    }

    // The help calls as they come: the test's topic from the menu, or the topic of the
    // highlighted figure once the result is shown; nothing else.
    void OnHelp(const THelpCall& call) {
        if (call.File != "Base.db" || call.Command != HELP_CONTEXT || call.Window != Form1) {
            pending_ = {"help call", "a help call for another file, command or window"};
        } else if (call.Data == 60) {
            ++aboutTestCalls_;
        } else if (!TestDone || HotFigure == 0 || call.Data != Figures[HotFigure].Kind * 10u) {
            pending_ = {"help call", "topic " + std::to_string(call.Data) + " opened with " +
                                         (TestDone ? "the result" : "no result") +
                                         " shown and figure " + std::to_string(HotFigure) +
                                         " highlighted"};
        } else {
            ++stats_.FigureHelp;
        }
    }

    // Back to a fresh start: no button held, the window restored, a new test, and the
    // pointer at one place outside the window.
    void Reset() {
        ReleaseAll();
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        Form1->setWindowState(Qt::WindowNoState);
        // A left click on an empty spot of the client area, outside the figures' band,
        // ends any capture that a lost release has left behind.
        Move(200, 80);
        Click(200, 80);
        Form1->N1->trigger();
        for (int r = 1; r <= 5; ++r) {
            Ranking[r] = 0;
        }
        Move(-50, -50);
        QCoreApplication::processEvents();
        pending_ = {};
        errors.clear();
        keyHighlight_ = false;
    }

    void Apply(const TStormEvent& event) {
        const int hot = HotFigure;
        switch (event.Kind) {
        case TStormKind::Key:
            Key(event.Key, event.Modifiers);
            // A key highlights without touching the cursor; a move sets it again.
            keyHighlight_ = HotFigure != hot ? HotFigure != 0 : keyHighlight_;
            break;
        case TStormKind::Move:
            Move(event.X, event.Y);
            // A move the window does not see (over the messages) leaves a key's highlight.
            keyHighlight_ = keyHighlight_ && HotFigure == hot;
            break;
        case TStormKind::Press:
            Press(event.X, event.Y, event.Button);
            break;
        case TStormKind::Release:
            Release(event.X, event.Y, event.Button);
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
                pending_ = {"about the test", "\"О тесте\" did not open topic 60 once"};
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
    void ShowAboutBox(const TStormEvent& event) {
        bool opened = false;
        const TAboutBoxShowing showing = orvenna_test::ShowAboutBox([&] {
            opened = AboutBox->isVisible() && !Form1->isEnabled() &&
                     QApplication::activeModalWidget() == AboutBox;
            const std::string before = TableText();
            for (const TStormClick& click : event.Clicks) {
                Click(click.X, click.Y, click.Button);
                ++stats_.BlockedClicks;
            }
            if (TableText() != before) {
                pending_ = {"about box", "a click on the main window went through the modal "
                                         "about box"};
            }
            CloseAboutBox(event.CloseBy);
        });
        ++stats_.AboutBoxes;
        const TModalResult expected = event.CloseBy == TCloseBy::CloseButton ? mrCancel : mrOk;
        if (!opened) {
            pending_ = {"about box", "the about box did not show as a modal window"};
        } else if (showing.TimedOut) {
            pending_ = {"about box", "the about box did not close: " + Describe(event)};
        } else if (showing.Result != expected) {
            pending_ = {"about box",
                        "the about box ended with result " + std::to_string(showing.Result)};
        }
    }

    // Closes the about box: a click on its OK button through the window system, Enter, or
    // the window's close button.
    void CloseAboutBox(TCloseBy closeBy) {
        switch (closeBy) {
        case TCloseBy::OkButton: {
            TButton* ok = AboutBox->OKButton;
            const QPointF centre = QPointF(ok->mapTo(AboutBox, ok->rect().center()));
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                timestamp += 1000;
                qt_handleMouseEvent(AboutBox->windowHandle(), centre, AboutBox->mapToGlobal(centre),
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                     : Qt::NoButton,
                                    Qt::LeftButton, type, Qt::NoModifier, timestamp);
                QCoreApplication::processEvents();
            }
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

    // Everything that must hold after any event; the first thing that does not.
    TFailure Check() {
        if (pending_) {
            return pending_;
        }
        if (!errors.isEmpty()) {
            return {"error box", errors.front().toStdString()};
        }
        if (TFailure failure = CheckWindow(buttons, keyHighlight_)) {
            return failure;
        }
        if (planted_) {
            if (std::string fault = planted_(); !fault.empty()) {
                return {"planted", fault};
            }
        }
        return {};
    }

    // Replays events from a fresh start; the index and failure of the first event
    // after which a check fails, or index -1.
    std::pair<int, TFailure> Replay(const std::vector<TStormEvent>& events) {
        Reset();
        if (TFailure failure = Check()) {
            return {-1,
                    {"reset", "the window does not come back to a fresh start: " +
                                  failure.Category + ": " + failure.Detail}};
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            Apply(events[i]);
            if (TFailure failure = Check()) {
                return {int(i), failure};
            }
        }
        return {-1, {}};
    }

    // Runs `count` events from `seed`; on a failure, the report with the seed and the
    // shortest sequence found that shows it.
    std::string Storm(std::uint64_t seed, int count) {
        Reset();
        TStormGenerator generator(seed, menuBarHeight_);
        std::vector<TStormEvent> events;
        std::mutex eventsMutex;
        std::atomic<std::size_t> current{0};
        TWatchdog watchdog(std::chrono::seconds(kSanitized ? 120 : 30), [&] {
            std::lock_guard lock(eventsMutex);
            std::string text = "Seed " + std::to_string(seed) + ", event " +
                               std::to_string(current + 1) + "; the last events:\n";
            for (std::size_t i = current >= 30 ? current - 30 : 0;
                 i <= current && i < events.size(); ++i) {
                text += "  " + Describe(events[i]) + "\n";
            }
            return text;
        });
        while (int(events.size()) < count) {
            std::size_t from;
            {
                std::lock_guard lock(eventsMutex);
                from = events.size();
                generator.Next(events);
            }
            for (std::size_t i = from; i < events.size(); ++i) {
                current = i;
                const int nextRank = NextRank;
                const bool done = TestDone;
                Apply(events[i]);
                watchdog.Beat();
                stats_.Count(events[i], nextRank, done);
                if (TFailure failure = Check()) {
                    events.resize(i + 1);
                    return Report(seed, events, failure);
                }
            }
        }
        return {};
    }

    std::string Report(std::uint64_t seed, const std::vector<TStormEvent>& events,
                       const TFailure& failure) {
        std::ostringstream text;
        text << "The event storm failed after event " << events.size() << " of seed " << seed
             << ": " << failure.Category << ": " << failure.Detail << "\n"
             << "Rerun: ORVENNA_STORM_SEED=" << seed << " ORVENNA_STORM_EVENTS=" << events.size()
             << "\n";
        const auto [index, again] = Replay(events);
        if (index < 0 || again.Category != failure.Category) {
            text << "Replayed from a fresh start the sequence does not fail the same way ("
                 << (again ? again.Category + ": " + again.Detail : "no failure")
                 << "); its last events:\n";
            for (std::size_t i = events.size() > 30 ? events.size() - 30 : 0; i < events.size();
                 ++i) {
                text << "  " << Describe(events[i]) << "\n";
            }
            return text.str();
        }
        const std::vector<TStormEvent> upTo(events.begin(), events.begin() + index + 1);
        const TShrunk<TStormEvent> shrunk =
            Shrink<TStormEvent>(upTo, [&](const std::vector<TStormEvent>& candidate) {
                return Replay(candidate).second.Category == failure.Category;
            });
        lastShrunk_ = shrunk;
        const TFailure shown = Replay(shrunk.Events).second;
        text << "Shortest sequence found (" << shrunk.Events.size() << " events from a fresh start"
             << (shrunk.Minimal ? ", none of which can be left out" : ", shrinking ran out of time")
             << ", " << shrunk.Replays << " replays), which fails with " << shown.Category << ": "
             << shown.Detail << ":\n";
        for (const TStormEvent& event : shrunk.Events) {
            text << "  " << Describe(event) << "\n";
        }
        return text.str();
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
    int menuBarHeight_ = 0;
    bool keyHighlight_ = false; // the highlight was last set by a key
    TFailure pending_;
    int aboutTestCalls_ = 0;
    TStormStats stats_;
    std::function<std::string()> planted_;
    TShrunk<TStormEvent> lastShrunk_;
};

TEST_F(EventStorm, ManyRandomEventsKeepTheTableTheTextsAndTheWindowSound) {
    // The sanitizers make every event several times slower; their run is shorter.
    const std::uint64_t seed = EnvironmentNumber("ORVENNA_STORM_SEED", 20251212);
    const int count = int(EnvironmentNumber("ORVENNA_STORM_EVENTS", kSanitized ? 25'000 : 100'000));
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = Storm(seed, count);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Event storm, seed %llu: %s, in %.1f s\n", static_cast<unsigned long long>(seed),
                stats_.Text().c_str(), seconds);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_GE(stats_.Events, count);
    // The storm reaches every state and every kind of event many times over.
    EXPECT_GT(stats_.Results, count / 2000);
    EXPECT_GT(stats_.FigureHelp, count / 2000);
    EXPECT_GT(stats_.AboutBoxes, count / 200);
    EXPECT_GT(stats_.BlockedClicks, count / 200);
    EXPECT_GT(stats_.Minimized, count / 200);
    EXPECT_GT(stats_.DragsOut, count / 1000);
    EXPECT_GT(stats_.Keys, count / 20);
    EXPECT_GT(stats_.KeyChoices, count / 1000);
}

TEST_F(EventStorm, AFailureGivesTheSeedAndAShortSequenceThatStillFails) {
    // A check that fails as soon as two figures are chosen stands in for a fault: the
    // report must name the seed and shrink the run to the few events that choose two.
    planted_ = [] { return NextRank == 3 ? std::string("two figures chosen") : std::string(); };
    const std::uint64_t seed = 7;
    const std::string report = Storm(seed, 100'000);
    ASSERT_NE(report, "") << "the planted fault was never reached";
    std::printf("%s", report.c_str());
    EXPECT_NE(report.find("seed 7: planted: two figures chosen"), std::string::npos) << report;
    EXPECT_NE(report.find("ORVENNA_STORM_SEED=7"), std::string::npos);
    EXPECT_TRUE(lastShrunk_.Minimal);
    // Each event chooses one figure at most, and a press, a release, a move then a
    // release, or a key then Enter can choose one, so two to four events are needed.
    EXPECT_GE(lastShrunk_.Events.size(), 2u);
    EXPECT_LE(lastShrunk_.Events.size(), 4u);
    const auto [index, failure] = Replay(lastShrunk_.Events);
    EXPECT_EQ(index, int(lastShrunk_.Events.size()) - 1) << "it fails on its last event";
    EXPECT_EQ(failure.Category, "planted");
    planted_ = nullptr;
    Reset();
    EXPECT_FALSE(Check()) << "and the window comes back from it";
}

} // namespace
