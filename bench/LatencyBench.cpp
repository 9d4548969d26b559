// What the user feels, on an Xvfb server of its own (no window manager): from the hand to the
// screen, Orvenna against the figures baseline (bench/baseline/FiguresBaseline.cpp), both running
// at once and taking turns.
//
//   orvenna_latency_bench ORVENNA BASELINE HELP_FILE [ROUNDS] [MOVES]
//
// Pointer to pixels: an XTEST motion onto a figure, until its outline is red on the
// screen (each Damage report on the window is followed by a look at that pixel). A
// release over the highlighted figure, until the figure is gone from the screen.
// Click to help: in the result state, a release over a figure, until the help window is
// mapped and shows the topic as it does once settled (learned in a warm-up round), the
// first time in the program's life and a later time (after the window was closed).
//
// Prints a line per measure, then "KEY value" lines for the bench script (ratios are
// medians of the pairwise ratios); exits non-zero when a measure fails.
#include "XBench.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace xbench;

// Orvenna's client area and where the figures stand in it (the baseline's window is
// the client area alone).
constexpr int kClientHeight = 247;
constexpr int kBandY = 35;
constexpr int kFigureCentres[] = {35, 110, 185, 280, 380};
constexpr int kFigureLefts[] = {10, 85, 160, 235, 350};
constexpr int kFigureWidths[] = {50, 50, 50, 90, 60};
constexpr int kBandTop = 10, kBandBottom = 62; // the rows the figures' outlines can touch
constexpr std::uint32_t kRed = 0xFF0000;
constexpr auto kPatience = std::chrono::seconds(20);

class XScreen : public BenchScreen {
  public:
    XScreen()
        : pidAtom_(XInternAtom(display_, "_NET_WM_PID", False)),
          protocols_(XInternAtom(display_, "WM_PROTOCOLS", False)),
          deleteWindow_(XInternAtom(display_, "WM_DELETE_WINDOW", False)) {}

    // Handles the events that arrived; returns the windows that changed.
    std::vector<Window> Dispatch() {
        std::vector<Window> changed;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
                XDamageCreate(display_, event.xcreatewindow.window, XDamageReportRawRectangles);
            } else if (event.type == MapNotify && !event.xmap.override_redirect) {
                mapped_[event.xmap.window] = true;
                changed.push_back(event.xmap.window);
            } else if (event.type == UnmapNotify) {
                mapped_[event.xunmap.window] = false;
            } else if (event.type == damageEvent_ + XDamageNotify) {
                changed.push_back(reinterpret_cast<const XDamageNotifyEvent&>(event).drawable);
            }
        }
        return changed;
    }

    // Waits until `done` holds, looking again after every change to `window` (any
    // window when 0); returns the time of the look that saw it.
    template <typename Done>
    Clock::time_point WaitFor(Window window, Done done, const std::string& what) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            if (!Wait(std::chrono::milliseconds(100))) {
                if (done()) { // a change whose report was lost: look now and then
                    return Clock::now();
                }
                continue;
            }
            const std::vector<Window> changed = Dispatch();
            const bool ours =
                window == 0 ? !changed.empty()
                            : std::find(changed.begin(), changed.end(), window) != changed.end();
            const auto seen = Clock::now();
            if (ours && done()) {
                return seen;
            }
        }
        throw std::runtime_error("timed out waiting for " + what);
    }

    // The mapped top-level window of the process other than `except`.
    Window WindowOf(pid_t pid, Window except = 0) {
        for (const auto& [window, mapped] : mapped_) {
            if (!mapped || window == except) {
                continue;
            }
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data && items == 1) {
                const long owner = *reinterpret_cast<long*>(data);
                XFree(data);
                if (owner == pid) {
                    return window;
                }
            } else if (data) {
                XFree(data);
            }
        }
        return 0;
    }

    bool Mapped(Window window) const {
        const auto found = mapped_.find(window);
        return found != mapped_.end() && found->second;
    }

    void Move(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XFlush(display_);
    }

    // Asks the window to close, as a window manager's close button does.
    void Close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow_);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

  private:
    Atom pidAtom_ = 0, protocols_ = 0, deleteWindow_ = 0;
    std::map<Window, bool> mapped_;
};

