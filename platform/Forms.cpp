#include "Forms.h"

#include "Accessibility.h"
#include "HelpViewer.h"
#include "WindowHints.h"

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
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef ORVENNA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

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
    static const std::pair<Qt::KeyboardModifier, TShiftState> kKeys[] = {
        {Qt::ShiftModifier, ssShift}, {Qt::AltModifier, ssAlt}, {Qt::ControlModifier, ssCtrl}};
    static const std::pair<Qt::MouseButton, TShiftState> kButtons[] = {
        {Qt::LeftButton, ssLeft}, {Qt::RightButton, ssRight}, {Qt::MiddleButton, ssMiddle}};
    TShiftState shift = 0;
    for (const auto& [key, state] : kKeys) {
        if (modifiers & key) {
            shift |= state;
        }
    }
    for (const auto& [button, state] : kButtons) {
        if (buttons & button) {
            shift |= state;
        }
    }
    return shift;
}

// The virtual-key code of the keys a key handler is told about; 0 for the others.
WORD VirtualKey(int key) {
    static const std::pair<int, WORD> kKeys[] = {
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Space, VK_SPACE},
        {Qt::Key_End, VK_END},       {Qt::Key_Home, VK_HOME},    {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Down, VK_DOWN},
        {Qt::Key_F10, VK_F10},
    };
    for (const auto& [qt, virtualKey] : kKeys) {
        if (qt == key) {
            return virtualKey;
        }
    }
    return 0;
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

// Runs the handlers of an event. An exception that escapes them is shown in the error
// box right here: Qt's event delivery is not built to pass exceptions, and its frames
// would be left without their cleanup (leaking the event's copies and worse).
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
        bool handled = false;
        Guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

// The program's name as the command line gave it, for a message before Qt is there.
std::string ProgramName(const char* argv0) {
    const std::string path = argv0 ? argv0 : "";
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// While Qt's application object is being built: Qt's own messages, held back, and what
// to say if it cannot start.
struct TStartup {
    QtMessageHandler previous = nullptr;
    std::vector<std::tuple<QtMsgType, std::string, std::string>> held; // type, category, text
    std::string program;
};
TStartup* startup = nullptr;

// Why Qt could not start on a window system, as its messages say it: what went wrong
// with each platform it tried, and its last word, in one line.
std::string StartupReason(const QString& fatal) {
    QStringList reasons;
    for (const auto& [type, category, text] : startup->held) {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            reasons << QString::fromStdString(text).simplified();
        }
    }
    reasons << fatal.simplified();
    reasons.removeAll(QString());
    return reasons.join(QLatin1String("; ")).toStdString();
}

// Qt ends the process with a fatal message when no window system can be reached (no
// display, one that does not answer, or no plugin for it). That is no crash of the
// program: it says so in one line, with Qt's reason, and ends with exit code 1, without
// the core file an abort would leave.
void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "%s: не найден графический дисплей, программа не может быть запущена / "
                     "no graphical display was found, the program cannot start (Qt: %s)\n",
                     startup->program.c_str(), StartupReason(text).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    startup->held.emplace_back(type, context.category ? context.category : "", text.toStdString());
}

// Sets the font configuration up on a thread of its own, from when it is made until it
// is destroyed, which waits for it. Fontconfig guards its set-up against a second one at
// the same time, so Qt may ask for it meanwhile, or without the thread: it then reads the
// configuration itself.
class TFontSetup {
  public:
    TFontSetup() {
#ifdef ORVENNA_HAVE_FONTCONFIG
        try {
            thread_ = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to be had: Qt sets the fonts up when it needs them.
        }
#endif
    }
    TFontSetup(const TFontSetup&) = delete;
    TFontSetup& operator=(const TFontSetup&) = delete;
    ~TFontSetup() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::thread thread_;
};

