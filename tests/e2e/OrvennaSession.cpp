// Orvenna on its own Xvfb server.
#include "OrvennaSession.h"

#include "Figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <stdexcept>

namespace e2e {

namespace {

// True when any of the window's types is a dropdown or popup menu; OpenMenus uses this to pick the
// program's menus out of its other top-level windows.
bool IsMenu(const WindowInfo& window) {
    return std::any_of(window.types.begin(), window.types.end(), [](const std::string& type) {
        return type == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" ||
               type == "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    });
}

// The keys that lead from a freshly opened "Тест" menu to the command's item, and
// whether the way passes over to the next menu ("Справка") with Right, which opens it
// with its first item active.
struct MenuPath {
    // When true, Choose presses Right in the freshly opened "Тест" menu before the keys, so the
    // keys count from the first item of "Справка" instead.
    bool nextMenu;
    // Pressed in order before Return, which Choose appends; an empty list means the item already
    // active is the one chosen.
    std::vector<std::string> keys;
};

// Example: AboutProgram gives {true, {"Down"}}, so Choose opens "Тест", presses Right to reach the
// first item of "Справка", then Down and Return, landing on its second item.
MenuPath PathTo(MenuCommand command) {
    switch (command) {
    case MenuCommand::Restart:
        return {false, {"Down"}};
    case MenuCommand::Exit:
        // The last item, below the result's commands, which are passed over where
        // they are not offered.
        return {false, {"Up"}};
    case MenuCommand::AboutTest:
        return {true, {}};
    case MenuCommand::AboutProgram:
        return {true, {"Down"}};
    }
    // Reached only for a value outside the four enumerators, since every case returns.
    throw std::invalid_argument("unknown menu command");
}

} // namespace

// A non-empty ORVENNA_PROGRAM overrides the built program; an empty value counts as unset.
std::filesystem::path ProgramPath() {
    if (const char* program = std::getenv("ORVENNA_PROGRAM"); program && *program) {
        return program;
    }
    return ORVENNA_BUILT_PROGRAM;
}

// The XDG folders are the ones ProgramHome creates, so the program's settings, cache and data go
// inside the temporary home; the three Qt scaling variables carry no value.
std::vector<std::pair<std::string, std::optional<std::string>>>
ProgramHomeEnvironment(const std::filesystem::path& home) {
    return {{"QT_SCALE_FACTOR", std::nullopt},
            {"QT_SCREEN_SCALE_FACTORS", std::nullopt},
            {"QT_FONT_DPI", std::nullopt},
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_CACHE_HOME", (home / "cache").string()},
            {"XDG_DATA_HOME", (home / "data").string()}};
}

// Each folder is created below the temporary one, the empty name creating the home itself;
// permissions with owner_all replaces the mode, leaving the runtime folder readable by its owner
// alone.
ProgramHome::ProgramHome() : home_(temporary_.Path() / "home") {
    for (const char* folder : {"", "config", "cache", "data", "runtime"}) {
        std::filesystem::create_directories(home_ / folder);
    }
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
}

// Does nothing, returning false, unless a test is running and has already failed; the caller can
// then add its own output when it gets true.
bool ReportIfFailed(const std::function<Image()>& screen,
                    const std::function<std::string()>& diagnostics) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test || !testing::Test::HasFailure()) {
        return false;
    }
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::string file = name + ".png";
    // Parameterised names hold slashes, e.g. "Scales/Draw.Menu/2" becomes the file
    // "Scales_Draw.Menu_2.png" in the working directory, not a path into folders.
    std::replace(file.begin(), file.end(), '/', '_');
    // A failed grab or write is reported and swallowed, so the diagnostics below are still
    // printed.
    try {
        if (screen && screen().SavePng(file)) {
            std::cerr << "The screen at the end of " << name << " is in "
                      << std::filesystem::absolute(file).string() << "\n";
        }
    } catch (const std::exception& error) {
        std::cerr << "No screen saved: " << error.what() << "\n";
    }
    std::cerr << diagnostics() << "\n";
    return true;
}

// Builds the desktop before the program: Xvfb, the X connection and its resources, the window
// manager, the panel and input; then the program's environment, with the bus's and the caller's
// variables appended last, and only then the program itself.
OrvennaSession::OrvennaSession(const LaunchOptions& options) {
    scale_ = options.scale;
    server_ =
        std::make_unique<XvfbServer>(home_.Folder(), options.desktop.width, options.desktop.height);
    connection_ = std::make_unique<XConnection>(server_->Display());
    if (!options.resources.empty()) {
        connection_->SetResources(options.resources);
    }
    manager_ = std::make_unique<WindowManager>(options.desktop.windowManager, server_->Display(),
                                               home_.Folder());
    // Example: on a 768-pixel screen with a 30-pixel panel, the wait ends once the work area's
    // bottom is 738; without a window manager nothing reserves the strip, so there is no wait.
    if (options.desktop.panelHeight > 0) {
        connection_->AddPanel(options.desktop.panelHeight);
        const int bottom = server_->Height() - options.desktop.panelHeight;
        if (options.desktop.windowManager != WindowManagerKind::None && !WaitUntil([&] {
                const std::optional<Rect> area = connection_->WorkArea();
                return area && area->bottom == bottom;
            })) {
            const std::optional<Rect> area = connection_->WorkArea();
            throw std::runtime_error(
                "the window manager did not keep the panel's strip clear: the work area ends at " +
                (area ? std::to_string(area->bottom) : std::string("(none)")) + "\n" +
                manager_->Log());
        }
    }
    input_ = std::make_unique<Input>(server_->Display(), *connection_);

    ProcessOptions program;
    program.argv = options.wrapper;
    program.argv.push_back(ProgramPath().string());
    program.environment = ProgramHomeEnvironment(home_.Home());
    program.environment.insert(program.environment.end(),
                               {{"DISPLAY", server_->Display()},
                                {"QT_QPA_PLATFORM", "xcb"},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"XDG_RUNTIME_DIR", (home_.Home() / "runtime").string()}});
    program.workingDirectory =
        options.workingDirectory.empty() ? home_.Home() : options.workingDirectory;
    program.log = home_.Folder() / "orvenna.log";
    // Orca is constructed before the program starts, and its constructor returns only once Orca
    // has spoken; the bus gets Orca's variables so the session bus's services keep their files in
    // Orca's home.
    if (options.orca) {
        orcaHome_ = std::make_unique<OrcaHome>(home_.Folder() / "orca");
        bus_ = std::make_unique<AccessibilityBus>(server_->Display(), home_.Folder(),
                                                  orcaHome_->Variables());
        orca_ = std::make_unique<Orca>(*bus_, *orcaHome_);
    } else if (options.screenReader) {
        bus_ = std::make_unique<AccessibilityBus>(server_->Display(), home_.Folder());
    }
    if (bus_) {
        const auto bus = bus_->Environment();
        program.environment.insert(program.environment.end(), bus.begin(), bus.end());
    }
    program.environment.insert(program.environment.end(), options.environment.begin(),
                               options.environment.end());
    program_ = std::make_unique<Process>(program);
    if (bus_) {
        reader_ = std::make_unique<AccessibilityReader>(*bus_, program_->Pid(), home_.Folder());
    }

