// The built program on a Wayland desktop: Weston with XWayland, inside the test's Xvfb,
// driven with real input sent to that server. The program runs as a Wayland desktop
// starts it (WAYLAND_DISPLAY and DISPLAY set, QT_QPA_PLATFORM not), where it chooses
// XWayland, and as a native Wayland client where the user asks for that. Each case
// reads the windows' places and titles from the compositor's scene graph and their
// pixels from the screen: start-up, every title-bar button of both windows, a whole test
// by keys, the help viewer beside the main window and the about box modal to it. Without
// any window system the program says why it cannot start.
#include "Figures.h"
#include "OrvennaSession.h"
#include "WaylandPlatform.h"
#include "Weston.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace e2e;

// The compositor's output; the server's screen is larger, with bare screen beside and
// below it where the pointer goes out of the compositor's window (Weston.h).
constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kServerMargin = 32;
const std::string kAboutTitle = "О программе";
const std::string kViewerTitle = "Справка — О тесте";
// The message area inside its frame, in the client area.
constexpr Rect kMemoInside{2, 89, kClientWidth - 2, 226};
// The help viewer's designed size.
constexpr int kViewerWidth = 480, kViewerHeight = 460;

Point Over(const Rect& box) {
    return {box.left + box.Width() / 2, box.top + box.Height() / 2};
}

// The title-bar buttons, from a window's top-right corner as the compositor shows it:
// Qt's own title bar on Wayland (close, maximize, minimize), XWayland's window manager's
// frame in Weston (close alone: it offers no more to a fixed-size window or a dialog).
enum class Button { Close, Maximize, Minimize };

Point ButtonOffset(Platform platform, Button button) {
    if (platform == Platform::Chosen) {
        return {-52, 45};
    }
    switch (button) {
    case Button::Close:
        return {-17, 15};
    case Button::Maximize:
        return {-40, 15};
    case Button::Minimize:
        return {-63, 15};
    }
    return {};
}

// Orvenna on Weston, on an Xvfb server of its own.
class WestonSession {
  public:
    explicit WestonSession(Platform platform) : platform_(platform) { Start(); }

    ~WestonSession() {
        ReportIfFailed(
            [this] {
                return outer_->Grab({0, 0, kScreenWidth, kScreenHeight});
            },
            [this] { return Diagnostics(); });
        xwayland_.reset();
        program_.reset();
        weston_.reset();
    }

    // Xvfb, Weston on it, and the program on Weston, with its main window shown.
    void Start() {
        server_ = std::make_unique<XvfbServer>(home_.Folder(), kScreenWidth + kServerMargin,
                                               kScreenHeight + kServerMargin);
        outer_ = std::make_unique<XConnection>(server_->Display());
        input_ = std::make_unique<Input>(server_->Display(), *outer_);
        weston_ = std::make_unique<WestonCompositor>(*server_, home_.Folder(), kScreenWidth,
                                                     kScreenHeight);
        ProcessOptions program;
        program.argv = {ProgramPath().string()};
        program.environment = ProgramHomeEnvironment(home_.Home());
        program.environment.insert(program.environment.end(),
                                   {{"DISPLAY", weston_->XDisplay()},
                                    {"WAYLAND_DISPLAY", weston_->Socket()},
                                    {"XDG_RUNTIME_DIR", weston_->RuntimeFolder().string()},
                                    {"XDG_SESSION_TYPE", "wayland"},
                                    {"QT_QPA_PLATFORM", platform_ == Platform::Wayland
                                                            ? std::optional<std::string>("wayland")
                                                            : std::nullopt}});
        program.workingDirectory = home_.Home();
        program.log = home_.Folder() / "program.log";
        program_ = std::make_unique<Process>(program);
        if (!WaitShown(kCaption)) {
            throw std::runtime_error("the main window did not show\n" + Diagnostics());
        }
        if (platform_ == Platform::Chosen) {
            xwayland_ = std::make_unique<XConnection>(weston_->XDisplay());
        }
        const Rect band{0, 10, kClientWidth, 61};
        if (!WaitForClient([&](const Image& client) { return client.Count(band, kBlack) > 0; })) {
            throw std::runtime_error("the main window shows no figures\n" + Diagnostics());
        }
    }

    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    Platform platform() const { return platform_; }
    WestonCompositor& Compositor() { return *weston_; }
    Input& User() { return *input_; }
    Process& Program() { return *program_; }

