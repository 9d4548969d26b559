// The built program on a desktop as its users have it: a 1280 x 800 screen, under a
// real window manager (with a panel that keeps its strip) and on the bare server. Each
// window manager has its fixture; every fixture runs the same table of cases: the whole
// result readable, the help viewer clear of the figures and inside the screen, the
// about box owned by the main window, which keeps its look, both windows centred with
// their frames, the task bar's name for the program and the viewer's keys.
#include "OrvennaSession.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace e2e;

// The figures' boxes at the start of a test: square, triangle, circle, rectangle, zigzag.
constexpr Rect kSquare{10, 10, 60, 60}, kTriangle{85, 10, 135, 60}, kCircle{160, 10, 210, 60},
    kRectangle{235, 10, 325, 60}, kZigzag{350, 10, 410, 60};
// The client area above the message area: the figures and their titles; the message area
// without its frame.
constexpr Rect kBand{0, 0, kClientWidth, 87};
constexpr Rect kMemoInside{2, 89, kClientWidth - 2, 226};
// After square, circle, zigzag, triangle and rectangle, the circle stands second.
constexpr Rect kCircleRanked{85, 10, 135, 60};

Point Over(const Rect& box) {
    return {box.left + box.Width() / 2, box.top + box.Height() / 2};
}

std::string Describe(const Rect& r) {
    std::ostringstream text;
    text << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return text.str();
}

// How many pixels of two pictures of the same size differ outside `covered` (given in
// the pictures' own coordinates).
int Differences(const Image& a, const Image& b, const Rect& covered = {}) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            count += !covered.Contains(x, y) && a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

// The smallest rectangle around the pixels that differ outside `covered`.
Rect DifferenceBox(const Image& a, const Image& b, const Rect& covered = {}) {
    Rect box{a.Width(), a.Height(), 0, 0};
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (!covered.Contains(x, y) && a.Pixel(x, y) != b.Pixel(x, y)) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

Rect Moved(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Rows of dark ink in `image`, as runs: a line of text each.
std::vector<std::pair<int, int>> InkRows(const Image& image) {
    std::vector<std::pair<int, int>> rows;
    for (int y = 0; y < image.Height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.Width() && !ink; ++x) {
            const Rgb c = image.Pixel(x, y);
            ink = std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) < 100;
        }
        if (ink && !rows.empty() && rows.back().second == y) {
            rows.back().second = y + 1;
        } else if (ink) {
            rows.push_back({y, y + 1});
        }
    }
    return rows;
}

class DesktopE2e;

struct DesktopCase {
    const char* name;
    std::function<void(DesktopE2e&)> run;
    // The program's scale (QT_SCALE_FACTOR); 1 for none.
    int scale = 1;
};

void PrintTo(const DesktopCase& desktopCase, std::ostream* out) {
    *out << desktopCase.name;
}

class DesktopE2e : public testing::TestWithParam<DesktopCase> {
  public:
    static constexpr int kWidth = 1280, kHeight = 800, kPanel = 30;

    virtual WindowManagerKind Manager() const = 0;

    void SetUp() override {
        LaunchOptions options;
        options.desktop = {kWidth, kHeight, Manager(), kPanel};
        if (GetParam().scale != 1) {
            options.environment.push_back({"QT_SCALE_FACTOR", std::to_string(GetParam().scale)});
        }
        session_ = std::make_unique<OrvennaSession>(options);
    }

    OrvennaSession& Session() { return *session_; }
    bool Framed() const { return Manager() != WindowManagerKind::None; }

    // The screen's area that windows may take: the work area a window manager keeps
    // clear of the panel, or the whole screen.
    Rect Available() {
        if (std::optional<Rect> area = Session().X().WorkArea(); area && Framed()) {
            return *area;
        }
        return {0, 0, kWidth, kHeight};
    }

