#include "Forms.h"

#include "Accessibility.h"
#include "FormEvents.h"
#include "WindowHints.h"
#include "WindowName.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace form_events;

TForm::TForm(QWidget* owner)
    : QMainWindow(owner), Canvas(nullptr),
      Cursor([this] { return cursor_; },
             [this](const TCursor& cursor) {
                 cursor_ = cursor == crHandPoint ? crHandPoint : crDefault;
                 if (cursorHeld_ == 0) {
                     ShowCursor();
                 }
             }),
      ModalResult([this] { return modalResult_; },
                  [this](const TModalResult& result) {
                      modalResult_ = result;
                      if (modal_ && result != mrNone && modalLoop_) {
                          modalLoop_->quit();
                      }
                  }) {}

TForm::~TForm() = default;

void TForm::ShowCursor() {
    TClientArea* area = ClientArea();
    const Qt::CursorShape shape = cursor_ == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (area && area->cursor().shape() != shape) {
        area->setCursor(shape);
    }
}

void TForm::ReleaseCursor() {
    if (--cursorHeld_ == 0) {
        ShowCursor();
    }
}

TClientArea* TForm::ClientArea() const {
    return qobject_cast<TClientArea*>(centralWidget());
}

void TForm::Loaded() {
    ReportDescriptionErrors(this);
    LoadLook();
    LoadMenu();
    for (QWidget* control : findChildren<QWidget*>()) {
        LoadControl(control);
    }
    LoadKeys();
    LoadButtons();
    LoadBorder();
    LoadClientArea();
    // Its size fixed (minimum = maximum), a window offers no maximize on a stacking
    // desktop and floats at that size on a tiling one.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void TForm::LoadLook() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToRGB(DescribedColor(this, "Color")));
    palette.setColor(QPalette::WindowText, ColorToRGB(DescribedColor(this, "FontColor")));
    // Disabled while a modal form shows, the form keeps its look: the platform does not
    // grey a disabled window's texts and menu.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Disabled, colorRole, palette.brush(QPalette::Active, colorRole));
    }
    setPalette(palette);
    LoadFont();
}

void TForm::LoadFont() {
    QFont face = font();
    const int height = Setting(this, "FontHeight").toInt();
    if (height > 0) {
        face.setPixelSize(height);
    }
    setFont(face);
}

bool TForm::event(QEvent* event) {
    // A description sets the form's font height before it makes the controls: the font
    // is made whole then, so that the controls take it as they are made, rather than
    // each having it changed, and the menu bar laid out again, once they are all there.
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "FontHeight") {
        LoadFont();
    }
    return QMainWindow::event(event);
}

void TForm::LoadMenu() {
    // Menu items whose caption is "-" are separators.
    for (QAction* action : findChildren<QAction*>()) {
        if (action->text() == QLatin1String("-")) {
            action->setSeparator(true);
            action->setText(QString()); // drawn as a line, without the dash
        }
    }
}

void TForm::LoadKeys() {
    // The form looks at the keys of its client area and the controls on it.
    KeyPreview = Setting(this, "KeyPreview").toBool();
    if (TClientArea* area = ClientArea()) {
        area->installEventFilter(this);
        for (QWidget* control : area->findChildren<QWidget*>()) {
            control->installEventFilter(this);
        }
    }
}

void TForm::LoadButtons() {
    for (TButton* button : findChildren<TButton*>()) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (button->ModalResult() != mrNone) {
                ModalResult = button->ModalResult();
            }
        });
    }
}

void TForm::LoadBorder() {
    // A fixed frame with the title bar buttons the description names.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            FixedFrameFlags();
    if (Setting(this, "BorderStyle").toString() == QLatin1String("bsDialog")) {
        flags |= Qt::Dialog;
    } else {
        flags |= Qt::Window;
        if (Setting(this, "BorderIcons").toString().contains(QLatin1String("biMinimize"))) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
    }
    setWindowFlags(flags);
    RenewAccessibleForm(this);
}

void TForm::LoadClientArea() {
    // The canvas takes its colour and font from the form.
    TClientArea* area = ClientArea();
    if (area == nullptr) {
        return;
    }
    const TColor color = DescribedColor(this, "Color");
    area->setFixedSize(Setting(this, "ClientWidth").toInt(), Setting(this, "ClientHeight").toInt());
    area->setAutoFillBackground(false);
    area->ResetSurface(ColorToRGB(color));
    Canvas = &area->Canvas();
    Canvas->Brush.Color = color;
    Canvas->Font.Face = font();
    Canvas->Font.Face.setStyleStrategy(QFont::NoAntialias);
    Canvas->Font.Color = DescribedColor(this, "FontColor");
}

