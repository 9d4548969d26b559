// Start-up and memory of Orvenna against the baseline program, on an Xvfb server of its
// own (no window manager, nothing else running on it).
//
//   orvenna_startup_bench ORVENNA BASELINE [RUNS] [TEST_RUNS]
//
// A start-up is the time from starting the process to its main window being mapped and
// showing its first frame in full. The frame is known from a warm-up run of each
// program: its window's pixels once nothing has changed on it for a second. In a timed
// run every change to the window (seen through the Damage extension, which costs the
// program nothing) is followed by a look at its pixels; the run ends at the change that
// makes them equal to that frame. The programs take turns, RUNS times each, the order
// swapped every round. Peak resident memory (VmHWM) and the CPU time the process has
// used (user and system, all its threads, ended ones included) are read as the frame
// appears; Orvenna's peak memory once more after a whole
// test has been clicked through with XTEST.
//
// Prints a line per run, then "KEY value" lines for the bench script; exits non-zero
// when a run fails.
#include "XBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace xbench;

// Orvenna's client area, below its menu bar, and where its figures stand in it.
constexpr int kClientHeight = 247;
constexpr int kFigureCentres[] = {35, 110, 185, 280, 380};
constexpr int kBandTop = 10, kBandBottom = 60, kTitlesBottom = 80;

// CPU time (user and system) the process has used so far, all its threads together,
// those that have ended included, in milliseconds; -1 if it cannot be read.
double CpuMilliseconds(pid_t pid) {
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) {
        return -1;
    }
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

class Server : public BenchScreen {
  public:
    // Keeps the pointer in the screen's corner, away from every window.
    void ParkPointer() {
        XTestFakeMotionEvent(display_, -1, DisplayWidth(display_, 0) - 1,
                             DisplayHeight(display_, 0) - 1, CurrentTime);
        XSync(display_, False);
    }

    // Forgets the windows of the previous program.
    void Reset() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
        main_ = 0;
        mapped_ = Clock::time_point();
    }

    // Handles the events that arrived; returns whether the main window changed.
    bool Dispatch() {
        bool changed = false;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
                // Watch it from its creation, so that no drawing is missed.
                XDamageCreate(display_, event.xcreatewindow.window, XDamageReportRawRectangles);
            } else if (event.type == MapNotify && !event.xmap.override_redirect && main_ == 0) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, event.xmap.window, &attributes) &&
                    attributes.width >= 100 && attributes.height >= 100) {
                    main_ = event.xmap.window;
                    mapped_ = Clock::now();
                    changed = true;
                }
            } else if (event.type == damageEvent_ + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                changed = changed || (main_ != 0 && damage.drawable == main_);
            }
        }
        return changed;
    }

    Window Main() const { return main_; }
    Clock::time_point Mapped() const { return mapped_; }

    Frame Grab() const { return xbench::Grab(display_, main_); }

    // Where the main window's top left corner is on the screen.
    std::pair<int, int> Origin() const { return BenchScreen::Origin(main_); }

  private:
    Window main_ = 0;
    Clock::time_point mapped_;
};

struct Program {
    std::string name, path;
    Frame firstFrame;
};

struct Run {
    double mappedMs = 0, paintedMs = 0, cpuMs = 0;
    long peakKiB = 0;
};

// Waits until the main window has been mapped and nothing has changed on it for a
// while; returns its pixels then.
Frame Settle(Server& server, BenchProcess& process, Clock::duration quiet) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    auto lastChange = Clock::now();
    while (Clock::now() < deadline && process.Running()) {
        if (server.Wait(std::chrono::milliseconds(20)) && server.Dispatch()) {
            lastChange = Clock::now();
        }
        if (server.Main() != 0 && Clock::now() - lastChange >= quiet) {
            return server.Grab();
        }
    }
    throw std::runtime_error("the window did not appear or did not settle");
}