    // The figure band of the main window on the screen, at any scale.
    Rect BandOnScreen() {
        const int scale = GetParam().scale;
        const Rect& window = Session().MainWindow().geometry;
        const int clientTop = window.bottom - kClientHeight * scale;
        return {window.left, clientTop, window.left + kBand.Width() * scale,
                clientTop + kBand.Height() * scale};
    }

    // Highlights the figure in `box` and clicks it; waits until the click has done its
    // work (the figure gone, or after the last one the circle at its rank).
    void ChooseFigure(const Rect& box, bool last) {
        Session().PointAt(Over(box));
        ASSERT_TRUE(Session().WaitForClient([&](const Image& client) {
            return client.Count(box, kRed) > 0;
        })) << "no highlight on "
            << Describe(box) << "\n"
            << Session().Diagnostics();
        Session().Click();
        ASSERT_TRUE(Session().WaitForClient([&](const Image& client) {
            return last ? client.Count(kCircleRanked, kBlack) > 0
                        : client.Count(box, kRed) == 0 && client.Count(box, kBlack) == 0;
        })) << "the choice of "
            << Describe(box) << " did not take effect\n"
            << Session().Diagnostics();
    }

    void WholeTest() {
        const Rect order[] = {kSquare, kCircle, kZigzag, kTriangle, kRectangle};
        for (const Rect& box : order) {
            ASSERT_NO_FATAL_FAILURE(ChooseFigure(box, &box == &order[4]));
        }
    }

    // Opens the viewer on the test's topic from the menu and gives it the keyboard.
    WindowInfo OpenViewer(const std::string& title = "Справка — О тесте") {
        Session().User().Focus(Session().MainWindow().id);
        Session().Choose(MenuCommand::AboutTest);
        std::optional<WindowInfo> viewer = Session().WaitForWindowTitled(title);
        if (!viewer) {
            throw std::runtime_error("no help viewer \"" + title + "\"\n" +
                                     Session().Diagnostics());
        }
        Session().User().Focus(viewer->id);
        return *viewer;
    }

    // The viewer's pixels once they hold still: two looks in a row alike.
    Image SteadyImage(unsigned long window, const Image& unlike = {}) {
        Image previous;
        Image now;
        WaitUntil([&] {
            previous = now;
            const std::optional<WindowInfo> info = Session().X().Window(window);
            now = info ? Session().X().Grab(info->geometry) : Image();
            return !now.Empty() && now == previous && now != unlike;
        });
        return now;
    }

    bool Gone(unsigned long window) {
        return WaitUntil([&] {
            const std::optional<WindowInfo> now = Session().X().Window(window);
            return !now || !now->viewable;
        });
    }

  private:
    std::unique_ptr<OrvennaSession> session_;
};

// --- The cases ---------------------------------------------------------------------------

void ResultIsWhollyReadable(DesktopE2e& t) {
    ASSERT_NO_FATAL_FAILURE(t.WholeTest());
    OrvennaSession& session = t.Session();
    // The result's text ends above the message area's lower edge, with room to spare.
    Image client;
    ASSERT_TRUE(session.WaitForClient(
        [&](const Image& image) { return InkRows(image.Crop(kMemoInside)).size() >= 8; }, &client))
        << "no result text";
    const auto lines = InkRows(client.Crop(kMemoInside));
    EXPECT_LE(lines.back().second, kMemoInside.Height() - 2)
        << "the last line reaches the lower edge (rows " << lines.back().first << " to "
        << lines.back().second << " of " << kMemoInside.Height() << ")";

    // Nothing is hidden below: a turn of the wheel over the message area moves nothing.
    // The menu, opened and closed after it, shows that the program has handled the wheel.
    const Image before = client.Crop(kMemoInside);
    session.PointAt(Over(kMemoInside));
    session.Click(5);
    session.Click(5);
    session.OpenMenu();
    session.User().Keys({"Escape"});
    ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }));
    Image after;
    session.WaitForClient([&](const Image& image) { return image.Crop(kMemoInside) == before; },
                          &after);
    EXPECT_EQ(Differences(before, after.Crop(kMemoInside)), 0) << "the wheel scrolled the result";
}