    const long pid = program_->Pid();
    // Override-redirect windows such as popups are excluded, so the first managed, viewable window
    // of the program's pid is taken as the main one.
    std::optional<WindowInfo> main = connection_->WaitForWindow([pid](const WindowInfo& window) {
        return window.pid == pid && window.viewable && !window.overrideRedirect;
    });
    if (!main) {
        throw std::runtime_error("the main window did not show\n" + Diagnostics());
    }
    main_ = *main;
    if (MenuBarHeight() <= 0) {
        throw std::runtime_error("the main window is only " +
                                 std::to_string(main_.geometry.Height()) + " pixels high");
    }
    input_->Focus(main_.id);
    // The first paint has come when the figure band holds a black pixel.
    const Rect band = DeviceRect({0, 10, kClientWidth, 61});
    if (!WaitForClient([&](const Image& client) { return client.Count(band, kBlack) > 0; })) {
        throw std::runtime_error("the main window shows no figures\n" + Diagnostics());
    }
}

// The report runs before anything is torn down, so the saved screen shows the last state; the
// reader, the program, Orca and the window manager are then ended in that order.
OrvennaSession::~OrvennaSession() {
    if (ReportIfFailed([this] { return ScreenImage(); }, [this] { return Diagnostics(); })) {
        if (reader_) {
            std::cerr << "The screen reader wrote:\n" << reader_->Log() << "\n";
        }
        if (orca_) {
            std::cerr << "Orca said:\n" << orca_->Transcript() << orca_->Log() << "\n";
        }
    }
    reader_.reset();
    program_.reset();
    orca_.reset();
    manager_.reset();
}

