// The window's name as the oldest readers of it see it. Qt writes a window's title to
// _NET_WM_NAME in UTF-8 and to WM_NAME in the encoding of the locale the program runs
// in: under LANG=C or POSIX that labels the title's UTF-8 bytes as Latin-1, and task
// lists and tools that read WM_NAME show them as such. Where the window system is not
// X11 this does nothing.
#pragma once

class QWindow;

// Writes the window's title to WM_NAME as UTF-8 (UTF8_STRING), now and after every
// change of the title, where the locale is not UTF-8. The window must have been created.
void KeepWindowNameInUtf8(QWindow* window);
