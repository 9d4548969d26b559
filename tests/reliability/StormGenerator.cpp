#include "StormGenerator.h"

#include "Unit2.h"

#include <cmath>
#include <limits>

namespace orvenna_test {

namespace {

constexpr int kClientWidth = 422, kClientHeight = 247;
const Qt::MouseButton kButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

TStormEvent Make(TStormKind kind, double x = 0, double y = 0,
                 Qt::MouseButton button = Qt::NoButton) {
    TStormEvent event;
    event.Kind = kind;
    event.X = x;
    event.Y = y;
    event.Button = button;
    return event;
}

} // namespace

TStormGenerator::TStormGenerator(std::uint64_t seed, int menuBarHeight)
    : random_(seed), menuBarHeight_(menuBarHeight) {}

bool TStormGenerator::Chance(double probability) {
    return std::uniform_real_distribution<double>(0, 1)(random_) < probability;
}

int TStormGenerator::Between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
}

Qt::MouseButton TStormGenerator::AnyButton() {
    return kButtons[Between(0, 2)];
}

double TStormGenerator::ExtremeValue() {
    const double values[] = {
        double(std::numeric_limits<std::int32_t>::min()),
        double(std::numeric_limits<std::int32_t>::max()),
        double(std::numeric_limits<std::int32_t>::min()) + 1,
        double(std::numeric_limits<std::int32_t>::max()) - 1,
        double(std::numeric_limits<std::int32_t>::min()) - 1, // just beyond 32 bits
        double(std::numeric_limits<std::int32_t>::max()) + 1,
        -1e12,
        1e12,
    };
    return values[Between(0, int(std::size(values)) - 1)];
}

double TStormGenerator::X() {
    const int pick = Between(0, 99);
    if (pick < 40) { // inside a figure, wherever it stands now
        const TRect b = Figures[Between(1, 5)].Bounds;
        return Between(b.Left + 1, b.Right - 1);
    }
    if (pick < 55) { // on a figure's edge or one pixel either side of it
        const TRect b = Figures[Between(1, 5)].Bounds;
        return (Chance(0.5) ? b.Left : b.Right) + Between(-1, 1);
    }
    if (pick < 70) {
        return Between(-30, kClientWidth + 30);
    }
    if (pick < 80) { // the client area's edges
        const int edges[] = {-1, 0, 1, kClientWidth - 1, kClientWidth, kClientWidth + 1};
        return edges[Between(0, 5)];
    }
    if (pick < 88) { // far outside, on either side
        return (Chance(0.5) ? -1 : 1) * Between(500, 1'000'000);
    }
    if (pick < 94) {
        return ExtremeValue();
    }
    // Between pixels, as a scaled screen reports them.
    return std::uniform_real_distribution<double>(-5, kClientWidth + 5)(random_);
}

double TStormGenerator::Y() {
    const int pick = Between(0, 99);
    if (pick < 50) { // the figures' band
        return Between(10, 60);
    }
    if (pick < 60) {
        const int edges[] = {9, 10, 60, 61};
        return edges[Between(0, 3)];
    }
    if (pick < 75) {
        return Between(-menuBarHeight_ - 10, kClientHeight + 20);
    }
    if (pick < 85) { // the edges of the window, the menu bar, the messages, the status bar
        const int edges[] = {
            -menuBarHeight_ - 1, -menuBarHeight_,  -1, 0, 86, 87, 227, 228, kClientHeight - 1,
            kClientHeight,       kClientHeight + 1};
        return edges[Between(0, int(std::size(edges)) - 1)];
    }
    if (pick < 93) {
        return (Chance(0.5) ? -1 : 1) * Between(500, 1'000'000);
    }
    if (pick < 97) {
        return ExtremeValue();
    }
    return std::uniform_real_distribution<double>(-5, 65)(random_);
}

void TStormGenerator::PressPlace(double& x, double& y) {
    x = X();
    y = Y();
    if (x >= 0 && x < kClientWidth && y >= -menuBarHeight_ && y < 0) {
        y = -menuBarHeight_ - 1 - Between(0, 50); // above the window instead
    }
}

