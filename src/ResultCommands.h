// The «Тест» menu's commands for the result shown: save it to a file, print it, copy it
// whole to the clipboard. Each works on the result as Result.h makes it.
#pragma once

class QWidget;

// Asks where, in Qt's own file dialog, and saves a PDF there, or UTF-8 text where the
// name ends in .txt; tells a screen reader where it went, or the user why it failed.
void SaveResult(QWidget* parent);
// Prints through the system's print dialog.
void PrintResult(QWidget* parent);
// Puts the result's text on the clipboard.
void CopyResult();
