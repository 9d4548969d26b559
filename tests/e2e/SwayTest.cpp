// The built program on a tiling Wayland desktop: sway with XWayland, inside the test's
// Xvfb, driven with real keys sent to that server. The program runs as a desktop starts
// it (it chooses XWayland) and as a native Wayland client. sway tiles a window unless it
// floats it: the program's windows float at their designed size, the about box over the
// main window, and after a whole test the help viewer is wholly on the screen, not
// behind the main window; closing the main window ends the program with exit code 0.
#include "Sway.h"
#include "Figures.h"
#include "OrvennaSession.h"
#include "WaylandPlatform.h"

#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sstream>

namespace {

using namespace e2e;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
const std::string kAboutTitle = "О программе";
const std::string kViewerTitle = "Справка — ";

// A line of the Wayland client library's trace of the requests and events (WAYLAND_DEBUG):
// "[1234.567]  -> object@id.request(arguments)".
bool IsProtocolTrace(const std::string& line) {
    const std::size_t end = line.find("] ");
    return !line.empty() && line[0] == '[' && end != std::string::npos && end > 1 &&
           line.find_first_not_of("0123456789. ", 1) == end;
}

std::string WithoutProtocolTrace(const std::string& log) {
    std::istringstream lines(log);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (!IsProtocolTrace(line)) {
            kept += line + "\n";
        }
    }
    return kept;
}

// The number after `prefix` in `line`, as text; empty when `prefix` is not there.
std::string NumberAfter(const std::string& line, const std::string& prefix) {
    const std::size_t at = line.find(prefix);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + prefix.size();
    return line.substr(from, line.find_first_not_of("0123456789", from) - from);
}

// The largest widths a native window whose title starts so asked the compositor to keep
// it to (xdg_toplevel.set_max_size; 0 is no limit), in the order asked, read from the
// program's protocol trace.
std::vector<int> MaximumWidthsAsked(const std::string& log, const std::string& title) {
    // A toplevel's number is used again once it is gone: each creation starts anew.
    std::map<std::string, std::pair<std::string, std::vector<int>>> windows;
    std::vector<int> widths;
    const auto finish = [&](const std::string& id) {
        auto window = windows.find(id);
        if (window != windows.end() && window->second.first.rfind(title, 0) == 0) {
            widths.insert(widths.end(), window->second.second.begin(), window->second.second.end());
        }
        windows.erase(id);
    };
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (!IsProtocolTrace(line)) {
            continue;
        }
        if (line.find(".get_toplevel(new id xdg_toplevel@") != std::string::npos) {
            const std::string id = NumberAfter(line, "new id xdg_toplevel@");
            finish(id);
            windows[id];
            continue;
        }
        const std::string id = NumberAfter(line, "-> xdg_toplevel@");
        if (id.empty()) {
            continue;
        }
        const std::string titleCall = ".set_title(\"";
        const std::size_t titled = line.find(titleCall);
        if (titled != std::string::npos) {
            const std::size_t from = titled + titleCall.size();
            windows[id].first = line.substr(from, line.rfind("\")") - from);
        } else if (const std::string width = NumberAfter(line, ".set_max_size("); !width.empty()) {
            windows[id].second.push_back(std::stoi(width));
        }
    }
    while (!windows.empty()) {
        finish(windows.begin()->first);
    }
    return widths;
}

// Orvenna on sway, on an Xvfb server of its own.
class SwaySession {
  public:
    explicit SwaySession(Platform platform) : platform_(platform) {
        server_ = std::make_unique<XvfbServer>(temporary_.Path(), kScreenWidth, kScreenHeight);
        input_ = std::make_unique<Input>(server_->Display(), outer_());
        sway_ = std::make_unique<SwayCompositor>(*server_, temporary_.Path());
        ProcessOptions program;
        program.argv = {ProgramPath().string()};
        program.environment = ProgramHomeEnvironment(sway_->Home());
        // As a native client its requests are traced, to tell what it asked the compositor.
        program.environment.insert(
            program.environment.end(),
            {{"XDG_SESSION_TYPE", "wayland"},
             {"WAYLAND_DEBUG",
              platform == Platform::Wayland ? std::optional<std::string>("client") : std::nullopt},
             {"QT_QPA_PLATFORM", platform == Platform::Wayland
                                     ? std::optional<std::string>("wayland")
                                     : std::nullopt}});
        program.workingDirectory = sway_->Home();
        program.log = temporary_.Path() / "program.log";
        program_ = std::make_unique<Process>(sway_->InSession(program));
    }

