/*
 * Starts sway nested in the test's Xvfb server, running as an unprivileged user in mount and
 * network namespaces of its own, and talks to it through its IPC socket. The constructor prepares
 * sway's folders and settings, then launches it through a shell script that gives it a private X
 * sockets folder. It then waits until the IPC socket, XWayland's display and an X window manager
 * are all there, and gives sway's window the keyboard. The IPC socket and XWayland display it
 * finds are filled in only there, and InSession and Message need them. InSession wraps a command
 * to run inside sway's session, while Windows, WaitForWindow and Command read and drive sway
 * through swaymsg.
 */
#include "Sway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace e2e {

namespace {

// The unprivileged user sway and its clients run as.
const std::string kUser = "65534";
// The numeric form of kUser, for chown.
constexpr unsigned kUserId = 65534;

// Turns sway's x, y, width and height into edges: x 10, y 20, width 100, height 50 gives {10, 20,
// 110, 70}.
Rect RectOf(const QJsonObject& box) {
    const int x = box["x"].toInt(), y = box["y"].toInt();
    return {x, y, x + box["width"].toInt(), y + box["height"].toInt()};
}

// The windows below `node` in its tree; `floating` when the node is a floating one.
void Collect(const QJsonObject& node, bool floating, int stacking, std::vector<SwayView>& views) {
    // Only a node with a positive pid counts as a window; containers and workspaces without one
    // are skipped, but their children are still walked.
    if (node.contains("pid") && node["pid"].toInt() > 0) {
        SwayView view;
        view.id = long(node["id"].toDouble());
        view.title = node["name"].toString().toStdString();
        view.shell = node["shell"].toString().toStdString();
        view.floating = floating;
        view.focused = node["focused"].toBool();
        view.stacking = floating ? stacking : 0;
        view.rect = RectOf(node["rect"].toObject());
        const Rect inside = RectOf(node["window_rect"].toObject());
        // window_rect is relative to the node's rect: rect left 100, top 50 with window_rect x 2,
        // y 30, width 400, height 300 gives content {102, 80, 502, 380}.
        view.content = {view.rect.left + inside.left, view.rect.top + inside.top,
                        view.rect.left + inside.right, view.rect.top + inside.bottom};
        views.push_back(view);
    }
    // Tiled children keep their parent's floating flag and stacking, so a window inside a floating
    // container shares that container's place in the stack.
    for (const QJsonValue child : node["nodes"].toArray()) {
        Collect(child.toObject(), floating, stacking, views);
    }
    // A workspace lists its floating windows from the bottom of the stack up.
    int above = 0;
    // Floating children are numbered 1, 2, 3… in list order, so a higher stacking is nearer the
    // top; the count starts afresh for each node.
    for (const QJsonValue child : node["floating_nodes"].toArray()) {
        Collect(child.toObject(), true, ++above, views);
    }
}

void OwnedByUser(const std::filesystem::path& path) {
    // Handing a path to another user needs privilege, and a failure throws at once rather than
    // letting sway start without its folders.
    if (::chown(path.c_str(), kUserId, kUserId) != 0) {
        throw std::runtime_error("sway: cannot hand " + path.string() + " to its user");
    }
}

} // namespace

