// What the benchmarks that drive programs on an X server share: the clock, medians, an
// Xvfb server of their own watched through the Damage extension, a program's process and
// its peak memory, and a window's pixels. The server and the processes are started by
// the end-to-end tests' harness.
#pragma once

#include "Harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace xbench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Windows that go away while we look at them are no error here.
inline int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// A window's pixels, 0xRRGGBB each.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const Frame&) const = default;
    std::uint32_t At(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// The pixels of a part of a mapped window (all of it when width or height is 0); an
// empty frame when the window is not viewable.
inline Frame Grab(Display* display, Window window, int x = 0, int y = 0, int width = 0,
                  int height = 0) {
    Frame frame;
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsViewable) {
        return frame;
    }
    if (width <= 0 || height <= 0) {
        width = attributes.width;
        height = attributes.height;
    }
    XImage* image =
        XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) {
        return frame;
    }
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row) {
        std::uint32_t* out = frame.pixels.data() + std::size_t(row) * std::size_t(width);
        if (image->bits_per_pixel == 32) {
            std::memcpy(out, image->data + std::ptrdiff_t(row) * image->bytes_per_line,
                        std::size_t(width) * 4);
            for (int column = 0; column < width; ++column) {
                out[column] &= 0xFFFFFFu;
            }
        } else {
            for (int column = 0; column < width; ++column) {
                out[column] = std::uint32_t(XGetPixel(image, column, row)) & 0xFFFFFFu;
            }
        }
    }
    XDestroyImage(image);
    return frame;
}

// An Xvfb server of the bench's own (1024 x 768, no window manager, nothing else on
// it), and a connection to it that checks for the Damage and XTEST extensions and
// follows the windows created on the root.
class BenchScreen {
  public:
    BenchScreen() : server_(logs_.Path()), display_(XOpenDisplay(server_.Display().c_str())) {
        if (!display_) {
            throw std::runtime_error("cannot open the display " + server_.Display());
        }
        int error = 0, major = 0, minor = 0;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error) ||
            !XTestQueryExtension(display_, &error, &error, &major, &minor)) {
            throw std::runtime_error("the X server lacks Damage or XTEST");
        }
        XSetErrorHandler(IgnoreErrors);
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~BenchScreen() { XCloseDisplay(display_); }
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

    Display* display() const { return display_; }
    // How many windows stand on the root window, mapped or not.
    unsigned TopLevelWindows() const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, root_, &root, &parent, &children, &count) && children) {
            XFree(children);
        }
        return count;
    }
    const std::string& Name() const { return server_.Display(); }

    // Waits up to the given time for events; returns whether any arrived.
    bool Wait(Clock::duration timeout) {
        if (XPending(display_)) {
            return true;
        }
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        return poll(&fd, 1, int(std::max<long>(0, long(Milliseconds(timeout))))) > 0;
    }

    // Where the window's top left corner is on the screen.
    std::pair<int, int> Origin(Window window) const {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
        return {x, y};
    }

  protected:
    e2e::TemporaryDirectory logs_;
    e2e::XvfbServer server_;
    Display* display_;
    Window root_ = 0;
    int damageEvent_ = 0;
};

// A program started on the bench's server with its output discarded, ended (SIGTERM)
// when the object goes. `started` is taken just before the process is.
class BenchProcess {
  public:
    BenchProcess(const std::vector<std::string>& command, const BenchScreen& screen)
        : started(Clock::now()), screen_(screen), windowsBefore_(screen.TopLevelWindows()),
          process_(Options(command, screen)) {}
    BenchProcess(const BenchProcess&) = delete;
    BenchProcess& operator=(const BenchProcess&) = delete;
    ~BenchProcess() {
        process_.Stop();
        // The X server has finished with the client once its windows are gone; the next
        // program starts on a server as quiet as this one found it.
        e2e::WaitUntil([this] { return screen_.TopLevelWindows() <= windowsBefore_; });
    }

    pid_t Pid() const { return process_.Pid(); }
    bool Running() { return process_.Running(); }

    const Clock::time_point started;

  private:
    static e2e::ProcessOptions Options(const std::vector<std::string>& command,
                                       const BenchScreen& screen) {
        e2e::ProcessOptions options;
        options.argv = command;
        options.environment = {{"DISPLAY", screen.Name()}, {"QT_QPA_PLATFORM", "xcb"}};
        return options;
    }

    const BenchScreen& screen_;
    const unsigned windowsBefore_;
    e2e::Process process_;
};

} // namespace xbench