    // The program's window with this title as the compositor shows it now.
    std::optional<SceneView> Shown(const std::string& title) {
        for (const SceneView& window : weston_->Windows()) {
            if (Ours(window) && window.title == title) {
                return window;
            }
        }
        return std::nullopt;
    }
    std::optional<SceneView> WaitShown(const std::string& title,
                                       const std::function<bool(const SceneView&)>& also = {}) {
        return weston_->WaitForWindow([&](const SceneView& window) {
            return Ours(window) && window.title == title && (!also || also(window));
        });
    }
    bool WaitGone(const std::string& title) {
        return WaitUntil([&] { return !Shown(title); });
    }

    SceneView Main() {
        const std::optional<SceneView> main = Shown(kCaption);
        if (!main) {
            throw std::runtime_error("the main window is not shown\n" + Diagnostics());
        }
        return *main;
    }

    // Where the client area lies on the screen: the title bar and the menu bar above it,
    // a frame of one width on the other three sides.
    Rect ClientRect() {
        if (platform_ == Platform::Chosen) {
            // An X client: XWayland's server knows where its window is, in the
            // compositor's pixels (its one output fills the screen from the corner).
            // The scene graph's box may or may not hold the frame's shadow.
            const std::optional<WindowInfo> main = xwayland_->WaitForWindow(
                [](const WindowInfo& w) { return w.title == kCaption && w.viewable; });
            if (!main) {
                throw std::runtime_error("the main window is not an X window\n" + Diagnostics());
            }
            const Rect g = main->geometry;
            return {g.left, g.bottom - kClientHeight, g.left + kClientWidth, g.bottom};
        }
        const Rect box = Main().box;
        const int side = (box.Width() - kClientWidth) / 2;
        const int top = box.bottom - side - kClientHeight;
        return {box.left + side, top, box.left + side + kClientWidth, top + kClientHeight};
    }
    Point ClientToScreen(Point client) {
        const Rect area = ClientRect();
        return {area.left + client.x, area.top + client.y};
    }
    Image ClientImage() { return outer_->Grab(ClientRect()); }
    bool WaitForClient(const std::function<bool(const Image&)>& condition, Image* last = nullptr) {
        return WaitUntilSeen<Image>([&] { return ClientImage(); }, condition, last);
    }

    void PointAt(Point client) { MoveTo(ClientToScreen(client)); }

    // Moves the pointer so that the compositor follows it (Weston.h), and waits until its
    // cursor is there: a click then lands where it was sent.
    void MoveTo(Point screen) {
        try {
            weston_->MovePointer(*input_, screen);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(error.what() + std::string("\n") + Diagnostics());
        }
    }

    // Whether the figure turns red under the pointer: the main window answers the mouse.
    bool Highlights(int kind) {
        const Rect box = StartBox(kind);
        const Point middle = Over(box);
        PointAt({middle.x - 3, middle.y});
        PointAt(middle);
        return WaitForClient([&](const Image& client) { return client.Count(box, kRed) > 0; });
    }

    // Clicks a title-bar button of a window as it is shown now.
    void ClickButton(const SceneView& window, Button button) {
        const Point offset = ButtonOffset(platform_, button);
        MoveTo({window.box.right + offset.x, window.box.top + offset.y});
        input_->Click();
    }

    // Clicks the main window where a click does nothing but bring it forward with the
    // keyboard: on its status bar. The pointer may have rested on a figure as the window
    // came up under it, and a release with a figure highlighted chooses it wherever it
    // is: the pointer first goes onto the form above the figures, where the move takes
    // the highlight off.
    void ClickClearOfTheFigures() {
        PointAt({300, 4});
        PointAt({300, kClientHeight - 8});
        input_->Click();
    }