// runtime_ and home_ both lie inside `folder`.
SwayCompositor::SwayCompositor(const XvfbServer& server, const std::filesystem::path& folder)
    : runtime_(folder / "sway-runtime"), home_(folder / "sway-home") {
    namespace fs = std::filesystem;
    // Its user must reach its files and the program's: the test's folder may be entered.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                fs::perms::group_read | fs::perms::others_read);
    // Made first and then handed over, so sway's user can write in them.
    for (const fs::path& own : {runtime_, home_}) {
        fs::create_directories(own);
        OwnedByUser(own);
    }
    // Narrowed after the chown, so the owner keeping full access is sway's user.
    fs::permissions(runtime_, fs::perms::owner_all);
    // Its settings are its own, not the user's: XWayland at once, one output the size of
    // the server's screen, a key binding to close the focused window as a user would.
    const fs::path settings = folder / "sway.config";
    // A 60000 ms repeat delay keeps a held key from repeating during a test.
    std::ofstream(settings) << "xwayland force\n"
                            << "output * mode " << server.Width() << "x" << server.Height() << "\n"
                            << "input * repeat_delay 60000\n";
    // Readable by others, because sway's user reads this file that the test's own user owns.
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
    // Inside a namespace of its own: the X sockets' folder made anew, holding only the
    // test's Xvfb (bound from where it was), so XWayland's display is private.
    const std::string number = server.Display().substr(1);
    const fs::path outside = folder / "x11-outside";
    fs::create_directories(outside);
    // Under set -e, any failing step ends the script. The machine's X sockets folder is bound at
    // `outside` so it stays reachable, a fresh tmpfs covers /tmp/.X11-unix, and an empty file
    // there is bound over by Xvfb's socket. This leaves XWayland to pick a different number. exec
    // keeps sway in the shell's process, so the pid used below is sway's.
    const std::string script = "set -e\n"
                               "mount --bind /tmp/.X11-unix '" +
                               outside.string() +
                               "'\n"
                               "mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix\n"
                               "touch /tmp/.X11-unix/X" +
                               number + "\nmount --bind '" + outside.string() + "/X" + number +
                               "' /tmp/.X11-unix/X" + number +
                               "\n"
                               "exec setpriv --reuid=" +
                               kUser + " --regid=" + kUser + " --clear-groups sway -c '" +
                               settings.string() + "'\n";
    ProcessOptions options;
    // --net gives sway an empty network namespace; its clients are reached only through
    // InSession's nsenter.
    options.argv = {"unshare", "--mount", "--net", "sh", "-c", script};
    // wlroots runs as an X11 client of the test's Xvfb with a single output and software
    // rendering.
    options.environment = {{"DISPLAY", server.Display()},
                           {"WLR_BACKENDS", "x11"},
                           {"WLR_RENDERER", "pixman"},
                           {"WLR_X11_OUTPUTS", "1"},
                           {"XDG_RUNTIME_DIR", runtime_.string()},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"SWAYSOCK", std::nullopt},
                           {"HOME", home_.string()},
                           {"XDG_CONFIG_HOME", (home_ / "config").string()}};
    options.log = folder / "sway.log";
    process_ = std::make_unique<Process>(options);

    // Ready once its IPC socket answers and XWayland's window manager is there.
    const fs::path xSockets = "/proc/" + std::to_string(process_->Pid()) + "/root/tmp/.X11-unix";
    const bool ready = WaitUntil(
        [&] {
            if (!process_->Running()) {
                return false;
            }
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(runtime_, error)) {
                // Any file named sway-ipc.* in the runtime folder is taken; when there are
                // several, the last one listed wins.
                if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                    ipcSocket_ = entry.path();
                }
            }
            // Read anew each time: until sway's namespace is made, the folder seen is the
            // machine's own, with any other X server's socket in it.
            xDisplay_.clear();
            for (const auto& entry : fs::directory_iterator(xSockets, error)) {
                const std::string name = entry.path().filename().string();
                // Skips the entry for Xvfb's own number; any other X entry is XWayland's, so "X1"
                // gives ":1".
                if (name != "X" + number && name.size() > 1 && name[0] == 'X') {
                    xDisplay_ = ":" + name.substr(1);
                }
            }
            // swaymsg answering get_version with "sway" shows the socket actually works.
            return !ipcSocket_.empty() && !xDisplay_.empty() &&
                   Message({"-t", "get_version"}).find("sway") != std::string::npos;
        },
        30s);
    // True once XWayland's root window carries _NET_SUPPORTING_WM_CHECK, read by xprop run inside
    // sway's session.
    const auto windowManager = [&] {
        ProcessOptions xprop;
        xprop.argv = {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"};
        xprop.log = folder / "xprop.log";
        Process check(InSession(xprop));
        return check.WaitForExit(5s) == std::optional<int>(0) &&
               check.Log().find("window id") != std::string::npos;
    };
    // sway is stopped before throwing, and the message carries its status and log.
    if (!ready || !WaitUntil(windowManager, 30s)) {
        process_->Stop();
        throw std::runtime_error("sway did not start (" + process_->Status() + "):\n" + Log());
    }
    // The server has no window manager: its keyboard is given to sway's window, the one
    // window on it (which has no name).
    std::string children;
    RunCommand({"xwininfo", "-root", "-children"}, server.Display(), &children, 5s);
    // The first child line is a newline, five spaces, then the id, so child + 6 is where "0x…"
    // starts and the next space ends it.
    const std::size_t child = children.find("\n     0x");
    if (child == std::string::npos ||
        RunCommand({"xdotool", "windowfocus",
                    children.substr(child + 6, children.find(' ', child + 6) - child - 6)},
                   server.Display(), nullptr, 5s) != 0) {
        process_->Stop();
        throw std::runtime_error("sway's window did not get the keyboard:\n" + children + Log());
    }
}

