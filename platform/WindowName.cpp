#include "WindowName.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ORVENNA_HAVE_XCB
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

constexpr char kKept[] = "_orvenna_window_name_kept";

// Qt writes a title in ASCII as it is (STRING); any other as compound text or as the
// Latin-1 reading of its UTF-8 bytes, depending on the locale Xlib was set up in (Qt
// may itself change the process's locale at start-up), which a reader in another
// locale, or in the C locale, cannot show. Such a title is written again in UTF-8.
bool ReadsWholeAsQtWroteIt(const QString& title) {
    return std::all_of(title.begin(), title.end(), [](QChar c) { return c.unicode() < 0x80; });
}

void WriteWindowName(QWindow* window) {
    if (ReadsWholeAsQtWroteIt(window->title())) {
        return;
    }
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
    if (!window || window->property(kKept).toBool()) {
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
