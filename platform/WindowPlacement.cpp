#include "WindowPlacement.h"

#include "WindowHints.h"

#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int kGap = 8; // between a window and the window it stands beside

// Puts `outer` beside `main` on the side of `area` with room for it, narrowed to that
// room but no narrower than `narrowest`, level with `main`'s top. Returns false where
// neither side has room.
bool PutBeside(QRect& outer, const QRect& main, const QRect& area, int narrowest) {
    const int right = area.right() - (main.right() + kGap);
    const int left = main.left() - kGap - area.left();
    if (std::max(right, left) < narrowest) {
        return false;
    }
    const bool onRight = right >= outer.width() || right >= left;
    outer.setWidth(std::min(outer.width(), onRight ? right : left));
    outer.moveTo(onRight ? main.right() + 1 + kGap : main.left() - kGap - outer.width(),
                 main.top());
    return true;
}

// Where neither side of the main window has room for the window but the work area is
// wide enough for both, moves the main window (`frame` on the screen) away from the side
// with more room, as far as the window's width `wanted` asks and the area allows.
// Returns whether it moved it; `frame` is then its new place.
bool MakeRoomBeside(QWidget* main, QRect& frame, const QRect& area, int wanted, int narrowest) {
    const int room = area.width() - frame.width() - kGap;
    if (room < narrowest) {
        return false;
    }
    const int rightRoom = area.right() - (frame.right() + kGap);
    const int leftRoom = frame.left() - kGap - area.left();
    const int shift = std::min(wanted, room) - std::max(rightRoom, leftRoom);
    const int left = rightRoom >= leftRoom ? frame.left() - shift : frame.left() + shift;
    const QPoint to(std::clamp(left, area.left(), area.right() + 1 - frame.width()),
                    std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    main->move(to);
    frame.moveTopLeft(to);
    return true;
}

// How much of the main window, from the top of its frame, is to stay in sight: down to
// the first control on the area it draws in itself (the figures above the messages),
// or the whole window where it has no such area.
int KeptInSight(QWidget* main, const QRect& frame) {
    auto* window = qobject_cast<QMainWindow*>(main);
    if (!window || !window->centralWidget()) {
        return frame.height();
    }
    QWidget* central = window->centralWidget();
    int drawn = central->height();
    for (const QWidget* control : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            drawn = std::min(drawn, control->y());
        }
    }
    return main->geometry().top() - frame.top() + central->mapTo(window, QPoint(0, drawn)).y();
}

// Where the work area is too narrow for both windows side by side: below the part of
// the main window that is to stay in sight, as tall as the room there lets it be, if
// that room is enough for a useful window; else as low as the area lets it stand.
void PutBelowTop(QRect& outer, const QRect& main, const QRect& area, int kept) {
    constexpr int shortest = 200;
    const int top = main.top() + kept + kGap;
    const int room = area.bottom() + 1 - top;
    outer.moveLeft(main.left() + (main.width() - outer.width()) / 2);
    if (room >= std::min(outer.height(), shortest)) {
        outer.setHeight(std::min(outer.height(), room));
        outer.moveTop(top);
    } else {
        outer.moveTop(area.bottom() + 1 - outer.height());
    }
}

} // namespace

std::optional<QMargins> TGuessedFrame::Corrected(const QWindow* window, const QObject* watched,
                                                 const QEvent* event) {
    if (!pending_ || window == nullptr || watched != window ||
        (event->type() != QEvent::Expose && event->type() != QEvent::Move)) {
        return std::nullopt;
    }
    const QMargins frame = window->frameMargins();
    const auto sane = [](int side) { return side >= 0 && side < 200; };
    if (frame.isNull() || !sane(frame.left()) || !sane(frame.top()) || !sane(frame.right()) ||
        !sane(frame.bottom())) {
        return std::nullopt;
    }
    pending_ = false;
    return frame != frame_ ? std::optional<QMargins>(frame) : std::nullopt;
}

QMargins FrameLike(const QWidget* owner, const QScreen* screen) {
    QMargins frame;
    if (owner && owner->window()->windowHandle()) {
        frame = owner->window()->windowHandle()->frameMargins();
        // Scaled, the margins and the window's size each lose a part of a logical pixel
        // in the rounding: allow a pixel more for each.
        if (screen->devicePixelRatio() > 1.0 && !frame.isNull()) {
            frame += QMargins(2, 2, 2, 2);
        }
    }
    return frame;
}

QRect KeptInside(QRect outer, const QRect& area) {
    outer.setWidth(std::min(outer.width(), area.width()));
    outer.setHeight(std::min(outer.height(), area.height()));
    outer.moveLeft(std::clamp(outer.left(), area.left(), area.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), area.top(), area.bottom() + 1 - outer.height()));
    return outer;
}

QRect PlaceBeside(QSize outerSize, QWidget* owner, const QRect& area, int narrowest) {
    QRect outer(QPoint(), outerSize);
    if (!owner || !owner->isVisible()) {
        outer.moveCenter(area.center());
        return outer;
    }
    QWidget* main = owner->window();
    QRect mainFrame = FrameOnScreen(main);
    if (!PutBeside(outer, mainFrame, area, narrowest)) {
        if (MakeRoomBeside(main, mainFrame, area, outer.width(), narrowest)) {
            PutBeside(outer, mainFrame, area, narrowest);
        } else {
            PutBelowTop(outer, mainFrame, area, KeptInSight(main, mainFrame));
        }
    }
    return outer;
}
