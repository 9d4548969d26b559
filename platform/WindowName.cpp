#include "WindowName.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ORVENNA_HAVE_XCB
#include "X11Connection.h"

#include <cstring>
#include <langinfo.h>

namespace {

constexpr char kKept[] = "_orvenna_window_name_kept";

void WriteWindowName(QWindow* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->handle()) {
        return;
    }
    const xcb_atom_t utf8 = X11Atom(connection, "UTF8_STRING");
    if (utf8 != XCB_ATOM_NONE) {
        const QByteArray title = window->title().toUtf8();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                            XCB_ATOM_WM_NAME, utf8, 8, std::uint32_t(title.size()),
                            title.constData());
        xcb_flush(connection);
    }
}

} // namespace

void KeepWindowNameInUtf8(QWindow* window) {
    // In a UTF-8 locale Qt's own WM_NAME is right: nothing to do, and no request made.
    if (!window || window->property(kKept).toBool() ||
        std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        return;
    }
    window->setProperty(kKept, true);
    // Qt writes WM_NAME as the title changes, then tells of the change: written again
    // after it, ours stands.
    QObject::connect(window, &QWindow::windowTitleChanged, window,
                     [window] { WriteWindowName(window); });
    WriteWindowName(window);
}

#else

void KeepWindowNameInUtf8(QWindow*) {}

#endif