    // "Справка" opened with a click, then its item with the keys.
    void ChooseHelpItem(int downs) {
        PointAt({66, -10});
        input_->Click();
        std::vector<std::string> keys(std::size_t(downs), "Down");
        keys.push_back("Return");
        input_->Keys(keys);
    }

    // The files the program has written into its home and XDG folders.
    std::vector<std::string> FilesWritten() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.Home())) {
            if (!entry.is_directory()) {
                files.push_back(entry.path().string());
            }
        }
        return files;
    }

    std::string Diagnostics() {
        std::string text = "The program " + program_->Status() + ", on " + ToString(platform_) +
                           "; its output:\n" + program_->Log() + "\nThe windows shown:\n";
        for (const SceneView& window : weston_->Windows()) {
            text += "  '" + window.title + "' of '" + window.program + "' at " +
                    Describe(window.box) + "\n";
        }
        return text + "Weston's log:\n" + weston_->Log();
    }

  private:
    // A window of the program: a Wayland client's names its program; an X client's is
    // XWayland's, and only the program runs there.
    bool Ours(const SceneView& window) const {
        return window.program.empty() || window.program == "orvenna";
    }

    Platform platform_;
    ProgramHome home_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XConnection> outer_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<WestonCompositor> weston_;
    std::unique_ptr<Process> program_;
    std::unique_ptr<XConnection> xwayland_; // where the program is an X client
};

class OnWeston : public testing::TestWithParam<Platform> {};

std::string PlatformName(const testing::TestParamInfo<Platform>& info) {
    return ToString(info.param);
}

TEST_P(OnWeston, StartsOnItsPlatformWithoutAWarning) {
    WestonSession session(GetParam());
    const SceneView main = session.Main();
    if (GetParam() == Platform::Chosen) {
        // Shown by XWayland's window manager, and an X window there.
        EXPECT_EQ(main.program, "") << "not an X client";
        XConnection x(session.Compositor().XDisplay());
        EXPECT_TRUE(x.WaitForWindow([](const WindowInfo& w) { return w.title == kCaption; }))
            << "no X window of that title";
    } else {
        EXPECT_EQ(main.program, "orvenna") << "not a Wayland client";
    }
    EXPECT_TRUE(session.Highlights(kCircle)) << session.Diagnostics();
    EXPECT_EQ(session.Program().Log(), "") << "the program said something as it started";
}

TEST_P(OnWeston, AWholeTestByKeys) {
    WestonSession session(GetParam());
    const Image start = session.ClientImage();
    // The keyboard goes to the main window once it is clicked, as a user would.
    session.ClickClearOfTheFigures();
    const auto shown = [](const Image& client) {
        int count = 0;
        for (const Rect& box : StartBoxes()) {
            count += client.Count(box, kBlack) + client.Count(box, kRed) > 0 ? 1 : 0;
        }
        return count;
    };
    for (int chosen = 1; chosen <= 4; ++chosen) {
        session.User().Keys({"Right", "Return"});
        Image last;
        EXPECT_TRUE(session.WaitForClient(
            [&](const Image& client) { return shown(client) == 5 - chosen; }, &last))
            << "after " << chosen << " choices by keys " << shown(last) << " figures show\n"
            << session.Diagnostics();
    }
    session.User().Keys({"Right", "Return"});
    Image last;
    EXPECT_TRUE(session.WaitForClient(
        [&](const Image& client) {
            return shown(client) == 5 && client.Crop(kMemoInside) != start.Crop(kMemoInside);
        },
        &last))
        << "the result is not shown: " << shown(last) << " figures\n"
        << session.Diagnostics();
    // A session writes no files, on a Wayland desktop too.
    EXPECT_EQ(session.FilesWritten(), std::vector<std::string>{});
}

