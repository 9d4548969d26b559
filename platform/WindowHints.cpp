#include "WindowHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

const char* PreferredPlatforms() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        return nullptr;
    }
    return "xcb;wayland";
}

bool UsesSystemFileDialog() {
    return false;
}

Qt::WindowFlags FixedFrameFlags() {
    return {};
}

namespace {

constexpr char kHeld[] = "orvennaSizeHeld";

// Holds a window to its height, and to at least its width, until its first frame is on the
// screen, then gives it back the limits it had. A tiling compositor floats a window whose
// height or width cannot change; the width is left free so that a stacking one sees a
// window it may maximize from the first, as it is after: a window that becomes
// maximizable only once it is shown gets a title bar whose buttons are laid out for
// fewer (KWin's then has its maximize button where the close button belongs).
class TSizeHold : public QObject {
  public:
    explicit TSizeHold(QWidget* window)
        : QObject(window), window_(window), minimum_(window->minimumSize()),
          maximum_(window->maximumSize()) {
        window->setProperty(kHeld, true);
        window->setMinimumSize(window->size());
        window->setMaximumHeight(window->height());
        window->windowHandle()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first frame is drawn and committed as the exposed window is painted, after
        // the filter has seen the event: the limits go back once that is done.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                window_->setMinimumSize(minimum_);
                window_->setMaximumSize(maximum_);
                window_->setProperty(kHeld, false);
                deleteLater();
            });
        }
        return false;
    }

  private:
    QWidget* window_;
    QSize minimum_;
    QSize maximum_;
};

void DeclareDialogType(QWidget* window);

} // namespace

void FloatAtItsSize(QWidget* window) {
    if (!window || window->isVisible()) {
        return;
    }
    window->winId();
    if (CanPlaceWindows()) {
        DeclareDialogType(window);
    } else if (!window->property(kHeld).toBool()) {
        new TSizeHold(window);
    }
}

#ifdef ORVENNA_HAVE_XCB
#include "X11Connection.h"

#include <algorithm>
#include <cstdlib>

namespace {

void DeclareDialogType(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    const xcb_atom_t type = connection ? X11Atom(connection, "_NET_WM_WINDOW_TYPE") : 0;
    const xcb_atom_t dialog = connection ? X11Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG") : 0;
    if (type == XCB_ATOM_NONE || dialog == XCB_ATOM_NONE) {
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), type,
                        XCB_ATOM_ATOM, 32, 1, &dialog);
    xcb_flush(connection);
}

} // namespace

QRect FrameOnScreen(const QWidget* window) {
    QRect frame = window->frameGeometry();
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->windowHandle()) {
        return frame;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection,
        xcb_translate_coordinates(connection, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (place) {
        const QPoint actual =
            QPointF(QPointF(place->dst_x, place->dst_y) / window->devicePixelRatioF()).toPoint();
        frame.translate(actual - window->geometry().topLeft());
    }
    std::free(place);
    return frame;
}

void SetLegacyIconName(QWidget* window, const QString& name) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window) {
        return;
    }
    const QByteArray text = name.toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8, std::uint32_t(text.size()),
                        text.constData());
    xcb_flush(connection);
}

void SkipTaskBar(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window) {
        return;
    }
    // Before the window is shown its state is a property of its own, which Qt keeps when
    // it adds the states it knows of.
    const xcb_atom_t state = X11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = X11Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool present = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        present = std::find(atoms, atoms + count, skip) != atoms + count;
    }
    std::free(reply);
    if (!present) {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1,
                            &skip);
    }
    xcb_flush(connection);
}

#else

namespace {
void DeclareDialogType(QWidget*) {}
} // namespace

QRect FrameOnScreen(const QWidget* window) {
    return window->frameGeometry();
}
void SetLegacyIconName(QWidget*, const QString&) {}
void SkipTaskBar(QWidget*) {}

#endif