// One of the two programs, running, with its window.
struct Subject {
    std::string name;
    std::unique_ptr<BenchProcess> process;
    Window window = 0;
    int left = 0, top = 0; // the client area's place on the screen
    int clientTop = 0;     // and in the window
    std::uint32_t background = 0;

    // The pixels of the figure's box, outline included.
    Frame Figure(XScreen& screen, int figure) const {
        return Grab(screen.display(), window, kFigureLefts[figure], clientTop + kBandTop,
                    kFigureWidths[figure] + 1, kBandBottom - kBandTop);
    }
    bool Red(XScreen& screen, int figure) const {
        const Frame box = Figure(screen, figure);
        return std::find(box.pixels.begin(), box.pixels.end(), kRed) != box.pixels.end();
    }
    bool Gone(XScreen& screen, int figure) const {
        const Frame box = Figure(screen, figure);
        return !box.pixels.empty() &&
               std::all_of(box.pixels.begin(), box.pixels.end(),
                           [&](std::uint32_t pixel) { return pixel == background; });
    }
};

// Starts the program and waits until its window is mapped and has settled.
void Start(XScreen& screen, Subject& subject, const std::vector<std::string>& command) {
    screen.Dispatch();
    subject.process = std::make_unique<BenchProcess>(command, screen);
    const pid_t pid = subject.process->Pid();
    screen.WaitFor(
        0, [&] { return (subject.window = screen.WindowOf(pid)) != 0; }, "a window to be mapped");
    // Settled: nothing changed on it for 300 ms.
    auto last = Clock::now();
    while (Clock::now() - last < std::chrono::milliseconds(300)) {
        if (screen.Wait(std::chrono::milliseconds(50)) && !screen.Dispatch().empty()) {
            last = Clock::now();
        }
    }
    const Frame whole = Grab(screen.display(), subject.window);
    subject.clientTop = whole.height - kClientHeight;
    const auto [x, y] = screen.Origin(subject.window);
    subject.left = x;
    subject.top = y + subject.clientTop;
    subject.background = whole.At(5, subject.clientTop + kBandY);
    if (std::getenv("LATENCY_DEBUG")) {
        std::fprintf(stderr, "%s window %lx %dx%d at %d,%d client top %d background %06x\n",
                     subject.name.c_str(), subject.window, whole.width, whole.height, subject.left,
                     subject.top, subject.clientTop, subject.background);
        const std::string path = "/tmp/latency-" + subject.name + ".ppm";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fprintf(out, "P6 %d %d 255\n", whole.width, whole.height);
            for (const std::uint32_t pixel : whole.pixels) {
                const unsigned char rgb[] = {(unsigned char)(pixel >> 16),
                                             (unsigned char)(pixel >> 8), (unsigned char)pixel};
                std::fwrite(rgb, 1, 3, out);
            }
            std::fclose(out);
        }
    }
}

void Stop(XScreen& screen, Subject& subject) {
    subject.process.reset();
    subject.window = 0;
    screen.Dispatch();
}

// Waits until nothing has changed on the screen for a while, so that a measure does not
// share the machine with what the other program is still doing.
void Quiet(XScreen& screen, Clock::duration quiet = std::chrono::milliseconds(30)) {
    auto last = Clock::now();
    while (Clock::now() - last < quiet) {
        if (screen.Wait(std::chrono::milliseconds(5)) && !screen.Dispatch().empty()) {
            last = Clock::now();
        }
    }
}

