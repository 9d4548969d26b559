#include "ClientArea.h"

#include "FormEvents.h"
#include "Forms.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

using namespace form_events;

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
        DrawInvalid(event->region());
    }
    ShowSurface(event->region());
    if (!painted_) {
        painted_ = true;
        emit FirstPainted();
    }
}

void TClientArea::DrawInvalid(const QRegion& painted) {
    // The window system erases the area in the window's colour, then the form's paint
    // event draws on it, with the canvas clipped to that area. Where the scale is not
    // whole, the blocks of pixels outside an area reach into it, so the whole area is
    // drawn again. As in a window that clips its children, what the controls on the
    // area cover is theirs: it is neither erased nor shown.
    const QRect area = WholeScale() ? invalid_.boundingRect() : rect();
    const QRegion erased = (WholeScale() ? invalid_ : QRegion(area)) & painted;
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

void TClientArea::ShowSurface(const QRegion& painted) {
    // The image's pixels go to the screen's one to one: from the whole device pixel at
    // or above the area's place, which lies between two where the scale is not whole.
    QPainter painter(this);
    const qreal scale = canvas_.Scale();
    const QPointF place = QPointF(mapTo(window(), QPoint(0, 0))) * scale;
    const QPointF shift(place.x() - std::floor(place.x()), place.y() - std::floor(place.y()));
    for (const QRect& part : painted) {
        painter.setClipRect(part);
        painter.drawImage(QRectF(-shift / scale, QSizeF(surface_.size()) / scale), surface_,
                          QRectF(surface_.rect()));
    }
    // Under the controls, beyond the image, the area shows the window's colour to any
    // control that does not fill its own background.
    painter.setClipping(false);
    const QColor window = palette().color(QPalette::Window);
    for (const QRect& part : painted - QRect(QPoint(), canvas_.LogicalSize())) {
        painter.fillRect(part, window);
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
