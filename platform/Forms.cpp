#include "Forms.h"

#include "Accessibility.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <cmath>

TApplication* Application = nullptr;

namespace {

std::int32_t ToInt32(std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::int64_t ToPixel(qreal value) {
    if (!std::isfinite(value)) {
        return value < 0 ? INT32_MIN : INT32_MAX;
    }
    return std::int64_t(std::floor(std::clamp<qreal>(value, -1e15, 1e15)));
}

TShiftState ShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) {
        shift |= ssShift;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= ssAlt;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= ssCtrl;
    }
    if (buttons & Qt::LeftButton) {
        shift |= ssLeft;
    }
    if (buttons & Qt::RightButton) {
        shift |= ssRight;
    }
    if (buttons & Qt::MiddleButton) {
        shift |= ssMiddle;
    }
    return shift;
}

// The virtual-key code of the keys a key handler is told about; 0 for the others.
WORD VirtualKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_F10:
        return VK_F10;
    default:
        return 0;
    }
}

TMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// Runs the handlers of a form's event. An exception that escapes them is shown in the
// error box right here: Qt's event delivery is not built to pass exceptions, and its
// frames would be left without their cleanup (leaking the event's copies and worse).
template <typename Handlers> void Guarded(Handlers&& handlers) {
    try {
        handlers();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(std::runtime_error("Unknown error"));
    }
}

// Qt's application object, with event delivery guarded: an exception that escapes a
// handler the form events do not cover (a menu command's) is shown in an error box and
// the program goes on.
class TGuardedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            Application->ShowException(error);
        } catch (...) {
            Application->ShowException(std::runtime_error("Unknown error"));
        }
        return false;
    }
};

} // namespace

// --- TClientArea ---------------------------------------------------------------------

// Holds the form's cursor changes until the mouse event's handlers are done.
class TClientArea::THeldCursor {
  public:
    explicit THeldCursor(TForm* form) : form_(form) { form_->HoldCursor(); }
    THeldCursor(const THeldCursor&) = delete;
    ~THeldCursor() {
        if (form_) {
            form_->ReleaseCursor();
        }
    }

  private:
    QPointer<TForm> form_;
};

TClientArea::TClientArea(QWidget* parent) : QWidget(parent), canvas_(&surface_) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.OnChange = [this](const QRect& rect) {
        if (!painting_) {
            changed_ |= rect;
            update(changed_);
            emit Drawn();
        }
    };
}

TForm* TClientArea::Form() const {
    return qobject_cast<TForm*>(window());
}

void TClientArea::resizeEvent(QResizeEvent*) {
    if (surface_.size() == size()) {
        return;
    }
    QImage resized(size(), QImage::Format_RGB32);
    resized.fill(palette().color(QPalette::Window));
    QPainter(&resized).drawImage(0, 0, surface_);
    surface_ = resized;
    canvas_.ResetClipRect();
}

void TClientArea::Invalidate(const QRect& rect) {
    invalid_ += rect & this->rect();
    update(rect);
}

void TClientArea::paintEvent(QPaintEvent* event) {
    changed_ = QRect();
    if (!invalid_.isEmpty()) {
        // The window system erases the area in the window's colour, then the form's
        // paint event draws on it, with the canvas clipped to that area.
        const QRect area = invalid_.boundingRect();
        invalid_ = QRegion();
        QPainter(&surface_).fillRect(area, palette().color(QPalette::Window));
        painting_ = true;
        canvas_.SetClipRect(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        struct Restore {
            TClientArea* area;
            ~Restore() {
                area->canvas_.ResetClipRect();
                area->painting_ = false;
            }
        } restore{this};
        if (TForm* form = Form()) {
            Guarded([form] { form->DoPaint(); });
        }
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), surface_, event->rect());
}

