// GCC 12 warns, wrongly, of an uninitialised std::function deep inside <regex> when it
// inlines it with the sanitizers on; the warning is off for this file's expressions.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "Weston.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace e2e {

WestonCompositor::WestonCompositor(const XvfbServer& server, const std::filesystem::path& folder,
                                   int width, int height)
    : runtime_(folder / "runtime"), width_(width), height_(height) {
    // Beside and below its window there must be bare screen for the pointer to leave it.
    if (server.Width() <= width || server.Height() <= height) {
        throw std::invalid_argument("Weston's output must leave room on the server's screen");
    }
    // Its socket lives in a runtime folder that only its user may enter, as a session's.
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    // Its settings are its own, not the user's: no key repeats, which a key held a little
    // long on a busy machine would otherwise make, doubling a choice.
    const std::filesystem::path settings = folder / "weston.ini";
    std::ofstream(settings) << "[keyboard]\nrepeat-delay=60000\n";
    ProcessOptions options;
    options.argv = {"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                    "--idle-time=0", "--config=" + settings.string(),
                    // The scene graph, read with weston-debug, tells where each window is.
                    "--debug", "--socket=" + socket_, "--width=" + std::to_string(width),
                    "--height=" + std::to_string(height)};
    options.environment = {{"DISPLAY", server.Display()},
                           {"XDG_RUNTIME_DIR", runtime_.string()},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"HOME", folder.string()},
                           {"XDG_CONFIG_HOME", (folder / "config").string()}};
    options.log = folder / "weston.log";
    process_ = std::make_unique<Process>(options);
    // Ready once it says on which display XWayland waits for X clients, and its shell
    // has put up the desktop's panel.
    const std::regex listening("xserver listening on display (:[0-9]+)");
    const bool ready = WaitUntil([&] {
        std::smatch found;
        const std::string log = Log();
        if (!process_->Running() || !std::regex_search(log, found, listening)) {
            return false;
        }
        xDisplay_ = found[1];
        return std::filesystem::exists(runtime_ / socket_);
    });
    // XWayland starts when its first X client connects, and its window manager after it:
    // a desktop session has both running before the user starts a program. Until the
    // window manager is there, an X client's window would stand where it was put, out
    // of the manager's hands.
    const auto windowManager = [&] {
        std::string output;
        return RunCommand({"xprop", "-display", xDisplay_, "-root", "_NET_SUPPORTING_WM_CHECK"}, "",
                          &output, 5s) == 0 &&
               output.find("window id") != std::string::npos;
    };
    if (!ready || !WaitUntil([&] { return !RawSceneGraph().empty(); }) ||
        !WaitUntil([&] { return RawSceneGraph().find("panel for output") != std::string::npos; }) ||
        !WaitUntil(windowManager)) {
        process_->Stop();
        throw std::runtime_error("Weston did not start (" + process_->Status() + "):\n" + Log());
    }
    // The server has no window manager, and its keyboard goes where the pointer is: it
    // is given to the compositor's window, so that keys reach it while the pointer is
    // out of the window too.
    const std::regex output("x11 output [0-9]+x[0-9]+, window id ([0-9]+)");
    std::smatch found;
    const std::string log = Log();
    XConnection x(server.Display());
    if (!std::regex_search(log, found, output) ||
        RunCommand({"xdotool", "windowfocus", found[1]}, server.Display(), nullptr, 5s) != 0 ||
        !WaitUntil([&] { return x.FocusWindow() == std::stoul(found[1]); })) {
        process_->Stop();
        throw std::runtime_error("Weston's window did not get the keyboard:\n" + Log());
    }
}

WestonCompositor::~WestonCompositor() {
    if (process_) {
        process_->Stop();
    }
}

std::string WestonCompositor::Log() const {
    return process_ ? process_->Log() : std::string();
}

std::string WestonCompositor::RawSceneGraph() {
    std::string output;
    const int code = RunCommand({"env", "XDG_RUNTIME_DIR=" + runtime_.string(),
                                 "WAYLAND_DISPLAY=" + socket_, "weston-debug", "scene-graph"},
                                "", &output, 5s);
    return code == 0 ? output : std::string();
}

std::optional<Rect> WestonCompositor::Cursor() {
    //   View 0 (role wl_pointer-cursor, PID 9, surface ID 22, cursor, 0x…):
    //           position: (595, 495) -> (627, 527)
    static const std::regex view(
        R"(role wl_pointer-cursor[^\n]*\n\s*position: \((-?[0-9]+), (-?[0-9]+)\) -> \((-?[0-9]+), (-?[0-9]+)\))");
    const std::string graph = RawSceneGraph();
    std::smatch found;
    if (!std::regex_search(graph, found, view)) {
        return std::nullopt;
    }
    return Rect{std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3]), std::stoi(found[4])};
}

void WestonCompositor::MovePointer(Input& input, Point point) {
    // In at a pixel beside the point, then a pixel on to it: the entry sets the place
    // but tells the client under it nothing while its surface keeps the pointer; the
    // move after it reaches the client as a motion.
    input.MoveTo({width_ + 16, height_ + 16});
    input.MoveTo({point.x > 0 ? point.x - 1 : point.x + 1, point.y});
    input.MoveTo(point);
    // The cursor's image holds the pointer's place at its hot spot. The compositor takes
    // the server's events in order: once its cursor has come, a click sent after the move
    // lands where it was sent.
    const auto there = [&] {
        const std::optional<Rect> cursor = Cursor();
        return cursor && cursor->Contains(point.x, point.y);
    };
    if (!WaitUntil(there)) {
        const std::optional<Rect> cursor = Cursor();
        const auto text = [](int x, int y) {
            return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        };
        throw std::runtime_error("Weston's cursor did not come to " + text(point.x, point.y) +
                                 "; its image is at " +
                                 (cursor ? text(cursor->left, cursor->top) : "no place"));
    }
}

std::vector<SceneView> WestonCompositor::Windows() {
    // A window is a view such as
    //   View 0 (role xdg_toplevel, PID 9, surface ID 16, top-level window 'Title' of program, 0x…):
    //           position: (693, 337) -> (1121, 635)
    // An X client's window is shown by XWayland's window manager, without a program.
    static const std::regex view(
        R"(top-level window '(.*)'(?: of ([^,]+))?, 0x[0-9a-f]+\):\s*\n\s*position: \((-?[0-9]+), (-?[0-9]+)\) -> \((-?[0-9]+), (-?[0-9]+)\))");
    std::vector<SceneView> windows;
    const std::string graph = RawSceneGraph();
    for (auto it = std::sregex_iterator(graph.begin(), graph.end(), view);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& found = *it;
        windows.push_back({found[1], found[2],
                           Rect{std::stoi(found[3]), std::stoi(found[4]), std::stoi(found[5]),
                                std::stoi(found[6])}});
    }
    return windows;
}

std::optional<SceneView>
WestonCompositor::WaitForWindow(const std::function<bool(const SceneView&)>& match,
                                Milliseconds timeout) {
    return WaitForMatch<SceneView>([this] { return Windows(); }, match, timeout);
}

} // namespace e2e
