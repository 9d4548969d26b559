// libFuzzer harness: whole files as the help file Base.db, opened by the help viewer at
// every topic the program asks for, with a link of what it shows followed, its contents
// page and a search.
//
// Whatever the file holds, the viewer must neither crash nor show an unclean topic:
// either a topic with a clean title, whose page links only to topics, web and mail
// addresses, or a message that says why there is none.
#include "CleanText.h"
#include "FuzzApplication.h"
#include "HelpMarkup.h"
#include "HelpSearchBox.h"
#include "HelpViewer.h"
#include "HelpViewerAccessibility.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* folder = nullptr;
THelpViewer* viewer = nullptr;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "Broken promise of the help viewer: %s\n", what);
        std::abort();
    }
}

// The link targets of the page the viewer shows.
QStringList Links() {
    QStringList links;
    for (QTextBlock block = viewer->Browser()->document()->begin(); block.isValid();
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor()) {
                links << format.anchorHref();
            }
        }
    }
    return links;
}

bool Followable(const QString& link) {
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("topic") || scheme == QLatin1String("http") ||
           scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

void CheckShown() {
    if (viewer->Error() == THelpError::None) {
        const QByteArray title = viewer->Title().toUtf8();
        Require(!title.isEmpty(), "a topic without a title");
        Require(IsCleanText(std::string_view(title.constData(), std::size_t(title.size())), false),
                "a topic whose title is not clean text");
    } else {
        Require(viewer->Title().isEmpty(), "a title shown beside an error");
    }
    for (const QString& link : Links()) {
        Require(Followable(link), "a link to something other than a topic or an address");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
    StartFuzzApplication((*argv)[0]);
    static QTemporaryDir temporary;
    folder = &temporary;
    SetHelpFolders({folder->path()});
    // A viewer of its own, whose links out go nowhere: nothing is handed to the desktop.
    InstallHelpViewerAccessibility();
    viewer = new THelpViewer;
    viewer->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(folder->filePath(QStringLiteral("Base.db")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
            std::abort();
        }
    }
    QStringList links;
    for (const THelpContext context : {10, 20, 30, 40, 50, 60}) {
        viewer->Open(QStringLiteral("Base.db"), context);
        CheckShown();
        links += Links();
    }
    // The contents page, every topic by its title, and a search across them.
    viewer->ShowContents();
    CheckShown();
    viewer->SearchBox()->Forget();
    emit viewer->SearchBox()->textEdited(QStringLiteral("а б"));
    // The first link of the topics, as a click on it follows it, and back again.
    if (!links.isEmpty()) {
        viewer->FollowLink(QUrl(links.front()));
        CheckShown();
        viewer->Back();
        CheckShown();
    }
    QCoreApplication::processEvents(); // lays the last page out and paints it
    return 0;
}