void TStormGenerator::Next(std::vector<TStormEvent>& events) {
    auto push = [&](TStormEvent event) {
        if (event.Kind == TStormKind::Press) {
            held_ |= event.Button;
        } else if (event.Kind == TStormKind::Release) {
            held_ &= ~Qt::MouseButtons(event.Button);
        }
        events.push_back(std::move(event));
    };
    // Restarts come at any moment, but mostly once the result is shown, so that the
    // storm spends much of its time choosing as well.
    if (TestDone && Chance(0.015)) {
        push(Make(TStormKind::Restart));
        return;
    }
    // Keys: mostly those that move the highlight and choose, now and then with a
    // modifier, or one the figures do not take.
    if (Chance(0.12)) {
        static const Qt::Key kKeys[] = {Qt::Key_Left,  Qt::Key_Right, Qt::Key_Left,   Qt::Key_Right,
                                        Qt::Key_Home,  Qt::Key_End,   Qt::Key_Return, Qt::Key_Enter,
                                        Qt::Key_Space, Qt::Key_Up,    Qt::Key_Down,   Qt::Key_A};
        TStormEvent key = Make(TStormKind::Key);
        key.Key = kKeys[Between(0, int(std::size(kKeys)) - 1)];
        if (Chance(0.1)) {
            key.Modifiers = Chance(0.5) ? Qt::ShiftModifier : Qt::ControlModifier;
        }
        push(key);
        return;
    }
    const int pick = Between(0, 999);
    if (pick < 360) {
        push(Make(TStormKind::Move, X(), Y()));
    } else if (pick < 480) {
        // A click: the mouse comes to a place, mostly on a figure, and a button that is
        // up goes down and comes up there.
        double x = X(), y = Y();
        if (Chance(0.7)) {
            const TRect b = Figures[Between(1, 5)].Bounds;
            x = Between(b.Left + 1, b.Right - 1);
            y = Between(10, 60);
        }
        const Qt::MouseButton button = AnyButton();
        if (!(held_ & button) && !(x >= 0 && x < kClientWidth && y >= -menuBarHeight_ && y < 0)) {
            push(Make(TStormKind::Move, x, y));
            push(Make(TStormKind::Press, x, y, button));
            push(Make(TStormKind::Release, x, y, button));
        }
    } else if (pick < 620) {
        // A button that is up goes down; now and then one that is already down, as when
        // the window missed its release.
        Qt::MouseButton button = AnyButton();
        if ((held_ & button) && Chance(0.8)) {
            for (const Qt::MouseButton other : kButtons) {
                button = (held_ & other) ? button : other;
            }
        }
        TStormEvent press = Make(TStormKind::Press);
        press.Button = button;
        PressPlace(press.X, press.Y);
        push(press);
    } else if (pick < 800) {
        // Mostly a button that is down comes up; now and then one that is not, as when
        // it went down over another window.
        Qt::MouseButton button = AnyButton();
        if (!(held_ & button) && held_ != Qt::NoButton && Chance(0.9)) {
            for (const Qt::MouseButton other : kButtons) {
                button = (held_ & other) ? other : button;
            }
        }
        if (held_ == Qt::NoButton && Chance(0.85)) {
            TStormEvent press = Make(TStormKind::Press);
            press.Button = button;
            PressPlace(press.X, press.Y);
            push(press);
        } else if (!events.empty() && Chance(0.5)) { // where the mouse last was
            push(Make(TStormKind::Release, events.back().X, events.back().Y, button));
        } else {
            push(Make(TStormKind::Release, X(), Y(), button));
        }
    } else if (pick < 850) {
        // A left drag from a figure out of the window, released out there.
        if (!(held_ & Qt::LeftButton)) {
            const TRect b = Figures[Between(1, 5)].Bounds;
            const double x = Between(b.Left + 1, b.Right - 1), y = Between(10, 60);
            push(Make(TStormKind::Move, x, y));
            push(Make(TStormKind::Press, x, y, Qt::LeftButton));
            const int side = Between(0, 3);
            const double far = Chance(0.2) ? ExtremeValue() : Between(30, 3000);
            for (int step = 1; step <= 4; ++step) {
                const double t = step / 4.0;
                const double dx = side == 0 ? -far * t : side == 1 ? far * t : 0;
                const double dy = side == 2 ? -far * t : side == 3 ? far * t : 0;
                push(Make(TStormKind::Move, side < 2 ? x + dx : x, side >= 2 ? y + dy : y));
            }
            const TStormEvent& last = events.back();
            push(Make(TStormKind::Release, last.X, last.Y, Qt::LeftButton));
        }
    } else if (pick < 880) {
        TStormEvent paint =
            Make(TStormKind::Paint, Between(-50, kClientWidth), Between(-50, kClientHeight));
        paint.Width = Between(0, 500);
        paint.Height = Between(0, 300);
        push(paint);
    } else if (pick < 882) {
        push(Make(TStormKind::Restart));
    } else if (pick < 905) {
        push(Make(Chance(0.5) ? TStormKind::Minimize : TStormKind::Restore));
    } else if (pick < 935) {
        push(Make(TStormKind::AboutTest));
    } else if (pick < 950) {
        // A menu command comes once the hand has let go: the buttons held are released
        // first, where the mouse is, so that no press runs on into the modal box.
        for (const Qt::MouseButton button : kButtons) {
            if (held_ & button) {
                const bool moved = !events.empty();
                push(Make(TStormKind::Release, moved ? events.back().X : X(),
                          moved ? events.back().Y : Y(), button));
            }
        }
        TStormEvent about = Make(TStormKind::AboutBox);
        about.CloseBy = TCloseBy(Between(0, 2));
        const int clicks = Between(0, 3);
        for (int i = 0; i < clicks; ++i) {
            const Qt::MouseButton button = AnyButton();
            if (!(held_ & button)) {
                about.Clicks.push_back({X(), double(Between(0, 60)), button});
            }
        }
        push(about);
    } else {
        // Moves back and forth over one figure, the way a hand hesitates.
        const TRect b = Figures[Between(1, 5)].Bounds;
        for (int i = 0; i < 3; ++i) {
            push(Make(TStormKind::Move, double(Between(b.Left - 3, b.Right + 3)),
                      double(Between(5, 65))));
        }
    }
}

} // namespace orvenna_test