bool TClientArea::MouseCaptured() const {
    return captured_ && (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

void TClientArea::EndLostCapture(Qt::MouseButtons buttons) {
    if (!(buttons & Qt::LeftButton)) {
        captured_ = false;
    }
}

bool TClientArea::Reaches(std::int64_t x, std::int64_t y) const {
    if (captured_) {
        return true;
    }
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return false;
    }
    return childAt(int(x), int(y)) == nullptr;
}

void TClientArea::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                            std::int64_t x, std::int64_t y) {
    EndLostCapture(buttons);
    TForm* form = Form();
    if (form && Reaches(x, y)) {
        const THeldCursor held(form);
        Guarded([&] {
            emit form->OnMouseMove(form, ShiftState(buttons, modifiers), ToInt32(x), ToInt32(y));
        });
    }
}

void TClientArea::MousePress(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        captured_ = true;
    }
}

void TClientArea::MouseRelease(Qt::MouseButton button, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers, std::int64_t x, std::int64_t y) {
    if (button != Qt::LeftButton) {
        EndLostCapture(buttons);
    }
    const bool reaches = Reaches(x, y);
    if (button == Qt::LeftButton) {
        captured_ = false;
    }
    TForm* form = Form();
    if (form && reaches) {
        const THeldCursor held(form);
        Guarded([&] {
            emit form->OnMouseUp(form, ButtonOf(button), ShiftState(buttons, modifiers), ToInt32(x),
                                 ToInt32(y));
        });
    }
}

void TClientArea::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(event->buttons(), event->modifiers(), ToPixel(event->position().x()),
              ToPixel(event->position().y()));
}

void TClientArea::mousePressEvent(QMouseEvent* event) {
    const std::int64_t x = ToPixel(event->position().x());
    const std::int64_t y = ToPixel(event->position().y());
    EndLostCapture(event->buttons());
    if (x >= 0 && y >= 0 && x < width() && y < height()) {
        MousePress(event->button());
    }
}

void TClientArea::mouseReleaseEvent(QMouseEvent* event) {
    MouseRelease(event->button(), event->buttons(), event->modifiers(),
                 ToPixel(event->position().x()), ToPixel(event->position().y()));
}

// --- TForm ---------------------------------------------------------------------------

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
    // Colour and font: the canvas takes both from the form.
    const TColor color = StringToColor(property("Color").toString());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToRGB(color));
    palette.setColor(QPalette::WindowText,
                     ColorToRGB(StringToColor(property("FontColor").toString())));
    setPalette(palette);
    QFont face = font();
    const int height = property("FontHeight").toInt();
    if (height > 0) {
        face.setPixelSize(height);
    }
    setFont(face);

    // Menu items whose caption is "-" are separators.
    for (QAction* action : findChildren<QAction*>()) {
        if (action->text() == QLatin1String("-")) {
            action->setSeparator(true);
            action->setText(QString()); // drawn as a line, without the dash
        }
    }
    for (QWidget* control : findChildren<QWidget*>()) {
        LoadControl(control);
    }
    KeyPreview = property("KeyPreview").toBool();
    if (TClientArea* area = ClientArea()) {
        area->installEventFilter(this);
        for (QWidget* control : area->findChildren<QWidget*>()) {
            control->installEventFilter(this);
        }
    }
    for (TButton* button : findChildren<TButton*>()) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (button->ModalResult() != mrNone) {
                ModalResult = button->ModalResult();
            }
        });
    }

    // Border: a fixed frame with the title bar buttons the description names.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (property("BorderStyle").toString() == QLatin1String("bsDialog")) {
        flags |= Qt::Dialog;
    } else {
        flags |= Qt::Window;
        if (property("BorderIcons").toString().contains(QLatin1String("biMinimize"))) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
    }
    setWindowFlags(flags);

    if (TClientArea* area = ClientArea()) {
        const QSize client(property("ClientWidth").toInt(), property("ClientHeight").toInt());
        area->setFixedSize(client);
        area->setAutoFillBackground(false);
        QImage& surface = area->Surface();
        surface = QImage(client, QImage::Format_RGB32);
        surface.fill(ColorToRGB(color));
        Canvas = &area->Canvas();
        Canvas->ResetClipRect();
        Canvas->Brush.Color = color;
        Canvas->Font.Face = face;
        Canvas->Font.Face.setStyleStrategy(QFont::NoAntialias);
        Canvas->Font.Color = StringToColor(property("FontColor").toString());
    }
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void TForm::PlaceAtFirstShowing() {
    const QString position = property("Position").toString();
    const QSize size = frameGeometry().size();
    QRect around;
    if (position == QLatin1String("poScreenCenter")) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            around = screen->geometry();
        }
    } else if (position == QLatin1String("poMainFormCenter")) {
        const TForm* main = Application ? Application->MainForm() : nullptr;
        if (main && main != this) {
            around = main->frameGeometry();
        }
    }
    if (around.isNull()) {
        return;
    }
    // Integer division truncates toward zero; a negative place is raised to 0.
    const int left = around.left() + (around.width() - size.width()) / 2;
    const int top = around.top() + (around.height() - size.height()) / 2;
    move(std::max(left, 0), std::max(top, 0));
}

