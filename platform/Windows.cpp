#include "Windows.h"

#include "OutsideAddress.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const TShellCall&)>& ShellHandler() {
    static std::function<void(const TShellCall&)> handler;
    return handler;
}

QString Text(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

void SetShellHandler(std::function<void(const TShellCall&)> handler) {
    ShellHandler() = std::move(handler);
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
