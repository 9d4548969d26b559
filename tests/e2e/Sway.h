// A tiling Wayland desktop for the end-to-end tests: Debian's sway 1.7 (wlroots), with
// its X11 back end inside the test's Xvfb (so that real input sent there through XTEST
// reaches it) and XWayland for X clients. Nothing here knows about Orvenna.
//
// sway refuses to run as root: it and every client run as the unprivileged user
// `nobody`. They live in a mount and network namespace of their own, in which the X
// sockets' folder is private (holding only the test's Xvfb): the displays XWayland opens
// there meet no one else's. Where each window is, whether it floats and which floats
// above which comes from sway's own tree (`swaymsg -t get_tree`).
#pragma once

#include "Harness.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A window as sway shows it, read from its tree.
struct SwayView {
    long id = 0; // sway's container id
    std::string title;
    std::string shell; // "xwayland" for an X client, "xdg_shell" for a Wayland one
    bool floating = false;
    bool focused = false; // has sway's keyboard focus
    int stacking = 0;     // among the floating windows, higher stands above; 0 when tiled
    Rect rect;            // output pixels, with sway's border and title bar
    Rect content;         // output pixels, the window's own surface
};

class SwayCompositor {
  public:
    // Starts sway on `server`, its one output filling the server's screen, with its
    // runtime folder and home in `folder`, and waits until it and XWayland's window
    // manager answer. Throws if they do not.
    SwayCompositor(const XvfbServer& server, const std::filesystem::path& folder);
    ~SwayCompositor();
    SwayCompositor(const SwayCompositor&) = delete;
    SwayCompositor& operator=(const SwayCompositor&) = delete;

    // `options` made to run inside the desktop: in its namespace, as its user, with its
    // runtime folder, its Wayland socket and XWayland's display in the environment.
    ProcessOptions InSession(ProcessOptions options) const;
    const std::filesystem::path& Home() const { return home_; }

    // The windows it shows now, in its tree's order.
    std::vector<SwayView> Windows();
    // Waits until a window matches; the first match.
    std::optional<SwayView> WaitForWindow(const std::function<bool(const SwayView&)>& match,
                                          Milliseconds timeout = kPatience);
    // Runs a sway command (swaymsg), as a user's key binding would; whether sway took it.
    bool Command(const std::string& command);
    std::string Log() const;

  private:
    // swaymsg's answer; empty if it gave none.
    std::string Message(const std::vector<std::string>& arguments);

    std::filesystem::path runtime_;
    std::filesystem::path home_;
    std::filesystem::path ipcSocket_;
    std::string xDisplay_;
    std::unique_ptr<Process> process_;
};

} // namespace e2e
