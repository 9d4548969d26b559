#include "WindowName.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ORVENNA_HAVE_XCB
#include "X11Connection.h"

#include <algorithm>
#include <cstring>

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
