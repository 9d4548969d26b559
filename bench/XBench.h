// What the benchmarks that drive programs on an X server share: the clock, medians,
// a program's process and its peak memory, and a window's pixels.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// A program started with its output discarded, ended (SIGTERM) when the object goes.
struct Process {
    pid_t pid = -1;
    Clock::time_point started;

    explicit Process(const std::vector<std::string>& command) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        started = Clock::now();
        const int error =
            posix_spawn(&pid, command[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(error));
        }
    }
    explicit Process(const std::string& path) : Process(std::vector<std::string>{path}) {}
    Process(const Process&) = delete;
    ~Process() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        // Lets the X server finish with the client before the next one starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    bool Running() const {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    }
};

} // namespace xbench
