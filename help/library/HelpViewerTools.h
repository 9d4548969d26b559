// The help viewer's tools beyond links and the history, apart from its window: the page
// «Содержание», a found word selected for a screen reader, and the printing of a page.
#pragma once

#include "HelpFile.h"

#include <QString>

class QTextBrowser;
class QTextDocument;
class QWidget;

// The title of the page that lists a help file's topics.
QString HelpContentsTitle();

// The page «Содержание» of the help file at `path`: its title as a heading, then every
// topic the reader shows, by title, a link each.
QString HelpContentsHtml(THelpBook& book, const QString& path);

// Selects in `browser` the word that starts at `at`, the text focused first, so that a
// screen reader names the topic, then reads the word; scrolls it into view.
void SelectWordAt(QTextBrowser* browser, int at);

// Prints the page `shown` through the print dialog, in `viewer`'s font at its own size.
void PrintHelpPage(QWidget* viewer, const QTextDocument* shown, const QString& title);
