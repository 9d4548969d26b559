// What a desktop's window manager and task bar read of a window beyond what Qt tells
// them: the legacy icon name, and a window's absence from the task bar. Where the window
// system is not X11 these do nothing. And what differs between the window systems the
// program runs on: which one it asks Qt for, and whether it may place its windows.
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QString>

class QWidget;

// Sets WM_ICON_NAME, the name older task bars and pagers show for the window (Qt sets
// only _NET_WM_ICON_NAME). The window must have been created.
void SetLegacyIconName(QWidget* window, const QString& name);

// Asks that the window have no task-bar entry of its own (_NET_WM_STATE_SKIP_TASKBAR).
// Call it before each showing: a window manager forgets it when the window is hidden.
void SkipTaskBar(QWidget* window);

// The flags that give a window of fixed size the frame its system draws for one, beyond
// Qt's flags for its title bar: none on X11 and Wayland, where the window's fixed size
// tells the desktop; on Windows the thin frame without sizing borders.
Qt::WindowFlags FixedFrameFlags();

// The platforms Qt is to try, in order, as its -platform argument; nullptr leaves the
// choice to Qt. Where the user names none (QT_QPA_PLATFORM) and an X server is there
// (DISPLAY, which a Wayland desktop sets for its XWayland), X comes first: there the
// desktop draws the windows' title bars, offers no maximize on a fixed-size window, and
// places, centres and stacks the windows as the program asks. Wayland is the fallback.
const char* PreferredPlatforms();

// Whether the program may place its windows itself. A Wayland client cannot: the
// compositor places every window, and the positions Qt reports are the ones asked for,
// not where the windows are.
inline bool CanPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Asks a tiling desktop to float the window at its size, as it floats a dialog, while a
// stacking one keeps it a window of its own with its own task-bar entry. On X the window
// is typed a dialog (_NET_WM_WINDOW_TYPE_DIALOG) that belongs to no other window (no
// WM_TRANSIENT_FOR, which would take it off the task bar); on Wayland, where a window has
// no type, it holds its height (minimum = maximum) and at least its width until it has
// shown its first frame, by which the compositor decides, and may be resized after. Call
// it before each showing.
void FloatAtItsSize(QWidget* window);

// Whether a file is chosen in the system's own file dialog. On Windows it is; on X11 Qt's
// dialog is used, the same on every desktop and in the program's colours.
bool UsesSystemFileDialog();

// Where the window's frame is on the screen. On X the server is asked where the window
// is: a window manager that places a window without telling it (XWayland's in Weston)
// leaves Qt with the place the program asked for.
QRect FrameOnScreen(const QWidget* window);
