// Where the layer puts the windows it places itself: a form centred as its description
// asks (TForm), and a window beside the one it belongs to (the help viewer). A window
// manager tells a window's frame only once it has framed it: each is placed first with
// a guessed frame, then placed again, once shown, if the real one turns out otherwise.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

class QEvent;
class QObject;
class QScreen;
class QWidget;
class QWindow;

// A window placed with a guessed frame, until the window manager tells the real one.
class TGuessedFrame {
  public:
    // Placed with `frame`: the real frame is waited for.
    void Guess(const QMargins& frame) {
        frame_ = frame;
        pending_ = true;
    }
    // No longer waited for (the window was hidden, say).
    void Forget() { pending_ = false; }
    bool Pending() const { return pending_; }

    // Looks at an event of `window` (`watched` is what it was sent to): the frame's
    // margins are known by the time the framed window is exposed or moved; while the
    // window manager reparents it, Qt may work them out from a half-built frame, so only
    // a frame on every side counts. Once known, the guess is settled, and the real
    // frame returned where it differs from the guess; else nothing.
    std::optional<QMargins> Corrected(const QWindow* window, const QObject* watched,
                                      const QEvent* event);

  private:
    QMargins frame_;
    bool pending_ = false;
};

// The frame a window about to be shown beside `owner` is guessed to get: `owner`'s,
// both being framed by the same window manager. Empty where `owner` has none yet.
QMargins FrameLike(const QWidget* owner, const QScreen* screen);

// `outer` made no larger than `area` and moved inside it.
QRect KeptInside(QRect outer, const QRect& area);

// Where a window of outer size `outer` (frame included) goes beside `owner`'s window
// in the screen's available `area`: on the side with room, narrowed to that room but no
// narrower than `narrowest`, level with the owner's top; where neither side has room but
// the area holds both windows side by side, `owner`'s window moves aside to make it.
// Only where the area is too narrow for both does it cover `owner`'s window, and then
// below the part that window draws above its controls, where the height allows. Without
// a shown owner, it goes in the area's centre. The rectangle returned may stick out of
// the area: KeptInside brings it back.
QRect PlaceBeside(QSize outer, QWidget* owner, const QRect& area, int narrowest);
