// What a screen reader is given where the readers that come with Qt 6.4 (Orca 43, on
// Debian 12) and with Qt 6.8 (Orca 48, on Debian 13) read differently.
//
// The words the program announces (Announce) go with the object a reader is told focused
// next. Up to Qt 6.7 they are that object's description, which the reader reads with the
// focus. Orca 48 keeps what it read of an object, so that a description changed without
// an event is read as it was, and passes over an object told focused that it follows
// already; Qt 6.8 sends announcements (AT-SPI's object:announcement), which Orca 48 says
// as they come. From Qt 6.8 on, the words go as an announcement right after the focus.
#pragma once

#include <QString>

class QAccessibleEvent;
class QAccessibleInterface;
class QWidget;

// Gives `words` to `object`, which is told focused right after: an announcement sent once
// the event in hand has been handled (Qt 6.8 on), and true; or false where the words are
// to ride on the object's description.
bool AnnounceAfterFocus(QAccessibleInterface* object, const QString& words);

// Tells a screen reader that `words` were selected in a text other than the control with
// the focus (the match a find field found in the text it finds in). Orca 43 says any
// selection change («… выделен»); Orca 48 passes over one outside the focus. So from Qt
// 6.8 on, the control with the focus announces the words with «выделен» after them, as
// Orca 43 says them; before, nothing is sent, for the reader says them itself.
void AnnounceSelectedElsewhere(QWidget* focused, const QString& words);

// The words an event tells a screen reader to say: an announcement's message, or the
// description of an object told focused.
QString AnnouncedWords(QAccessibleEvent* event);

// The name a status bar is read by as it takes the focus, where it has no name of its
// own. Orca 43 reads a focused status bar's items after its label and name; Orca 48
// reads its label and name alone. So from Qt 6.8 on, the status bar is named by what its
// items show; before, it has no name.
QString FocusedStatusBarName(QWidget* bar);
