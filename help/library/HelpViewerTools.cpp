#include "HelpViewerTools.h"

#include "Accessibility.h"
#include "HelpFind.h"
#include "Printing.h"

#include <QAccessible>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <memory>

QString HelpContentsTitle() {
    return QStringLiteral("Содержание");
}

QString HelpContentsHtml(THelpBook& book, const QString& path) {
    QString links;
    for (const THelpContext context : book.Contexts(path)) {
        const THelpTopic topic = book.Topic(path, context);
        if (topic.Error == THelpError::None) {
            links += QStringLiteral("<p><a href=\"topic:%1\">%2</a></p>")
                         .arg(context)
                         .arg(topic.Title.toHtmlEscaped());
        }
    }
    return QStringLiteral("<h2>%1</h2>%2").arg(HelpContentsTitle(), links);
}

void SelectWordAt(QTextBrowser* browser, int at) {
    const QString text = browser->toPlainText();
    int end = at;
    while (end < text.size() && IsFindWordCharacter(text.at(end))) {
        ++end;
    }
    // The text takes the focus before the word is selected, so that a screen reader names
    // the topic it comes to, then reads the word. The topic's text is a new object to the
    // reader: if the text has the focus already, it is told focused now.
    if (browser->hasFocus()) {
        TellAccessibility(QAccessibleEvent(browser, QAccessible::Focus));
    } else {
        browser->setFocus(Qt::OtherFocusReason);
    }
    QTextCursor cursor(browser->document());
    cursor.setPosition(at);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    browser->setTextCursor(cursor);
    browser->ensureCursorVisible();
    QTimer::singleShot(0, browser, [browser] { browser->ensureCursorVisible(); });
}

void PrintHelpPage(QWidget* viewer, const QTextDocument* shown, const QString& title) {
    // The page as it shows, title and headings included, in the viewer's font at its
    // own size, whatever the zoom.
    const std::unique_ptr<QTextDocument> page(shown->clone());
    page->setDefaultFont(viewer->font());
    PrintThroughDialog(viewer, title, [&page](QPagedPaintDevice& device) { page->print(&device); });
}
