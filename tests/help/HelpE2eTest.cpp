// The help viewer from the built program under Xvfb, driven with the real pointer and
// keyboard: a figure's topic after a whole test, the test's topic from the menu, one
// viewer window, and a test run the viewer leaves as it was.
#include "OrvennaSession.h"

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// The figures' boxes at the start of a test: square, triangle, circle, rectangle, zigzag.
constexpr Rect kSquare{10, 10, 60, 60}, kTriangle{85, 10, 135, 60}, kCircle{160, 10, 210, 60},
    kRectangle{235, 10, 325, 60}, kZigzag{350, 10, 410, 60};

Point Over(const Rect& box) {
    return {box.left + box.Width() / 2, 35};
}

// The program's help windows on the screen.
std::vector<WindowInfo> HelpWindows(OrvennaSession& session) {
    std::vector<WindowInfo> windows;
    for (const WindowInfo& window : session.X().TopLevelWindows()) {
        if (window.pid == session.Program().Pid() && window.viewable &&
            window.title.rfind("Справка", 0) == 0) {
            windows.push_back(window);
        }
    }
    return windows;
}

// How many pixels of the client area outside `covered` (screen pixels) differ.
int ChangedPixels(OrvennaSession& session, const Image& before, const Image& after,
                  const Rect& covered) {
    const Point origin = session.ClientToScreen({0, 0});
    int changed = 0;
    for (int y = 0; y < before.Height(); ++y) {
        for (int x = 0; x < before.Width(); ++x) {
            if (!covered.Contains(origin.x + x, origin.y + y) &&
                before.Pixel(x, y) != after.Pixel(x, y)) {
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace

TEST(HelpE2e, AfterAWholeTestTheCircleAndTheMenuOpenTheirTopicsInOneViewer) {
    OrvennaSession session;
    // The whole test: square first, then circle, zigzag, triangle and rectangle; each
    // chosen figure but the last vanishes from the screen, and the last choice lays the
    // figures out by rank: the circle, chosen second, then stands second, at 85…135.
    const Rect circleNow{85, 10, 135, 60};
    const Rect order[] = {kSquare, kCircle, kZigzag, kTriangle, kRectangle};
    for (const Rect& box : order) {
        session.PointAt(Over(box));
        session.PointAt({Over(box).x + 1, 35});
        ASSERT_TRUE(session.WaitForClient([&](const Image& client) {
            return client.Count(box, kRed) > 0;
        })) << "no highlight\n"
            << session.Diagnostics();
        session.Click();
        const bool last = &box == &order[4];
        ASSERT_TRUE(session.WaitForClient([&](const Image& client) {
            return last ? client.Count(circleNow, kBlack) > 0
                        : client.Count(box, kRed) == 0 && client.Count(box, kBlack) == 0;
        })) << (last ? "the figures were not arranged by rank\n" : "the choice did not vanish\n")
            << session.Diagnostics();
    }
    EXPECT_TRUE(HelpWindows(session).empty());

    session.PointAt(Over(circleNow));
    session.PointAt({Over(circleNow).x + 1, 35});
    // The circle and its number both red: the picture the viewer must leave as it is.
    const Rect numberNow{circleNow.left, 61, circleNow.right, 87};
    Image beforeHelp;
    ASSERT_TRUE(session.WaitForClient(
        [&](const Image& client) {
            return client.Count(circleNow, kRed) > 0 && client.Count(numberNow, kRed) > 0 &&
                   client.Count(numberNow, kBlack) == 0;
        },
        &beforeHelp));
    session.Click();
    const std::optional<WindowInfo> circle = session.WaitForWindowTitled("Справка — Круг");
    ASSERT_TRUE(circle) << "no viewer on topic 30\n" << session.Diagnostics();
    EXPECT_GT(circle->geometry.Width(), 300);
    EXPECT_GT(circle->geometry.Height(), 300);

    session.Choose(MenuCommand::AboutTest);
    const std::optional<WindowInfo> test = session.WaitForWindowTitled("Справка — О тесте");
    ASSERT_TRUE(test) << "no viewer on topic 60\n" << session.Diagnostics();
    EXPECT_EQ(test->id, circle->id) << "the viewer's window was not reused";
    EXPECT_EQ(HelpWindows(session).size(), 1u);

    // The test run is as it was: the result with the circle highlighted, wherever the
    // viewer leaves the main window in sight. The menu has just closed over the client
    // area: what it covered shows again once the program has repainted it.
    Image now;
    const bool unchanged = session.WaitForClient(
        [&](const Image& client) {
            return ChangedPixels(session, beforeHelp, client, test->frame) == 0;
        },
        &now);
    EXPECT_TRUE(unchanged) << ChangedPixels(session, beforeHelp, now, test->frame)
                           << " pixels changed outside the viewer";
    ASSERT_TRUE(session.Program().Running());

    session.Choose(MenuCommand::Exit);
    EXPECT_EQ(session.WaitForExit(), 0) << session.Diagnostics();
}