// The README's picture, taken under a window manager: the circle, chosen first, has gone,
// and the square is under the pointer.
void FirstChoiceAndTheNextHighlight(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    ASSERT_NO_FATAL_FAILURE(t.ChooseFigure(kCircle, false));
    session.PointAt(Over(kSquare));
    Image client;
    ASSERT_TRUE(session.WaitForClient(
        [](const Image& image) {
            return image.Count(kSquare, kRed) > 0 && image.Count(kCircle, kBlack) == 0;
        },
        &client))
        << "the square is not highlighted beside the chosen circle";
    if (t.Framed()) {
        session.SaveScreenshotIfAsked(session.MainWindow().frame);
    }
}

void ViewerLeavesTheFiguresInSight(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    std::optional<WindowInfo> viewer;
    if (t.GetParam().scale == 1) {
        ASSERT_NO_FATAL_FAILURE(t.WholeTest());
        session.PointAt(Over(kCircleRanked));
        ASSERT_TRUE(session.WaitForClient(
            [](const Image& client) { return client.Count(kCircleRanked, kRed) > 0; }));
        session.Click();
        viewer = session.WaitForWindowTitled("Справка — Круг");
    } else {
        // Scaled, the harness's client coordinates do not hold: "Тест" is found in the
        // menu bar's left end, above the client area.
        const Rect& window = session.MainWindow().geometry;
        const int menuBar = window.Height() - kClientHeight * t.GetParam().scale;
        session.User().MoveTo({window.left + 16 * t.GetParam().scale, window.top + menuBar / 2});
        session.User().Click();
        ASSERT_TRUE(WaitUntil([&] { return session.OpenMenus().size() == 1; }));
        session.User().Keys({"Right", "Return"});
        viewer = session.WaitForWindowTitled("Справка — О тесте");
    }
    ASSERT_TRUE(viewer) << session.Diagnostics();
    const Rect available = t.Available();
    const Rect band = t.BandOnScreen();
    // Scaled to 2, the main window leaves no room for the viewer beside or below it: the
    // viewer then only keeps within the screen.
    const bool roomBeside = t.GetParam().scale == 1;
    // A window manager places the frame a moment after it maps the window: wait for
    // the place the checks want, and say where it stands if it never gets there.
    WaitUntil([&] {
        viewer = session.X().WaitForWindow(
            [&](const WindowInfo& window) { return window.id == viewer->id; });
        return viewer && available.Contains(viewer->frame) &&
               (!roomBeside || !viewer->frame.Intersects(band));
    });
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(available.Contains(viewer->frame))
        << "the viewer " << Describe(viewer->frame) << " leaves the available area "
        << Describe(available);
    if (roomBeside) {
        EXPECT_FALSE(viewer->frame.Intersects(band))
            << "the viewer " << Describe(viewer->frame) << " covers the figures " << Describe(band);
    }
    EXPECT_GE(viewer->geometry.Width(), 300);
    EXPECT_GE(viewer->geometry.Height(), 300);
}

