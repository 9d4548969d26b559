// The test's flow in the main window: highlight, choices, result and help topics,
// driven by mouse events as the window receives them.
#include "AboutBoxDriver.h"
#include "MainWindowFixture.h"

#include <QScrollBar>
#include <random>

using namespace orvenna_test;

namespace {

class FlowTest : public MainWindowTest {
  protected:
    // Pressed with the right button over the figure of `kind` and dragged out of the
    // window: the right button captures nothing, so the moves out there do not reach the
    // window, the figure stays highlighted, and the release out there chooses nothing.
    void RightDragOutOfTheWindow(int kind) {
        const TRect b = Figures[kind].Bounds;
        const double x = (b.Left + b.Right) / 2;
        const int rank = NextRank;
        Move(x, 35);
        ASSERT_EQ(HotFigure, kind);
        Press(x, 35, Qt::RightButton);
        Move(x, 900);
        Move(-300, 35);
        EXPECT_EQ(HotFigure, kind);
        EXPECT_EQ(Figures[kind].Color, clRed);
        Release(-300, 35, Qt::RightButton);
        EXPECT_EQ(NextRank, rank) << "the release out there chooses nothing";
    }
};

// The surface right after a start: five black figures with their names.
QImage StartSurface() {
    Form1->N1->trigger();
    return Form1->Client->Surface().copy();
}

} // namespace

TEST_F(FlowTest, AWholeTestFromStartToResultAndTheHelpOfAFigure) {
    EXPECT_EQ(MemoLines(), kStartText);
    EXPECT_EQ(Status(), kStartStatus);
    EXPECT_EQ(Pixel(10, 10), kBlack);

    // Highlight: the circle turns red under the mouse, with the hand cursor.
    Move(185, 35);
    EXPECT_EQ(HotFigure, 3);
    EXPECT_EQ(Figures[3].Color, clRed);
    EXPECT_EQ(Pixel(185, 10), kRed);
    EXPECT_EQ(TCursor(Form1->Cursor), crHandPoint);
    EXPECT_EQ(Form1->Client->cursor().shape(), Qt::PointingHandCursor);

    // First choice: the circle vanishes and the ranking instructions replace the start.
    Press(185, 35);
    Release(185, 35);
    EXPECT_EQ(Figures[3].Color, clBtnFace);
    EXPECT_EQ(Pixel(185, 10), BtnFace());
    EXPECT_EQ(Ranking[1], 3);
    EXPECT_EQ(NextRank, 2);
    EXPECT_EQ(HotFigure, 0);
    EXPECT_EQ(MemoLines(), kRankingText);
    EXPECT_EQ(Status(), kStartStatus);

    for (const int figure : {1, 5, 2, 4}) {
        Choose(figure);
    }
    EXPECT_TRUE(TestDone);
    EXPECT_EQ(NextRank, 6);
    EXPECT_EQ(MemoLines(), ResultText("Круг"));
    EXPECT_EQ(Status(), kResultStatus);
    EXPECT_EQ(Form1->focusWidget(), Form1->StatusBar1);

    // The figures stand in the order chosen: circle, square, zigzag, triangle, rectangle.
    const std::array<TRect, 6> expected = {TRect{},
                                           TRect{85, 10, 135, 60},
                                           TRect{245, 10, 295, 60},
                                           TRect{10, 10, 60, 60},
                                           TRect{320, 10, 410, 60},
                                           TRect{160, 10, 220, 60}};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Figures[i].Bounds, expected[i]) << i;
        EXPECT_EQ(Figures[i].Color, clBlack);
    }
    EXPECT_EQ(Pixel(85, 10), kBlack) << "square's corner at its new place";
    EXPECT_EQ(Pixel(320, 10), kBlack) << "rectangle's corner";
    EXPECT_EQ(Pixel(409, 59), kBlack);
    EXPECT_EQ(Pixel(160, 18), kBlack) << "zigzag's first point";
    EXPECT_EQ(Pixel(350, 18), BtnFace()) << "nothing left of the zigzag's old place";
    EXPECT_EQ(Pixel(10, 10), BtnFace()) << "the circle's box has no corner";
    // The rank numbers under the boxes.
    for (int i = 1; i <= 5; ++i) {
        const TRect b = Figures[i].Bounds;
        int ink = 0;
        for (int y = 65; y <= 77; ++y) {
            for (int x = b.Left; x < b.Right; ++x) {
                ink += Pixel(x, y) == kBlack;
            }
        }
        EXPECT_GT(ink, 3) << "number under figure " << i;
    }

    // Result state: a click on the circle, wherever it now stands, opens topic 30.
    Move(35, 35);
    EXPECT_EQ(HotFigure, 3);
    Press(35, 35);
    Release(35, 35);
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].File, "Base.db");
    EXPECT_EQ(helpCalls[0].Command, HELP_CONTEXT);
    EXPECT_EQ(helpCalls[0].Data, 30u);
    EXPECT_EQ(helpCalls[0].Window, Form1->Handle());
    EXPECT_EQ(Figures[3].Color, clRed) << "the figure stays highlighted";
    Click(35, 35, Qt::RightButton);
    ASSERT_EQ(helpCalls.size(), 2u) << "a further release without a move opens it again";
    EXPECT_EQ(helpCalls[1].Data, 30u);

    // Every figure's topic is its kind times ten.
    for (int i = 1; i <= 5; ++i) {
        const TRect b = Figures[i].Bounds;
        Move(b.Left + 1, 10);
        Click(b.Left + 1, 10, Qt::MiddleButton);
        EXPECT_EQ(helpCalls.back().Data, ULONG_PTR(i * 10));
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FlowTest, ARestartInTheMiddleOrFromTheResultBringsBackTheStart) {
    const QImage start = StartSurface();
    Choose(4);
    Choose(2);
    EXPECT_EQ(NextRank, 3);
    Form1->N1->trigger();
    EXPECT_EQ(NextRank, 1);
    EXPECT_FALSE(TestDone);
    EXPECT_EQ(Ranking[1], 4) << "old entries stay until new choices overwrite them";
    EXPECT_EQ(Ranking[2], 2);
    EXPECT_EQ(MemoLines(), kStartText);
    EXPECT_EQ(Status(), kStartStatus);
    EXPECT_EQ(Surface(), start);

    for (const int figure : {5, 4, 3, 2, 1}) {
        Choose(figure);
    }
    ASSERT_TRUE(TestDone);
    Form1->N1->trigger();
    EXPECT_EQ(Surface(), start) << "the numbered figures are wiped";
    EXPECT_EQ(Figures[5].Title.ToUnicode(), "Зигзаг");
    Choose(1);
    EXPECT_TRUE(helpCalls.empty()) << "after a restart a click chooses again";
    EXPECT_EQ(Ranking[1], 1);
    EXPECT_EQ(MemoLines(), kRankingText);
}