    ~SwaySession() {
        ReportIfFailed(nullptr, [this] { return Diagnostics(); });
        program_.reset();
        sway_.reset();
    }

    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    SwayCompositor& Sway() { return *sway_; }
    Input& User() { return *input_; }
    Process& Program() { return *program_; }

    // The program's window whose title starts so, once sway shows it.
    std::optional<SwayView> WaitShown(const std::string& title,
                                      const std::function<bool(const SwayView&)>& also = {}) {
        return sway_->WaitForWindow([&](const SwayView& view) {
            return view.title.rfind(title, 0) == 0 && (!also || also(view));
        });
    }
    bool WaitGone(const std::string& title) {
        return WaitUntil([&] {
            for (const SwayView& view : sway_->Windows()) {
                if (view.title.rfind(title, 0) == 0) {
                    return false;
                }
            }
            return true;
        });
    }

    std::string Diagnostics() {
        std::string text = "The program " + program_->Status() + ", on " + ToString(platform_) +
                           "; its output:\n" + WithoutProtocolTrace(program_->Log()) +
                           "\nThe windows sway shows:\n";
        for (const SwayView& view : sway_->Windows()) {
            text += "  '" + view.title + "' (" + view.shell + ", " +
                    (view.floating ? "floating " + std::to_string(view.stacking) : "tiled") +
                    ") at " + Describe(view.rect) + ", its own surface " + Describe(view.content) +
                    "\n";
        }
        return text + "sway's log:\n" + sway_->Log();
    }

  private:
    XConnection& outer_() {
        if (!outer_connection_) {
            outer_connection_ = std::make_unique<XConnection>(server_->Display());
        }
        return *outer_connection_;
    }

    Platform platform_;
    TemporaryDirectory temporary_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XConnection> outer_connection_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SwayCompositor> sway_;
    std::unique_ptr<Process> program_;
};

class OnSway : public testing::TestWithParam<Platform> {};