void AboutBoxBelongsToTheMainWindow(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    const WindowInfo main = session.MainWindow();
    const Image before = session.WindowImage();
    std::optional<WindowInfo> about = session.OpenAboutBox();
    ASSERT_TRUE(about) << session.Diagnostics();

    EXPECT_EQ(session.X().LongProperty(about->id, "WM_TRANSIENT_FOR"),
              std::vector<long>{long(main.id)})
        << "the about box is not transient for the main window";
    const std::vector<std::string> types = about->types;
    EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), types.end());
    // Modal, and without an entry of its own in the task bar.
    std::vector<std::string> states;
    const auto has = [&](const char* state) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    EXPECT_TRUE(WaitUntil([&] {
        states = session.X().AtomsProperty(about->id, "_NET_WM_STATE");
        return has("_NET_WM_STATE_MODAL") && has("_NET_WM_STATE_SKIP_TASKBAR");
    })) << "the about box's state does not say it is modal and not for the task bar";

    // The main window keeps its look: its pixels, but where the box covers them, are those
    // it showed before. The menu has just closed over it: wait for the repaint.
    Image now;
    const auto covered = [&] {
        about = session.X().Window(about->id);
        const Rect frame = about ? about->frame : Rect{};
        // The box's frame, in the main window's coordinates.
        return Moved(frame, -main.geometry.left, -main.geometry.top);
    };
    session.User().MoveTo({main.geometry.left + main.geometry.Width() / 2, main.geometry.top - 1});
    const bool same = WaitUntil([&] {
        now = session.WindowImage();
        return Differences(before, now, covered()) == 0;
    });
    EXPECT_TRUE(same) << Differences(before, now, covered())
                      << " pixels of the main window changed while the about box shows, within "
                      << Describe(DifferenceBox(before, now, covered())) << " (the box covers "
                      << Describe(covered()) << ")";

    EXPECT_TRUE(session.CloseWithEnter(*about)) << "Enter did not close the about box";
}

void BothWindowsAreCentredWithTheirFrames(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    WindowInfo main;
    const auto mainCentred = [&] {
        main = session.MainWindow();
        return main.frame.left == std::max(0, (t.kWidth - main.frame.Width()) / 2) &&
               main.frame.top == std::max(0, (t.kHeight - main.frame.Height()) / 2);
    };
    EXPECT_TRUE(WaitUntil(mainCentred))
        << "the main window's frame " << Describe(main.frame) << " is not centred on the "
        << t.kWidth << " x " << t.kHeight << " screen";
    if (t.Framed()) {
        EXPECT_GT(main.frame.Height(), main.geometry.Height()) << "the window has no frame";
    }

    std::optional<WindowInfo> about = session.OpenAboutBox();
    ASSERT_TRUE(about) << session.Diagnostics();
    const auto aboutCentred = [&] {
        about = session.X().WaitForWindow(
            [&](const WindowInfo& window) { return window.id == about->id; });
        if (!about) {
            return false;
        }
        const Rect& box = about->frame;
        return box.left == std::max(0, main.frame.left + (main.frame.Width() - box.Width()) / 2) &&
               box.top == std::max(0, main.frame.top + (main.frame.Height() - box.Height()) / 2);
    };
    EXPECT_TRUE(WaitUntil(aboutCentred))
        << "the about box's frame " << (about ? Describe(about->frame) : "(gone)")
        << " is not centred over the main window's " << Describe(main.frame);
}

void TaskBarNamesTheProgram(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    const WindowInfo& main = session.MainWindow();
    EXPECT_EQ(main.instance, "orvenna");
    EXPECT_EQ(main.className, "Orvenna");
    EXPECT_EQ(main.title, kCaption);
    EXPECT_EQ(session.X().TextProperty(main.id, "_NET_WM_ICON_NAME"), "Orvenna");
    EXPECT_EQ(session.X().TextProperty(main.id, "WM_ICON_NAME"), "Orvenna");
}

