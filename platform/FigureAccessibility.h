// The layer's own part of what a screen reader is told of the things drawn on a client
// area (SetAccessibleItems in Accessibility.h): the area's interface, and the
// descriptions that announcements give the drawn items.
#pragma once

#include <QString>

class QAccessibleInterface;
class TClientArea;

// The client area's interface: the group of what is drawn on it, then its controls.
QAccessibleInterface* MakeAccessibleArea(TClientArea* area);

// Gives `target` the description `text` if it is a drawn item; whether it is one.
bool SetDrawnDescription(QAccessibleInterface* target, const QString& text);
