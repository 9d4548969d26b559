// The caret of a text box that keeps one for the keys (so that a screen reader reads the
// text line by line) but draws none. A caret of no width is drawn as nothing at a whole
// scale, but as a line one device pixel wide at a fractional one (125 %, 150 %): Qt
// shows it whenever the box has the focus, a key or the mouse has moved the caret, or
// the program has set it. After each of those the box hides it again.
#pragma once

#include <QEvent>

class QTextEdit;

// Whether the box shows its caret again after `event`, which it has just handled.
bool ShowsCaretAfter(const QEvent* event);

// Hides the box's caret until it next shows it; the caret keeps its place and the keys
// go on moving it.
void HideCaret(QTextEdit* edit);