TEST_P(OnSway, WindowsFloatAtTheirSizeAndStayInSight) {
    SwaySession session(GetParam());
    const std::string shell = GetParam() == Platform::Chosen ? "xwayland" : "xdg_shell";
    const Rect output{0, 0, kScreenWidth, kScreenHeight};

    // The main window floats at its designed size: the client area's width, and the menu
    // bar, the client area and nothing more in height.
    const std::optional<SwayView> main = session.WaitShown(kCaption);
    ASSERT_TRUE(main) << session.Diagnostics();
    EXPECT_EQ(main->shell, shell);
    EXPECT_TRUE(main->floating) << "tiled at " << Describe(main->rect);
    EXPECT_EQ(main->content.Width(), kClientWidth);
    EXPECT_GT(main->content.Height(), kClientHeight);
    EXPECT_LT(main->content.Height(), kClientHeight + 40);

    // The about box floats over the main window as it opens: Справка → О программе by keys.
    session.User().Keys({"F10", "Right", "Down", "Return"});
    const std::optional<SwayView> about = session.WaitShown(kAboutTitle);
    ASSERT_TRUE(about) << session.Diagnostics();
    EXPECT_TRUE(about->floating) << "tiled at " << Describe(about->rect);
    const Point middle{about->content.left + about->content.Width() / 2,
                       about->content.top + about->content.Height() / 2};
    EXPECT_TRUE(main->content.Contains(middle.x, middle.y))
        << "the box " << Describe(about->content) << " is not over the main window "
        << Describe(main->content);
    const std::optional<SwayView> under = session.WaitShown(kCaption);
    ASSERT_TRUE(under);
    EXPECT_GT(about->stacking, under->stacking) << "the box is below the main window";
    // A click on the main window raises it over the box that keeps it waiting (sway's
    // way). As a Wayland client the program cannot raise the box again; it shows it anew,
    // on top and with the keyboard.
    if (GetParam() == Platform::Wayland) {
        const Point beside{main->content.left + 4, main->content.top + 40};
        ASSERT_FALSE(about->rect.Contains(beside.x, beside.y));
        session.User().MoveTo(beside);
        session.User().Click();
        EXPECT_TRUE(session.WaitShown(kAboutTitle,
                                      [&](const SwayView& view) {
                                          for (const SwayView& other : session.Sway().Windows()) {
                                              if (other.title == kCaption &&
                                                  other.stacking >= view.stacking) {
                                                  return false;
                                              }
                                          }
                                          return view.focused;
                                      }))
            << "the box did not come back over the main window\n"
            << session.Diagnostics();
    }
    session.User().Keys({"Return"});
    ASSERT_TRUE(session.WaitGone(kAboutTitle)) << "Enter did not close it\n"
                                               << session.Diagnostics();

    // A whole test by keys, then the first figure's help topic: the viewer opens only
    // once the result is there.
    for (int choice = 1; choice <= 5; ++choice) {
        session.User().Keys({"Right", "Return"});
    }
    session.User().Keys({"Right", "Return"});
    const std::optional<SwayView> viewer = session.WaitShown(kViewerTitle);
    ASSERT_TRUE(viewer) << "no help after a whole test\n" << session.Diagnostics();
    const std::optional<SwayView> now = session.WaitShown(kCaption);
    ASSERT_TRUE(now);
    // Wholly on the screen, and not behind the main window: floating above it or clear
    // of it, or tiled beside a tiled one.
    EXPECT_TRUE(output.Contains(viewer->rect)) << Describe(viewer->rect);
    if (viewer->floating) {
        EXPECT_TRUE(viewer->stacking > now->stacking || !viewer->rect.Intersects(now->rect))
            << "the viewer " << Describe(viewer->rect) << " is below the main window "
            << Describe(now->rect);
    } else {
        EXPECT_FALSE(now->floating) << "the viewer is tiled behind the floating main window";
    }
    // Its size is its own only until it is first shown: it may be resized after.
    ASSERT_TRUE(
        session.Sway().Command("[con_id=" + std::to_string(viewer->id) + "] resize set 600 500"));
    EXPECT_TRUE(session.WaitShown(
        kViewerTitle,
        [&](const SwayView& view) { return view.content.Width() > viewer->content.Width() + 50; }))
        << "the viewer cannot be resized\n"
        << session.Diagnostics();

    // Closed as a user closes a window in sway, the main window ends the program.
    ASSERT_TRUE(session.Sway().Command("[con_id=" + std::to_string(now->id) + "] kill"));
    EXPECT_EQ(session.Program().WaitForExit(kPatience), std::optional<int>(0))
        << session.Diagnostics();

    // Natively the viewer floats by its height, held while it first shows; its width is
    // never capped, so a stacking compositor sees a window it may maximize from the start
    // and lays out its title bar's buttons for that (KWin's title bar otherwise lost its
    // close button once the viewer became maximizable).
    if (GetParam() == Platform::Wayland) {
        const std::vector<int> widths = MaximumWidthsAsked(session.Program().Log(), kViewerTitle);
        EXPECT_FALSE(widths.empty()) << "no size limits traced for the viewer";
        for (int width : widths) {
            EXPECT_EQ(width, 0) << "the viewer's width was capped at " << width;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, OnSway, testing::Values(Platform::Chosen, Platform::Wayland),
                         [](const testing::TestParamInfo<Platform>& info) {
                             return ToString(info.param);
                         });

} // namespace
