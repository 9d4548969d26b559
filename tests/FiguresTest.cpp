// The figure table: layout, hit test and the arrangement in rank order.
#include "Unit2.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

struct Box {
    int left, right;
};

// All five figures share top 10 and bottom 60; index 0 of byIndex is a placeholder because figure
// indices start at 1.
void ExpectBoxes(const std::array<Box, 6>& byIndex) {
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Figures[i].Bounds, (TRect{byIndex[i].left, 10, byIndex[i].right, 60}));
    }
}

} // namespace

TEST(FigureTable, ResetFiguresLaysOutTheInitialTable) {
    // The state is set to non-initial values first, so the test can see which of them ResetFigures
    // restores and which it leaves.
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
    // The widths are 50, 50, 50, 90 and 60, separated by gaps of 25 starting at x = 10.
    ExpectBoxes({Box{}, {10, 60}, {85, 135}, {160, 210}, {235, 325}, {350, 410}});
    EXPECT_EQ(HotFigure, 0);
    EXPECT_EQ(NextRank, 1);
    EXPECT_FALSE(TestDone);
    EXPECT_EQ(Ranking[1], 4) << "ResetFigures leaves the previous ranking";
    EXPECT_EQ(Ranking[2], 2);
}

// The names and start boxes by kind, which the tests read instead of typing them again,
// are those of the table at the start; there are none outside the five kinds.
TEST(FigureTable, NamesAndStartBoxesByKindAreThoseOfTheInitialTable) {
    ResetFigures();
    // Kinds 0 and 6 lie outside the five figures and must give an empty name and an all-zero
    // rectangle.
    for (std::uint8_t kind = 0; kind <= 6; ++kind) {
        const bool figure = kind >= 1 && kind <= 5;
        const TRect expected = figure ? Figures[kind].Bounds : TRect{};
        const TRect bounds = StartBounds(kind);
        EXPECT_EQ(FigureName(kind), figure ? Figures[kind].Title.ToUnicode() : QString())
            << "kind " << int(kind);
        EXPECT_EQ(std::tie(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom),
                  std::tie(expected.Left, expected.Top, expected.Right, expected.Bottom))
            << "kind " << int(kind);
    }
}

TEST(FigureTable, IsOverFigureIsStrictOnBothEdgesAndNeverHitsAChosenFigure) {
    ResetFigures();
    struct Range {
        int figure, first, last;
    };
    // The hits are strict on both edges: figure 1 spans 10..60, so only x 11..59 hit it.
    const Range hits[] = {{1, 11, 59}, {2, 86, 134}, {3, 161, 209}, {4, 236, 324}, {5, 351, 409}};
    // The x range runs past both ends and through every gap, and at most one figure may claim any
    // x.
    for (int x = -5; x <= 420; ++x) {
        int hitBy = 0;
        for (int i = 1; i <= 5; ++i) {
            if (IsOverFigure(x, Figures[i])) {
                EXPECT_EQ(hitBy, 0) << "two figures at x " << x;
                hitBy = i;
            }
        }
        int expected = 0;
        for (const Range& range : hits) {
            if (x >= range.first && x <= range.last) {
                expected = range.figure;
            }
        }
        EXPECT_EQ(hitBy, expected) << "x " << x;
    }

    TFigure figure = Figures[3];
    figure.Color = clRed;
    EXPECT_TRUE(IsOverFigure(161, figure)) << "a highlighted figure is hit like a black one";
    // A figure coloured clBtnFace is never hit at any x, while the extreme x values miss even a
    // black one.
    figure.Color = clBtnFace;
    for (const int x : {INT32_MIN, 0, 161, 185, 209, INT32_MAX}) {
        EXPECT_FALSE(IsOverFigure(x, figure)) << x;
    }
    figure.Color = clBlack;
    EXPECT_FALSE(IsOverFigure(INT32_MIN, figure));
    EXPECT_FALSE(IsOverFigure(INT32_MAX, figure));
}

TEST(FigureTable, ArrangeByRankLaysTheFiguresOutInTheOrderChosen) {
    struct Case {
        // ranking[r−1] is the figure index placed r-th from the left; each figure keeps its width,
        // and the gaps stay at 25 starting from 10. Example: 5,4,3,2,1 puts figure 5 (width 60) at
        // 10..70 and figure 4 (width 90) at 95..185.
        std::array<int, 5> ranking;
        std::array<Box, 6> boxesByIndex;
    };
    const Case cases[] = {
        {{5, 4, 3, 2, 1}, {Box{}, {360, 410}, {285, 335}, {210, 260}, {95, 185}, {10, 70}}},
        {{3, 1, 5, 2, 4}, {Box{}, {85, 135}, {245, 295}, {10, 60}, {320, 410}, {160, 220}}},
        {{1, 2, 3, 4, 5}, {Box{}, {10, 60}, {85, 135}, {160, 210}, {235, 325}, {350, 410}}},
        {{4, 5, 1, 3, 2}, {Box{}, {210, 260}, {360, 410}, {285, 335}, {10, 100}, {125, 185}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ranking));
        ResetFigures();
        for (int r = 1; r <= 5; ++r) {
            Ranking[r] = std::uint8_t(c.ranking[r - 1]);
            // The colours are set to clBtnFace or red in turn, so the test shows that
            // ArrangeByRank turns each figure black whatever colour it had.
            Figures[Ranking[r]].Color = r % 2 ? clBtnFace : clRed;
        }
        ArrangeByRank();
        ExpectBoxes(c.boxesByIndex);
        for (int r = 1; r <= 5; ++r) {
            const TFigure& figure = Figures[c.ranking[r - 1]];
            // After arranging, each figure's title is its rank number.
            EXPECT_EQ(figure.Title.ToUnicode(), QString::number(r));
            EXPECT_EQ(figure.Color, clBlack);
            EXPECT_EQ(figure.Kind, c.ranking[r - 1]);
        }
    }
}

TEST(FigureTable, ResetAfterARunRestoresTheTableButKeepsTheRanking) {
    ResetFigures();
    // The starting table is copied so that the second reset can be compared with it field by
    // field.
    const TArray<TFigure, 1, 5> initial = Figures;
    const std::uint8_t order[] = {2, 4, 1, 5, 3};
    for (int r = 1; r <= 5; ++r) {
        Ranking[r] = order[r - 1];
    }
    ArrangeByRank();
    ResetFigures();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Figures[i].Title, initial[i].Title);
        EXPECT_EQ(Figures[i].Bounds, initial[i].Bounds);
        EXPECT_EQ(Figures[i].Color, clBlack);
        EXPECT_EQ(Ranking[i], order[i - 1]);
    }
}

TEST(FigureTable, IndicesOutsideTheArraysAreRefused) {
    // Figures and Ranking are indexed from 1, so indices 0 and 6 throw std::out_of_range instead
    // of reading outside the array.
    EXPECT_THROW(Figures[0], std::out_of_range);
    EXPECT_THROW(Figures[6], std::out_of_range);
    EXPECT_THROW(Ranking[0], std::out_of_range);
}