void ViewerKeysCloseZoomAndReturn(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    // Topic 30 from the circle, scrolled down a little way.
    ASSERT_NO_FATAL_FAILURE(t.WholeTest());
    session.PointAt(Over(kCircleRanked));
    ASSERT_TRUE(session.WaitForClient(
        [](const Image& client) { return client.Count(kCircleRanked, kRed) > 0; }));
    session.Click();
    std::optional<WindowInfo> circle = session.WaitForWindowTitled("Справка — Круг");
    ASSERT_TRUE(circle) << session.Diagnostics();
    WaitUntil([&] { // placed by the window manager
        circle = session.X().WaitForWindow(
            [&](const WindowInfo& window) { return window.id == circle->id; });
        return circle && !circle->frame.Intersects(t.BandOnScreen());
    });
    ASSERT_TRUE(circle);
    const unsigned long viewer = circle->id;
    const Image top = t.SteadyImage(viewer);
    session.User().MoveTo(
        {circle->geometry.left + circle->geometry.Width() / 2, circle->geometry.bottom - 60});
    session.User().Click(5);
    session.User().Click(5);
    const Image scrolled = t.SteadyImage(viewer, top);
    ASSERT_NE(Differences(top, scrolled), 0) << "the wheel did not scroll the topic";

    // Another topic, then Back: the circle's topic where the reader left it.
    t.OpenViewer();
    const Image test = t.SteadyImage(viewer);
    // The text below the buttons (which change as the history does).
    const auto text = [](const Image& image) {
        return image.Crop({0, 40, image.Width(), image.Height()});
    };
    session.User().Keys({"alt+Left"});
    EXPECT_TRUE(session.WaitForWindowTitled("Справка — Круг")) << "Back did not go back";
    EXPECT_EQ(Differences(text(t.SteadyImage(viewer, test)), text(scrolled)), 0)
        << "Back did not return to the place in the topic";
    session.User().Keys({"alt+Right"});
    EXPECT_TRUE(session.WaitForWindowTitled("Справка — О тесте")) << "Forward did not go forward";
    EXPECT_EQ(Differences(text(t.SteadyImage(viewer, scrolled)), text(test)), 0)
        << "Forward did not return to the place in the topic";

    // Larger, smaller and as it was: the first line of text grows and shrinks.
    const auto firstLine = [&](const Image& image) {
        const auto rows = InkRows(image.Crop({8, 40, image.Width() - 30, image.Height() - 8}));
        return rows.empty() ? 0 : rows.front().second - rows.front().first;
    };
    const int normal = firstLine(test);
    session.User().Keys({"ctrl+plus"});
    const Image larger = t.SteadyImage(viewer, test);
    EXPECT_GT(firstLine(larger), normal) << "Ctrl++ did not make the text larger";
    session.User().Keys({"ctrl+0"});
    EXPECT_EQ(Differences(t.SteadyImage(viewer, larger), test), 0) << "Ctrl+0 did not reset";
    session.User().Keys({"ctrl+minus"});
    const Image smaller = t.SteadyImage(viewer, test);
    EXPECT_LT(firstLine(smaller), normal) << "Ctrl+- did not make the text smaller";
    session.User().Keys({"ctrl+0"});
    EXPECT_EQ(Differences(t.SteadyImage(viewer, smaller), test), 0) << "Ctrl+0 did not reset";

    // Esc closes the viewer, and so does Ctrl+W.
    session.User().Keys({"Escape"});
    EXPECT_TRUE(t.Gone(viewer)) << "Esc did not close the viewer";
    session.PointAt(Over(kCircleRanked));
    session.Click();
    const std::optional<WindowInfo> again = session.WaitForWindowTitled("Справка — Круг");
    ASSERT_TRUE(again) << "the circle did not open the viewer again";
    session.User().Focus(again->id);
    session.User().Keys({"ctrl+w"});
    EXPECT_TRUE(t.Gone(again->id)) << "Ctrl+W did not close the viewer";
    EXPECT_TRUE(session.Program().Running());
}

// What each window declares to the window manager: the main window its fixed size
// (minimum = maximum), the help viewer a dialog (which a tiling desktop floats) that
// belongs to no other window and keeps its task-bar entry.
bool FixedSize(XConnection& x, const WindowInfo& window) {
    const std::vector<long> hints = x.LongProperty(window.id, "WM_NORMAL_HINTS");
    constexpr long kMinSize = 1 << 4, kMaxSize = 1 << 5;
    return hints.size() >= 9 && (hints[0] & kMinSize) && (hints[0] & kMaxSize) &&
           hints[5] == hints[7] && hints[6] == hints[8] && hints[5] == window.geometry.Width() &&
           hints[6] == window.geometry.Height();
}