// The pointer moves onto figure `figure` (0 to 4); the time until its outline is red.
double PointerToRed(XScreen& screen, Subject& subject, int figure) {
    // Where the window is now: Orvenna moves its main window aside when the help window
    // needs the room beside it.
    const auto [x, y] = screen.Origin(subject.window);
    subject.left = x;
    subject.top = y + subject.clientTop;
    const auto start = Clock::now();
    screen.Move(subject.left + kFigureCentres[figure], subject.top + kBandY);
    const auto seen = screen.WaitFor(
        subject.window, [&] { return subject.Red(screen, figure); },
        subject.name + ": a red outline");
    return Milliseconds(seen - start);
}

// Pressed and released over the highlighted figure: the time from the release until the
// figure is gone.
double ReleaseToGone(XScreen& screen, Subject& subject, int figure) {
    PointerToRed(screen, subject, figure);
    screen.Button(true);
    Quiet(screen);
    const auto start = Clock::now();
    screen.Button(false);
    const auto seen = screen.WaitFor(
        subject.window, [&] { return subject.Gone(screen, figure); },
        subject.name + ": figure " + std::to_string(figure) + " to go");
    return Milliseconds(seen - start);
}

// The last choice shows the result: the figures come back, black.
void ChooseLast(XScreen& screen, Subject& subject) {
    PointerToRed(screen, subject, 4);
    screen.Button(true);
    screen.Button(false);
    screen.WaitFor(
        subject.window, [&] { return !subject.Gone(screen, 0); }, "the result");
}

// Chooses the five figures in order: the result is shown.
void WholeTest(XScreen& screen, Subject& subject) {
    for (int figure = 0; figure < 4; ++figure) {
        ReleaseToGone(screen, subject, figure);
    }
    ChooseLast(screen, subject);
}

// In the result state, a release over the figure opens its help topic: the time until
// the help window is mapped and shows `topic` (or, with an empty `topic`, until it has
// not changed for a second; the frame is returned then).
std::pair<double, Frame> ClickToHelp(XScreen& screen, Subject& subject, int figure,
                                     const Frame& topic) {
    PointerToRed(screen, subject, figure);
    screen.Button(true);
    Quiet(screen);
    const auto start = Clock::now();
    screen.Button(false);
    Window help = 0;
    Frame shown;
    const pid_t pid = subject.process->Pid();
    if (topic.pixels.empty()) {
        screen.WaitFor(
            0, [&] { return (help = screen.WindowOf(pid, subject.window)) != 0; },
            "the help window");
        auto last = Clock::now();
        while (Clock::now() - last < std::chrono::seconds(1)) {
            if (screen.Wait(std::chrono::milliseconds(50)) && !screen.Dispatch().empty()) {
                last = Clock::now();
            }
        }
        return {0, Grab(screen.display(), help)};
    }
    const auto seen = screen.WaitFor(
        0,
        [&] {
            help = help ? help : screen.WindowOf(pid, subject.window);
            return help && Grab(screen.display(), help) == topic;
        },
        "the help topic to be shown");
    shown = topic;
    const double ms = Milliseconds(seen - start);
    // Closed again, so that the next click maps it anew.
    screen.Close(help);
    screen.WaitFor(
        0, [&] { return !screen.Mapped(help); }, "the help window to close");
    return {ms, shown};
}

struct Pair {
    std::vector<double> ours, theirs, ratios;
    void Add(double a, double b) {
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
    }
    void Print(const char* key) const {
        std::printf("%s_ORVENNA_MS %.2f\n", key, Median(ours));
        std::printf("%s_BASELINE_MS %.2f\n", key, Median(theirs));
        std::printf("%s_RATIO %.3f\n", key, Median(ratios));
        std::printf("%s_PAIRS %zu\n", key, ratios.size());
    }
};

} // namespace

