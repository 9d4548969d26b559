// Saving what the user asks to keep: Qt's own file dialog (the same on every desktop,
// in Russian, and no portal between the program and the folder), and a file written
// whole or not at all.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QIODevice;
class QWidget;

// One kind of file the dialog offers: its name and its suffix ("PDF", "pdf").
struct TFileKind {
    QString Name;
    QString Suffix;
};

// Asks where to save, in Qt's own dialog titled `caption`, starting at `suggested` (a
// folder and a file name); the first kind is the one offered first, and a name typed
// without a suffix gets the chosen kind's. Returns the path chosen, or an empty string
// when the user cancelled.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const std::vector<TFileKind>& kinds);

// Replaces the dialog (for tests): the function answers in its place; an empty function
// restores it.
void SetSaveFileNameHandler(std::function<QString(const QString& suggested)> handler);

// Writes the file at `path` through `write`, which returns whether all went well: the
// file appears whole once everything is written, and a failure leaves any file that was
// there as it was. On failure, returns why, in Russian, naming the place; else empty.
QString WriteWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write);