void WindowsDeclareWhatTheyAre(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    XConnection& x = session.X();
    const WindowInfo viewer = t.OpenViewer();
    EXPECT_TRUE(FixedSize(x, session.MainWindow())) << "the main window's size is not fixed";
    EXPECT_EQ(viewer.types, std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    EXPECT_EQ(x.LongProperty(viewer.id, "WM_TRANSIENT_FOR"), std::vector<long>{})
        << "the viewer belongs to another window, and loses its task-bar entry";
    const std::vector<std::string> states = x.AtomsProperty(viewer.id, "_NET_WM_STATE");
    EXPECT_EQ(std::count(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), 0);
}

// The about box declares its fixed size and no minimize or maximize (Motif hints). Under
// a window manager, activating the main window while the box waits (a click on it, the
// task bar) brings the box forward with the keyboard.
void AboutBoxIsFixedAndComesForward(DesktopE2e& t) {
    OrvennaSession& session = t.Session();
    XConnection& x = session.X();
    const WindowInfo main = session.MainWindow();
    std::optional<WindowInfo> about = session.OpenAboutBox();
    ASSERT_TRUE(about) << session.Diagnostics();
    EXPECT_TRUE(FixedSize(x, *about)) << "the about box's size is not fixed";
    const std::vector<long> motif = x.LongProperty(about->id, "_MOTIF_WM_HINTS");
    constexpr long kFunctions = 1, kMinimize = 1 << 3, kMaximize = 1 << 4;
    ASSERT_GE(motif.size(), 2u);
    EXPECT_TRUE(motif[0] & kFunctions);
    EXPECT_EQ(motif[1] & (kMinimize | kMaximize), 0) << "the about box offers minimize or maximize";
    if (t.Framed()) {
        RunCommand({"xdotool", "windowactivate", std::to_string(main.id)},
                   session.Server().Display());
        EXPECT_TRUE(WaitUntil([&] { return x.FocusWindow() == about->id; }))
            << "the about box did not get the keyboard back";
    }
    EXPECT_TRUE(session.CloseWithEnter(*about));
}

const DesktopCase kCases[] = {
    {"Screenshot", FirstChoiceAndTheNextHighlight},
    {"ResultIsWhollyReadable", ResultIsWhollyReadable},
    {"ViewerLeavesTheFiguresInSight", ViewerLeavesTheFiguresInSight},
    {"ViewerFitsTheScreenAtScale2", ViewerLeavesTheFiguresInSight, 2},
    {"AboutBoxBelongsToTheMainWindow", AboutBoxBelongsToTheMainWindow},
    {"BothWindowsAreCentredWithTheirFrames", BothWindowsAreCentredWithTheirFrames},
    {"TaskBarNamesTheProgram", TaskBarNamesTheProgram},
    {"ViewerKeysCloseZoomAndReturn", ViewerKeysCloseZoomAndReturn},
    {"WindowsDeclareWhatTheyAre", WindowsDeclareWhatTheyAre},
    {"AboutBoxIsFixedAndComesForward", AboutBoxIsFixedAndComesForward},
};

std::string CaseName(const testing::TestParamInfo<DesktopCase>& info) {
    return info.param.name;
}

// --- One fixture per window manager ----------------------------------------------------

class Openbox : public DesktopE2e {
  public:
    WindowManagerKind Manager() const override { return WindowManagerKind::Openbox; }
};

class BareServer : public DesktopE2e {
  public:
    WindowManagerKind Manager() const override { return WindowManagerKind::None; }
};

TEST_P(Openbox, Desktop) {
    GetParam().run(*this);
}

TEST_P(BareServer, Desktop) {
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, Openbox, testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, BareServer, testing::ValuesIn(kCases), CaseName);

} // namespace