// The light palette of the windows' style, built here: the style's own palette follows
// the desktop's theme, and a dark one would hide the black outlines and the red
// highlight. Every colour is set, so that no theme overrides any of them.
QPalette ClassicPalette() {
    const QColor window(239, 239, 239);
    const QColor dark = window.darker(150);
    const QColor mid = window.darker(130);
    QPalette palette(Qt::black, window, window.lighter(150), dark, mid, Qt::black, Qt::white);
    palette.setBrush(QPalette::Midlight, mid.lighter(110));
    palette.setBrush(QPalette::Button, window);
    palette.setBrush(QPalette::Shadow, dark.darker(135));
    palette.setBrush(QPalette::HighlightedText, Qt::white);
    const QColor disabledText(190, 190, 190);
    palette.setBrush(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setBrush(QPalette::Disabled, QPalette::Base, window);
    palette.setBrush(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    palette.setBrush(QPalette::Disabled, QPalette::Shadow, dark.darker(135).lighter(150));
    const QColor highlight(48, 140, 198);
    palette.setBrush(QPalette::Active, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    palette.setBrush(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    palette.setBrush(QPalette::Link, QColor(0, 0, 255));
    palette.setBrush(QPalette::LinkVisited, QColor(255, 0, 255));
    palette.setBrush(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setBrush(QPalette::ToolTipText, Qt::black);
    return palette;
}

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
    canvas_.OnFirstUse = [this] { MakeSurface(); };
    canvas_.OnChange = [this](const QRect& rect) {
        if (!painting_) {
            // At a scale that is not whole, a pixel's block reaches into its neighbours.
            changed_ |= WholeScale() ? rect : rect.adjusted(-1, -1, 1, 1);
            update(changed_);
            emit Drawn();
        }
    };
}

bool TClientArea::WholeScale() const {
    return canvas_.Scale() == std::floor(canvas_.Scale());
}

void TClientArea::ResetSurface(const QColor& fill) {
    // A window that is never drawn on, such as a dialog whose controls fill it, never
    // fills an image of its size.
    surface_ = QImage();
    surfaceMade_ = false;
    surfaceFill_ = fill;
    surfaceFor_ = size();
    canvas_.SetScale(devicePixelRatioF(), Uncovered());
}

void TClientArea::MakeSurface() {
    if (surfaceMade_) {
        return;
    }
    surfaceMade_ = true;
    surface_ =
        QImage(TCanvas::DeviceSize(canvas_.LogicalSize(), canvas_.Scale()), QImage::Format_RGB32);
    surface_.fill(surfaceFill_);
}

QSize TClientArea::Uncovered() const {
    QRegion uncovered(rect());
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            uncovered -= control->geometry();
        }
    }
    if (uncovered.isEmpty()) {
        return {};
    }
    const QRect bounds = uncovered.boundingRect();
    return {bounds.right() + 1, bounds.bottom() + 1};
}

TForm* TClientArea::Form() const {
    return qobject_cast<TForm*>(window());
}

void TClientArea::resizeEvent(QResizeEvent*) {
    if (surfaceFor_ == size() && canvas_.Scale() == devicePixelRatioF()) {
        return;
    }
    // What was drawn stays where it was, if the scale has not changed.
    const QImage old = surface_;
    const qreal oldScale = canvas_.Scale();
    ResetSurface(palette().color(QPalette::Window));
    if (oldScale == canvas_.Scale()) {
        if (!old.isNull()) {
            QPainter(&Surface()).drawImage(QPointF(0, 0), old);
        }
    } else {
        Invalidate();
    }
}

void TClientArea::Invalidate(const QRect& rect) {
    invalid_ += rect & this->rect();
    update(rect);
}

void TClientArea::paintEvent(QPaintEvent* event) {
    changed_ = QRect();
    if (canvas_.Scale() != devicePixelRatioF()) {
        // Moved to a screen of another scale: drawn anew at the new one.
        ResetSurface(palette().color(QPalette::Window));
        Invalidate();
    }
    MakeSurface();
    if (!invalid_.isEmpty()) {
        // The window system erases the area in the window's colour, then the form's
        // paint event draws on it, with the canvas clipped to that area. Where the
        // scale is not whole, the blocks of pixels outside an area reach into it, so
        // the whole area is drawn again. As in a window that clips its children, what
        // the controls on the area cover is theirs: it is neither erased nor shown.
        const QRect area = WholeScale() ? invalid_.boundingRect() : rect();
        const QRegion erased = (WholeScale() ? invalid_ : QRegion(area)) & event->region();
        invalid_ = QRegion();
        const QRgb window = palette().color(QPalette::Window).rgb();
        for (const QRect& part : erased) {
            FillPixels(&surface_, canvas_.DeviceRect(part), window);
        }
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
    // The image's pixels go to the screen's one to one: from the whole device pixel at
    // or above the area's place, which lies between two where the scale is not whole.
    QPainter painter(this);
    const qreal scale = canvas_.Scale();
    const QPointF place = QPointF(mapTo(window(), QPoint(0, 0))) * scale;
    const QPointF shift(place.x() - std::floor(place.x()), place.y() - std::floor(place.y()));
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        painter.drawImage(QRectF(-shift / scale, QSizeF(surface_.size()) / scale), surface_,
                          QRectF(surface_.rect()));
    }
    // Under the controls, beyond the image, the area shows the window's colour to any
    // control that does not fill its own background.
    painter.setClipping(false);
    const QColor window = palette().color(QPalette::Window);
    for (const QRect& part : event->region() - QRect(QPoint(), canvas_.LogicalSize())) {
        painter.fillRect(part, window);
    }
    if (!painted_) {
        painted_ = true;
        emit FirstPainted();
    }
}

bool TClientArea::MouseCaptured() const {
    return capture_.Held() && (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

bool TClientArea::Over(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        return false;
    }
    return childAt(int(x), int(y)) == nullptr;
}

void TClientArea::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                            std::int64_t x, std::int64_t y) {
    capture_.Seen(buttons);
    TForm* form = Form();
    if (form && (capture_.Held() || Over(x, y))) {
        const THeldCursor held(form);
        Guarded([&] {
            emit form->OnMouseMove(form, ShiftState(buttons, modifiers), ToInt32(x), ToInt32(y));
        });
    }
}

void TClientArea::MousePress(Qt::MouseButton button) {
    capture_.Press(button);
}

void TClientArea::MouseRelease(Qt::MouseButton button, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers, std::int64_t x, std::int64_t y) {
    const bool reaches = capture_.Release(button, buttons) || Over(x, y);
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
    capture_.Seen(event->buttons());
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
    for (const QString& error : DescriptionErrors(this)) {
        qWarning("Form description: %s", qUtf8Printable(error));
    }
    LoadLook();
    LoadMenu();
    for (QWidget* control : findChildren<QWidget*>()) {
        LoadControl(control);
    }
    LoadKeys();
    LoadButtons();
    LoadBorder();
    LoadClientArea();
    layout()->setSizeConstraint(CanFixWindowSize() ? QLayout::SetFixedSize
                                                   : QLayout::SetMinimumSize);
    adjustSize();
}

TColor TForm::DescribedColor(const char* setting) const {
    return StringToColor(Setting(this, setting).toString());
}

void TForm::LoadLook() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToRGB(DescribedColor("Color")));
    palette.setColor(QPalette::WindowText, ColorToRGB(DescribedColor("FontColor")));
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
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Setting(this, "BorderStyle").toString() == QLatin1String("bsDialog")) {
        flags |= Qt::Dialog;
    } else {
        flags |= Qt::Window;
        if (Setting(this, "BorderIcons").toString().contains(QLatin1String("biMinimize"))) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
    }
    setWindowFlags(flags);
}

