// The one help viewer window behind WinHelpA (Windows.h): made ahead while the program
// is idle, shown and placed for each topic asked for, used again for the next, and made
// anew once it was closed.
#pragma once

#include "HelpFile.h"

#include <QString>

class QWidget;
class THelpViewer;

// Shows topic `context` of the help file `file` (a bare name, looked for beside the
// program and in its data directory), in the one viewer window. Returns whether the
// topic could be shown.
bool ShowHelpTopic(QWidget* owner, const QString& file, THelpContext context);

// Makes ready, while the program is idle, what the first topic of `owner`'s help needs:
// the viewer window is made, hidden, in `owner`'s typeface, so that the first topic opens
// nearly as fast as later ones. SQLite is left to the first topic: loaded, it would be
// held (about 256 KiB) by every run, most of which open no help, and it takes the first
// topic only about 2 ms. Does nothing once the viewer exists.
void PrepareHelpViewer(QWidget* owner);

// The viewer window, or nullptr before the first topic was asked for.
THelpViewer* HelpViewerWindow();

// Closes the viewer window and forgets its history.
void CloseHelpViewer();