// The warm-up run: learns the program's first frame.
void LearnFirstFrame(Server& server, Program& program) {
    server.Reset();
    server.ParkPointer();
    BenchProcess process({program.path}, server);
    program.firstFrame = Settle(server, process, std::chrono::seconds(1));
    std::printf("%-8s first frame %dx%d\n", program.name.c_str(), program.firstFrame.width,
                program.firstFrame.height);
}

Run TimeStart(Server& server, const Program& program) {
    server.Reset();
    server.ParkPointer();
    BenchProcess process({program.path}, server);
    const auto deadline = process.started + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        const bool arrived = server.Wait(std::chrono::milliseconds(50));
        auto seen = Clock::now();
        bool changed = arrived && server.Dispatch();
        // Changes that come in a burst are looked at once, after the last of them (each
        // look costs the X server, and so the program, a copy of the window).
        while (changed && server.Wait(std::chrono::milliseconds(2)) && server.Dispatch()) {
            seen = Clock::now();
        }
        // A change to the window, or a quiet spell since it was mapped: look at it.
        if (changed || (!arrived && server.Main() != 0)) {
            if (server.Grab() == program.firstFrame) {
                Run run;
                run.cpuMs = CpuMilliseconds(process.Pid());
                run.peakKiB = PeakResidentKiB(process.Pid());
                run.mappedMs = Milliseconds(server.Mapped() - process.started);
                run.paintedMs = Milliseconds(seen - process.started);
                return run;
            }
        }
        if (!process.Running()) {
            break;
        }
    }
    throw std::runtime_error(program.name + " did not show its first frame in time");
}

