// A window's name on a system other than X11: the title Qt gives the window system is
// the only name it has, in UTF-16 whatever the locale.
#include "WindowName.h"

void KeepWindowNameInUtf8(QWindow*) {}