QMargins TForm::FrameMargins() const {
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

void TForm::PlaceAtFirstShowing(const QMargins& frame) {
    if (!CanPlaceWindows()) {
        return; // the compositor places the window
    }
    const QString position = Setting(this, "Position").toString();
    const QSize outer = size().grownBy(frame);
    QRect around;
    if (position == QLatin1String("poScreenCenter")) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            around = screen->geometry();
        }
    } else if (position == QLatin1String("poMainFormCenter")) {
        const TForm* main = Application ? Application->MainForm() : nullptr;
        if (main && main != this) {
            around = FrameOnScreen(main);
        }
    }
    if (around.isNull()) {
        return;
    }
    // Integer division truncates toward zero; a negative place is raised to 0.
    const int left = around.left() + (around.width() - outer.width()) / 2;
    const int top = around.top() + (around.height() - outer.height()) / 2;
    setGeometry(
        QRect(QPoint(std::max(left, 0) + frame.left(), std::max(top, 0) + frame.top()), size()));
}

void TForm::showEvent(QShowEvent* event) {
    activeSinceShown_ = false;
    if (!shown_) {
        shown_ = true;
        // A window manager tells the frame's margins only once it has framed the window;
        // until then those of a form it has framed already are the best guess.
        QMargins frame = FrameMargins();
        if (frame.isNull() && Application) {
            for (const TForm* form : Application->Forms()) {
                if (form != this && form->isVisible() && !form->FrameMargins().isNull()) {
                    frame = form->FrameMargins();
                    break;
                }
            }
        }
        PlaceAtFirstShowing(frame);
        guessedFrame_.Guess(frame);
        if (QWindow* window = windowHandle()) {
            window->installEventFilter(this);
            connect(window, &QWindow::windowStateChanged, this, &TForm::HoldSizeFor);
            KeepWindowNameInUtf8(window);
        }
    }
    // A form opens with its default button focused, so that Enter presses it whatever
    // else Tab reached the time before.
    bool focused = false;
    for (TButton* button : findChildren<TButton*>()) {
        if (button->isDefault()) {
            button->setFocus(Qt::OtherFocusReason);
            focused = true;
            break;
        }
    }
    // Else, the first time, the first control that Tab reaches takes the focus when the
    // window becomes active, before the client area itself, which Tab may reach too.
    if (!focused && !focusWidget()) {
        if (QWidget* first = FirstTabStop()) {
            first->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    if (TClientArea* area = ClientArea()) {
        area->Invalidate();
    }
    QMainWindow::showEvent(event);
}

void TForm::hideEvent(QHideEvent* event) {
    guessedFrame_.Forget();
    QMainWindow::hideEvent(event);
}

void TForm::PlaceOnceFramed(QObject* watched, QEvent* event) {
    if (const auto frame = guessedFrame_.Corrected(windowHandle(), watched, event)) {
        PlaceAtFirstShowing(*frame);
    }
}

void TForm::HoldSizeFor(Qt::WindowState state) {
    // Maximized or full screen, the window takes the size it is given, its contents at
    // their size in its top left corner: a Wayland compositor requires it, and ends the
    // connection of a client whose window keeps its own (Qt's own title bar there offers
    // maximize on every window, and asks for it before the compositor's answer comes).
    if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen) {
        restoring_ = false;
        layout()->setSizeConstraint(QLayout::SetMinimumSize);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
    } else if (minimumSize() != maximumSize()) {
        // Held to its size again only once the window system has given it back its own:
        // until the compositor's answer it is still maximized there.
        restoring_ = true;
    }
}

void TForm::HoldSizeOnceRestored(QObject* watched, QEvent* event) {
    if (restoring_ && watched == windowHandle() && event->type() == QEvent::Resize) {
        restoring_ = false;
        QTimer::singleShot(0, this, [this] {
            if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
                layout()->setSizeConstraint(QLayout::SetFixedSize);
                layout()->activate();
            }
        });
    }
}

void TForm::BringModalFormForward() {
    if (!Application) {
        return;
    }
    for (TForm* form : Application->Forms()) {
        if (form != this && form->Modal() && form->isVisible()) {
            if (CanPlaceWindows()) {
                form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
                form->raise();
                form->activateWindow();
            } else if (form->activeSinceShown_ && !form->isActiveWindow()) {
                form->ShowAnew();
            }
            return;
        }
    }
}

