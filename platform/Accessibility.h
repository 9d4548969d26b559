// What a screen reader is told about the windows: the things a program draws on a
// client area, which the window system cannot see for itself (FigureAccessibility.cpp),
// the roles of the layer's windows and controls (dialogs, menus, status bars, labels
// used as links), and announcements (Accessibility.cpp).
#pragma once

#include "Graphics.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAccessibleEvent;
class QLabel;
class TClientArea;

// One thing drawn on a client area, as a screen reader is told it.
struct TAccessibleItem {
    QString Name;
    TRect Bounds;          // client pixels
    bool Focused = false;  // the item the keys act on, shown highlighted
    bool Available = true; // false: gone from the window, nothing can be done with it
    friend bool operator==(const TAccessibleItem&, const TAccessibleItem&) = default;
};

// The items as they stand now, in the order they stand on the area.
using TAccessibleItemsSource = std::function<std::vector<TAccessibleItem>()>;

// Makes what is drawn on `area` a group called `name`, whose items `source` gives. The
// source is asked again after each event in which the area was drawn on, and every
// change is told: a new name, a new state, and the focus moving to an item.
void SetAccessibleItems(TClientArea* area, const QString& name, TAccessibleItemsSource source);

// Shows `watcher` every event told about drawn items, and tells them even when no
// screen reader listens (for tests: Qt's offscreen platform has no accessibility bus);
// an empty function ends it.
void WatchAccessibility(std::function<void(QAccessibleEvent*)> watcher);

// Has a screen reader say `text` with the next object it is told focused, as that
// object's description or an announcement right after it (AnnouncedWords.h): the
// control that takes the keyboard focus or an item drawn on a client area. If nothing
// takes the focus in the event being handled, the object that has it is told focused
// again once no menu is open, which a reader that had followed a menu speaks. The
// description is taken back when the focus moves on.
void Announce(const QString& text);

// A line that tells how what the user just did came out (a count of matches, say), and
// that a screen reader says each time it changes, wherever the keyboard focus is: the
// reader is told it as a notification in a status bar, which it says as it shows, without
// naming its kind. (Through the desktop's bridge a reader says no new name or description,
// not even of the control that has the focus.)
class TStatusLine : public QWidget {
    Q_OBJECT
  public:
    explicit TStatusLine(QWidget* parent);

    QString Text() const;
    // Shows `text`; a screen reader says it, unless it is empty.
    void SetText(const QString& text);

  private:
    QLabel* label_;
};

// Makes `label` the control that labels `control` (a status bar) for a screen reader,
// which reads what the label shows when it comes to the control.
void SetAccessibleLabel(QWidget* control, QWidget* label);

// Whether anyone listens: a screen reader on the desktop's bus, or a test's watcher.
bool AccessibilityListened();

// Tells a screen reader, and a test's watcher, the event. An object told focused is the
// one the reader follows, and takes the words Announce() has waiting.
void TellAccessibility(QAccessibleEvent&& event);

// Whether `control` is what a screen reader was last told has the focus.
bool ToldFocused(QWidget* control);

// Makes `form`'s accessible interface anew, from its settings as they now are. Qt may
// have made it before they were all set (Qt 6.8 does as the title is set), and keeps
// what it made; a form whose border says "dialog" is a dialog to a screen reader.
void RenewAccessibleForm(QWidget* form);

// Registers the layer's accessible interfaces with Qt; the application does it once.
void InstallAccessibility();
