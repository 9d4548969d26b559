/*
 * Finds and loads the print module on demand and runs its print function. PrintThroughDialog loads
 * Qt's translations, asks LoadPrintModule for the function, and turns each outcome into a return
 * value or a message box. LoadPrintModule walks the folders from PrintModuleFolders in order, or
 * the list SetPrintModuleFolders stored. It caches the first function it resolves only while no
 * test folders are set, so a test searches afresh on every call.
 */
#include "Printing.h"

#include "FailureMessage.h"
#include "QtTranslations.h"
#include "print/PrintModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef ORVENNA_PRINT_MODULE
#define ORVENNA_PRINT_MODULE "orvenna_print.so"
#endif
#ifndef ORVENNA_MODULE_DIR
#define ORVENNA_MODULE_DIR "lib/orvenna/plugins"
#endif

namespace {

// A function-local static, so the list exists before any caller needs it. A non-empty list means
// test folders are in force.
QStringList& FoldersForTests() {
    static QStringList folders;
    return folders;
}

// The module's function, from the first folder that has a module that offers it; null
// where none does, and `why` then says what went wrong with the last one tried.
TPrintThroughDialog LoadPrintModule(QString* why) {
    // Kept across calls but ignored while test folders are set, so a test that changes folders
    // never gets a function found elsewhere.
    static TPrintThroughDialog loaded = nullptr;
    if (loaded != nullptr && FoldersForTests().isEmpty()) {
        return loaded;
    }
    const QStringList folders = FoldersForTests().isEmpty()
                                    ? PrintModuleFolders(QCoreApplication::applicationDirPath())
                                    : FoldersForTests();
    *why = QStringLiteral("файл %1 не найден").arg(PrintModuleName());
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(PrintModuleName());
        if (!QFile::exists(path)) {
            continue;
        }
        QLibrary module(path);
        // Once loaded, the module stays for the rest of the run.
        const auto function =
            reinterpret_cast<TPrintThroughDialog>(module.resolve(kPrintThroughDialogSymbol));
        if (function == nullptr) {
            *why = module.errorString();
            continue;
        }
        if (FoldersForTests().isEmpty()) {
            loaded = function;
        }
        return function;
    }
    return nullptr;
}

} // namespace

QString PrintModuleName() {
    return QStringLiteral(ORVENNA_PRINT_MODULE);
}

QStringList PrintModuleFolders(const QString& programFolder) {
    // Example: for /opt/app/bin this gives /opt/app/bin and /opt/app/lib/orvenna/plugins, with
    // cleanPath folding away the "..".
    return {QDir::cleanPath(programFolder), QDir::cleanPath(programFolder + QStringLiteral("/../") +
                                                            QString::fromUtf8(ORVENNA_MODULE_DIR))};
}

void SetPrintModuleFolders(const QStringList& folders) {
    FoldersForTests() = folders;
}

bool PrintThroughDialog(QWidget* parent, const QString& documentName,
                        const std::function<void(QPagedPaintDevice&)>& paint) {
    // Loaded first so that the print dialog the module opens shows Qt's strings in Russian.
    LoadQtTranslations();
    QString why;
    const TPrintThroughDialog print = LoadPrintModule(&why);
    if (print == nullptr) {
        ShowFailureMessage(parent, QStringLiteral("Печать недоступна: не удалось загрузить "
                                                  "модуль печати программы (%1).")
                                       .arg(why));
        return false;
    }
    QString failure;
    switch (print(parent, documentName, paint, &failure)) {
    case TPrintOutcome::Printed:
        return true;
    case TPrintOutcome::Cancelled:
        return false;
    case TPrintOutcome::NoPrinter:
        ShowFailureMessage(parent, QStringLiteral("Печать недоступна: в системе не установлен "
                                                  "ни один принтер."));
        return false;
    case TPrintOutcome::Failed:
        // Failed, and any value the cases do not name, leaves the switch for the message below,
        // which names the document and the module's own failure text.
        break;
    }
    ShowFailureMessage(parent, QStringLiteral("Не удалось напечатать «%1»: принтер или файл "
                                              "«%2» не принял документ.")
                                   .arg(documentName, failure));
    return false;
}
