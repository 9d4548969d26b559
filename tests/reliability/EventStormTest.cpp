// The event storm: a long seeded random sequence of input on the real main window,
// checked after every event. A failure is replayed from a restarted window and shrunk
// to a short sequence that still shows it, printed with the seed.
#include "CpuHog.h"
#include "MainWindowFixture.h"
#include "Sanitizer.h"
#include "Shrink.h"
#include "StormChecks.h"
#include "StormGenerator.h"
#include "StormPlayer.h"
#include "Watchdog.h"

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
        SetHelpHandler([this](const THelpCall& call) { player_.OnHelp(call); });
        menuBarHeight_ = Form1->MainMenu1->height();
    }

    void TearDown() override {
        Reset();
        MainWindowTest::TearDown();
        qInstallMessageHandler(previousHandler_);
    }

    // Back to a fresh start, with no error box recorded.
    void Reset() {
        player_.Reset();
        errors.clear();
    }

    // Everything that must hold after any event; the first thing that does not.
    TFailure Check() {
        if (player_.Pending) {
            return player_.Pending;
        }
        if (!errors.isEmpty()) {
            return {"error box", errors.front().toStdString()};
        }
        if (TFailure failure = CheckWindow(buttons, player_.KeyHighlight())) {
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
            player_.Apply(events[i]);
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
                player_.Apply(events[i]);
                watchdog.Beat();
                player_.Stats.Count(events[i], nextRank, done);
                if (TFailure failure = Check()) {
                    // The events are replayed and shrunk from here on: no hang to watch for.
                    watchdog.Stop();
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

    void RunAndCheck(const char* setting, int sanitized);

    static inline QtMessageHandler previousHandler_ = nullptr;
    int menuBarHeight_ = 0;
    TStormPlayer player_{*this};
    std::function<std::string()> planted_;
    TShrunk<TStormEvent> lastShrunk_;
};

// The storm as both tests below run it: seeded, sized and checked alike; `sanitized`
// events under the sanitizers, which make every event several times slower.
void EventStorm::RunAndCheck(const char* setting, int sanitized) {
    const std::uint64_t seed = EnvironmentNumber("ORVENNA_STORM_SEED", 20251212);
    const int count =
        int(EnvironmentNumber("ORVENNA_STORM_EVENTS", kSanitized ? sanitized : 100'000));
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = Storm(seed, count);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Event storm%s, seed %llu: %s, in %.1f s\n", setting,
                static_cast<unsigned long long>(seed), player_.Stats.Text().c_str(), seconds);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_GE(player_.Stats.Events, count);
    // The storm reaches every state and every kind of event many times over.
    EXPECT_GT(player_.Stats.Results, count / 2000);
    EXPECT_GT(player_.Stats.FigureHelp, count / 2000);
    EXPECT_GT(player_.Stats.AboutBoxes, count / 200);
    EXPECT_GT(player_.Stats.BlockedClicks, count / 200);
    EXPECT_GT(player_.Stats.Minimized, count / 200);
    EXPECT_GT(player_.Stats.DragsOut, count / 1000);
    EXPECT_GT(player_.Stats.Keys, count / 20);
    EXPECT_GT(player_.Stats.KeyChoices, count / 1000);
}

TEST_F(EventStorm, ManyRandomEventsKeepTheTableTheTextsAndTheWindowSound) {
    RunAndCheck("", 25'000);
}

TEST_F(EventStorm, ManyRandomEventsKeepTheWindowSoundOnABusyMachine) {
    // Every processor kept busy, so that the window's timers fall due between events as
    // they do on a loaded machine; the hog ends with the test, or after a quarter hour.
    // Under the sanitizers, a shorter run keeps it within the test's time on a slow
    // machine.
    const TCpuHog hog(std::chrono::minutes(15));
    RunAndCheck(" beside a processor hog", 10'000);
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
