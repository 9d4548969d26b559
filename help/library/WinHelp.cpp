// The help call of the window layer (Windows.h), answered by the help viewer: a topic
// opens in the one viewer window, and links out of the help go to the desktop as the
// program's own links do.
#include "WinHelp.h"

#include "Forms.h"
#include "HelpViewer.h"
#include "HelpViewerAccessibility.h"
#include "WindowHints.h"
#include "WindowName.h"
#include "Windows.h"

#include <QLayout>
#include <QPointer>

namespace {

QPointer<THelpViewer>& Viewer() {
    static QPointer<THelpViewer> viewer;
    return viewer;
}

// The viewer made ahead of the first topic (PrepareHelpViewer), until it is asked for,
// and the typeface it was made in.
struct TPrepared {
    QPointer<THelpViewer> Viewer;
    QFont Face;
};

TPrepared& Prepared() {
    static TPrepared prepared;
    return prepared;
}

// The viewer's text shows in the program's typeface, at the desktop's size.
QFont ViewerFace(const QWidget* owner) {
    QFont face = QApplication::font();
    if (owner != nullptr) {
        face.setFamilies(owner->window()->font().families());
    }
    return face;
}

THelpViewer* MakeViewer(const QFont& face) {
    // The window belongs to no other: it goes when the application does. Asked for once,
    // however often a viewer is made again after one was closed or given way.
    static const bool closedAtExit = (qAddPostRoutine(CloseHelpViewer), true);
    Q_UNUSED(closedAtExit);
    InstallHelpViewerAccessibility();
    return new THelpViewer(face);
}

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

bool ShowHelpTopic(QWidget* owner, const QString& file, THelpContext context) {
    if (!Viewer()) {
        const QFont face = ViewerFace(owner);
        TPrepared& prepared = Prepared();
        if (prepared.Viewer && prepared.Face == face) {
            Viewer() = prepared.Viewer;
        } else {
            delete prepared.Viewer.data();
            Viewer() = MakeViewer(face);
        }
        prepared.Viewer = nullptr;
    }
    THelpViewer* viewer = Viewer();
    // The text is laid out once, at the width it is shown at: the window is placed and
    // sized, and its controls are given their sizes, before the topic goes in.
    viewer->PlaceBeside(owner);
    viewer->layout()->activate();
    const bool shown = viewer->Open(file, context);
    viewer->setWindowState(viewer->windowState() & ~Qt::WindowMinimized);
    FloatAtItsSize(viewer);
    viewer->show();
    viewer->KeepInsideOnceFramed();
    KeepWindowNameInUtf8(viewer->windowHandle());
    viewer->raise();
    viewer->activateWindow();
    return shown;
}

void PrepareHelpViewer(QWidget* owner) {
    TPrepared& prepared = Prepared();
    if (Viewer() || prepared.Viewer) {
        return;
    }
    prepared.Face = ViewerFace(owner);
    prepared.Viewer = MakeViewer(prepared.Face);
    // Styled and laid out as it will be shown: only the topic and the window are left.
    prepared.Viewer->ensurePolished();
    for (QWidget* part : prepared.Viewer->findChildren<QWidget*>()) {
        part->ensurePolished();
    }
    prepared.Viewer->layout()->activate();
}

THelpViewer* HelpViewerWindow() {
    return Viewer();
}

void CloseHelpViewer() {
    delete Viewer().data();
    delete Prepared().Viewer.data();
}
