// Printing, through the desktop's print dialog. Qt's print support is a library the
// program does not link: a small module of the program's own (print/PrintModule.cpp),
// which links it, is loaded the first time something is printed, so that neither the
// library nor the module weighs on the program's start.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QWidget;

// Prints through the system's print dialog; Qt's print support is loaded on first use.
// Returns true when something was printed, false when the user cancelled or it failed
// (the failure already told the user in a message box).
bool PrintThroughDialog(QWidget* parent, const QString& documentName,
                        const std::function<void(QPagedPaintDevice&)>& paint);

// The print module's file name, and the folders it is looked for in, first to last, for
// a program in `programFolder`: beside the program (the build), then the installed
// tree's library folder reached from there.
QString PrintModuleName();
QStringList PrintModuleFolders(const QString& programFolder);

// Looks for the module in `folders` instead (for tests); an empty list restores the
// folders around the program.
void SetPrintModuleFolders(const QStringList& folders);
