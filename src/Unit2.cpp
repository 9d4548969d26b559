/*
 * Keeps the state of one test run in globals and paints it. ResetFigures starts a run with every
 * figure black in its start box, nothing highlighted and rank 1 next. The main window then
 * recolours figures and fills Ranking and NextRank as choices are made. Once all five are ranked,
 * ArrangeByRank lines them up in rank order and titles them by number. DrawFigures paints each
 * figure in its colour with its title centred below, and FigureOutline gives the same shapes as
 * paths for drawing at other sizes.
 */
#include "Unit2.h"

#include <QString>
#include <algorithm>

TArray<TFigure, 1, 5> Figures;
TArray<std::uint8_t, 1, 5> Ranking;
std::uint8_t HotFigure = 0;
std::uint8_t NextRank = 0;
bool TestDone = false;

namespace {

const char* const kNames[] = {"Квадрат", "Треугольник", "Круг", "Прямоугольник", "Зигзаг"};
// Width of each kind's box, indexed by kind minus one.
const std::int32_t kWidths[] = {50, 50, 50, 90, 60};
constexpr std::int32_t kGap = 25;
constexpr std::int32_t kFirstLeft = 10;

} // namespace

void ResetFigures() {
    for (int i = 1; i <= 5; ++i) {
        TFigure& figure = Figures[i];
        figure.Title = kNames[i - 1];
        figure.Kind = std::uint8_t(i);
        figure.Bounds = StartBounds(std::uint8_t(i));
        figure.Color = clBlack;
    }
    HotFigure = 0;
    NextRank = 1;
    TestDone = false;
}

QString FigureName(std::uint8_t Kind) {
    return Kind >= 1 && Kind <= 5 ? QString::fromUtf8(kNames[Kind - 1]) : QString();
}

// Packs the boxes left to right in kind order; for kind 3 Left is 10 + (50+25) + (50+25) = 160,
// Right 210, Top 10, Bottom 60.
TRect StartBounds(std::uint8_t Kind) {
    TRect bounds;
    if (Kind < 1 || Kind > 5) {
        return bounds;
    }
    bounds.Left = kFirstLeft;
    for (int i = 1; i < Kind; ++i) {
        bounds.Left += kWidths[i - 1] + kGap;
    }
    bounds.Top = 10;
    bounds.Right = bounds.Left + kWidths[Kind - 1];
    bounds.Bottom = 60;
    return bounds;
}

// Tests only the horizontal span, with both edges counted outside; the vertical range is not
// checked here, and a chosen figure never matches.
bool IsOverFigure(std::int32_t X, TFigure Figure) {
    if (Figure.Color == clBtnFace) {
        return false;
    }
    if (X <= Figure.Bounds.Left) {
        return false;
    }
    if (X >= Figure.Bounds.Right) {
        return false;
    }
    return true;
}

// Needs Ranking[1] to Ranking[5] filled; each figure keeps its width and is placed after the
// previous rank's already moved box.
void ArrangeByRank() {
    for (int r = 1; r <= 5; ++r) {
        TFigure& f = Figures[Ranking[r]];
        const std::int32_t w = f.Bounds.Right - f.Bounds.Left;
        // For example, a circle ranked first spans 10 to 60, and a zigzag ranked second then spans
        // 85 to 145.
        f.Bounds.Left = r == 1 ? kFirstLeft : Figures[Ranking[r - 1]].Bounds.Right + kGap;
        f.Bounds.Right = f.Bounds.Left + w;
        f.Color = clBlack;
        f.Title = QString::number(r);
    }
}

void DrawFigures(TCanvas* Canvas) {
    for (int i = 1; i <= 5; ++i) {
        DrawFigure(Canvas, Figures[i]);
    }
}

