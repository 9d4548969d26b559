// A Wayland desktop for the end-to-end tests: Debian's Weston, with its X11 back end
// inside the test's Xvfb (so that real input sent there through XTEST reaches it) and
// XWayland for X clients. Nothing here knows about Orvenna.
//
// Weston's X11 back end follows the server's pointer in its own way: it takes each
// motion event in its window as a move by the distance from the last event it saw, and
// learns where the pointer really is only when the pointer enters its window. Whatever
// it did not see (the pointer placed before its window was there, a move it missed)
// leaves its pointer somewhere else than the server's for good, and a click then lands
// where its cursor is. So its window takes only a part of the server's screen, and
// every move of the pointer goes out of the window and in again at its place.
#pragma once

#include "Harness.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A window as the compositor shows it, read from its scene graph.
struct SceneView {
    std::string title;
    std::string program; // the Wayland client's name; empty for an X client's window
    Rect box;            // compositor pixels: the surface with its title bar and frame
};

class WestonCompositor {
  public:
    // Starts Weston on `server`, its output of `width` × `height` pixels in the top-left
    // corner of a larger screen, with a runtime folder of its own, and waits until it
    // shows its desktop and listens for Wayland and X clients; its window on the server
    // then has the keyboard, wherever the pointer is. Throws if it does not.
    WestonCompositor(const XvfbServer& server, const std::filesystem::path& folder, int width,
                     int height);
    ~WestonCompositor();
    WestonCompositor(const WestonCompositor&) = delete;
    WestonCompositor& operator=(const WestonCompositor&) = delete;

    // What a client needs in its environment: XDG_RUNTIME_DIR and WAYLAND_DISPLAY, and
    // DISPLAY for XWayland.
    const std::filesystem::path& RuntimeFolder() const { return runtime_; }
    const std::string& Socket() const { return socket_; }
    const std::string& XDisplay() const { return xDisplay_; }
    // The strip along the top that its desktop shell's panel takes.
    static constexpr int kPanelHeight = 32;

    // The top-level windows it shows now, topmost first; minimized ones are not shown.
    std::vector<SceneView> Windows();
    // Waits until a shown window matches; the first match.
    std::optional<SceneView> WaitForWindow(const std::function<bool(const SceneView&)>& match,
                                           Milliseconds timeout = kPatience);
    // Where the compositor draws the pointer's cursor now: the box of its image, which
    // holds the pointer's place at its hot spot.
    std::optional<Rect> Cursor();
    // Moves the pointer to a point of the output (= of the server's screen) through
    // `input` on the server: out of the compositor's window, then in at the point, so
    // that the compositor takes the place from the entry; waits until its cursor is
    // there. Throws if it does not get there.
    void MovePointer(Input& input, Point point);
    std::string Log() const;

  private:
    // What weston-debug prints of the scene graph; empty if it could not.
    std::string RawSceneGraph();

    std::filesystem::path runtime_;
    std::string socket_ = "orvenna-test";
    int width_;
    int height_;
    std::string xDisplay_;
    std::unique_ptr<Process> process_;
};

} // namespace e2e
