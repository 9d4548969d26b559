// Telling the user that something they asked for could not be done (a save, a print):
// a warning box over their window, captioned with the program's title, which a screen
// reader reads out as it appears.
#pragma once

#include <QString>
#include <functional>

class QWidget;

void ShowFailureMessage(QWidget* parent, const QString& text);

// Replaces the box (for tests: it waits for a key); an empty function restores it.
void SetFailureMessageHandler(std::function<void(const QString& text)> handler);