TEST_F(FlowTest, TheBandIncludesItsEdgesAndTheBoxesExcludeTheirs) {
    struct Case {
        int x, y, hot;
        TCursor cursor;
    };
    const Case cases[] = {
        {35, 10, 1, crHandPoint},  {35, 60, 1, crHandPoint},  {11, 35, 1, crHandPoint},
        {59, 35, 1, crHandPoint},  {10, 35, 0, crDefault},    {60, 35, 0, crDefault},
        {72, 35, 0, crDefault},    {86, 35, 2, crHandPoint},  {134, 35, 2, crHandPoint},
        {135, 35, 0, crDefault},   {409, 60, 5, crHandPoint}, {410, 35, 0, crDefault},
        {236, 35, 4, crHandPoint}, {324, 35, 4, crHandPoint}, {0, 35, 0, crDefault},
        {421, 35, 0, crDefault},
    };
    for (const Case& c : cases) {
        Move(c.x, c.y);
        EXPECT_EQ(HotFigure, c.hot) << c.x << "," << c.y;
        EXPECT_EQ(TCursor(Form1->Cursor), c.cursor) << c.x << "," << c.y;
    }
    // Just outside the band (and over the titles) nothing is highlighted, and the
    // cursor stays as it was.
    for (const int y : {9, 61, 70, 0}) {
        Move(35, 35);
        ASSERT_EQ(HotFigure, 1);
        Move(35, y);
        EXPECT_EQ(HotFigure, 0) << y;
        EXPECT_EQ(Figures[1].Color, clBlack) << y;
        EXPECT_EQ(Pixel(10, 10), kBlack) << y;
        EXPECT_EQ(TCursor(Form1->Cursor), crHandPoint) << y;
    }
}

