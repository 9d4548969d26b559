// The window hints on a system other than X11 (Windows): the window system itself keeps
// owned windows off the task bar and knows each window's frame, so nothing is added to
// what Qt tells it, and Qt chooses the system's own platform.
#include "WindowHints.h"

#include <QWidget>

const char* PreferredPlatforms() {
    return nullptr;
}

bool UsesSystemFileDialog() {
    return true;
}

Qt::WindowFlags FixedFrameFlags() {
    return Qt::MSWindowsFixedSizeDialogHint;
}

void FloatAtItsSize(QWidget*) {}

QRect FrameOnScreen(const QWidget* window) {
    return window->frameGeometry();
}

void SetLegacyIconName(QWidget*, const QString&) {}

void SkipTaskBar(QWidget*) {}
