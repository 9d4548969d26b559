// The window's name as the oldest readers of it see it. Qt writes a window's title to
// _NET_WM_NAME in UTF-8 and to WM_NAME in an encoding that depends on the locale Xlib
// was set up in: compound text, or under LANG=C the title's UTF-8 bytes labelled as
// Latin-1. Task lists and tools that read WM_NAME in another locale than the program's
// show either as garbage. Where the window system is not X11 this does nothing.
#pragma once

class QWindow;

// Writes the window's title to WM_NAME as UTF-8 (UTF8_STRING), now and after every
// change of the title, wherever the title is not plain ASCII (which Qt writes as it is).
// The window must have been created.
void KeepWindowNameInUtf8(QWindow* window);
