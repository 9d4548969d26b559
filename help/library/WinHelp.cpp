// The help call of the window layer (Windows.h), answered by the help viewer: a topic
// opens in the viewer, and links out of the help go to the desktop as the program's own
// links do.
#include "Forms.h"
#include "HelpViewer.h"
#include "Windows.h"

#include <QPointer>

namespace {

std::function<void(const THelpCall&)>& HelpHandler() {
    static std::function<void(const THelpCall&)> handler;
    return handler;
}

// The viewer window is connected once, and a new one after it was closed.
void HandLinksOutToTheShell(THelpViewer* viewer) {
    static QPointer<THelpViewer> connected;
    if (viewer == nullptr || viewer == connected) {
        return;
    }
    connected = viewer;
    QObject::connect(viewer, &THelpViewer::LinkOutFollowed, viewer,
                     [viewer](const QString& address) {
                         ShellExecuteA(viewer, "open", address.toLatin1().constData(), nullptr,
                                       nullptr, SW_SHOW);
                     });
}

// A program that can open help has it made ready while the user reads its window, so
// that the first topic opens as fast as later ones.
const bool helpMadeReadyWhenIdle = [] {
    TApplication::AddIdleStartTask(PrepareHelpViewer);
    return true;
}();

} // namespace

void SetHelpHandler(std::function<void(const THelpCall&)> handler) {
    HelpHandler() = std::move(handler);
}

BOOL WinHelpA(HWND hWndMain, const char* lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    const THelpCall call{hWndMain, lpszHelp ? QString::fromUtf8(lpszHelp) : QString(), uCommand,
                         dwData};
    if (HelpHandler()) {
        HelpHandler()(call);
        return 1;
    }
    if (uCommand != HELP_CONTEXT) {
        return 0;
    }
    const bool shown = ShowHelpTopic(hWndMain, call.File, call.Data);
    HandLinksOutToTheShell(HelpViewerWindow());
    return shown ? 1 : 0;
}