// Refreshes main_ from a fresh search; if the window is not found, the last known state is
// returned.
const WindowInfo& OrvennaSession::MainWindow() {
    if (std::optional<WindowInfo> now = connection_->WaitForWindow(
            [this](const WindowInfo& window) { return window.id == main_.id; })) {
        main_ = *now;
    }
    return main_;
}

// Rounds down: at scale 1.5, logical 7 gives 10.5 and so 10.
int OrvennaSession::Device(int logical) const {
    return int(std::floor(double(logical) * scale_));
}

// The smallest whole number of device pixels at or above the scale, at least 1; the 1e-6 keeps
// 2.0000001 from becoming 3. Scale 1.5 gives 2, scale 0.5 gives 1.
int OrvennaSession::Block() const {
    return std::max(1, int(std::ceil(scale_ - 1e-6)));
}

Rect OrvennaSession::DeviceRect(const Rect& logical) const {
    return e2e::DeviceRect(logical, scale_);
}

int OrvennaSession::ClientHeight() const {
    return DeviceRect({0, 0, kClientWidth, kClientHeight}).bottom;
}

// Client coordinates may be negative, as OpenMenu uses for the menu bar above the client area.
Point OrvennaSession::ClientToScreen(Point client) {
    // Where the window is now, found without the search through every window.
    if (const std::optional<WindowInfo> now = connection_->Window(main_.id)) {
        main_.geometry = now->geometry;
    }
    // Qt places the client area below a menu bar of a whole number of logical pixels,
    // which may end between two device pixels; the logical pixel x then spans the
    // device pixels from x·scale + shift on, at least one of them whole.
    const double menu = std::round(main_.geometry.Height() / scale_) - kClientHeight;
    const double shift = menu * scale_ - std::floor(menu * scale_);
    return {main_.geometry.left + int(std::ceil(client.x * scale_)),
            main_.geometry.top + MenuBarHeight() + int(std::ceil(client.y * scale_ + shift))};
}

// Uses main_'s geometry as last stored, without asking the server, so a moved window shows only
// after MainWindow, ClientToScreen or WindowImage has refreshed it.
Image OrvennaSession::ClientImage() {
    const Rect client = DeviceRect({0, 0, kClientWidth, kClientHeight});
    const int top = main_.geometry.top + MenuBarHeight();
    return connection_->Grab(
        {main_.geometry.left, top, main_.geometry.left + client.right, top + client.bottom});
}

Image OrvennaSession::WindowImage() {
    // Called only for its side effect of refreshing main_.geometry.
    ClientToScreen({});
    return connection_->Grab(main_.geometry);
}

Image OrvennaSession::ScreenImage() {
    return connection_->Grab({0, 0, server_->Width(), server_->Height()});
}

bool OrvennaSession::WaitForClient(const std::function<bool(const Image&)>& condition, Image* last,
                                   Milliseconds timeout) {
    // Grabs the client area afresh on each try until the condition holds or the timeout passes.
    return WaitUntilSeen<Image>([this] { return ClientImage(); }, condition, last, timeout);
}

void OrvennaSession::PointAt(Point client) {
    input_->MoveTo(ClientToScreen(client));
}

void OrvennaSession::Click(int button) {
    input_->Click(button);
}

void OrvennaSession::Press(int button) {
    input_->Press(button);
}

void OrvennaSession::Release(int button) {
    input_->Release(button);
}

// Viewable menu windows owned by the program's pid; a closed menu stops counting once it is
// unmapped.
std::vector<WindowInfo> OrvennaSession::OpenMenus() {
    std::vector<WindowInfo> menus;
    for (WindowInfo& window : connection_->TopLevelWindows()) {
        if (window.pid == program_->Pid() && window.viewable && IsMenu(window)) {
            menus.push_back(std::move(window));
        }
    }
    return menus;
}

