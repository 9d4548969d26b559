// The start-up's set-up on Windows: the system's font list needs no set-up ahead and its
// heap is shared by every thread already; the faces the windows are designed for, which
// Windows does not have, travel with the program in the folder "fonts" beside it.
#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

TFontSetup::TFontSetup() = default;

TFontSetup::~TFontSetup() = default;

void ShareOneHeap() {}

void AddCarriedFonts() {
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        // A face that does not load leaves its windows to the fitting of other faces.
        QFontDatabase::addApplicationFont(folder.filePath(name));
    }
}
