/*
 * Carries out the result commands, each on the result for today's date from CurrentResult. Saving
 * asks for a path in the documents folder with PDF and text offered, picks a writer by the chosen
 * name, and passes it to WriteWholeFile, whose non-empty return is the reason for a failure. The
 * PDF and the printout are both drawn by PaintResult, and the text file and the clipboard both
 * take ResultText, so each pair gives the same content.
 */
#include "ResultCommands.h"

#include "Accessibility.h"
#include "FailureMessage.h"
#include "Printing.h"
#include "Result.h"
#include "SavingFiles.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QStandardPaths>

namespace {

// Sets up an A4 page with 20 mm margins on each side before PaintResult draws onto the writer.
bool WritePdf(QIODevice& file, const TResult& result) {
    QPdfWriter pdf(&file);
    pdf.setTitle(QStringLiteral("Результат теста"));
    pdf.setCreator(QStringLiteral("Orvenna"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    PaintResult(pdf, result);
    return true;
}

bool WriteText(QIODevice& file, const TResult& result) {
    const QByteArray text = ResultText(result).toUtf8();
    // Succeeds only when every byte went out; a short write or -1 counts as failure.
    return file.write(text) == text.size();
}

} // namespace

void SaveResult(QWidget* parent) {
    const TResult result = CurrentResult(QDate::currentDate());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = AskSaveFileName(parent, QStringLiteral("Сохранить результат"),
                                         QDir(documents).filePath(ResultFileName(result.Date)),
                                         {{QStringLiteral("Документ PDF"), QStringLiteral("pdf")},
                                          {QStringLiteral("Текст"), QStringLiteral("txt")}});
    if (path.isEmpty()) {
        return;
    }
    // Any other name, such as result.PDF or one with no extension, is saved as PDF.
    const bool asText = path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    const QString failure = WriteWholeFile(path, [&](QIODevice& file) {
        return asText ? WriteText(file, result) : WritePdf(file, result);
    });
    if (!failure.isEmpty()) {
        ShowFailureMessage(parent, QStringLiteral("Результат не сохранён: ") + failure);
        return;
    }
    // Native separators let the announced path match what the platform shows.
    Announce(QStringLiteral("Результат сохранён: ") + QDir::toNativeSeparators(path));
}

void PrintResult(QWidget* parent) {
    const TResult result = CurrentResult(QDate::currentDate());
    PrintThroughDialog(parent, QStringLiteral("Результат теста"),
                       [&](QPagedPaintDevice& device) { PaintResult(device, result); });
}

void CopyResult() {
    QGuiApplication::clipboard()->setText(ResultText(CurrentResult(QDate::currentDate())));
}
