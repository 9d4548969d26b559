// A long run in one process: ten thousand whole tests, each ended by a restart, with
// help topics in the real viewer, "О тесте", the about box and restarts in the middle
// of a test besides. Memory in use, live widgets and windows must stay level.
#include "AboutBoxDriver.h"
#include "HelpViewer.h"
#include "MainWindowFixture.h"
#include "Memory.h"
#include "WinHelp.h"

#include <QWindow>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace orvenna_test;

namespace {

// The resident size, printed beside it for comparison.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

struct TLevel {
    std::size_t Memory = 0, Resident = 0;
    qsizetype Widgets = 0, TopLevelWidgets = 0, Windows = 0;
};

TLevel Measure() {
    return {SettledMemoryInUse(), ResidentBytes(), QApplication::allWidgets().size(),
            QApplication::topLevelWidgets().size(), QGuiApplication::allWindows().size()};
}

void Print(const char* when, const TLevel& level) {
    std::printf("%s: %zu bytes in use (resident %zu), %lld widgets, %lld top-level widgets, "
                "%lld windows\n",
                when, level.Memory, level.Resident, static_cast<long long>(level.Widgets),
                static_cast<long long>(level.TopLevelWidgets),
                static_cast<long long>(level.Windows));
}

class LongRun : public MainWindowTest {
  protected:
    void TearDown() override {
        CloseHelpViewer();
        MainWindowTest::TearDown();
    }

    // Clicks the figure of kind `kind` wherever it stands now.
    void ClickFigure(int kind) {
        const TRect b = Figures[kind].Bounds;
        Move(b.Left + 2, 30);
        Click(b.Left + 2, 30);
    }
};

TEST_F(LongRun, TenThousandTestsAndRestartsKeepMemoryWidgetsAndWindowsLevel) {
    // The help topics open in the real viewer, from the Base.db beside the test program.
    SetHelpHandler(nullptr);
    // Under the sanitizers, whose allocator is several times slower, the run is shorter:
    // there it looks for leaks and bad accesses, which the first thousands show as well.
#ifdef ORVENNA_ASAN
    constexpr int kTests = 2'000;
#else
    constexpr int kTests = 10'000;
#endif
    const char* wanted = std::getenv("ORVENNA_LONG_RUN_TESTS");
    const int tests = wanted && *wanted ? std::atoi(wanted) : kTests;
    ASSERT_GE(tests, 200);
    std::mt19937 random(2025);
    std::array<int, 5> order = {1, 2, 3, 4, 5};
    int restarts = 0, helpTopics = 0, aboutBoxes = 0;
    TLevel first;
    const auto start = std::chrono::steady_clock::now();
    for (int test = 1; test <= tests; ++test) {
        // Now and then a test given up half-way.
        if (test % 7 == 0) {
            std::shuffle(order.begin(), order.end(), random);
            Choose(order[0]);
            Choose(order[1]);
            ASSERT_EQ(NextRank, 3) << "test " << test;
            Form1->N1->trigger();
            ++restarts;
        }
        std::shuffle(order.begin(), order.end(), random);
        for (const int figure : order) {
            Choose(figure);
        }
        ASSERT_TRUE(TestDone) << "test " << test;
        ASSERT_EQ(MemoLines(), ResultText(FigureName(std::uint8_t(order[0])))) << "test " << test;

        // The help topic of one figure, in the viewer window.
        const int kind = order[std::size_t(random() % 5)];
        ClickFigure(kind);
        ++helpTopics;
        THelpViewer* viewer = HelpViewerWindow();
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->Context(), ULONG_PTR(kind * 10)) << "test " << test;
        ASSERT_EQ(viewer->Error(), THelpError::None) << "test " << test;
        if (test % 10 == 0) {
            Form1->N5->trigger();
            ++helpTopics;
            ASSERT_EQ(viewer->Context(), ULONG_PTR(60));
        }
        if (test % 250 == 50) {
            AboutBoxFromTheMenu();
            ++aboutBoxes;
            ASSERT_FALSE(AboutBox->isVisible());
        }

        Form1->N1->trigger();
        ++restarts;
        ASSERT_EQ(BrokenInvariant(), "") << "test " << test;
        ASSERT_EQ(NextRank, 1);
        ASSERT_EQ(MemoLines(), kStartText);
        ASSERT_TRUE(errors.isEmpty()) << errors.front().toStdString();
        if (test == 100) {
            first = Measure();
            Print("After 100 tests", first);
        }
    }
    const TLevel last = Measure();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char label[96];
    std::snprintf(label, sizeof label, "After %d tests", tests);
    Print(label, last);
    const double change = (double(last.Memory) - double(first.Memory)) / double(first.Memory);
    std::printf("%d tests, %d restarts, %d help topics, %d about boxes in %.1f s; memory in use "
                "changed by %+.2f%% from test 100 to the end\n",
                tests, restarts, helpTopics, aboutBoxes, seconds, change * 100);

    EXPECT_LE(std::abs(change), 0.05)
        << first.Memory << " bytes after 100 tests, " << last.Memory << " at the end";
    EXPECT_LE(last.Widgets, first.Widgets);
    EXPECT_LE(last.TopLevelWidgets, first.TopLevelWidgets);
    EXPECT_LE(last.Windows, first.Windows);
}

} // namespace
