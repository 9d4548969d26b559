// End-to-end harness: an X server of our own (Xvfb), child processes, real input through
// the XTEST extension (xdotool), and the windows and pixels the server holds.
//
// Nothing here knows about Orvenna; OrvennaSession.h builds the program's session on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct _XDisplay;

namespace e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// How long a wait for something the program should do at once may take.
inline constexpr Milliseconds kPatience = 10s;

// Polls `condition` every few milliseconds until it holds or `timeout` has passed; the
// condition is evaluated once more at the end, so a late success still counts.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout = kPatience);

// The same for a condition on what `look` sees at each turn; the last thing seen is kept
// in `*last` when given, for the message of a wait that failed.
template <typename Seen>
bool WaitUntilSeen(const std::function<Seen()>& look,
                   const std::function<bool(const Seen&)>& condition, Seen* last,
                   Milliseconds timeout = kPatience) {
    Seen seen;
    const bool met = WaitUntil(
        [&] {
            seen = look();
            return condition(seen);
        },
        timeout);
    if (last) {
        *last = std::move(seen);
    }
    return met;
}

// The first of the windows `windows` lists that `match` takes, waited for until
// `timeout`: the one wait of the X server's, Weston's and sway's lists of windows.
template <typename Window>
std::optional<Window> WaitForMatch(const std::function<std::vector<Window>()>& windows,
                                   const std::function<bool(const Window&)>& match,
                                   Milliseconds timeout) {
    std::optional<Window> found;
    WaitUntil(
        [&] {
            for (Window& window : windows()) {
                if (match(window)) {
                    found = std::move(window);
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

// --- Geometry and pixels ----------------------------------------------------------------

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Right and bottom are exclusive, as in the program's own rectangles.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Contains(const Rect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    bool Intersects(const Rect& r) const {
        return r.left < right && left < r.right && r.top < bottom && top < r.bottom;
    }
    bool operator==(const Rect&) const = default;
};

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kRed = 0xFF0000;
inline constexpr Rgb kWhite = 0xFFFFFF;

// Pixels read from the screen, 0xRRGGBB each.
class Image {
  public:
    Image() = default;
    Image(int width, int height, Rgb fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    Rgb Pixel(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
    void SetPixel(int x, int y, Rgb colour) { pixels_[std::size_t(y) * width_ + x] = colour; }

    // The part of the image inside `area`, which must lie within the image.
    Image Crop(const Rect& area) const;
    // How many pixels inside `area` have the colour.
    int Count(const Rect& area, Rgb colour) const;
    // The smallest rectangle around the pixels of `colour` inside `area`; empty if none.
    Rect InkBox(const Rect& area, Rgb colour) const;
    // Black where the image has `ink`, white elsewhere.
    Image Mask(Rgb ink) const;
    // Writes the image as a PNG file; false if it could not be written.
    bool SavePng(const std::filesystem::path& path) const;

    bool operator==(const Image&) const = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

// How Qt draws `text` (UTF-8) in the font, without antialiasing: black on white,
// cropped to the ink (the result of Mask(kBlack) on the text's pixels), to compare with
// text read from the screen.
// At `scale`, the text is drawn as Qt draws it on a screen of that many device pixels per
// logical pixel: `pixelSize` logical pixels high, from a whole device pixel.
Image TextInk(const std::string& text, const std::string& family, int pixelSize, Rgb ink = kBlack,
              double scale = 1);

// "RRGGBB" for messages.
std::string Hex(Rgb colour);

// --- Processes -------------------------------------------------------------------------

struct ProcessOptions {
    std::vector<std::string> argv; // argv[0] is looked for on PATH unless it holds a '/'
    // Changes to the inherited environment: a value sets the variable, nullopt removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::filesystem::path workingDirectory; // empty: the current one
    std::filesystem::path log;              // stdout and stderr go here; empty: /dev/null
    int passFd = -1;                        // an open descriptor the child gets as descriptor 3
};

// A child process. The destructor ends it (SIGTERM, then SIGKILL) if it still runs.
class Process {
  public:
    explicit Process(const ProcessOptions& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the end; the exit code, or nullopt if the process still runs after
    // `timeout` or was ended by a signal (see Status()).
    std::optional<int> WaitForExit(Milliseconds timeout);
    // How the process ended, in words, or "running".
    std::string Status() const;
    // Ends the process: SIGTERM, and SIGKILL if it has not ended after `grace`.
    void Stop(Milliseconds grace = 3s);
    // What the process wrote to its log so far.
    std::string Log() const;

  private:
    bool Reap(bool block);

    pid_t pid_ = -1;
    std::optional<int> waitStatus_;
    std::filesystem::path log_;
};

// Starts a process with one end of a new pipe as its descriptor 3: the end it writes to
// when `childWrites`, else the end it reads from. Returns the other end, which the caller
// closes. `options.passFd` is set here.
int StartWithPipe(std::unique_ptr<Process>& process, ProcessOptions options, bool childWrites,
                  const std::string& name);

// Starts a process that says it is ready by writing one line to descriptor 3 (as Xvfb's
// -displayfd and dbus-daemon's --print-address do) and returns that line, without its
// end. If the process ends or says nothing within kPatience, it is stopped and the
// error names it (`name`) with its log. `options.passFd` is set here.
std::string StartUntilReady(std::unique_ptr<Process>& process, ProcessOptions options,
                            const std::string& name);

// Runs a command to its end; its exit code, or -1 if it did not end within `timeout`.
// Its output is appended to `output` when given.
int RunCommand(const std::vector<std::string>& argv, const std::string& display,
               std::string* output = nullptr, Milliseconds timeout = kPatience);

// A directory of its own under the system's temporary folder, removed with the object.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// --- The X server ----------------------------------------------------------------------

// An Xvfb server on a display number it picks free itself (-displayfd), so that any
// number of sessions may run side by side. Alone, it runs no window manager: windows
// stand where their program puts them, without a frame, and get the keyboard only when
// given (see WindowManager).
class XvfbServer {
  public:
    explicit XvfbServer(const std::filesystem::path& logDirectory, int width = 1024,
                        int height = 768);
    ~XvfbServer();

    const std::string& Display() const { return display_; } // ":<number>"
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::string Log() const { return process_ ? process_->Log() : std::string(); }

  private:
    std::unique_ptr<Process> process_;
    std::string display_;
    int width_;
    int height_;
};

// A window manager on the server, started after it and ended before it, with a
// configuration of its own (the user's is never read). Windows then get frames, are
// placed, stacked and focused as on a desktop.
enum class WindowManagerKind {
    None,    // a bare server: windows stand where their program puts them, unframed
    Openbox, // Debian's openbox, with its default configuration and theme
};

class WindowManager {
  public:
    // Starts the window manager and waits until it manages the screen (it has
    // announced itself through _NET_SUPPORTING_WM_CHECK). Throws if it does not.
    WindowManager(WindowManagerKind kind, const std::string& display,
                  const std::filesystem::path& home);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    WindowManagerKind Kind() const { return kind_; }
    std::string Name() const; // as it announces itself, e.g. "Openbox"
    std::string Log() const { return process_ ? process_->Log() : std::string(); }

  private:
    WindowManagerKind kind_;
    std::unique_ptr<Process> process_;
    std::string name_;
};

// "None", "Openbox": for test names and messages.
std::string ToString(WindowManagerKind kind);

// A top-level window as the server knows it: a client window of a program, found
// inside its window manager's frame if it has one, or a pop-up (menus) standing on the
// root window.
struct WindowInfo {
    unsigned long id = 0;
    std::string title;     // _NET_WM_NAME (UTF-8), else WM_NAME
    std::string instance;  // WM_CLASS, first string
    std::string className; // WM_CLASS, second string
    Rect geometry;         // screen pixels, the client window without any frame
    Rect frame;            // screen pixels, with the window manager's frame (= geometry without)
    bool viewable = false;
    bool overrideRedirect = false;  // menus and other pop-ups
    std::vector<std::string> types; // _NET_WM_WINDOW_TYPE atom names
    long pid = 0;                   // _NET_WM_PID, 0 if not set
};

// Size hints as a window manager reads them (WM_NORMAL_HINTS); 0 where not set.
struct SizeHints {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// A client connection to the server: windows, their properties, the pointer and the
// screen's pixels.
class XConnection {
  public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    unsigned long RootWindow() const { return root_; }
    // Every top-level window, topmost last.
    std::vector<WindowInfo> TopLevelWindows();
    std::optional<WindowInfo> Window(unsigned long id);
    // Waits until a top-level window matches; the first match.
    std::optional<WindowInfo> WaitForWindow(const std::function<bool(const WindowInfo&)>& match,
                                            Milliseconds timeout = kPatience);

    // A property of 32-bit items (CARDINAL, ATOM …), empty if the window has none.
    std::vector<long> LongProperty(unsigned long window, const std::string& name);
    // A text property (STRING or UTF8_STRING), empty if the window has none.
    std::string TextProperty(unsigned long window, const std::string& name);
    // The names of the atoms of an ATOM list property (_NET_WM_STATE …).
    std::vector<std::string> AtomsProperty(unsigned long window, const std::string& name);
    SizeHints NormalHints(unsigned long window);
    // The window manager's view of the screen: the work area (_NET_WORKAREA, desktop
    // 0), or nullopt without a window manager that sets it.
    std::optional<Rect> WorkArea();

    // A plain window, mapped at once; DestroyWindow ends it. Map asks again for it to be
    // mapped (a window manager drops the requests it gets while it starts).
    unsigned long MapWindow(const Rect& area);
    void Map(unsigned long window);
    void DestroyWindow(unsigned long window);

    // Puts a panel along the bottom of the screen, `height` pixels high, that reserves
    // its strip (_NET_WM_STRUT_PARTIAL) as a desktop's task bar does; it stays until
    // the connection closes.
    void AddPanel(int height);

    Point Pointer();
    // The window that has the keyboard focus; 0 if none.
    unsigned long FocusWindow();
    // The screen's pixels inside `area`, as they are now.
    Image Grab(const Rect& area);

    // Replaces the server's resource database (RESOURCE_MANAGER, as xrdb -load does),
    // e.g. "Xft.dpi:\t144\n": programs started afterwards read it.
    void SetResources(const std::string& resources);

    // Asks the window to close as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void RequestClose(unsigned long window);

  private:
    // The client window inside `window` (the first in its tree with WM_STATE), or 0.
    unsigned long ClientIn(unsigned long window, int depth);
    std::string AtomName(unsigned long atom);
    unsigned long Atom(const std::string& name);
    std::vector<unsigned char> RawProperty(unsigned long window, const std::string& name,
                                           unsigned long* type, int* format);

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
};

// Real input through the XTEST extension, sent with xdotool: the events reach the
// program exactly as a user's would.
class Input {
  public:
    Input(std::string display, XConnection& connection)
        : display_(std::move(display)), connection_(connection) {}

    // Moves the pointer to a point of the screen and waits until it is there.
    void MoveTo(Point screen);
    void Press(int button = 1);
    void Release(int button = 1);
    void Click(int button = 1);
    // Presses and releases keys named by their X keysyms, e.g. "Return", "Down",
    // "alt+F4", one after the other.
    void Keys(const std::vector<std::string>& keys);
    // Gives the keyboard focus to a window, as a window manager would on a click.
    void Focus(unsigned long window);

  private:
    void Xdotool(std::vector<std::string> arguments);

    std::string display_;
    XConnection& connection_;
};

} // namespace e2e
