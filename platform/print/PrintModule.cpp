// The print module: the print dialog and the printer, which only this library links.
#include "PrintModule.h"

#include <QPrintDialog>
#include <QPrinter>
#include <type_traits>

extern "C" Q_DECL_EXPORT TPrintOutcome
OrvennaPrintThroughDialog1(QWidget* parent, const QString& documentName,
                           const std::function<void(QPagedPaintDevice&)>& paint, QString* failure) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
#ifdef Q_OS_WIN
    // Windows' own print dialog prints to a printer only: where none is installed, Qt
    // falls back to a PDF file, which that dialog refuses without a word.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        return TPrintOutcome::NoPrinter;
    }
#endif
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return TPrintOutcome::Cancelled;
    }
    paint(printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        if (failure != nullptr) {
            *failure = printer.outputFileName().isEmpty() ? printer.printerName()
                                                          : printer.outputFileName();
        }
        return TPrintOutcome::Failed;
    }
    return TPrintOutcome::Printed;
}

static_assert(std::is_same_v<decltype(&OrvennaPrintThroughDialog1), TPrintThroughDialog>,
              "the module's function is the one the program looks up");