TEST_P(OnWeston, TheHelpViewerKeepsItsSizeAndTheFiguresInSight) {
    WestonSession session(GetParam());
    session.ChooseHelpItem(1);
    const std::optional<SceneView> viewer = session.WaitShown(kViewerTitle);
    ASSERT_TRUE(viewer) << session.Diagnostics();
    const SceneView main = session.Main();
    if (GetParam() == Platform::Wayland) {
        // Placed by the compositor, it keeps its designed size, framed as the main window.
        const int frameWidth = main.box.Width() - kClientWidth;
        EXPECT_EQ(viewer->box.Width() - frameWidth, kViewerWidth) << Describe(viewer->box);
    } else {
        // Placed by the program, as under X: beside the main window, on the side with
        // room, clear of its figures and their titles.
        XConnection x(session.Compositor().XDisplay());
        const auto mainWindow =
            x.WaitForWindow([](const WindowInfo& w) { return w.title == kCaption; });
        const auto viewerWindow =
            x.WaitForWindow([](const WindowInfo& w) { return w.title == kViewerTitle; });
        ASSERT_TRUE(mainWindow && viewerWindow);
        const Rect client = session.ClientRect();
        const Rect figures{client.left, client.top, client.right, client.top + 87};
        EXPECT_FALSE(viewerWindow->geometry.Intersects(figures))
            << "the viewer " << Describe(viewerWindow->geometry) << " covers the figures "
            << Describe(figures);
        // The compositor chose where the main window stands: the viewer has its designed
        // width where the side with more room holds it, and is narrowed to that room
        // where not.
        constexpr int gap = 8;
        const int room = std::max(mainWindow->geometry.left - gap,
                                  kScreenWidth - mainWindow->geometry.right - gap);
        ASSERT_GE(room, 320) << "no room beside " << Describe(mainWindow->geometry);
        EXPECT_TRUE(viewerWindow->geometry.left >= mainWindow->geometry.right ||
                    viewerWindow->geometry.right <= mainWindow->geometry.left)
            << "not beside the main window: " << Describe(viewerWindow->geometry);
        // Weston's window manager may move the main window a little after the program
        // has read its place: the viewer may then be held to a little less room.
        EXPECT_LE(viewerWindow->geometry.Width(), std::min(kViewerWidth, room));
        EXPECT_GE(viewerWindow->geometry.Width(), 320);
        EXPECT_EQ(viewerWindow->geometry.Height(), kViewerHeight);
    }
    if (GetParam() == Platform::Wayland) {
        // The compositor may have put the viewer anywhere, over the figures too: Esc
        // closes it.
        session.User().Keys({"Escape"});
        ASSERT_TRUE(session.WaitGone(kViewerTitle)) << session.Diagnostics();
    }
    // Brought forward with a click, the main window answers the mouse.
    session.ClickClearOfTheFigures();
    EXPECT_TRUE(session.Highlights(kCircle)) << session.Diagnostics();
}

TEST_P(OnWeston, TheAboutBoxIsModalToTheMainWindow) {
    WestonSession session(GetParam());
    session.ChooseHelpItem(2);
    ASSERT_TRUE(session.WaitShown(kAboutTitle)) << session.Diagnostics();
    if (GetParam() == Platform::Chosen) {
        XConnection x(session.Compositor().XDisplay());
        const auto main = x.WaitForWindow([](const WindowInfo& w) { return w.title == kCaption; });
        const auto about =
            x.WaitForWindow([](const WindowInfo& w) { return w.title == kAboutTitle; });
        ASSERT_TRUE(main && about);
        EXPECT_EQ(x.LongProperty(about->id, "WM_TRANSIENT_FOR"), std::vector<long>{long(main->id)});
    }
    // While it shows, the main window takes no mouse; the keyboard is the box's.
    const Rect circle = StartBox(kCircle);
    session.PointAt({Over(circle).x - 3, Over(circle).y});
    session.PointAt(Over(circle));
    session.User().Keys({"Return"});
    ASSERT_TRUE(session.WaitGone(kAboutTitle)) << "Enter did not close it\n"
                                               << session.Diagnostics();
    EXPECT_EQ(session.ClientImage().Count(circle, kRed), 0)
        << "the main window answered the mouse behind the about box";
    EXPECT_TRUE(session.Highlights(kCircle)) << session.Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Platforms, OnWeston, testing::Values(Platform::Chosen, Platform::Wayland),
                         PlatformName);

