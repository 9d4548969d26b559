// Faults the event storm and the long run found, each replayed as the shortest
// sequence of events that showed it.
#include "../MainWindowFixture.h"
#include "HelpViewer.h"
#include "Memory.h"

#include <QTimer>

using namespace orvenna_test;

namespace {

using Regression = MainWindowTest;

// Shows the about box as "О программе" does and closes it with its OK button.
void AboutBoxOpenedAndClosed() {
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [] { AboutBox->findChild<TButton*>()->click(); });
    close.start(0);
    Form1->N6->trigger();
    close.stop();
}

// Found by the event storm (seed 20251212): with the right button held, the about box
// took the press's grab away, so Qt dropped the release of a later left press on the
// client area, and that press's capture outlived its button: right drags then reached
// the window from anywhere.
TEST_F(Regression, ACaptureEndsWithTheLeftButtonEvenWhenItsReleaseIsLost) {
    Press(-2147483647, 10, Qt::RightButton);
    AboutBoxOpenedAndClosed();
    Press(277, 68);
    EXPECT_TRUE(Form1->Client->MouseCaptured());
    Release(18, 60);
    EXPECT_FALSE(Form1->Client->MouseCaptured()) << "the left button is up";
    Release(-5, 10, Qt::RightButton);

    // The right button captures nothing: dragged from a figure out of the window, the
    // moves out there do not reach the window, and the figure stays highlighted.
    Move(35, 35);
    ASSERT_EQ(HotFigure, 1);
    Press(35, 35, Qt::RightButton);
    Move(35, 400);
    Move(-300, 35);
    EXPECT_EQ(HotFigure, 1);
    EXPECT_EQ(Figures[1].Color, clRed);
    Release(-300, 35, Qt::RightButton);
    EXPECT_EQ(NextRank, 1) << "the release out there chooses nothing";
    EXPECT_EQ(BrokenInvariant(), "");
}

// Found by the sanitizer build: an exception from a form's handler was caught only
// after it had unwound through Qt's event delivery, which skipped the cleanup of Qt's
// frames and leaked the event's copies (LeakSanitizer). The layer now catches it where
// it calls the handlers. Here a move handler reads the table out of its range.
TEST_F(Regression, AnExceptionFromAMoveHandlerIsShownWhereTheLayerCallsIt) {
    HotFigure = 7; // no such figure: the highlight's step 1 raises a range check error
    Move(35, 35);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Orvenna: Range check error");
    HotFigure = 0;
    // The window goes on answering, the release of the same gesture included.
    Click(36, 35);
    EXPECT_EQ(NextRank, 2) << "the click chose the square";
    EXPECT_EQ(Ranking[1], 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(BrokenInvariant(), "");
}

// Found by the long run: the help viewer kept every topic it was asked for in its
// history, about a hundred bytes each, so memory grew with every help call of a long
// session. It now remembers the latest places only.
TEST(RegressionHelpViewer, RemembersOnlyTheLatestPlacesWhateverTheCalls) {
    CloseHelpViewer();
    const auto topic = [](std::size_t call) { return ULONG_PTR(10 * (1 + call % 6)); };
    std::size_t calls = 0;
    const auto help = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++calls) {
            WinHelpA(nullptr, "Base.db", HELP_CONTEXT, topic(calls));
            QCoreApplication::processEvents();
        }
    };
    help(3 * THelpViewer::HistoryLength);
    const std::size_t before = SettledMemoryInUse();
    help(12 * THelpViewer::HistoryLength);
    const std::size_t after = SettledMemoryInUse();
    EXPECT_LT(after, before + 48 * 1024)
        << "memory grew from " << before << " to " << after << " bytes over "
        << 12 * THelpViewer::HistoryLength << " help calls";

    // Back goes as far as the oldest place remembered, forward to the latest again.
    THelpViewer* viewer = HelpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    std::size_t back = 0;
    while (viewer->CanGoBack()) {
        viewer->Back();
        ++back;
    }
    EXPECT_EQ(back, THelpViewer::HistoryLength - 1);
    EXPECT_EQ(viewer->Context(), topic(calls - THelpViewer::HistoryLength));
    std::size_t forward = 0;
    while (viewer->CanGoForward()) {
        viewer->Forward();
        ++forward;
    }
    EXPECT_EQ(forward, back);
    EXPECT_EQ(viewer->Context(), topic(calls - 1));
    EXPECT_EQ(viewer->Error(), THelpError::None);
    CloseHelpViewer();
}

// Found by the sanitizer build: a line between the extreme 32-bit coordinates overflowed
// 64 bits while its minor coordinate was worked out, so its pixels landed anywhere.
TEST(RegressionCanvas, ALineBetweenTheExtremeCoordinatesIsStraight) {
    QImage image(40, 30, QImage::Format_RGB32);
    TCanvas canvas(&image);
    const std::int32_t lo = INT32_MIN, hi = INT32_MAX;
    const QRgb ink = qRgb(0, 0, 0), paper = qRgb(255, 255, 255);
    for (const bool falling : {false, true}) {
        image.fill(paper);
        // Corner to corner through the middle of the plane: y = x, or y = -x for the other.
        canvas.Polyline(falling ? std::vector<TPoint>{{lo, hi}, {hi, lo}}
                                : std::vector<TPoint>{{lo, lo}, {hi, hi}});
        int inked = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(x, y) == ink) {
                    ++inked;
                    EXPECT_LE(std::abs(y - x), 1) << "pixel " << x << "," << y;
                }
            }
        }
        // The rising line crosses the image's 30 rows; the falling one runs where y < 0.
        EXPECT_EQ(inked, falling ? 0 : 30);
    }
}

} // namespace