void TForm::ShowAnew() {
    hide();
    QTimer::singleShot(0, this, [this] {
        if (modal_ && modalResult_ == mrNone) {
            show();
        }
    });
}

void TForm::changeEvent(QEvent* event) {
    // Activated while a modal form waits (a click on it, the task bar, a window
    // switcher), the window brings that form forward with the keyboard: shown again too
    // where the desktop minimized it without telling the program.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        activeSinceShown_ = true;
        BringModalFormForward();
    }
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
            if (TClientArea* area = ClientArea()) {
                area->Invalidate();
            }
        }
    }
    QMainWindow::changeEvent(event);
}

void TForm::closeEvent(QCloseEvent* event) {
    if (modal_) {
        event->ignore();
        ModalResult = mrCancel;
        return;
    }
    event->accept();
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
    }
}

bool TForm::PreviewKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    WORD key = VirtualKey(event->key());
    if (key == VK_F10 && modifiers == Qt::NoModifier) {
        auto* bar = qobject_cast<QMenuBar*>(menuWidget());
        if (bar && !bar->actions().isEmpty()) {
            bar->setActiveAction(bar->actions().first());
            return true;
        }
    }
    if (!KeyPreview || key == 0) {
        return false;
    }
    Guarded(
        [&] { emit OnKeyDown(this, key, ShiftState(QGuiApplication::mouseButtons(), modifiers)); });
    return key == 0;
}

QWidget* TForm::FirstTabStop() const {
    TClientArea* area = ClientArea();
    if (!area) {
        return nullptr;
    }
    for (QWidget* w = area->nextInFocusChain(); w != area && area->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
            return w;
        }
    }
    return nullptr;
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    PlaceOnceFramed(watched, event);
    HoldSizeOnceRestored(watched, event);
    // A control that the program gave the focus but that Tab does not stop at (the
    // status bar): Tab goes on from the start, to the first control Tab reaches.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* control = static_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier &&
            !(control->focusPolicy() & Qt::TabFocus)) {
            if (QWidget* first = FirstTabStop()) {
                first->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    // A key goes first to the control with the focus, then up to its parents: the form
    // looks at it once, as the control gets it; but a message area that the user reads
    // by its caret keeps the keys that move it.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        !(qobject_cast<TMemo*>(watched) &&
          static_cast<TMemo*>(watched)->TakesKey(static_cast<QKeyEvent*>(event))) &&
        PreviewKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm::keyPressEvent(QKeyEvent* event) {
    const QWidget* focus = QApplication::focusWidget();
    if ((focus == nullptr || focus == this) && PreviewKey(event)) {
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (TButton* button : findChildren<TButton*>()) {
            if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                button->click();
                return;
            }
        }
    }
    // Esc cancels a modal form, as its close button does; other forms it leaves open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && modal_) {
        ModalResult = mrCancel;
    }
    event->accept();
}

TModalResult TForm::ShowModal() {
    modalResult_ = mrNone;
    modal_ = true;
    setWindowModality(Qt::ApplicationModal);
    if (TForm* main = Application ? Application->MainForm() : nullptr; main && main != this) {
        // Owned by the main window: a window manager keeps it above that window and a
        // task bar lists only the main window.
        winId();
        if (QWindow* window = windowHandle(); window && main->windowHandle()) {
            window->setTransientParent(main->windowHandle());
        }
        SkipTaskBar(this);
        main->setEnabled(false);
    }
    // Minimized out of sight, the form would leave the windows it disables waiting for
    // it: minimizing it closes it, as its close button does. (Qt's own title bar on
    // Wayland minimizes the window without telling the widget.)
    QMetaObject::Connection minimized;
    if (QWindow* window = windowHandle()) {
        minimized =
            connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
                if (state == Qt::WindowMinimized && modal_ && modalResult_ == mrNone) {
                    ModalResult = mrCancel;
                }
            });
    }
    show();
    raise();
    activateWindow();
    modalLoop_ = std::make_unique<QEventLoop>();
    if (modalResult_ == mrNone) {
        modalLoop_->exec();
    }
    disconnect(minimized);
    modalLoop_.reset();
    modal_ = false;
    hide();
    setWindowModality(Qt::NonModal);
    if (Application && Application->MainForm() && Application->MainForm() != this) {
        Application->MainForm()->setEnabled(true);
        Application->MainForm()->activateWindow();
    }
    return modalResult_;
}