TEST_F(FlowTest, AReleaseWithNothingHighlightedChangesNothingInEveryState) {
    auto expectNoChange = [this](const char* state) {
        const auto figures = Figures;
        const auto ranking = Ranking;
        const int next = NextRank;
        const QStringList lines = MemoLines();
        Move(72, 35); // in the gap
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            Press(72, 35, button);
            Release(72, 35, button);
        }
        EXPECT_EQ(NextRank, next) << state;
        EXPECT_EQ(Ranking, ranking) << state;
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(Figures[i].Color, figures[i].Color) << state;
        }
        EXPECT_EQ(MemoLines(), lines) << state;
        EXPECT_TRUE(helpCalls.empty()) << state;
    };
    expectNoChange("choosing the own figure");
    Choose(2);
    expectNoChange("ranking the rest");
    for (const int figure : {1, 3, 4, 5}) {
        Choose(figure);
    }
    expectNoChange("result");

    // Right after a choice nothing is highlighted: a second release there does nothing.
    Form1->N1->trigger();
    Choose(3);
    Click(185, 35, Qt::RightButton);
    EXPECT_EQ(NextRank, 2);
    EXPECT_EQ(Figures[3].Color, clBtnFace);
}

TEST_F(FlowTest, ChosenFiguresCannotBeHighlightedAgain) {
    Choose(1);
    Move(36, 35);
    EXPECT_EQ(HotFigure, 0);
    EXPECT_EQ(Figures[1].Color, clBtnFace);
    EXPECT_EQ(TCursor(Form1->Cursor), crDefault);
    EXPECT_EQ(Pixel(10, 10), BtnFace());
}

TEST_F(FlowTest, ALeftDragCapturesTheMouseAndTheOtherButtonsDoNot) {
    // Press on the square, drag onto the circle: the release chooses the circle.
    Move(35, 35);
    Press(35, 35);
    Move(185, 35);
    EXPECT_EQ(HotFigure, 3);
    Release(185, 35);
    EXPECT_EQ(Ranking[1], 3);
    EXPECT_EQ(Figures[1].Color, clBlack);

    // Drag from the square to far outside the window: the highlight goes, and the
    // release there chooses nothing.
    Move(35, 35);
    Press(35, 35);
    Move(35, 500);
    EXPECT_EQ(HotFigure, 0);
    Move(-3000, 40);
    Release(-3000, 40);
    EXPECT_EQ(NextRank, 2);

    // With the left button held, moves arrive even far to the left of the window.
    Move(35, 35);
    Press(35, 35);
    Move(-100, 35);
    EXPECT_EQ(HotFigure, 0) << "a captured move outside the boxes drops the highlight";
    Move(35, 35);
    EXPECT_EQ(HotFigure, 1);
    Release(35, 35);
    EXPECT_EQ(Ranking[2], 1);

    // A right drag out of the window chooses nothing...
    ASSERT_NO_FATAL_FAILURE(RightDragOutOfTheWindow(2));
    // ...but the release of the right button over the window does choose.
    Press(110, 35, Qt::RightButton);
    Release(110, 35, Qt::RightButton);
    EXPECT_EQ(Ranking[3], 2);
}

// Found by the event storm (seed 20251212): with the right button held, the about box
// took the press's grab away, so Qt dropped the release of a later left press on the
// client area, and that press's capture outlived its button: right drags then reached
// the window from anywhere.
TEST_F(FlowTest, ACaptureEndsWithTheLeftButtonEvenWhenItsReleaseIsLost) {
    Press(-2147483647, 10, Qt::RightButton);
    AboutBoxFromTheMenu();
    Press(277, 68);
    EXPECT_TRUE(Form1->Client->MouseCaptured());
    Release(18, 60);
    EXPECT_FALSE(Form1->Client->MouseCaptured()) << "the left button is up";
    Release(-5, 10, Qt::RightButton);

    // The right button captures nothing again.
    ASSERT_NO_FATAL_FAILURE(RightDragOutOfTheWindow(1));
    EXPECT_EQ(BrokenInvariant(), "");
}

