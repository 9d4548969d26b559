#include "Windows.h"

#include "HelpMarkup.h"
#include "HelpViewer.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace {

std::function<void(const THelpCall&)>& HelpHandler() {
    static std::function<void(const THelpCall&)> handler;
    return handler;
}

std::function<void(const TShellCall&)>& ShellHandler() {
    static std::function<void(const TShellCall&)> handler;
    return handler;
}

QString Text(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Links out of the help go to the desktop, as the program's own links do: the viewer
// window is connected once, and a new one after it was closed.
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

} // namespace

void SetHelpHandler(std::function<void(const THelpCall&)> handler) {
    HelpHandler() = std::move(handler);
}

void SetShellHandler(std::function<void(const TShellCall&)> handler) {
    ShellHandler() = std::move(handler);
}

BOOL WinHelpA(HWND hWndMain, const char* lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    const THelpCall call{hWndMain, Text(lpszHelp), uCommand, dwData};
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

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* /*lpParameters*/, const char* /*lpDirectory*/, int nShowCmd) {
    const TShellCall call{hwnd, Text(lpOperation), Text(lpFile), nShowCmd};
    if (ShellHandler()) {
        ShellHandler()(call);
        return 33;
    }
    // Only web addresses and one mail address are handed on; nothing else is opened or
    // run, and nothing is repaired.
    const QUrl url(call.File, QUrl::StrictMode);
    if (OutsideAddressFault(call.File.toStdString()) != TAddressFault::None || !url.isValid()) {
        return 2; // file not found
    }
    return QDesktopServices::openUrl(url) ? 33 : 31;
}