void TForm::showEvent(QShowEvent* event) {
    if (!shown_) {
        shown_ = true;
        PlaceAtFirstShowing();
    }
    // A form opens with its default button focused, so that Enter presses it whatever
    // else Tab reached the time before.
    for (TButton* button : findChildren<TButton*>()) {
        if (button->isDefault()) {
            button->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    if (TClientArea* area = ClientArea()) {
        area->Invalidate();
    }
    QMainWindow::showEvent(event);
}

void TForm::changeEvent(QEvent* event) {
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

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    // A key goes first to the control with the focus, then up to its parents: the form
    // looks at it once, as the control gets it.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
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
    // Esc closes nothing: a form without a cancel button stays open.
    event->accept();
}

TModalResult TForm::ShowModal() {
    modalResult_ = mrNone;
    modal_ = true;
    setWindowModality(Qt::ApplicationModal);
    if (Application && Application->MainForm() && Application->MainForm() != this) {
        Application->MainForm()->setEnabled(false);
    }
    show();
    raise();
    activateWindow();
    modalLoop_ = std::make_unique<QEventLoop>();
    if (modalResult_ == mrNone) {
        modalLoop_->exec();
    }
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

// --- TApplication --------------------------------------------------------------------

TApplication::TApplication()
    : Title([this] { return title_; },
            [this](const QString& title) {
                title_ = title;
                // The window class is derived from the application's name.
                QCoreApplication::setApplicationName(title);
            }) {
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    qt_.reset();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize(const char* argv0) {
    if (QApplication::instance() != nullptr) {
        return;
    }
    // The program takes no command line: Qt sees only the program's path.
    static int argc = 1;
    static char path[4096];
    std::snprintf(path, sizeof path, "%s", argv0);
    static char* argv[] = {path, nullptr};
    QApplication::setDesktopFileName(QStringLiteral("orvenna"));
    qt_ = std::make_unique<TGuardedApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The program's icon, for all its windows and the task bar. It is a PNG: read as one,
    // it is decoded at once, without each image plugin being loaded to be asked about it.
    QImageReader icon(QStringLiteral(":/MAINICON"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibility();
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    form->Loaded();
}

void TApplication::Run() {
    terminated_ = false;
    if (TForm* main = MainForm()) {
        main->show();
        main->activateWindow();
    }
    if (!terminated_) {
        QApplication::exec();
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::SetErrorBox(std::function<void(const QString&, const QString&)> box) {
    errorBox_ = std::move(box);
}

void TApplication::ShowException(const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    if (errorBox_) {
        errorBox_(title_, text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title_, text);
}

void TApplication::DestroyForms() {
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
}
