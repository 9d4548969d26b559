// What a desktop's window manager and task bar read of a window beyond what Qt tells
// them: the legacy icon name, and a window's absence from the task bar. Where the window
// system is not X11 these do nothing.
#pragma once

class QString;
class QWidget;

// Sets WM_ICON_NAME, the name older task bars and pagers show for the window (Qt sets
// only _NET_WM_ICON_NAME). The window must have been created.
void SetLegacyIconName(QWidget* window, const QString& name);

// Asks that the window have no task-bar entry of its own (_NET_WM_STATE_SKIP_TASKBAR).
// Call it before each showing: a window manager forgets it when the window is hidden.
void SkipTaskBar(QWidget* window);
