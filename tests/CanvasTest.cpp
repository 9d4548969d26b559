// The drawing surface's pixel rules, checked on an image.
#include "Graphics.h"
#include "ImageTools.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

const QRgb kMarker = qRgb(0, 200, 0); // what the image holds where nothing was drawn

// The fixture draws on a 40 × 30 image filled with kMarker, so any pixel that differs from kMarker
// was painted; the pen, brush and font colours set here are the ones the tests compare pixels
// against.
class CanvasTest : public ::testing::Test, public orvenna_test::TestImage {
  protected:
    CanvasTest() : TestImage(40, 30, kMarker) {
        canvas.Pen.Color = clRed;
        canvas.Brush.Color = clBlue;
        canvas.Font.Color = clBlack;
    }
};

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

} // namespace

// A fixed TColor keeps red in its lowest byte, so 0x00336699 splits into red 0x99, green 0x66 and
// blue 0x33, while a system colour such as clBtnFace is looked up in the application's palette at
// the matching role.
TEST(Colors, FixedColorsHaveRedInTheLowestByteAndSystemColorsComeFromThePalette) {
    EXPECT_EQ(ColorToRGB(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToRGB(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(ColorToRGB(clBlack), QColor(0, 0, 0));
    EXPECT_EQ(ColorToRGB(0x00336699), QColor(0x99, 0x66, 0x33));
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(ColorToRGB(clBtnFace), palette.color(QPalette::Button));
    EXPECT_EQ(ColorToRGB(clWindowText), palette.color(QPalette::WindowText));
    EXPECT_EQ(ColorToRGB(clBtnText), palette.color(QPalette::ButtonText));
}

// TRect{2, 3, 8, 7} takes Right and Bottom as exclusive: the pen outline covers columns 2..7 and
// rows 3..6, and the brush fills only the inner columns 3..6 of rows 4..5.
TEST_F(CanvasTest, RectangleOutlinesLeftToRightMinusOneAndFillsTheInside) {
    canvas.Rectangle(TRect{2, 3, 8, 7});
    EXPECT_EQ(Painted(), QRect(QPoint(2, 3), QPoint(7, 6)));
    for (int x = 2; x <= 7; ++x) {
        EXPECT_EQ(At(x, 3), kRed) << x;
        EXPECT_EQ(At(x, 6), kRed) << x;
    }
    for (int y = 3; y <= 6; ++y) {
        EXPECT_EQ(At(2, y), kRed) << y;
        EXPECT_EQ(At(7, y), kRed) << y;
    }
    for (int y = 4; y <= 5; ++y) {
        for (int x = 3; x <= 6; ++x) {
            EXPECT_EQ(At(x, y), kBlue) << x << "," << y;
        }
    }
}

// A canvas that draws one ellipse after another, in other sizes, clips and colours,
// gives each time the pixels a canvas that never drew before gives.
TEST(CanvasEllipses, EachDrawingEqualsTheSameDrawingOnAFreshCanvas) {
    struct Drawing {
        TRect ellipse;
        TRect clip;
        TColor pen, brush;
    };
    const Drawing drawings[] = {
        {{5, 4, 25, 20}, {0, 0, 40, 30}, clRed, clBlue},
        {{5, 4, 25, 20}, {0, 0, 40, 30}, clRed, clBlue},    // the same again
        {{5, 4, 25, 20}, {0, 0, 15, 12}, clRed, clBlue},    // seen through a smaller clip
        {{-6, 4, 14, 20}, {0, 0, 40, 30}, clRed, clBlue},   // the same size, cut by the edge
        {{5, 4, 25, 20}, {0, 0, 40, 30}, clBlack, clBlack}, // outline and inside alike
        {{5, 4, 25, 20}, {0, 0, 40, 30}, clBlack, clRed},
        {{2, 2, 9, 30}, {0, 0, 40, 30}, clRed, clBlue},  // another size
        {{5, 4, 25, 20}, {0, 0, 40, 30}, clRed, clBlue}, // and back
    };
    // This canvas is kept across all drawings while a new one is made for each, so any state the
    // reused canvas carries from one Ellipse call to the next shows up as a pixel difference.
    QImage reused(40, 30, QImage::Format_RGB32);
    TCanvas canvas(&reused);
    for (const Drawing& drawing : drawings) {
        QImage fresh(40, 30, QImage::Format_RGB32);
        TCanvas first(&fresh);
        // Both canvases get the same fill and the same settings in the same order, so the two
        // results may differ only by the canvas's history.
        for (auto [image, target] : {std::pair{&reused, &canvas}, std::pair{&fresh, &first}}) {
            image->fill(kMarker);
            target->Pen.Color = drawing.pen;
            target->Brush.Color = drawing.brush;
            // The clip is set on every pass, and after the smaller clip the next drawing must
            // match a canvas that has only ever had the full clip, so SetClipRect has to replace
            // the earlier clip rather than narrow it.
            target->SetClipRect(drawing.clip);
            target->Ellipse(drawing.ellipse);
        }
        EXPECT_EQ(reused, fresh) << drawing.ellipse.Left << "," << drawing.clip.Right << ","
                                 << drawing.pen << "," << drawing.brush;
        // Without this check, two canvases that both drew nothing would also compare equal.
        EXPECT_FALSE(orvenna_test::PaintedArea(fresh, kMarker, fresh.rect()).isEmpty())
            << "nothing was drawn";
    }
}

TEST_F(CanvasTest, EllipseStaysWithinTheRectangleOutlineAndTouchesEachSide) {
    // The painted box 5..24 × 4..19 equals the rectangle with Right and Bottom exclusive, just as
    // it does for Rectangle.
    canvas.Ellipse(TRect{5, 4, 25, 20});
    EXPECT_EQ(Painted(), QRect(QPoint(5, 4), QPoint(24, 19)));
    EXPECT_EQ(At(15, 12), kBlue) << "the inside takes the brush";
    EXPECT_EQ(At(5, 4), kMarker) << "the corners stay untouched";
    // The entries are the left, right, top and bottom sides, and each one becomes true once a
    // single pen pixel lies on that edge line.
    bool penOnEachSide[4] = {};
    for (int y = 4; y <= 19; ++y) {
        penOnEachSide[0] |= At(5, y) == kRed;
        penOnEachSide[1] |= At(24, y) == kRed;
    }
    for (int x = 5; x <= 24; ++x) {
        penOnEachSide[2] |= At(x, 4) == kRed;
        penOnEachSide[3] |= At(x, 19) == kRed;
    }
    for (bool touched : penOnEachSide) {
        EXPECT_TRUE(touched);
    }
}

// Each segment paints from its start point up to, but not including, its end point; every inner
// point is also the start of the next segment, so only the polyline's final point stays unpainted.
TEST_F(CanvasTest, PolylineSegmentsIncludeTheirStartAndLeaveOutOnlyTheLastPoint) {
    struct Case {
        const char* name;
        std::vector<TPoint> points;
        std::vector<QPoint> painted;
        std::vector<QPoint> unpainted;
    };
    // Example: "rightwards" from (2,2) to (6,2) paints columns 2..5 and leaves 6 unpainted, and
    // column 1 stays clear because nothing is drawn before the start; a single point makes no
    // segment and draws nothing.
    const Case cases[] = {
        {"rightwards", {{2, 2}, {6, 2}}, {{2, 2}, {5, 2}}, {{6, 2}, {1, 2}}},
        {"leftwards", {{6, 2}, {2, 2}}, {{6, 2}, {3, 2}}, {{2, 2}, {7, 2}}},
        {"downwards", {{3, 1}, {3, 5}}, {{3, 1}, {3, 4}}, {{3, 5}}},
        {"upwards", {{3, 5}, {3, 1}}, {{3, 5}, {3, 2}}, {{3, 1}}},
        {"diagonal", {{1, 1}, {5, 5}}, {{1, 1}, {2, 2}, {4, 4}}, {{5, 5}}},
        // A closed outline returns to its first point, which the first segment paints.
        {"closed triangle",
         {{10, 20}, {15, 10}, {20, 20}, {10, 20}},
         {{10, 20}, {15, 10}, {20, 20}, {15, 20}},
         {}},
        {"single point", {{4, 4}}, {}, {{4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is refilled before each case, so the checks see only that case's drawing.
        image.fill(kMarker);
        canvas.Polyline(c.points);
        for (const QPoint& p : c.painted) {
            EXPECT_EQ(At(p.x(), p.y()), kRed) << p.x() << "," << p.y();
        }
        for (const QPoint& p : c.unpainted) {
            EXPECT_EQ(At(p.x(), p.y()), kMarker) << p.x() << "," << p.y();
        }
    }
}

TEST_F(CanvasTest, TriangleBaseRunsFromLeftToRightInclusive) {
    // The base segment (20,20)→(10,20) paints columns 20 down to 11, and its excluded end (10,20)
    // was already painted as the start of the first segment, so the whole base 10..20 is red.
    canvas.Polyline({{10, 20}, {15, 10}, {20, 20}, {10, 20}});
    for (int x = 10; x <= 20; ++x) {
        EXPECT_EQ(At(x, 20), kRed) << x;
    }
    EXPECT_EQ(Painted(), QRect(QPoint(10, 10), QPoint(20, 20)));
}

TEST_F(CanvasTest, TextOutFillsItsCellWithTheBrushAndDrawsInTheFontColour) {
    const QString text = QString::fromUtf8("Круг");
    const int width = canvas.TextWidth(text);
    ASSERT_GT(width, 0);
    // The text cell begins at (3,4), is TextWidth wide and is one line high, and it is filled with
    // the brush beneath the glyphs.
    canvas.TextOut(3, 4, text);
    EXPECT_EQ(Painted(), QRect(3, 4, width, 13)) << "a line of the window's font is 13 pixels high";
    int black = 0, blue = 0;
    for (int y = 4; y < 17; ++y) {
        for (int x = 3; x < 3 + width; ++x) {
            black += At(x, y) == qRgb(0, 0, 0);
            blue += At(x, y) == kBlue;
        }
    }
    // Requiring more than 10 black pixels rules out a cell that holds only the brush fill.
    EXPECT_GT(black, 10);
    EXPECT_EQ(black + blue, width * 13) << "text is drawn without blending";
}

TEST_F(CanvasTest, FillRectUsesTheBrushAndEveryCallKeepsToTheClipRectangle) {
    // FillRect with {1, 1, 4, 3} covers columns 1..3 and rows 1..2, using the brush colour and no
    // pen outline.
    canvas.FillRect(TRect{1, 1, 4, 3});
    EXPECT_EQ(Painted(), QRect(QPoint(1, 1), QPoint(3, 2)));
    EXPECT_EQ(At(1, 1), kBlue);

    image.fill(kMarker);
    canvas.SetClipRect(TRect{10, 10, 20, 20});
    EXPECT_EQ(canvas.ClipRect(), (TRect{10, 10, 20, 20}));
    // FillRect over the whole image fills the clip completely, so the painted area can equal the
    // clip only if none of the later calls, all of which reach past it, leave any pixel outside
    // 10..19 × 10..19.
    canvas.FillRect(TRect{0, 0, 40, 30});
    canvas.Rectangle(TRect{5, 5, 15, 15});
    canvas.Polyline({{0, 12}, {39, 12}});
    canvas.Ellipse(TRect{0, 0, 40, 30});
    canvas.TextOut(0, 8, QString::fromUtf8("Зигзаг"));
    EXPECT_EQ(Painted(), QRect(10, 10, 10, 10));
    // Resetting the clip brings it back to the full 40 × 30 image.
    canvas.ResetClipRect();
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 40, 30}));
}

TEST_F(CanvasTest, ExtremeCoordinatesDrawOnlyTheVisiblePartAndReturnAtOnce) {
    const std::int32_t lo = INT32_MIN, hi = INT32_MAX;
    // Each of these calls must complete with the coordinates at the ends of the 32-bit range,
    // including the reversed rectangle passed to FillRect.
    canvas.Polyline({{lo, lo}, {hi, hi}, {lo, hi}, {hi, lo}});
    canvas.Rectangle(TRect{lo, lo, hi, hi});
    canvas.Ellipse(TRect{lo, lo, hi, hi});
    canvas.FillRect(TRect{hi, hi, lo, lo});
    canvas.TextOut(hi, hi, "x");
    canvas.TextOut(lo, lo, "x");
    // The big rectangle's inside covers the whole image with the brush.
    EXPECT_EQ(At(20, 15), kBlue);
    image.fill(kMarker);
    // A horizontal line far wider than the image must still paint every visible column 0..39 of
    // row 5, so clipping has to keep the whole visible part of the line.
    canvas.Polyline({{-1000000000, 5}, {1000000000, 5}});
    for (int x = 0; x < image.width(); ++x) {
        EXPECT_EQ(At(x, 5), kRed) << x;
    }
}

TEST_F(CanvasTest, EveryDrawingCallReportsTheRectangleItChanged) {
    std::vector<QRect> changed;
    // OnChange is called once for each drawing call, with the rectangle that the call changed.
    canvas.OnChange = [&changed](const QRect& rect) { changed.push_back(rect); };
    canvas.Rectangle(TRect{2, 3, 8, 7});
    canvas.Polyline({{1, 1}, {5, 1}});
    canvas.TextOut(0, 10, "ab");
    ASSERT_EQ(changed.size(), 3u);
    // The Rectangle report matches its painted outline exactly (columns 2..7, rows 3..6); the
    // Polyline report only has to contain columns 1..4 of row 1, because the end point is left
    // out.
    EXPECT_EQ(changed[0], QRect(2, 3, 6, 4));
    EXPECT_TRUE(changed[1].contains(QRect(1, 1, 4, 1)));
    EXPECT_EQ(changed[2].topLeft(), QPoint(0, 10));
}

// --- At a screen's scale ---------------------------------------------------------------
//
// On a screen of s device pixels per logical pixel the canvas keeps the same rules in
// logical pixels and paints each logical pixel as a block of ⌈s⌉ × ⌈s⌉ device pixels
// from (⌊x·s⌋, ⌊y·s⌋): the insides' blocks first, the outlines' on top.

// Found by the sanitizer build: a line between the extreme 32-bit coordinates overflowed
// 64 bits while its minor coordinate was worked out, so its pixels landed anywhere.
TEST_F(CanvasTest, ALineBetweenTheExtremeCoordinatesIsStraight) {
    canvas.Pen.Color = clBlack;
    const std::int32_t lo = INT32_MIN, hi = INT32_MAX;
    // The pen is black on a white image, so only pen pixels count as ink.
    const QRgb ink = qRgb(0, 0, 0), paper = qRgb(255, 255, 255);
    // Worked numbers: INT32_MIN + INT32_MAX is −1, so the falling line is y = −x − 1 and is
    // already at row −1 when x = 0, while the rising line y = x passes through (0,0)…(29,29), one
    // pixel for each of the 30 rows.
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

namespace {

// Each entry pairs a name, which gtest uses in test names and messages, with the calls it replays
// on a canvas.
struct ScaledDrawing {
    const char* name;
    std::function<void(TCanvas&)> draw;
};

// The five drawings cover an outline with a fill, an ellipse, a closed polyline, crossing
// segments, and a clip that is set partway through, after a FillRect that ignores it.
const ScaledDrawing kScaledDrawings[] = {
    {"Rectangle",
     [](TCanvas& c) {
         c.Rectangle(TRect{2, 3, 30, 20});
     }},
    {"Ellipse",
     [](TCanvas& c) {
         c.Ellipse(TRect{3, 2, 37, 28});
     }},
    {"Triangle",
     [](TCanvas& c) {
         c.Polyline({{2, 25}, {17, 2}, {32, 25}, {2, 25}});
     }},
    {"Zigzag",
     [](TCanvas& c) {
         c.Polyline({{0, 8}, {25, 0}, {7, 21}, {39, 8}, {8, 29}, {38, 15}});
     }},
    {"FillAndClip",
     [](TCanvas& c) {
         c.FillRect(TRect{1, 1, 9, 6});
         c.SetClipRect(TRect{5, 4, 33, 27});
         c.Rectangle(TRect{2, 3, 30, 20});
         c.Ellipse(TRect{10, 10, 39, 29});
     }},
};

// What `drawing` paints on a canvas of 40 × 30 logical pixels at `scale`.
QImage DrawAtScale(const ScaledDrawing& drawing, qreal scale) {
    const QSize logical(40, 30);
    // DeviceSize turns the logical size into the image size for the scale, and the canvas is then
    // told both values through SetScale before anything is drawn.
    QImage image(TCanvas::DeviceSize(logical, scale), QImage::Format_RGB32);
    image.fill(kMarker);
    TCanvas canvas(&image);
    canvas.SetScale(scale, logical);
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clBlue;
    drawing.draw(canvas);
    return image;
}

// This lets gtest print a ScaledDrawing parameter by its name instead of dumping its bytes.
void PrintTo(const ScaledDrawing& drawing, std::ostream* out) {
    *out << drawing.name;
}

class ScaledCanvas : public ::testing::TestWithParam<std::tuple<ScaledDrawing, qreal>> {};

} // namespace

TEST_P(ScaledCanvas, PaintsEachLogicalPixelAsAWholeBlockOfOneSize) {
    const auto& [drawing, scale] = GetParam();
    // The scale-1 picture serves as the logical reference, and the expected device picture is
    // built from it pixel by pixel.
    const QImage logical = DrawAtScale(drawing, 1);
    const QImage device = DrawAtScale(drawing, scale);
    const int block = int(std::ceil(scale));
    // Each axis has room for the last logical pixel's block: at 1.25 the image is int(48.75)+2 =
    // 50 wide and int(36.25)+2 = 38 high.
    ASSERT_EQ(device.size(), QSize(int(39 * scale) + block, int(29 * scale) + block));

    // The picture the rule gives: the brush's blocks, then the pen's on top.
    QImage expected(device.size(), QImage::Format_RGB32);
    expected.fill(kMarker);
    // Blue is laid down before red so that pen blocks overwrite brush blocks where they overlap;
    // at 1.25 the 2-pixel blocks of x = 0 (columns 0..1) and x = 1 (columns 1..2) share column 1.
    for (const QRgb colour : {kBlue, kRed}) {
        for (int y = 0; y < logical.height(); ++y) {
            for (int x = 0; x < logical.width(); ++x) {
                if (logical.pixel(x, y) == colour) {
                    // Example: at 1.5, logical x = 3 starts at floor(4.5) = 4 and its 2-wide block
                    // covers device columns 4 and 5.
                    const int left = int(std::floor(x * scale)), top = int(std::floor(y * scale));
                    for (int dy = 0; dy < block; ++dy) {
                        for (int dx = 0; dx < block; ++dx) {
                            expected.setPixel(left + dx, top + dy, colour);
                        }
                    }
                }
            }
        }
    }
    int wrong = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            if (device.pixel(x, y) != expected.pixel(x, y)) {
                // Every mismatch is counted, but only the first position is kept, for the failure
                // message.
                first = wrong++ == 0 ? QPoint(x, y) : first;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first.x() << "," << first.y();
}

// Every drawing is paired with every scale, which gives 5 × 4 runs.
INSTANTIATE_TEST_SUITE_P(Scales, ScaledCanvas,
                         ::testing::Combine(::testing::ValuesIn(kScaledDrawings),
                                            ::testing::Values(1.0, 1.25, 1.5, 2.0)),
                         [](const auto& info) {
                             // The scale is written as a percentage in the test name, so 1.25
                             // gives "RectangleAt125".
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(int(std::get<1>(info.param) * 100));
                         });

TEST(ScaledCanvasText, TitlesAreTextAtTheDeviceResolutionInsideTheirCells) {
    // At 2 the text is drawn in a font twice the size, not as an enlarged picture: the
    // cell is the blocks of the logical cell, and the ink is not made of 2 × 2 blocks.
    const QSize logical(80, 20);
    QImage image(TCanvas::DeviceSize(logical, 2), QImage::Format_RGB32);
    image.fill(kMarker);
    TCanvas canvas(&image);
    canvas.SetScale(2, logical);
    canvas.Brush.Color = clBlue;
    // The family, pixel size and lack of antialiasing are fixed, so glyph pixels are pure black
    // and the count below does not depend on the system font.
    canvas.Font.Face.setFamily("DejaVu Sans");
    canvas.Font.Face.setPixelSize(11);
    canvas.Font.Face.setStyleStrategy(QFont::NoAntialias);
    canvas.Font.Color = clBlack;
    const QString text = QString::fromUtf8("Круг");
    const int width = canvas.TextWidth(text);
    std::vector<QRect> changed;
    canvas.OnChange = [&changed](const QRect& rect) { changed.push_back(rect); };
    canvas.TextOut(3, 4, text);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], QRect(3, 4, width, 13)) << "the change is told in logical pixels";
    // On the device the cell is the logical cell doubled: (6,8), 2·width wide and 26 high.
    EXPECT_EQ(orvenna_test::PaintedArea(image, kMarker, image.rect()), QRect(6, 8, 2 * width, 26));
    int black = 0, oddEdges = 0;
    for (int y = 8; y < 34; ++y) {
        for (int x = 6; x < 6 + 2 * width; ++x) {
            const bool ink = image.pixel(x, y) == qRgb(0, 0, 0);
            black += ink;
            // Every pixel in the cell must be either ink or brush, with no blended colours.
            EXPECT_TRUE(ink || image.pixel(x, y) == kBlue) << x << "," << y;
            // A stretched picture changes colour only at even columns.
            oddEdges += x % 2 == 1 && ink != (image.pixel(x - 1, y) == qRgb(0, 0, 0));
        }
    }
    EXPECT_GT(black, 40);
    EXPECT_GT(oddEdges, 0) << "the text is an enlarged picture of smaller text";
}
