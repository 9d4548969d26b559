// Forms and the application object: windows built from their descriptions, their
// events, modal showing, and the message loop. Forms.cpp holds the forms,
// Application.cpp the application object.
#pragma once

#include "ClientArea.h"
#include "Controls.h"
#include "Graphics.h"
#include "System.h"
#include "WindowPlacement.h"
#include "Windows.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of the keys and buttons held during a mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

enum TCursor : int { crDefault = 0, crHandPoint = -21 };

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
    // Holds the window to its designed size, or lets it take the size it is given while
    // maximized or full screen.
    void HoldSizeFor(Qt::WindowState state);
    void HoldSizeOnceRestored(QObject* watched, QEvent* event);
    // Raises and activates the modal form that keeps this one waiting, if one does.
    void BringModalFormForward();
    // Shows the modal form again as a new window: where the program can neither raise nor
    // activate its windows (Wayland), a new window is the one the compositor puts on top
    // and gives the keyboard, and shows even where the form was minimized unbeknown.
    void ShowAnew();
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
    // Restored from maximized: held to its size once the window system has resized it.
    bool restoring_ = false;
    // Given the keyboard since it was last shown. Until then the window system has not
    // yet put it forward: a form is shown anew only once it has been.
    bool activeSinceShown_ = false;
    // Placed at the first showing with margins that were only assumed: placed again
    // once the window manager tells the frame's real ones.
    TGuessedFrame guessedFrame_;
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
    // Work done once, a moment after the main form has shown its first frame, while the
    // user reads it: what a library makes ready ahead of time (the help viewer does).
    static void AddIdleStartTask(std::function<void(QWidget* mainForm)> task);
    void Terminate();

    // Shows the exception's text in an error box captioned with the title.
    void ShowException(const std::exception& error);
    // Replaces the error box (for tests); an empty function restores it.
    void SetErrorBox(std::function<void(const QString& caption, const QString& text)> box);

    // Frees the forms, the main form last.
    void DestroyForms();

  private:
    void AddForm(TForm* form);
    static std::vector<std::function<void(QWidget*)>>& IdleStartTasks();

    QString title_;
    std::unique_ptr<QApplication> qt_;
    std::vector<TForm*> forms_;
    std::function<void(const QString&, const QString&)> errorBox_;
    bool terminated_ = false;
};

extern TApplication* Application;