// Starts a program, clicks where Orvenna's five figures are, in turn, and returns its
// peak resident memory once the window has settled. The baseline is clicked the same
// way (its text box is there), so that both have run as long and handled the same
// events; for Orvenna, checks that the test went through and its result is shown.
long PeakAfterWholeTest(Server& server, const Program& program, bool isOrvenna) {
    server.Reset();
    server.ParkPointer();
    BenchProcess process({program.path}, server);
    const Frame first = Settle(server, process, std::chrono::milliseconds(300));
    if (first != program.firstFrame) {
        throw std::runtime_error(program.name + "'s first frame differs from the warm-up's");
    }
    const auto [left, top] = server.Origin();
    const int clientTop = first.height - kClientHeight;
    Display* display = server.display();
    for (int x : kFigureCentres) {
        XTestFakeMotionEvent(display, -1, left + x - 3, top + clientTop + 35, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeMotionEvent(display, -1, left + x, top + clientTop + 35, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    const Frame result = Settle(server, process, std::chrono::milliseconds(500));
    const long peak = PeakResidentKiB(process.Pid());
    if (!isOrvenna) {
        return peak;
    }

    // Chosen in their own order, the figures stand where they stood, black, and are
    // titled with their ranks instead of their names.
    const auto rows = [&](const Frame& frame, int from, int to) {
        const auto begin = frame.pixels.begin() + std::ptrdiff_t(clientTop + from) * frame.width;
        return std::vector<std::uint32_t>(begin, begin + std::ptrdiff_t(to - from) * frame.width);
    };
    if (result.width != first.width || result.height != first.height ||
        rows(result, kBandTop, kBandBottom) != rows(first, kBandTop, kBandBottom) ||
        rows(result, kBandBottom, kTitlesBottom) == rows(first, kBandBottom, kTitlesBottom)) {
        throw std::runtime_error("the whole test did not go through as expected");
    }
    return peak;
}

} // namespace

int main(int argc, char** argv) try {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ORVENNA BASELINE [RUNS] [TEST_RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 21;
    const int testRuns = argc > 4 ? std::atoi(argv[4]) : 3;
    Server server;
    Program orvenna{"orvenna", argv[1], {}};
    Program baseline{"baseline", argv[2], {}};
    LearnFirstFrame(server, orvenna);
    LearnFirstFrame(server, baseline);

    std::vector<Run> ours, theirs;
    std::printf("%5s %-8s %10s %12s %8s %10s\n", "round", "program", "mapped ms", "painted ms",
                "CPU ms", "peak KiB");
    for (int round = 0; round < runs; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            const Program& program = isOurs ? orvenna : baseline;
            const Run run = TimeStart(server, program);
            (isOurs ? ours : theirs).push_back(run);
            std::printf("%5d %-8s %10.1f %12.1f %8.1f %10ld\n", round + 1, program.name.c_str(),
                        run.mappedMs, run.paintedMs, run.cpuMs, run.peakKiB);
            std::fflush(stdout);
        }
    }

    std::vector<double> startRatios, cpuRatios, memoryRatios, oursMs, theirsMs, oursMapped,
        theirsMapped, oursCpu, theirsCpu, oursKiB, theirsKiB;
    for (int i = 0; i < runs; ++i) {
        startRatios.push_back(ours[i].paintedMs / theirs[i].paintedMs);
        cpuRatios.push_back(ours[i].cpuMs / theirs[i].cpuMs);
        oursCpu.push_back(ours[i].cpuMs);
        theirsCpu.push_back(theirs[i].cpuMs);
        memoryRatios.push_back(double(ours[i].peakKiB) / double(theirs[i].peakKiB));
        oursMs.push_back(ours[i].paintedMs);
        theirsMs.push_back(theirs[i].paintedMs);
        oursMapped.push_back(ours[i].mappedMs);
        theirsMapped.push_back(theirs[i].mappedMs);
        oursKiB.push_back(double(ours[i].peakKiB));
        theirsKiB.push_back(double(theirs[i].peakKiB));
    }
    std::vector<double> oursAfterTest, theirsAfterTest, afterTestRatios;
    for (int i = 0; i < testRuns; ++i) {
        const bool oursFirst = i % 2 == 0;
        long oursPeak = 0, theirsPeak = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                oursPeak = PeakAfterWholeTest(server, orvenna, true);
            } else {
                theirsPeak = PeakAfterWholeTest(server, baseline, false);
            }
        }
        oursAfterTest.push_back(double(oursPeak));
        theirsAfterTest.push_back(double(theirsPeak));
        afterTestRatios.push_back(double(oursPeak) / double(theirsPeak));
    }

    std::printf("\nRUNS %d\n", runs);
    std::printf("STARTUP_MAPPED_ORVENNA_MS %.1f\n", Median(oursMapped));
    std::printf("STARTUP_MAPPED_BASELINE_MS %.1f\n", Median(theirsMapped));
    std::printf("STARTUP_ORVENNA_MS %.1f\n", Median(oursMs));
    std::printf("STARTUP_BASELINE_MS %.1f\n", Median(theirsMs));
    std::printf("STARTUP_RATIO %.3f\n", Median(startRatios));
    std::printf("STARTUP_CPU_ORVENNA_MS %.1f\n", Median(oursCpu));
    std::printf("STARTUP_CPU_BASELINE_MS %.1f\n", Median(theirsCpu));
    std::printf("STARTUP_CPU_RATIO %.3f\n", Median(cpuRatios));
    std::printf("MEMORY_ORVENNA_KIB %.0f\n", Median(oursKiB));
    std::printf("MEMORY_BASELINE_KIB %.0f\n", Median(theirsKiB));
    std::printf("MEMORY_RATIO %.3f\n", Median(memoryRatios));
    std::printf("TEST_RUNS %d\n", testRuns);
    std::printf("MEMORY_AFTER_TEST_KIB %.0f\n", testRuns > 0 ? Median(oursAfterTest) : 0.0);
    std::printf("MEMORY_AFTER_TEST_BASELINE_KIB %.0f\n",
                testRuns > 0 ? Median(theirsAfterTest) : 0.0);
    std::printf("MEMORY_AFTER_TEST_RATIO %.3f\n", testRuns > 0 ? Median(afterTestRatios) : 0.0);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "orvenna_startup_bench: %s\n", error.what());
    return 1;
}