WindowInfo OrvennaSession::OpenMenu() {
    // "Тест" is the menu bar's first title, at its left end.
    input_->MoveTo(ClientToScreen({16, -MenuBarHeight() / 2}));
    input_->Click();
    std::vector<WindowInfo> menus;
    // Exactly one menu must be open, so a submenu or a leftover second menu keeps the wait going.
    if (!WaitUntil([&] { return (menus = OpenMenus()).size() == 1; })) {
        throw std::runtime_error("the menu \"Тест\" did not open\n" + Diagnostics());
    }
    return menus.front();
}

WindowInfo OrvennaSession::NextMenu(const WindowInfo& open) {
    input_->Keys({"Right"});
    std::vector<WindowInfo> menus;
    if (!WaitUntil([&] {
            menus = OpenMenus();
            // The id check matters: until "Тест" closes, it alone is a single open menu and would
            // satisfy the count.
            return menus.size() == 1 && menus.front().id != open.id;
        })) {
        throw std::runtime_error("Right did not open the next menu\n" + Diagnostics());
    }
    return menus.front();
}

void OrvennaSession::Choose(MenuCommand command) {
    const MenuPath path = PathTo(command);
    const WindowInfo test = OpenMenu();
    if (path.nextMenu) {
        NextMenu(test);
    }
    std::vector<std::string> keys = path.keys;
    keys.push_back("Return");
    input_->Keys(keys);
    // Waits only for every menu to close, not for the command's effect, which callers wait for
    // themselves.
    if (!WaitUntil([&] { return OpenMenus().empty(); })) {
        throw std::runtime_error("the menu did not close\n" + Diagnostics());
    }
}

std::optional<WindowInfo> OrvennaSession::WaitForWindowTitled(const std::string& title,
                                                              Milliseconds timeout) {
    const long pid = program_->Pid();
    return connection_->WaitForWindow(
        [&](const WindowInfo& window) {
            // The title must match exactly, and only viewable windows of the program count.
            return window.pid == pid && window.viewable && window.title == title;
        },
        timeout);
}

std::optional<WindowInfo> OrvennaSession::OpenAboutBox() {
    Choose(MenuCommand::AboutProgram);
    return WaitForWindowTitled("О программе");
}

bool OrvennaSession::CloseWithEnter(const WindowInfo& window) {
    // Focus first, so Return reaches that window and not the main one.
    input_->Focus(window.id);
    input_->Keys({"Return"});
    return WaitUntil([&] {
        const std::optional<WindowInfo> now = connection_->Window(window.id);
        // Done when the window is gone or merely unmapped.
        return !now || !now->viewable;
    });
}

std::optional<int> OrvennaSession::WaitForExit(Milliseconds timeout) {
    return program_->WaitForExit(timeout);
}

std::string OrvennaSession::Diagnostics() {
    std::string text = "The program (" + ProgramPath().string() + ") " + program_->Status();
    const std::string log = program_->Log();
    text += log.empty() ? ", with no output." : ", with this output:\n" + log;
    // The window manager's output is added only when there is one.
    if (manager_ && manager_->Kind() != WindowManagerKind::None) {
        const std::string managerLog = manager_->Log();
        text += "\n" + ToString(manager_->Kind()) +
                (managerLog.empty() ? " wrote nothing." : " wrote:\n" + managerLog);
    }
    return text;
}

// Returns false when ORVENNA_SCREENSHOTS is unset or empty; once asked, a failed write throws
// instead of passing silently.
bool OrvennaSession::SaveScreenshotIfAsked(const std::string& name) {
    const char* folder = std::getenv("ORVENNA_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') {
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    if (!WindowImage().SavePng(path)) {
        throw std::runtime_error("cannot write the screenshot " + path.string());
    }
    return true;
}

bool OrvennaSession::SaveScreenshotIfAsked(std::optional<Rect> area) {
    const char* path = std::getenv("ORVENNA_SCREENSHOT");
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // A given area is in screen coordinates and is grabbed as it stands; without one the whole
    // main window is saved.
    if (!(area ? connection_->Grab(*area) : WindowImage()).SavePng(path)) {
        throw std::runtime_error(std::string("cannot write the screenshot ") + path);
    }
    return true;
}

} // namespace e2e
