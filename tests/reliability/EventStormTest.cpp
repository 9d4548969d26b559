// The event storm: a long seeded random sequence of input on the real main window,
// checked after every event. A failure is replayed from a restarted window and shrunk
// to a short sequence that still shows it, printed with the seed.
#include "Shrink.h"
#include "Storm.h"

#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

using namespace orvenna_test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The storm's size and seed; both can be set from outside to rerun or widen a run.
std::uint64_t EnvironmentNumber(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

const QString kFigureNames[] = {"", "Квадрат", "Треугольник", "Круг", "Прямоугольник", "Зигзаг"};

struct TFailure {
    std::string Category; // what kind of check failed; shrinking keeps to the same kind
    std::string Detail;
    explicit operator bool() const { return !Category.empty(); }
};

// Ends the process with a report when the window stops answering: an event that has
// not come back after `limit` is a hang, which no check after the event can see.
class TWatchdog {
  public:
    TWatchdog(std::chrono::seconds limit, std::function<std::string()> report)
        : report_(std::move(report)), thread_([this, limit] { Watch(limit); }) {}
    ~TWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Beat() { beats_.fetch_add(1, std::memory_order_relaxed); }

  private:
    void Watch(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        std::uint64_t seen = beats_.load();
        while (!wake_.wait_for(lock, limit, [this] { return stop_; })) {
            const std::uint64_t now = beats_.load();
            if (now == seen) {
                std::fprintf(stderr, "The window has not answered for %lld s: a hang.\n%s\n",
                             static_cast<long long>(limit.count()), report_().c_str());
                std::fflush(stderr);
                std::abort();
            }
            seen = now;
        }
    }

    std::function<std::string()> report_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<std::uint64_t> beats_{0};
    std::thread thread_;
};

struct TStats {
    int Events = 0, Choices = 0, Results = 0, Restarts = 0, FigureHelp = 0, AboutTest = 0,
        AboutBoxes = 0, BlockedClicks = 0, Minimized = 0, Repaints = 0, DragsOut = 0, Keys = 0,
        KeyChoices = 0;
};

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
        bool opened = false, safetyNet = false;
        QTimer act, safety;
        act.setSingleShot(true);
        safety.setSingleShot(true);
        QObject::connect(&act, &QTimer::timeout, [&] {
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
            switch (event.CloseBy) {
            case TCloseBy::OkButton:
                if (TButton* ok = AboutBox->findChild<TButton*>()) {
                    const QPointF centre = QPointF(ok->mapTo(AboutBox, ok->rect().center()));
                    QWindow* window = AboutBox->windowHandle();
                    for (const QEvent::Type type :
                         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                        timestamp += 1000;
                        qt_handleMouseEvent(window, centre, AboutBox->mapToGlobal(centre),
                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                             : Qt::NoButton,
                                            Qt::LeftButton, type, Qt::NoModifier, timestamp);
                        QCoreApplication::processEvents();
                    }
                }
                break;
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
        });
        QObject::connect(&safety, &QTimer::timeout, [&] {
            safetyNet = true;
            AboutBox->ModalResult = mrCancel;
        });
        act.start(0);
        safety.start(5000);
        const TModalResult result = AboutBox->ShowModal();
        act.stop();
        safety.stop();
        ++stats_.AboutBoxes;
        const TModalResult expected = event.CloseBy == TCloseBy::CloseButton ? mrCancel : mrOk;
        if (!opened) {
            pending_ = {"about box", "the about box did not show as a modal window"};
        } else if (safetyNet) {
            pending_ = {"about box", "the about box did not close: " + Describe(event)};
        } else if (result != expected) {
            pending_ = {"about box", "the about box ended with result " + std::to_string(result)};
        }
    }

    // The figure table and the run's variables as text, to see whether anything changed.
    static std::string TableText() {
        std::ostringstream text;
        for (int i = 1; i <= 5; ++i) {
            const TFigure& f = Figures[i];
            text << f.Title.ToUnicode().toStdString() << ' ' << int(f.Kind) << ' ' << f.Color << ' '
                 << f.Bounds.Left << ' ' << f.Bounds.Right << ';';
        }
        text << int(HotFigure) << ' ' << int(NextRank) << ' ' << TestDone;
        return text.str();
    }

    // What the figures' band must show for the table as it stands.
    static QImage ExpectedBand() {
        QImage image(Form1->Client->width(), 87, QImage::Format_RGB32);
        image.fill(ColorToRGB(clBtnFace));
        TCanvas canvas(&image);
        canvas.Brush.Color = clBtnFace;
        canvas.Font = Form1->Canvas->Font;
        DrawFigures(&canvas);
        return image;
    }

    // Everything that must hold after any event; the first thing that does not.
    TFailure Check() {
        if (pending_) {
            return pending_;
        }
        if (!errors.isEmpty()) {
            return {"error box", errors.front().toStdString()};
        }
        if (const std::string broken = BrokenInvariant(); !broken.empty()) {
            return {"figure table", broken};
        }
        for (int i = 1; i <= 5; ++i) {
            const QString title = Figures[i].Title.ToUnicode();
            if (!TestDone && title != kFigureNames[i]) {
                return {"titles", "figure " + std::to_string(i) + " is titled " +
                                      title.toStdString() + " during the test"};
            }
            if (TestDone && title != QString::number(i == 0 ? 0 : RankOf(i))) {
                return {"titles", "figure " + std::to_string(i) +
                                      " is not titled with its rank on the result"};
            }
        }

        // The texts are those of the state the run is in.
        const QStringList lines = MemoLines();
        const QString status = Status();
        const bool messagesRight = TestDone        ? lines == ResultText(kFigureNames[Ranking[1]])
                                   : NextRank == 1 ? lines == kStartText
                                                   : lines == kRankingText;
        if (!messagesRight) {
            return {"messages", "the message area shows \"" + lines.join(" | ").toStdString() +
                                    "\" with NextRank " + std::to_string(NextRank)};
        }
        if (status != (TestDone ? kResultStatus : kStartStatus)) {
            return {"status", "the status bar says \"" + status.toStdString() +
                                  "\" with NextRank " + std::to_string(NextRank)};
        }
        if (HotFigure != 0 && !keyHighlight_ && Form1->Cursor() != crHandPoint) {
            return {"cursor", "a highlighted figure without the hand cursor"};
        }

        // Still responsive: the event loop runs, no window holds the program modal, and
        // no capture outlives the buttons.
        bool answered = false;
        QMetaObject::invokeMethod(
            qApp, [&answered] { answered = true; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        if (!answered) {
            return {"responsive", "a queued call did not run"};
        }
        if (QApplication::activeModalWidget() != nullptr || AboutBox->isVisible()) {
            return {"responsive", "a modal window stayed open"};
        }
        if (!Form1->isVisible() || !Form1->isEnabled()) {
            return {"responsive", "the main window is hidden or disabled"};
        }
        if (!(buttons & Qt::LeftButton) && Form1->Client->MouseCaptured()) {
            return {"responsive", "the mouse stays captured with the left button up"};
        }
        if (buttons == Qt::NoButton && QWidget::mouseGrabber() != nullptr) {
            return {"responsive", "a widget keeps the mouse grabbed with no button down"};
        }

        if (Form1->Client->Surface().copy(0, 0, Form1->Client->width(), 87) != ExpectedBand()) {
            return {"picture", "the figures' band does not show the table as it stands"};
        }
        if (planted_) {
            if (std::string fault = planted_(); !fault.empty()) {
                return {"planted", fault};
            }
        }
        return {};
    }

    static int RankOf(int figure) {
        for (int r = 1; r <= 5; ++r) {
            if (Ranking[r] == figure) {
                return r;
            }
        }
        return 0;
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
                Count(events[i], nextRank, done);
                if (TFailure failure = Check()) {
                    events.resize(i + 1);
                    return Report(seed, events, failure);
                }
            }
        }
        return {};
    }

    void Count(const TStormEvent& event, int nextRank, bool done) {
        ++stats_.Events;
        stats_.Choices += NextRank > nextRank && !done;
        stats_.Results += TestDone && !done;
        stats_.Restarts += event.Kind == TStormKind::Restart;
        stats_.AboutTest += event.Kind == TStormKind::AboutTest;
        stats_.Minimized += event.Kind == TStormKind::Minimize;
        stats_.Repaints += event.Kind == TStormKind::Paint;
        stats_.Keys += event.Kind == TStormKind::Key;
        stats_.KeyChoices += event.Kind == TStormKind::Key && NextRank > nextRank && !done;
        stats_.DragsOut += event.Kind == TStormKind::Release && event.Button == Qt::LeftButton &&
                           (std::abs(event.X) > 600 || std::abs(event.Y) > 600);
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

    std::string StatsText() const {
        std::ostringstream text;
        text << stats_.Events << " events: " << stats_.Choices << " choices, " << stats_.Results
             << " results, " << stats_.Restarts << " restarts, " << stats_.FigureHelp
             << " figure help topics, " << stats_.AboutTest << " times \"О тесте\", "
             << stats_.AboutBoxes << " about boxes with " << stats_.BlockedClicks
             << " clicks held off, " << stats_.Minimized << " minimizings, " << stats_.Repaints
             << " repaints, " << stats_.DragsOut << " left drags released far outside, "
             << stats_.Keys << " keys, which made " << stats_.KeyChoices << " choices";
        return text.str();
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
    int menuBarHeight_ = 0;
    bool keyHighlight_ = false; // the highlight was last set by a key
    TFailure pending_;
    int aboutTestCalls_ = 0;
    TStats stats_;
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
                StatsText().c_str(), seconds);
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
