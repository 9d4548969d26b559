#include "WindowName.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ORVENNA_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <xcb/xcb.h>

namespace {

constexpr char kKept[] = "_orvenna_window_name_kept";

void WriteWindowName(QWindow* window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->handle()) {
        return;
    }
    constexpr char name[] = "UTF8_STRING";
    xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    if (utf8) {
        const QByteArray title = window->title().toUtf8();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                            XCB_ATOM_WM_NAME, utf8->atom, 8, std::uint32_t(title.size()),
                            title.constData());
        xcb_flush(connection);
    }
    std::free(utf8);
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