void DrawFigure(TCanvas* Canvas, TFigure Figure) {
    switch (Figure.Kind) {
    case 1:
        DrawSquare(Canvas, Figure.Bounds, Figure.Color);
        break;
    case 2:
        DrawTriangle(Canvas, Figure.Bounds, Figure.Color);
        break;
    case 3:
        DrawCircle(Canvas, Figure.Bounds, Figure.Color);
        break;
    case 4:
        DrawRectangle(Canvas, Figure.Bounds, Figure.Color);
        break;
    case 5:
        DrawZigzag(Canvas, Figure.Bounds, Figure.Color);
        break;
    default: // no shape, only the title
        break;
    }
    Canvas->Font.Color = Figure.Color;
    const int w = Canvas->TextWidth(Figure.Title);
    // Centres the title under the box: for a box from 10 to 60 and text 30 wide, x is 10 + 20/2 =
    // 20; wider text starts left of the box.
    const std::int64_t x =
        std::int64_t(Figure.Bounds.Left) +
        (std::int64_t(Figure.Bounds.Right) - Figure.Bounds.Left - w) / 2; // truncates toward 0
    const std::int64_t y = std::int64_t(Figure.Bounds.Bottom) + 5;
    Canvas->TextOut(int(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
                    int(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX)), Figure.Title);
}

void DrawSquare(TCanvas* Canvas, TRect Bounds, TColor Color) {
    Canvas->Pen.Color = Color;
    Canvas->Rectangle(Bounds);
}

std::vector<TPoint> TrianglePoints(TRect Bounds) {
    const std::int32_t L = Bounds.Left, T = Bounds.Top, R = Bounds.Right, B = Bounds.Bottom;
    // The apex sits at the middle of the top edge; the first point repeats so that Polyline closes
    // the outline.
    return {Point(L, B), Point(std::int32_t(L + (std::int64_t(R) - L) / 2), T), Point(R, B),
            Point(L, B)};
}

std::vector<TPoint> ZigzagPoints(TRect Bounds) {
    // Offsets from the box's top-left, reaching at most 60 across and 50 down, which fits the
    // zigzag's 60 by 50 box.
    static const TPoint kOffsets[] = {{0, 8},   {25, 0},  {7, 21},  {45, 8},  {8, 35},
                                      {58, 15}, {27, 42}, {59, 29}, {40, 50}, {60, 42}};
    std::vector<TPoint> points;
    for (const TPoint& offset : kOffsets) {
        points.push_back(Point(Bounds.Left + offset.X, Bounds.Top + offset.Y));
    }
    return points;
}

QPainterPath FigureOutline(std::uint8_t Kind, TRect Bounds) {
    const QRectF box(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left,
                     Bounds.Bottom - Bounds.Top);
    QPainterPath outline;
    const auto AddPolyline = [&outline](const std::vector<TPoint>& points) {
        outline.moveTo(points.front().X, points.front().Y);
        for (std::size_t i = 1; i < points.size(); ++i) {
            outline.lineTo(points[i].X, points[i].Y);
        }
    };
    // The square and the rectangle share a plain box, the triangle is closed, the zigzag stays
    // open, and any other kind gives an empty path.
    switch (Kind) {
    case 1:
    case 4:
        outline.addRect(box);
        break;
    case 2:
        AddPolyline(TrianglePoints(Bounds));
        outline.closeSubpath();
        break;
    case 3:
        outline.addEllipse(box);
        break;
    case 5:
        AddPolyline(ZigzagPoints(Bounds));
        break;
    default:
        break;
    }
    return outline;
}

void DrawTriangle(TCanvas* Canvas, TRect Bounds, TColor Color) {
    Canvas->Pen.Color = Color;
    Canvas->Polyline(TrianglePoints(Bounds));
}

void DrawCircle(TCanvas* Canvas, TRect Bounds, TColor Color) {
    Canvas->Pen.Color = Color;
    Canvas->Ellipse(Bounds);
}

void DrawRectangle(TCanvas* Canvas, TRect Bounds, TColor Color) {
    Canvas->Pen.Color = Color;
    Canvas->Rectangle(Bounds);
}

void DrawZigzag(TCanvas* Canvas, TRect Bounds, TColor Color) {
    Canvas->Pen.Color = Color;
    Canvas->Polyline(ZigzagPoints(Bounds));
}
