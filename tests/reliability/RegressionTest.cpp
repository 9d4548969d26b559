// Faults the event storm and the long run found, each replayed as the shortest
// sequence of events that showed it.
#include "../MainWindowFixture.h"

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

} // namespace
