// Processes, the Xvfb server and input through xdotool.
#include "Harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment, copied into the child's environment in Process's constructor.
extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Must be called before anything else that can change errno, since it reads errno when called.
std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A missing or unreadable file gives an empty string rather than an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Polls every 10 ms. The extra call after the deadline means the condition runs at least once even
// with a zero timeout.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Masking to 24 bits keeps "%06X" at six digits, which with the terminator fits the 8-byte buffer.
std::string Hex(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", unsigned(colour & 0xFFFFFF));
    return text;
}

// --- Process ---------------------------------------------------------------------------

Process::Process(const ProcessOptions& options) : log_(options.log) {
    // Throws before any descriptor is opened, so nothing leaks.
    if (options.argv.empty()) {
        throw std::invalid_argument("Process: no command");
    }
    // Everything the child needs is prepared before fork: after it, only exec.
    std::map<std::string, std::string> variables;
    // The map sorts by name and lets later entries override earlier ones. Entries without '=' are
    // dropped.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    // Applied after the inherited variables, so an override always wins and nullopt removes the
    // variable even if inherited.
    for (const auto& [name, value] : options.environment) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) {
        environment.push_back(name + "=" + value);
    }
    // Points into the strings of `environment`, which must stay unchanged and alive until execvpe.
    // Both vectors live to the end of the constructor, and the child has its own copy after fork.
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // Copied because execvpe needs non-const char* and options.argv is const.
    std::vector<std::string> arguments = options.argv;
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string directory = options.workingDirectory.string();

    const std::string logPath = options.log.empty() ? "/dev/null" : options.log.string();
    // O_CLOEXEC keeps these from reaching the program under their own numbers; dup2 below gives
    // the child copies without the flag. O_TRUNC empties a log left by an earlier run.
    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        throw std::runtime_error(ErrnoText("Process: cannot open " + logPath));
    }

    // Recorded before fork so the child can tell whether its parent ended before PR_SET_PDEATHSIG
    // took hold.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ended with the test, even when the test itself is killed (a CTest timeout).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent already ended between fork and prctl, the death signal would never come,
        // so the child leaves with 125.
        if (::getppid() != parent) {
            ::_exit(125);
        }
        ::dup2(nullFd, 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        // close_range closes every descriptor from `keep` up, leaving 0–2 and, when passFd is
        // given, 3.
        int keep = 3;
        if (options.passFd >= 0) {
            // dup2 onto the same number does nothing, so a pipe end that is already 3 (opened with
            // O_CLOEXEC) needs its close-on-exec flag cleared by fcntl. Otherwise dup2 makes a
            // copy without the flag.
            if (options.passFd == 3) {
                ::fcntl(3, F_SETFD, 0);
            } else {
                ::dup2(options.passFd, 3);
            }
            keep = 4;
        }
        ::close_range(unsigned(keep), ~0U, 0);
        // Exit codes 126 (chdir failed) and 127 (exec failed) reach WaitForExit like any exit
        // code.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
            ::_exit(126);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(logFd);
    ::close(nullFd);
    // Reached in the parent after its copies of the log and /dev/null descriptors are closed,
    // whether or not fork succeeded.
    if (pid_ < 0) {
        throw std::runtime_error(ErrnoText("Process: fork"));
    }
}

Process::~Process() {
    Stop();
}

// The status is cached because a reaped pid cannot be waited for again. With WNOHANG, waitpid
// returns 0 while the child runs, giving false.
bool Process::Reap(bool block) {
    if (waitStatus_) {
        return true;
    }
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (result == pid_) {
        waitStatus_ = status;
        return true;
    }
    return false;
}

bool Process::Running() {
    // The pid_ > 0 test keeps waitpid from being called with -1, which would reap any child.
    return pid_ > 0 && !Reap(false);
}

// nullopt covers both a process still running after `timeout` and one ended by a signal.
std::optional<int> Process::WaitForExit(Milliseconds timeout) {
    WaitUntil([this] { return !Running(); }, timeout);
    if (waitStatus_ && WIFEXITED(*waitStatus_)) {
        return WEXITSTATUS(*waitStatus_);
    }
    return std::nullopt;
}