void TForm::LoadClientArea() {
    // The canvas takes its colour and font from the form.
    TClientArea* area = ClientArea();
    if (area == nullptr) {
        return;
    }
    const TColor color = DescribedColor("Color");
    area->setFixedSize(Setting(this, "ClientWidth").toInt(), Setting(this, "ClientHeight").toInt());
    area->setAutoFillBackground(false);
    area->ResetSurface(ColorToRGB(color));
    Canvas = &area->Canvas();
    Canvas->Brush.Color = color;
    Canvas->Font.Face = font();
    Canvas->Font.Face.setStyleStrategy(QFont::NoAntialias);
    Canvas->Font.Color = DescribedColor("FontColor");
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
        assumedFrame_ = frame;
        framePending_ = true;
        if (QWindow* window = windowHandle()) {
            window->installEventFilter(this);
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
    framePending_ = false;
    QMainWindow::hideEvent(event);
}

void TForm::PlaceOnceFramed(QObject* watched, QEvent* event) {
    // The frame's margins are known by the time the framed window is exposed or moved.
    if (framePending_ && watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
        // While the window manager reparents the window, Qt may work out margins from a
        // half-built frame: only a frame around the window on every side counts.
        const QMargins frame = FrameMargins();
        const auto sane = [](int side) { return side >= 0 && side < 200; };
        if (!frame.isNull() && sane(frame.left()) && sane(frame.top()) && sane(frame.right()) &&
            sane(frame.bottom())) {
            framePending_ = false;
            watched->removeEventFilter(this);
            if (frame != assumedFrame_) {
                PlaceAtFirstShowing(frame);
            }
        }
    }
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
    // Esc closes nothing: a form without a cancel button stays open.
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
    // The program takes no command line: Qt sees only the program's path, and the
    // window systems to try where the user has not named one. Given so, rather than in
    // QT_QPA_PLATFORM, the choice does not pass on to the programs the desktop starts
    // for the program's links.
    static int argc = 1;
    static char path[4096];
    static char platformOption[] = "-platform";
    static char platforms[64];
    std::snprintf(path, sizeof path, "%s", argv0);
    static char* argv[] = {path, nullptr, nullptr, nullptr};
    argc = 1;
    argv[1] = argv[2] = nullptr;
    if (const char* preferred = PreferredPlatforms()) {
        std::snprintf(platforms, sizeof platforms, "%s", preferred);
        argv[1] = platformOption;
        argv[2] = platforms;
        argc = 3;
    }
#ifdef __GLIBC__
    // The program's threads (Qt's reader of the window system's events, its bus
    // connection, the font set-up below) allocate little: they share the main thread's
    // heap rather than each keeping one of its own.
    mallopt(M_ARENA_MAX, 1);
#endif
    // Reading the font configuration takes about a third of the start-up's work, and Qt
    // does it only once a window measures its first text. Done on a thread of its own
    // while Qt connects to the window system and the style is set, it is ready then.
    TFontSetup fonts;
    QApplication::setDesktopFileName(QStringLiteral("orvenna"));
    TStartup starting;
    starting.program = ProgramName(argv0);
    startup = &starting;
    starting.previous = qInstallMessageHandler(StartupMessage);
    qt_ = std::make_unique<TGuardedApplication>(argc, argv);
    qInstallMessageHandler(starting.previous);
    startup = nullptr;
    // Started, Qt's messages on the way are passed on as they would have been.
    for (const auto& [type, category, text] : starting.held) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         category.empty() ? "default" : category.c_str());
        qt_message_output(type, context, QString::fromStdString(text));
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The windows keep their classic light colours whatever palette the desktop asks
    // for: their figures and links are black, red and blue on the button face.
    QApplication::setPalette(ClassicPalette());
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
        // The name a task bar shows for the program and for its minimised window.
        main->setWindowIconText(title_);
        SetLegacyIconName(main, title_);
        if (TClientArea* area = main->ClientArea()) {
            // A moment after the window has shown its first frame, once the rest of the
            // frame is on the screen too, the help is made ready while the user reads the
            // window, so that the first topic opens as fast as later ones. A topic asked
            // for sooner makes the viewer itself, as it always could.
            constexpr int helpReadyAfterMs = 250;
            QObject::connect(
                area, &TClientArea::FirstPainted, main,
                [main] {
                    QTimer::singleShot(helpReadyAfterMs, main, [main] { PrepareHelpViewer(main); });
                },
                Qt::SingleShotConnection);
        }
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
