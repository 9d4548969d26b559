// Orvenna running on an Xvfb server of its own, seen and driven as a user would: the
// base of every end-to-end case.
//
//   e2e::OrvennaSession session;                  // Xvfb, the program, its main window
//   session.PointAt({35, 35});                    // the real pointer over the square
//   session.Click();                              // a real left click
//   session.Choose(e2e::MenuCommand::AboutTest);  // "Справка → О тесте" by mouse and keys
//   e2e::Image client = session.ClientImage();    // the client area's pixels
#pragma once

#include "AccessibilityBus.h"
#include "Harness.h"
#include "Orca.h"

namespace e2e {

// The program to run: $ORVENNA_PROGRAM if it is set, otherwise the one this build made.
std::filesystem::path ProgramPath();

// What every session puts in the program's environment, whatever the window system: its
// home and XDG folders (config, cache and data) inside `home`, and none of the user's
// scale settings.
std::vector<std::pair<std::string, std::optional<std::string>>>
ProgramHomeEnvironment(const std::filesystem::path& home);

// A session's temporary folder, with the program's home in it: "home" and its config,
// cache, data and (private) runtime folders, removed with the session.
class ProgramHome {
  public:
    ProgramHome();
    // The session's folder, for its servers' and programs' files.
    const std::filesystem::path& Folder() const { return temporary_.Path(); }
    const std::filesystem::path& Home() const { return home_; }

  private:
    TemporaryDirectory temporary_;
    std::filesystem::path home_;
};

// Where the test running now has failed: saves `screen()` (unless it is empty) as
// "<suite>.<test>.png" in the working folder and writes `diagnostics()` to the error
// output, so that the failure shows what the window and the program were doing.
// Returns whether the test has failed.
bool ReportIfFailed(const std::function<Image()>& screen,
                    const std::function<std::string()>& diagnostics);

inline const std::string kCaption = "Вельмарский тест  Тервальд";
inline constexpr int kClientWidth = 422;
inline constexpr int kClientHeight = 247;
// The window's font, in which the figures' titles are drawn.
inline const std::string kWindowFontFamily = "DejaVu Sans Condensed";
inline constexpr int kWindowFontPixels = 11;

// The menu commands, chosen the way a user does it: a click on "Тест" opens that menu
// with no item active, then the arrow keys move and Enter chooses.
enum class MenuCommand {
    Restart,      // Тест → Начать заново
    Exit,         // Тест → Выход
    AboutTest,    // Справка → О тесте
    AboutProgram, // Справка → О программе
};

// The screen the program runs on.
struct Desktop {
    int width = 1024;
    int height = 768;
    WindowManagerKind windowManager = WindowManagerKind::None;
    // A panel along the bottom that keeps its strip clear, as a task bar does; 0: none.
    // Only a window manager keeps windows off it.
    int panelHeight = 0;
};

struct LaunchOptions {
    // Changes to the program's environment, on top of the session's own (DISPLAY, and
    // HOME and the XDG folders inside Home()); nullopt removes a variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // Where the program starts; empty: Home().
    std::filesystem::path workingDirectory;
    // Whether a screen reader follows the program: a session bus of the session's own
    // with the accessibility bus on it, Qt's bridge on, and a reader (Reader()).
    bool screenReader = false;
    // Whether Orca listens too, speaking in Russian (Speech()); it has started and spoken
    // before the program starts. Implies screenReader.
    bool orca = false;
    // The screen, and the window manager on it.
    Desktop desktop = {};
    // The X server's resource database while the program starts, e.g. "Xft.dpi:\t144\n".
    std::string resources = {};
    // The device pixels per logical pixel the desktop asks for (Xft.dpi / 96 or
    // QT_SCALE_FACTOR): where the session looks for the client area and its figures.
    double scale = 1;
    // A command the program is started through, its path and arguments ahead of the
    // program's (which it must exec in the same process, as `unshare` does); empty: none.
    std::vector<std::string> wrapper = {};
};

class OrvennaSession {
  public:
    // Starts Xvfb, the window manager if one is asked for, and the program, waits until
    // the main window shows its figures and gives it the keyboard focus. Throws if any of
    // that fails.
    explicit OrvennaSession(const LaunchOptions& options = {});
    // Ends the program if it still runs, then the server. When the test has failed, the
    // screen is saved beside the test as "<suite>.<test>.png" and the program's output
    // is printed.
    ~OrvennaSession();
    OrvennaSession(const OrvennaSession&) = delete;
    OrvennaSession& operator=(const OrvennaSession&) = delete;

