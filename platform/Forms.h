// Forms and the application object: windows built from their descriptions, their
// events, modal showing, and the message loop.
#pragma once

#include "Controls.h"
#include "Graphics.h"
#include "System.h"
#include "Windows.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <exception>
#include <memory>
#include <vector>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of the keys and buttons held during a mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

enum TCursor : int { crDefault = 0, crHandPoint = -21 };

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

// A window built from its form description. The description names the form's
// events (creation, paint, mouse move, mouse up) and the handlers they run.
class TForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    TCanvas* Canvas;
    // The cursor shown while the mouse is over the client area.
    TProperty<TCursor> Cursor;
    TProperty<TModalResult> ModalResult;

    HWND Handle() { return this; }
    TClientArea* ClientArea() const;

    // Whether the form sees the keys meant for its client area's controls before they
    // do ("KeyPreview" in the description): its key handler runs first, and a handler
    // that sets Key to 0 keeps the key from the control.
    bool KeyPreview = false;

    // Shows the form and disables the other windows until a modal result is set.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    void Close() { close(); }

    // Applies the settings of the description that Qt does not know, after a warning for
    // each one that is wrong; the application calls it once the form has been built,
    // before the creation event.
    void Loaded();
    void DoCreate() { emit OnCreate(this); }
    void DoPaint() { emit OnPaint(this); }

  signals:
    void OnCreate(TObject* Sender);
    void OnPaint(TObject* Sender);
    void OnMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TClientArea;

    // The parts of loading the description: colour and font, menu separators, the keys
    // the form looks at, the buttons that close it, the border, and the client area.
    void LoadLook();
    void LoadFont();
    void LoadMenu();
    void LoadKeys();
    void LoadButtons();
    void LoadBorder();
    void LoadClientArea();
    TColor DescribedColor(const char* setting) const;

    // F10 opens the menu bar's first menu; with KeyPreview the key handler sees the
    // key. Returns whether the key was used up.
    bool PreviewKey(QKeyEvent* event);
    // The first control on the client area that Tab stops at, in tab order.
    QWidget* FirstTabStop() const;
    // Centres the window's outer size (frame included) as its description asks, with
    // the frame's margins as far as they are known.
    void PlaceAtFirstShowing(const QMargins& frame);
    // The margins a window manager's frame adds around the form; empty while unknown.
    QMargins FrameMargins() const;
    // Places the window again once the window manager tells its frame's real margins.
    void PlaceOnceFramed(QObject* watched, QEvent* event);
    // The cursor set during a mouse event's handlers is shown once they are done: they
    // may set it several times over (once per figure looked at), and each change is a
    // request to the window system.
    void HoldCursor() { ++cursorHeld_; }
    void ReleaseCursor();
    void ShowCursor();

    TCursor cursor_ = crDefault;
    int cursorHeld_ = 0;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool shown_ = false;
    // Placed at the first showing with margins that were only assumed: placed again
    // once the window manager tells the frame's real ones.
    bool framePending_ = false;
    QMargins assumedFrame_;
    std::unique_ptr<class QEventLoop> modalLoop_;
};

// The application object: title, forms, message loop, and the error box that shows
// an exception escaping an event handler.
class TApplication {
  public:
    TApplication();
    ~TApplication();

    // Starts the window system connection; argv0 is the program's path.
    void Initialize(const char* argv0 = "orvenna");

    // The program's name: the class of its windows and the caption of error boxes.
    TProperty<QString> Title;

    template <typename T> void CreateForm(T*& reference) {
        reference = new T(nullptr);
        AddForm(reference);
        reference->DoCreate();
    }

    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }
    const std::vector<TForm*>& Forms() const { return forms_; }

    // Shows the main form and dispatches events until it closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Shows the exception's text in an error box captioned with the title.
    void ShowException(const std::exception& error);
    // Replaces the error box (for tests); an empty function restores it.
    void SetErrorBox(std::function<void(const QString& caption, const QString& text)> box);

    // Frees the forms, the main form last.
    void DestroyForms();

  private:
    void AddForm(TForm* form);

    QString title_;
    std::unique_ptr<QApplication> qt_;
    std::vector<TForm*> forms_;
    std::function<void(const QString&, const QString&)> errorBox_;
    bool terminated_ = false;
};

extern TApplication* Application;
