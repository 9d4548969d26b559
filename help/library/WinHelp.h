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
// SQLite is loaded and the viewer window made, hidden, in `owner`'s typeface, so that
// the first topic opens as fast as later ones. Does nothing once the viewer exists.
void PrepareHelpViewer(QWidget* owner);

// The viewer window, or nullptr before the first topic was asked for.
THelpViewer* HelpViewerWindow();

// Closes the viewer window and forgets its history.
void CloseHelpViewer();
