// The five test figures, the state of a test run, and their painting.
#pragma once

#include "Graphics.h"
#include "ShortString.h"
#include "System.h"

#include <QPainterPath>
#include <cstdint>
#include <vector>

struct TFigure {
    ShortString<15> Title; // name during the test, rank number after it
    std::uint8_t Kind = 0; // 1 square, 2 triangle, 3 circle, 4 rectangle, 5 zigzag
    TRect Bounds;
    TColor Color = clBlack; // clBlack available, clRed highlighted, clBtnFace chosen
};

extern TArray<TFigure, 1, 5> Figures;
extern TArray<std::uint8_t, 1, 5> Ranking; // Ranking[r]: index of the figure chosen at rank r
extern std::uint8_t HotFigure;             // highlighted figure, 0 for none
extern std::uint8_t NextRank;              // rank the next choice fills; 6 when all are chosen
extern bool TestDone;                      // the ranking is complete

void ResetFigures();
// The name of a figure of this kind (1 to 5), as the start of a test titles it.
QString FigureName(std::uint8_t Kind);
// The box of a figure of this kind (1 to 5) at the start of a test; empty for no kind.
TRect StartBounds(std::uint8_t Kind);
bool IsOverFigure(std::int32_t X, TFigure Figure);
void ArrangeByRank();

void DrawFigures(TCanvas* Canvas);
void DrawFigure(TCanvas* Canvas, TFigure Figure);
void DrawSquare(TCanvas* Canvas, TRect Bounds, TColor Color);
void DrawTriangle(TCanvas* Canvas, TRect Bounds, TColor Color);
void DrawCircle(TCanvas* Canvas, TRect Bounds, TColor Color);
void DrawRectangle(TCanvas* Canvas, TRect Bounds, TColor Color);
void DrawZigzag(TCanvas* Canvas, TRect Bounds, TColor Color);

// The corners the triangle's and the zigzag's lines join, in the order they are drawn.
std::vector<TPoint> TrianglePoints(TRect Bounds);
std::vector<TPoint> ZigzagPoints(TRect Bounds);
// A figure's shape as lines and curves, for drawing at any size (a page of the result).
QPainterPath FigureOutline(std::uint8_t Kind, TRect Bounds);
