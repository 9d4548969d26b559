/*
 * Shows no help: ShowHelpTopic ignores its arguments and always returns false.
 */
#include "HelpViewer.h"

bool ShowHelpTopic(HWND, const QString&, ULONG_PTR) {
    return false;
}
