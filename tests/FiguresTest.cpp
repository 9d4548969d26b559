// The figure table: layout, hit test and the arrangement in rank order.
#include "Unit2.h"

#include <gtest/gtest.h>

namespace {

struct Box {
    int left, right;
};

void ExpectBoxes(const std::array<Box, 6>& byIndex) {
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Figures[i].Bounds,
                  (TRect{byIndex[i].left, 10, byIndex[i].right, 60}));
    }
}

} // namespace

TEST(FigureTable, ResetFiguresLaysOutTheInitialTable) {
    Ranking[1] = 4;
    Ranking[2] = 2;
    HotFigure = 3;
    NextRank = 4;
    TestDone = true;
    ResetFigures();
    const char* names[] = {"", "Квадрат", "Треугольник", "Круг", "Прямоугольник", "Зигзаг"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Figures[i].Kind, i);
        EXPECT_EQ(Figures[i].Title.ToUnicode(), QString::fromUtf8(names[i]));
        EXPECT_EQ(Figures[i].Color, clBlack);
    }
    ExpectBoxes({Box{}, {10, 60}, {85, 135}, {160, 210}, {235, 325}, {350, 410}});
    EXPECT_EQ(HotFigure, 0);
    EXPECT_EQ(NextRank, 1);
    EXPECT_FALSE(TestDone);
    EXPECT_EQ(Ranking[1], 4) << "ResetFigures leaves the previous ranking";
    EXPECT_EQ(Ranking[2], 2);
}
