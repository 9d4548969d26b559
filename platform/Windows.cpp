#include "Windows.h"

#include "HelpViewer.h"

#include <QDesktopServices>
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
    return ShowHelpTopic(hWndMain, call.File, call.Data) ? 1 : 0;
}

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* /*lpParameters*/, const char* /*lpDirectory*/, int nShowCmd) {
    const TShellCall call{hwnd, Text(lpOperation), Text(lpFile), nShowCmd};
    if (ShellHandler()) {
        ShellHandler()(call);
        return 33;
    }
    // Only web and mail addresses are handed on; nothing else is opened or run.
    const QUrl url(call.File, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto"))) {
        return 2; // file not found
    }
    return QDesktopServices::openUrl(url) ? 33 : 31;
}
