// Qt's own connection to the X server, for the few requests the layer makes beyond Qt's
// (WindowHints, WindowName). Built only where the window system may be X11.
#pragma once

#include <xcb/xcb.h>

// Qt's connection to the X server; nullptr where the program runs on another window
// system.
xcb_connection_t* X11Connection();

// The atom named `name`; XCB_ATOM_NONE if the server gives none.
xcb_atom_t X11Atom(xcb_connection_t* connection, const char* name);