// Reads only the cached status and never polls, so it says "running" until Running, Reap or a wait
// has seen the end.
std::string Process::Status() const {
    if (!waitStatus_) {
        return "running";
    }
    if (WIFEXITED(*waitStatus_)) {
        return "exited with code " + std::to_string(WEXITSTATUS(*waitStatus_));
    }
    if (WIFSIGNALED(*waitStatus_)) {
        const int signal = WTERMSIG(*waitStatus_);
        return "ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    return "ended";
}

// After a SIGKILL the blocking Reap ensures the process has been reaped when Stop returns.
void Process::Stop(Milliseconds grace) {
    if (!Running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (!WaitUntil([this] { return !Running(); }, grace)) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
}

// Rereads the whole file on each call.
std::string Process::Log() const {
    return log_.empty() ? std::string() : ReadFile(log_);
}

int RunCommand(const std::vector<std::string>& argv, const std::string& display,
               std::string* output, Milliseconds timeout) {
    // mkstemp only reserves a unique name; Process reopens the file by name and truncates it.
    char logName[] = "/tmp/orvenna-e2e-command-XXXXXX";
    const int logFd = ::mkstemp(logName);
    if (logFd < 0) {
        throw std::runtime_error(ErrnoText("RunCommand: mkstemp"));
    }
    ::close(logFd);
    int code = -1;
    {
        ProcessOptions options;
        options.argv = argv;
        options.environment = {{"DISPLAY", display}};
        options.log = logName;
        Process command(options);
        code = command.WaitForExit(timeout).value_or(-1);
        if (output) {
            *output += command.Log();
        }
    }
    std::filesystem::remove(logName);
    return code;
}

// --- TemporaryDirectory ----------------------------------------------------------------

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvenna-e2e-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so `pattern` then holds the created
    // path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(ErrnoText("mkdtemp " + pattern));
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

// --- Processes that say when they are ready ----------------------------------------------

int StartWithPipe(std::unique_ptr<Process>& process, ProcessOptions options, bool childWrites,
                  const std::string& name) {
    // O_CLOEXEC keeps both ends out of every other child; only the end passed as passFd reaches
    // this child, as descriptor 3.
    int ends[2]; // read, write
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(ErrnoText(name + ": pipe"));
    }
    // With childWrites the child gets the write end ends[1] and the caller keeps the read end
    // ends[0]; without it, the reverse.
    const int theirs = childWrites ? ends[1] : ends[0], ours = childWrites ? ends[0] : ends[1];
    options.passFd = theirs;
    try {
        process = std::make_unique<Process>(options);
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw;
    }
    ::close(theirs);
    return ours;
}

std::string StartUntilReady(std::unique_ptr<Process>& process, ProcessOptions options,
                            const std::string& name) {
    const int ready = StartWithPipe(process, std::move(options), true, name);
    std::string line;
    const auto deadline = Clock::now() + kPatience;
    // Reads until a newline arrives or kPatience passes. Each poll waits at most 100 ms, so the
    // deadline is checked often.
    while (Clock::now() < deadline && line.find('\n') == std::string::npos) {
        pollfd wait{ready, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t got = ::read(ready, buffer, sizeof buffer);
        // 0 means every write end is closed, so the child ended or closed descriptor 3 without
        // finishing the line.
        if (got <= 0) {
            break; // the process ended before it was ready
        }
        line.append(buffer, std::size_t(got));
    }
    ::close(ready);
    // Without a full line the process is stopped, and its status and log go into the error.
    if (line.find('\n') == std::string::npos) {
        process->Stop();
        throw std::runtime_error(name + " did not start (" + process->Status() + "):\n" +
                                 process->Log());
    }
    // Only the first line is returned. A reply of "5\n" gives "5", and anything after the newline
    // is dropped.
    return line.substr(0, line.find('\n'));
}

// --- XvfbServer ------------------------------------------------------------------------

XvfbServer::XvfbServer(const std::filesystem::path& logDirectory, int width, int height)
    : width_(width), height_(height) {
    // -displayfd: the server picks a free display number and writes it to descriptor 3
    // once it accepts connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ProcessOptions options;
    // -nolisten tcp accepts only local connections; -noreset keeps the server from resetting when
    // its last client disconnects.
    options.argv = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                    screen, "-nolisten",  "tcp", "-noreset"};
    options.log = logDirectory / "xvfb.log";
    // The line Xvfb writes is the bare display number, so ":" is prefixed.
    display_ = ":" + StartUntilReady(process_, options, "Xvfb");
}

XvfbServer::~XvfbServer() = default;

// --- WindowManager ---------------------------------------------------------------------

std::string ToString(WindowManagerKind kind) {
    switch (kind) {
    case WindowManagerKind::None:
        return "None";
    case WindowManagerKind::Openbox:
        return "Openbox";
    }
    // Reached only for a value outside the enum's two members.
    return "?";
}

WindowManager::WindowManager(WindowManagerKind kind, const std::string& display,
                             const std::filesystem::path& home)
    : kind_(kind) {
    // With no window manager, process_ stays null, so Log() and Name() give empty strings.
    if (kind == WindowManagerKind::None) {
        return;
    }
    // Its own home, so that neither the user's configuration nor its session is read.
    const std::filesystem::path folder = home / "window-manager";
    // The three XDG variables below all point to this one folder, and SESSION_MANAGER is removed
    // so no session is joined.
    std::filesystem::create_directories(folder / "config");
    ProcessOptions options;
    options.argv = {"openbox", "--sm-disable"};
    options.environment = {{"DISPLAY", display},
                           {"HOME", folder.string()},
                           {"XDG_CONFIG_HOME", (folder / "config").string()},
                           {"XDG_CACHE_HOME", (folder / "config").string()},
                           {"XDG_DATA_HOME", (folder / "config").string()},
                           {"SESSION_MANAGER", std::nullopt}};
    options.workingDirectory = folder;
    options.log = home / "window-manager.log";
    process_ = std::make_unique<Process>(options);

    // A window manager announces itself once it manages the screen: the root window
    // names a window of its own, which carries the manager's name.
    XConnection x(display);
    // Also stores the announced name in name_ as a side effect. It requires a work area, so
    // WorkArea() is set by the time the constructor returns.
    bool ready = WaitUntil([&] {
        if (!process_->Running()) {
            return false;
        }
        const unsigned long root = x.RootWindow();
        const std::vector<long> check = x.LongProperty(root, "_NET_SUPPORTING_WM_CHECK");
        if (check.empty()) {
            return false;
        }
        name_ = x.TextProperty(static_cast<unsigned long>(check.front()), "_NET_WM_NAME");
        return !name_.empty() && x.WorkArea().has_value();
    });
    // It announces itself before it has finished starting, and drops what windows ask of
    // it until then: it is ready once it frames a window that asks to be shown.
    if (ready) {
        // Remapped on every poll, since a map request sent while the manager still starts is
        // dropped. A frame extent or WM_STATE on the probe shows it was managed. The probe is
        // destroyed either way.
        const unsigned long probe = x.MapWindow({0, 0, 10, 10});
        ready = WaitUntil([&] {
            x.Map(probe);
            return !x.LongProperty(probe, "_NET_FRAME_EXTENTS").empty() ||
                   !x.LongProperty(probe, "WM_STATE").empty();
        });
        x.DestroyWindow(probe);
    }
    if (!ready) {
        // Taken before Stop so the message tells how the manager stood before it was terminated
        // here.
        const std::string status = process_->Status();
        process_->Stop();
        throw std::runtime_error(ToString(kind) + " did not start (" + status + "):\n" +
                                 process_->Log());
    }
}

WindowManager::~WindowManager() = default;

std::string WindowManager::Name() const {
    return name_;
}

// --- Input -----------------------------------------------------------------------------

void Input::Xdotool(std::vector<std::string> arguments) {
    // Runs with DISPLAY set to this input's display; a timeout gives -1 and counts as a failure.
    arguments.insert(arguments.begin(), "xdotool");
    std::string output;
    const int code = RunCommand(arguments, display_, &output);
    if (code != 0) {
        std::string command;
        for (const std::string& argument : arguments) {
            command += argument + " ";
        }
        throw std::runtime_error(command + "failed (" + std::to_string(code) + "): " + output);
    }
}

void Input::MoveTo(Point screen) {
    Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y)});
    // Waits until the server reports the pointer at exactly this point, not merely that xdotool
    // exited.
    if (!WaitUntil([&] { return connection_.Pointer() == screen; })) {
        throw std::runtime_error("the pointer did not reach " + std::to_string(screen.x) + "," +
                                 std::to_string(screen.y));
    }
}

// Unlike MoveTo and Focus, the button and key calls return once xdotool exits with 0, without
// waiting for any effect.
void Input::Press(int button) {
    Xdotool({"mousedown", std::to_string(button)});
}

void Input::Release(int button) {
    Xdotool({"mouseup", std::to_string(button)});
}

void Input::Click(int button) {
    Xdotool({"click", std::to_string(button)});
}

void Input::Keys(const std::vector<std::string>& keys) {
    // All keys go to one xdotool call, so they are sent in the given order.
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Xdotool(arguments);
}

void Input::Focus(unsigned long window) {
    Xdotool({"windowfocus", std::to_string(window)});
    // Succeeds only once the server reports exactly this window as having the focus.
    if (!WaitUntil([&] { return connection_.FocusWindow() == window; })) {
        throw std::runtime_error("window " + std::to_string(window) + " did not get the focus");
    }
}

} // namespace e2e