    XvfbServer& Server() { return *server_; }
    WindowManager& Manager() { return *manager_; }
    XConnection& X() { return *connection_; }
    Input& User() { return *input_; }
    Process& Program() { return *program_; }
    // The screen reader, when the session was launched with one.
    AccessibilityReader& Reader() { return *reader_; }
    // Orca, when the session was launched with it.
    Orca& Speech() { return *orca_; }
    // A fresh folder that holds the program's HOME and XDG folders, and nothing else.
    const std::filesystem::path& Home() const { return home_.Home(); }

    // The main window as it is now: a window manager may move it after it showed.
    const WindowInfo& MainWindow();
    // The window's height above the client area, in device pixels.
    int MenuBarHeight() const { return main_.geometry.Height() - ClientHeight(); }
    // The screen's pixel at the middle of a logical pixel of the client area.
    Point ClientToScreen(Point client);

    // The scale, and where the client area's logical pixels lie in the screen's: the
    // pixel x begins at device pixel ⌊x·scale⌋ and is painted as a block of
    // Block() × Block() device pixels.
    double Scale() const { return scale_; }
    int Device(int logical) const;
    int Block() const;
    // The device pixels covered by the blocks of a logical rectangle's pixels.
    Rect DeviceRect(const Rect& logical) const;
    // The client area's device height.
    int ClientHeight() const;

    // The pixels on the screen now; the client area's in device pixels.
    Image ClientImage();
    Image WindowImage();
    Image ScreenImage();
    // Waits until the client area's pixels satisfy `condition`; the last image seen is
    // left in `last` if given.
    bool WaitForClient(const std::function<bool(const Image&)>& condition, Image* last = nullptr,
                       Milliseconds timeout = kPatience);

    // The real pointer to a point of the client area (which may lie outside it).
    void PointAt(Point client);
    void Click(int button = 1);
    void Press(int button = 1);
    void Release(int button = 1);

    void Choose(MenuCommand command);
    // Opens the menu "Тест" with a click on its title and returns its window.
    WindowInfo OpenMenu();
    // Passes from the open menu `open` to the next one with Right; returns its window.
    WindowInfo NextMenu(const WindowInfo& open);

    // A viewable top-level window of the program with this title.
    std::optional<WindowInfo> WaitForWindowTitled(const std::string& title,
                                                  Milliseconds timeout = kPatience);
    // Menus of the program now open on the screen.
    std::vector<WindowInfo> OpenMenus();
    // "Справка → О программе" chosen, and the about box once it shows; nullopt if it does
    // not.
    std::optional<WindowInfo> OpenAboutBox();
    // Gives the window the keyboard and presses Enter; whether the window then goes
    // (unmapped or destroyed).
    bool CloseWithEnter(const WindowInfo& window);

    // The program's exit code once it has ended, or nullopt.
    std::optional<int> WaitForExit(Milliseconds timeout = kPatience);
    // The program's state and output, for failure messages.
    std::string Diagnostics();

    // Saves the main window (or `area` of the screen) as a PNG file at
    // $ORVENNA_SCREENSHOT, if that is set; returns whether it saved one.
    bool SaveScreenshotIfAsked(std::optional<Rect> area = std::nullopt);
    // Saves the main window as `name` in the folder $ORVENNA_SCREENSHOTS, if that is set.
    bool SaveScreenshotIfAsked(const std::string& name);

  private:
    ProgramHome home_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XConnection> connection_;
    std::unique_ptr<WindowManager> manager_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<OrcaHome> orcaHome_;
    std::unique_ptr<AccessibilityBus> bus_;
    std::unique_ptr<Orca> orca_;
    std::unique_ptr<Process> program_;
    std::unique_ptr<AccessibilityReader> reader_;
    WindowInfo main_;
    double scale_ = 1;
};

} // namespace e2e