TEST_F(FlowTest, AMoveScrollsTheMessagesToTheTopAndTakesTheFocusFromThem) {
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    Form1->Memo1->setFocus();
    QTextCursor end = Form1->Memo1->textCursor();
    end.movePosition(QTextCursor::End);
    Form1->Memo1->setTextCursor(end);
    Form1->Memo1->verticalScrollBar()->setValue(Form1->Memo1->verticalScrollBar()->maximum());
    Move(200, 80);
    EXPECT_EQ(int(Form1->Memo1->SelStart), 0);
    EXPECT_FALSE(Form1->Memo1->textCursor().hasSelection());
    EXPECT_EQ(Form1->Memo1->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Form1->focusWidget(), Form1->StatusBar1);
}

TEST_F(FlowTest, MovesOverTheMessagesAndTheStatusBarDoNotReachTheWindow) {
    Move(35, 35);
    ASSERT_EQ(HotFigure, 1);
    Move(35, 150); // over Memo1
    Move(35, 235); // over StatusBar1
    EXPECT_EQ(HotFigure, 1) << "the highlight stays until the next move over the figures' area";
    Move(35, 84);
    EXPECT_EQ(HotFigure, 0);
}

TEST_F(FlowTest, MouseCoordinatesAnywhereKeepTheTableSound) {
    const double extremes[] = {
        -2147483648.0, -2147483647.0, -1e9,         -1,           0,    9,    10, 60, 61, 421,
        422,           1e9,           2147483647.0, 2147483648.0, 1e18, -1e18};
    for (const double x : extremes) {
        for (const double y : extremes) {
            Move(x, y);
            ASSERT_EQ(BrokenInvariant(), "") << x << "," << y;
            Press(x, y);
            Move(y, x);
            Release(x, y);
            ASSERT_EQ(BrokenInvariant(), "") << x << "," << y;
        }
    }
    // Moves that are really over the window still work afterwards.
    Form1->N1->trigger();
    Choose(5);
    EXPECT_EQ(Ranking[1], 5);
}

TEST_F(FlowTest, ALongRandomSequenceOfEventsAlwaysKeepsTheTableSound) {
    const unsigned seed = 20261212;
    std::mt19937 random(seed);
    const auto coordinate = [&random](int low, int high) {
        switch (random() % 8) {
        case 0:
            return double(std::int32_t(random())); // anything at all
        case 1:
            return double(random() % 2 ? INT32_MAX : INT32_MIN);
        default:
            return double(low + int(random() % unsigned(high - low + 1)));
        }
    };
    const Qt::MouseButton kButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    int choices = 0, results = 0;
    for (int step = 0; step < 20000; ++step) {
        const double x = coordinate(-20, 440), y = coordinate(-20, 260);
        const Qt::MouseButton button = kButtons[random() % 3];
        const int before = NextRank;
        switch (random() % 10) {
        case 0:
            if (random() % 8 == 0) {
                Form1->N1->trigger();
            }
            break;
        case 1:
        case 2:
            // Presses anywhere but on the menu bar, whose menus this test leaves alone.
            if (!(buttons & button)) {
                Press(x, std::max(y, 0.0), button);
            }
            break;
        case 3:
        case 4:
        case 5:
            if (buttons & button) {
                Release(x, y, button);
            }
            break;
        default:
            Move(x, y);
            if (random() % 2 == 0) {
                // A click on a place in the band, mostly on the figures.
                const double bx = 10 + int(random() % 400), by = 10 + int(random() % 51);
                Move(bx, by);
                if (!(buttons & button)) {
                    Click(bx, by, button);
                }
            }
            break;
        }
        choices += NextRank > before;
        results += TestDone && before == 5;
        ASSERT_EQ(BrokenInvariant(), "") << "seed " << seed << ", step " << step;
    }
    EXPECT_GT(choices, 100) << "the sequence should make many choices";
    EXPECT_GT(results, 5) << "and reach the result several times";
}