SwayCompositor::~SwayCompositor() {
    if (process_) {
        process_->Stop();
    }
}

// {"xprop", "-root"} becomes nsenter --target <pid> --mount --net setpriv --reuid=… --regid=…
// --clear-groups -- xprop -root. Sway's session variables are placed ahead of the caller's own
// entries.
ProcessOptions SwayCompositor::InSession(ProcessOptions options) const {
    std::vector<std::string> argv = {"nsenter",
                                     "--target",
                                     std::to_string(process_->Pid()),
                                     "--mount",
                                     "--net",
                                     "setpriv",
                                     "--reuid=" + kUser,
                                     "--regid=" + kUser,
                                     "--clear-groups",
                                     "--"};
    argv.insert(argv.end(), options.argv.begin(), options.argv.end());
    options.argv = argv;
    options.environment.insert(options.environment.begin(), {{"XDG_RUNTIME_DIR", runtime_.string()},
                                                             {"WAYLAND_DISPLAY", "wayland-1"},
                                                             {"DISPLAY", xDisplay_},
                                                             {"SWAYSOCK", ipcSocket_.string()}});
    return options;
}

// Runs outside sway's namespaces, since the socket lies in runtime_ on the machine's own
// filesystem. A nonzero exit gives an empty string.
std::string SwayCompositor::Message(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"swaymsg", "--raw", "--socket", ipcSocket_.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    return RunCommand(argv, "", &output, 5s) == 0 ? output : std::string();
}

// An empty or unreadable answer parses to an empty object, which yields no views.
std::vector<SwayView> SwayCompositor::Windows() {
    const QJsonDocument tree =
        QJsonDocument::fromJson(QByteArray::fromStdString(Message({"-t", "get_tree"})));
    std::vector<SwayView> views;
    Collect(tree.object(), false, 0, views);
    return views;
}

std::optional<SwayView>
SwayCompositor::WaitForWindow(const std::function<bool(const SwayView&)>& match,
                              Milliseconds timeout) {
    // Reads the whole tree anew on each poll until `match` accepts a window or `timeout` passes.
    return WaitForMatch<SwayView>([this] { return Windows(); }, match, timeout);
}

// True only when the answer is a non-empty JSON array whose first result reports success.
bool SwayCompositor::Command(const std::string& command) {
    const QJsonDocument answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(Message({command})));
    return answer.isArray() && !answer.array().isEmpty() &&
           answer.array().first().toObject()["success"].toBool();
}

std::string SwayCompositor::Log() const {
    return process_ ? process_->Log() : std::string();
}

} // namespace e2e