int main(int argc, char** argv) try {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ORVENNA BASELINE HELP_FILE [ROUNDS] [MOVES]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 9;
    const int moves = argc > 5 ? std::atoi(argv[5]) : 20;
    XScreen screen;
    const std::vector<std::string> orvennaCommand{argv[1]};
    // The baseline stands in the top left corner, clear of Orvenna's centred window's
    // client area; each program's help window is closed again before the other's opens.
    const std::vector<std::string> baselineCommand{argv[2], argv[3], "20", "20"};
    Subject orvenna, baseline;
    orvenna.name = "orvenna";
    baseline.name = "baseline";
    const auto both = [&](auto&& what) {
        Start(screen, orvenna, orvennaCommand);
        Start(screen, baseline, baselineCommand);
        what();
        Stop(screen, orvenna);
        Stop(screen, baseline);
    };

    // Warm-up: learns how each program shows the two topics.
    Frame topics[2][2]; // [program][first, later]
    both([&] {
        for (int p = 0; p < 2; ++p) {
            Subject& subject = p == 0 ? orvenna : baseline;
            WholeTest(screen, subject);
            for (int t = 0; t < 2; ++t) {
                const Frame settled = ClickToHelp(screen, subject, t, Frame()).second;
                topics[p][t] = settled;
                const Window help = screen.WindowOf(subject.process->Pid(), subject.window);
                screen.Close(help);
                screen.WaitFor(
                    0, [&] { return !screen.Mapped(help); }, "the help to close");
            }
        }
    });

    Pair pointer, release, helpFirst, helpLater;
    // A round that times out (the machine is shared, and a stall of many seconds happens)
    // is reported and left out; more than two such rounds fail the bench.
    int failed = 0;
    for (int round = 0; round < rounds; ++round)
        try {
            both([&] {
                // Moves from figure to figure, the programs taking turns, the order swapped
                // every move.
                for (int move = 0; move < moves; ++move) {
                    // Each move comes from outside both windows, once they are idle.
                    const int figure = move % 2 ? 3 : 0;
                    double ms[2];
                    for (int turn = 0; turn < 2; ++turn) {
                        const bool oursNow = (turn == 0) == (move % 4 < 2);
                        screen.Move(1020, 760);
                        Quiet(screen);
                        ms[oursNow ? 0 : 1] =
                            PointerToRed(screen, oursNow ? orvenna : baseline, figure);
                    }
                    pointer.Add(ms[0], ms[1]);
                }
                double gone[2], first[2], later[2];
                for (int turn = 0; turn < 2; ++turn) {
                    const bool oursNow = (turn == 0) == (round % 2 == 0);
                    Subject& subject = oursNow ? orvenna : baseline;
                    const int p = oursNow ? 0 : 1;
                    Quiet(screen);
                    gone[p] = ReleaseToGone(screen, subject, 0);
                    for (int figure = 1; figure < 4; ++figure) {
                        ReleaseToGone(screen, subject, figure);
                    }
                    ChooseLast(screen, subject);
                    Quiet(screen, std::chrono::milliseconds(100));
                    first[p] = ClickToHelp(screen, subject, 0, topics[p][0]).first;
                    Quiet(screen, std::chrono::milliseconds(100));
                    later[p] = ClickToHelp(screen, subject, 1, topics[p][1]).first;
                }
                release.Add(gone[0], gone[1]);
                helpFirst.Add(first[0], first[1]);
                helpLater.Add(later[0], later[1]);
                std::printf("round %2d  pointer %.2f / %.2f ms  release %.2f / %.2f ms  help first "
                            "%.1f / %.1f ms  later %.1f / %.1f ms\n",
                            round + 1, Median(pointer.ours), Median(pointer.theirs), gone[0],
                            gone[1], first[0], first[1], later[0], later[1]);
                std::fflush(stdout);
            });
        } catch (const std::runtime_error& error) {
            std::printf("round %2d  failed: %s\n", round + 1, error.what());
            std::fflush(stdout);
            orvenna.process.reset();
            baseline.process.reset();
            if (++failed > 2) {
                throw;
            }
        }
    std::printf("\nROUNDS %d\nMOVES %d\nFAILED_ROUNDS %d\n", rounds, moves, failed);
    pointer.Print("POINTER");
    release.Print("RELEASE");
    helpFirst.Print("HELP_FIRST");
    helpLater.Print("HELP_LATER");
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "orvenna_latency_bench: %s\n", error.what());
    return 1;
}
