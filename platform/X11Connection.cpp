/*
 * Reaches the X server through the connection Qt already holds; both functions answer nothing
 * usable where Qt runs another platform or the server gives no reply.
 */
#include "X11Connection.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

xcb_connection_t* X11Connection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name) {
    // Passing 0 for only_if_exists has the server create a missing atom; waiting for the reply
    // costs one round trip per name.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
