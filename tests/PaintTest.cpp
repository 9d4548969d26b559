// Painting the figures: shapes, titles, colours, on an image of the client area.
#include "ImageTools.h"
#include "Unit2.h"

#include <gtest/gtest.h>

namespace {

class PaintTest : public ::testing::Test, public orvenna_test::TestImage {
  protected:
    PaintTest() : TestImage(422, 87, ColorToRGB(clBtnFace).rgb()), background(ground) {
        canvas.Brush.Color = clBtnFace;
        ResetFigures();
    }

    const QRgb background;
};

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

} // namespace

TEST_F(PaintTest, TheInitialTableShowsFiveOutlinesWithTheirNamesCentredBelow) {
    DrawFigures(&canvas);
    // Square and rectangle: outline on Left..Right-1, Top..Bottom-1, inside untouched.
    EXPECT_EQ(Painted(QRect(0, 0, 72, 64)), QRect(QPoint(10, 10), QPoint(59, 59)));
    EXPECT_EQ(At(10, 10), kBlack);
    EXPECT_EQ(At(59, 59), kBlack);
    EXPECT_EQ(At(35, 35), background);
    EXPECT_EQ(Painted(QRect(225, 0, 110, 64)), QRect(QPoint(235, 10), QPoint(324, 59)));
    // Triangle: apex at the top centre, base on the row y = Bottom from Left to Right.
    EXPECT_EQ(Painted(QRect(75, 0, 72, 64)), QRect(QPoint(85, 10), QPoint(135, 60)));
    EXPECT_EQ(At(110, 10), kBlack);
    for (int x = 85; x <= 135; ++x) {
        ASSERT_EQ(At(x, 60), kBlack) << x;
    }
    EXPECT_EQ(At(110, 40), background) << "the triangle is not filled";
    // Circle within its box, touching each side.
    EXPECT_EQ(Painted(QRect(150, 0, 72, 64)), QRect(QPoint(160, 10), QPoint(209, 59)));
    // Zigzag: always 60 wide (the last point left out) and 50 high.
    EXPECT_EQ(Painted(QRect(340, 0, 82, 64)), QRect(QPoint(350, 10), QPoint(409, 60)));
    EXPECT_EQ(At(350, 18), kBlack) << "first point (0, 8)";

    // Titles: the text cell starts at y 65, and every title lies in rows 65 to 77.
    for (int i = 1; i <= 5; ++i) {
        const TRect b = Figures[i].Bounds;
        const QRect title = Painted(QRect(b.Left - 12, 62, b.Right - b.Left + 24, 25));
        SCOPED_TRACE(Figures[i].Title.ToUnicode().toStdString());
        ASSERT_FALSE(title.isEmpty());
        EXPECT_GE(title.top(), 65);
        EXPECT_LE(title.bottom(), 77);
        // Centred: as much room on the left of the ink as on the right, within the
        // side bearings of the first and last letters.
        const int left = title.left() - b.Left;
        const int right = b.Right - 1 - title.right();
        EXPECT_LE(std::abs(left - right), 3) << left << " " << right;
    }
}

TEST_F(PaintTest, TheTitleCellIsPlacedWithDivisionTruncatingTowardZero) {
    // On a coloured ground the brush-filled text cell shows where the title starts.
    const QRgb ground = qRgb(0, 200, 0);
    for (const char* text : {"Квадрат", "Прямоугольник", "Ш", "Шш", "Зигзаг зигзаг"}) {
        TFigure figure;
        figure.Title = text;
        figure.Kind = 0;
        figure.Bounds = TRect{200, 10, 201, 60}; // narrower than any title
        const int w = canvas.TextWidth(figure.Title);
        image.fill(ground);
        DrawFigure(&canvas, figure);
        int first = -1;
        for (int x = 0; x < image.width() && first < 0; ++x) {
            if (At(x, 70) != ground) {
                first = x;
            }
        }
        // The title is w - 1 pixels wider than the box: it starts half of that,
        // rounded down, to the left of the box.
        EXPECT_EQ(first, 200 - (w - 1) / 2) << text << " width " << w;
        EXPECT_EQ(At(first, 65), background);
        EXPECT_EQ(At(first, 64), ground);
        EXPECT_EQ(At(first, 78), ground);
    }
}

TEST_F(PaintTest, FiguresDrawnInTheBackgroundColourLeaveNoTrace) {
    const QImage empty = image;
    DrawFigures(&canvas);
    ASSERT_NE(image, empty);
    for (int i = 1; i <= 5; ++i) {
        Figures[i].Color = clBtnFace;
    }
    DrawFigures(&canvas);
    EXPECT_EQ(image, empty);
}

TEST_F(PaintTest, DrawingTheSameTableTwiceGivesTheSamePicture) {
    Figures[2].Color = clRed;
    Figures[4].Color = clBtnFace;
    DrawFigures(&canvas);
    const QImage once = image;
    DrawFigures(&canvas);
    EXPECT_EQ(image, once);
}

TEST_F(PaintTest, AHighlightedFigureIsRedWithItsInsideAndTitleCellInTheBackground) {
    Figures[1].Color = clRed;
    DrawFigures(&canvas);
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(At(59, 30), kRed);
    EXPECT_EQ(At(30, 30), background);
    int red = 0, other = 0;
    for (int y = 65; y <= 77; ++y) {
        for (int x = 0; x < 72; ++x) {
            red += At(x, y) == kRed;
            other += At(x, y) != kRed && At(x, y) != background;
        }
    }
    EXPECT_GT(red, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(At(85, 10 + 0), background) << "the next figure stays black, not red";
}

TEST_F(PaintTest, AKindOutsideOneToFiveDrawsOnlyItsTitle) {
    for (const std::uint8_t kind : {0, 6, 255}) {
        image.fill(background);
        TFigure figure = Figures[1];
        figure.Kind = kind;
        DrawFigure(&canvas, figure);
        const QRect painted = Painted(image.rect());
        EXPECT_GE(painted.top(), 65) << int(kind);
    }
}

TEST_F(PaintTest, AfterTheArrangementShapesAndNumbersFollowTheMovedBoxes) {
    const std::uint8_t order[] = {5, 4, 3, 2, 1};
    for (int r = 1; r <= 5; ++r) {
        Ranking[r] = order[r - 1];
    }
    ArrangeByRank();
    DrawFigures(&canvas);
    EXPECT_EQ(Painted(QRect(0, 0, 80, 64)), QRect(QPoint(10, 10), QPoint(69, 60)))
        << "the zigzag now stands first";
    EXPECT_EQ(At(10, 18), kBlack);
    EXPECT_EQ(At(95, 10), kBlack) << "the rectangle second";
    EXPECT_EQ(At(184, 59), kBlack);
    EXPECT_EQ(At(360, 10), kBlack) << "the square last";
    // The numbers are narrow, so each lies well inside its box's columns.
    for (int i = 1; i <= 5; ++i) {
        const TRect b = Figures[i].Bounds;
        const QRect title = Painted(QRect(b.Left, 62, b.Right - b.Left, 20));
        EXPECT_FALSE(title.isEmpty()) << i;
        EXPECT_LE(title.width(), 10) << i;
    }
}

TEST_F(PaintTest, TheZigzagKeepsItsSizeWhateverItsBox) {
    for (const TRect box : {TRect{100, 5, 101, 6}, TRect{100, 5, 400, 80}, TRect{100, 5, 0, 0}}) {
        image.fill(background);
        DrawZigzag(&canvas, box, clBlack);
        EXPECT_EQ(Painted(image.rect()), QRect(QPoint(100, 5), QPoint(159, 55)));
    }
}