// Every title-bar button of both windows leaves the program sound: a close of the main
// window ends it with exit code 0, any other button leaves it running and answering.
enum class Which { Main, About };

struct TitleBarCase {
    const char* name;
    Platform platform;
    Which window;
    Button button;
};

const TitleBarCase kTitleBarCases[] = {
    {"ChosenMainClose", Platform::Chosen, Which::Main, Button::Close},
    {"ChosenAboutClose", Platform::Chosen, Which::About, Button::Close},
    {"WaylandMainMaximize", Platform::Wayland, Which::Main, Button::Maximize},
    {"WaylandMainMinimize", Platform::Wayland, Which::Main, Button::Minimize},
    {"WaylandMainClose", Platform::Wayland, Which::Main, Button::Close},
    {"WaylandAboutMaximize", Platform::Wayland, Which::About, Button::Maximize},
    {"WaylandAboutMinimize", Platform::Wayland, Which::About, Button::Minimize},
    {"WaylandAboutClose", Platform::Wayland, Which::About, Button::Close},
};

void PrintTo(const TitleBarCase& item, std::ostream* out) {
    *out << item.name;
}

class TitleBar : public testing::TestWithParam<TitleBarCase> {};

TEST_P(TitleBar, LeavesTheProgramSound) {
    const TitleBarCase& item = GetParam();
    WestonSession session(item.platform);
    const std::string title = item.window == Which::Main ? kCaption : kAboutTitle;
    if (item.window == Which::About) {
        session.ChooseHelpItem(2);
    }
    const std::optional<SceneView> before = session.WaitShown(title);
    ASSERT_TRUE(before) << session.Diagnostics();
    session.ClickButton(*before, item.button);

    if (item.window == Which::Main && item.button == Button::Close) {
        EXPECT_EQ(session.Program().WaitForExit(kPatience), std::optional<int>(0))
            << session.Diagnostics();
        return;
    }
    switch (item.button) {
    case Button::Maximize: {
        // Maximized, it fills the screen below the panel; the same button restores it.
        const auto maximized = session.WaitShown(
            title, [](const SceneView& w) { return w.box.Width() == kScreenWidth; });
        ASSERT_TRUE(maximized) << session.Diagnostics();
        ASSERT_TRUE(session.Program().Running()) << session.Diagnostics();
        session.ClickButton(*maximized, Button::Maximize);
        EXPECT_TRUE(session.WaitShown(title,
                                      [&](const SceneView& w) {
                                          return w.box.Width() == before->box.Width() &&
                                                 w.box.Height() == before->box.Height();
                                      }))
            << "not restored\n"
            << session.Diagnostics();
        if (item.window == Which::About) {
            session.User().Keys({"Return"});
        }
        break;
    }
    case Button::Minimize:
        ASSERT_TRUE(session.WaitGone(title)) << session.Diagnostics();
        if (item.window == Which::Main) {
            // Weston's switcher brings a minimized window back.
            session.User().Keys({"super+Tab"});
            EXPECT_TRUE(session.WaitShown(title)) << "not restored\n" << session.Diagnostics();
        }
        break;
    case Button::Close:
        break;
    }
    if (item.window == Which::About) {
        // Minimized or closed, the box is gone, and the main window is free again.
        EXPECT_TRUE(session.WaitGone(kAboutTitle)) << session.Diagnostics();
    }
    EXPECT_TRUE(session.Program().Running()) << session.Diagnostics();
    EXPECT_TRUE(session.Highlights(kCircle)) << session.Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Buttons, TitleBar, testing::ValuesIn(kTitleBarCases),
                         [](const testing::TestParamInfo<TitleBarCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
