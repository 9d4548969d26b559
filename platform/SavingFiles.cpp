/*
 * Asks for a save path and writes files whole. AskSaveFileName returns the test handler's answer
 * when one is set. Otherwise it runs a Qt file dialog whose filters come from the kinds and whose
 * default suffix follows the filter the user picks. WriteWholeFile writes through a QSaveFile,
 * which puts the file in place only on commit, and turns any failure into a Russian sentence,
 * using WhyNotOpened when the file could not be opened.
 */
#include "SavingFiles.h"

#include "QtTranslations.h"
#include "WindowHints.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

namespace {

std::function<QString(const QString&)>& Handler() {
    static std::function<QString(const QString&)> handler;
    return handler;
}

// Example: {"PDF", "pdf"} gives "PDF (*.pdf)". The filterSelected handler rebuilds this same
// string to find which kind was picked.
QString Filter(const TFileKind& kind) {
    return QStringLiteral("%1 (*.%2)").arg(kind.Name, kind.Suffix);
}

// Why the file at `path` could not be opened for writing, as far as the folder tells.
QString WhyNotOpened(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // Checked in this order, and the first that holds wins. The last line covers causes the folder
    // does not show.
    if (file.isDir()) {
        return QStringLiteral("«%1» — это папка, а не файл.").arg(path);
    }
    if (!folder.isDir()) {
        return QStringLiteral("папки «%1» нет.").arg(folder.filePath());
    }
    if (!folder.isWritable()) {
        return QStringLiteral("в папку «%1» нельзя записывать.").arg(folder.filePath());
    }
    if (file.exists() && !file.isWritable()) {
        return QStringLiteral("файл «%1» защищён от записи.").arg(path);
    }
    return QStringLiteral("файл «%1» не удалось создать.").arg(path);
}

} // namespace

void SetSaveFileNameHandler(std::function<QString(const QString&)> handler) {
    Handler() = std::move(handler);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                        const std::vector<TFileKind>& kinds) {
    if (Handler()) {
        // The handler is given only `suggested`; caption and kinds are not passed on.
        return Handler()(suggested);
    }
    LoadQtTranslations();
    QFileDialog dialog(parent, caption);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !UsesSystemFileDialog());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const TFileKind& kind : kinds) {
        filters << Filter(kind);
    }
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(kinds.empty() ? QString() : kinds.front().Suffix);
    // Captures dialog and kinds by reference, which stays valid because the dialog and its
    // connection end with this function.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        for (const TFileKind& kind : kinds) {
            if (filter == Filter(kind)) {
                dialog.setDefaultSuffix(kind.Suffix);
            }
        }
    });
    const QFileInfo start(suggested);
    // A suggested folder that does not exist is not set, so the dialog keeps its own starting
    // folder.
    if (QFileInfo(start.absolutePath()).isDir()) {
        dialog.setDirectory(start.absolutePath());
    }
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

QString WriteWholeFile(const QString& path, const std::function<bool(QIODevice&)>& write) {
    // A folder path is answered here, before QSaveFile is tried.
    if (QFileInfo(path).isDir()) {
        return WhyNotOpened(path);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return WhyNotOpened(path);
    }
    // The device's error is checked too, so a write failure that `write` did not report still
    // discards the temporary file.
    if (!write(file) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return QStringLiteral("файл «%1» не удалось записать до конца (нет места на диске?).")
            .arg(path);
    }
    if (!file.commit()) {
        return QStringLiteral("файл «%1» не удалось записать до конца (нет места на диске?).")
            .arg(path);
    }
    return QString();
}
