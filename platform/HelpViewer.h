// The help viewer: a window of its own that shows topics of a help file.
#pragma once

#include "Windows.h"

#include <QString>

// Shows topic `context` of the help file `file` (a bare name, looked for beside the
// program and in its data directory), in the one viewer window. Returns whether the
// topic could be shown.
bool ShowHelpTopic(HWND owner, const QString& file, ULONG_PTR context);
