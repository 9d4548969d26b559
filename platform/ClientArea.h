// The client area of a form, where the program draws.
#pragma once

#include "Graphics.h"

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

class TForm;

// The client area of a form: its pixels live in an image that the canvas draws into
// and that a paint only copies to the screen. The area takes the form's mouse
// events: only a left press captures the mouse, so moves and the release then arrive
// from anywhere; otherwise only those over the area itself (not over a child
// control) reach the form.
class TClientArea : public QWidget {
    Q_OBJECT
  public:
    explicit TClientArea(QWidget* parent = nullptr);

    // The area's pixels at the screen's resolution (see TCanvas): those of the part that
    // the controls on it leave uncovered, from the top left corner to the farthest
    // uncovered pixel. As on a window that clips its children, the canvas draws only
    // there.
    QImage& Surface() {
        MakeSurface();
        return surface_;
    }
    // A new image for the area's size at its screen's scale, filled with `fill`. It is
    // made when the canvas or a paint first needs it.
    void ResetSurface(const QColor& fill);
    bool SurfaceMade() const { return surfaceMade_; }
    TCanvas& Canvas() { return canvas_; }
    // Whether a left press on the area holds the mouse: until the left button is up
    // again as the window system knows it, wherever its release was delivered.
    bool MouseCaptured() const;

    // Asks for a repaint of the rectangle: the window system erases it in the form's
    // colour, then the form's paint event draws on it.
    void Invalidate(const QRect& rect);
    void Invalidate() { Invalidate(rect()); }

    // Event delivery as the window system does it, for all mouse input of the area.
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, std::int64_t x,
                   std::int64_t y);
    void MousePress(Qt::MouseButton button);
    void MouseRelease(Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, std::int64_t x, std::int64_t y);

  signals:
    // The form drew on the area outside a paint event: what the area shows has changed.
    void Drawn();
    // The area has been painted for the first time.
    void FirstPainted();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    class THeldCursor;

    // Whether a left press on the area holds the mouse. The hold ends at the left
    // release, or at the first event that shows the left button up although its release
    // went elsewhere: Qt drops a release that no widget waits for, as after a modal
    // window took the press's grab away.
    class TCapture {
      public:
        bool Held() const { return held_; }
        // A move or press with the buttons held at the time.
        void Seen(Qt::MouseButtons buttons) {
            if (!(buttons & Qt::LeftButton)) {
                held_ = false;
            }
        }
        void Press(Qt::MouseButton button) {
            if (button == Qt::LeftButton) {
                held_ = true;
            }
        }
        // A release; returns whether the mouse was held for it.
        bool Release(Qt::MouseButton button, Qt::MouseButtons buttons) {
            if (button != Qt::LeftButton) {
                Seen(buttons);
            }
            const bool held = held_;
            if (button == Qt::LeftButton) {
                held_ = false;
            }
            return held;
        }

      private:
        bool held_ = false;
    };

    TForm* Form() const;
    bool WholeScale() const;
    // The logical size of the part of the area that the controls leave uncovered.
    QSize Uncovered() const;
    void MakeSurface();
    // A paint's two steps: the form draws what was invalidated on the image, then the
    // image goes to the screen.
    void DrawInvalid(const QRegion& painted);
    void ShowSurface(const QRegion& painted);
    // Whether a mouse event at the point goes to the form: over the area itself, not
    // over a child control.
    bool Over(std::int64_t x, std::int64_t y) const;

    QImage surface_;
    bool surfaceMade_ = false;
    QColor surfaceFill_;
    // The area's size when the surface was last reset.
    QSize surfaceFor_;
    TCanvas canvas_;
    QRegion invalid_;
    // What the canvas changed since the last paint, as one rectangle: it goes to the
    // screen in one piece rather than as a copy per figure and title.
    QRect changed_;
    bool painting_ = false;
    bool painted_ = false;
    TCapture capture_;
};
