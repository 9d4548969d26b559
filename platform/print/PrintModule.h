// What the print module (a library of its own, linked to Qt's print support) offers the
// program, which loads it on first use: one function, looked up by this name.
#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QWidget;

// What became of a print.
// NoPrinter: the system's dialog prints to printers only, and none is installed.
enum class TPrintOutcome : int { Cancelled = 0, Printed = 1, Failed = 2, NoPrinter = 3 };

// Shows the print dialog and prints what `paint` draws on the printer the user chose;
// on failure, `failure` names the printer or the file that could not be printed to.
using TPrintThroughDialog = TPrintOutcome (*)(QWidget* parent, const QString& documentName,
                                              const std::function<void(QPagedPaintDevice&)>& paint,
                                              QString* failure);

// The function's name in the module; a new version of it gets a new name.
constexpr const char* kPrintThroughDialogSymbol = "OrvennaPrintThroughDialog1";
