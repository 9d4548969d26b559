// The help viewer's ways through its topics besides links and the history: the page
// «Содержание», the search across topics, and the find bar in the topic shown; and the
// printing of the topic.
#include "Accessibility.h"
#include "HelpFind.h"
#include "HelpFindBar.h"
#include "HelpSearchBox.h"
#include "HelpViewer.h"
#include "Printing.h"

#include <QAccessible>
#include <QAction>
#include <QBoxLayout>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

constexpr const char* ContentsTitle = "Содержание";

} // namespace

void THelpViewer::MakeContentsAndSearch(QBoxLayout* buttons) {
    auto* showContents = new QAction(QString::fromUtf8(ContentsTitle), this);
    showContents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    showContents->setToolTip(QStringLiteral("Содержание (Alt+Home)"));
    connect(showContents, &QAction::triggered, this, &THelpViewer::ShowContents);
    contents_ = new QToolButton(this);
    contents_->setDefaultAction(showContents);
    contents_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    contents_->setAutoRaise(true);
    buttons->insertWidget(2, contents_);

    auto* print = new QAction(QStringLiteral("Печать"), this);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setToolTip(QStringLiteral("Напечатать раздел (Ctrl+P)"));
    connect(print, &QAction::triggered, this, &THelpViewer::Print);
    print_ = new QToolButton(this);
    print_->setDefaultAction(print);
    print_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    print_->setAutoRaise(true);
    buttons->insertWidget(3, print_);

    // The list of results goes between the buttons and the text.
    auto* layout = qobject_cast<QBoxLayout*>(this->layout());
    searchBox_ = new THelpSearchBox(this, layout, 1, [this] { return Pages(); });
    buttons->addWidget(searchBox_, 1);
    connect(searchBox_, &THelpSearchBox::TopicChosen, this, &THelpViewer::OpenFound);

    setTabOrder(back_, forward_);
    setTabOrder(forward_, contents_);
    setTabOrder(contents_, print_);
    setTabOrder(print_, searchBox_);
    setTabOrder(searchBox_, browser_);
}

void THelpViewer::ShowContents() {
    if (current_ < history_.size()) {
        Visit(TPlace{history_[current_].Name, 0, 0, true});
    }
}

bool THelpViewer::ShowingContents() const {
    return current_ < history_.size() && history_[current_].Contents;
}

void THelpViewer::ShowContentsPage(const QString& path) {
    shown_ = THelpTopic{book_.Check(path), 0, {}, {}};
    if (shown_.Error != THelpError::None) {
        return;
    }
    shown_.Title = QString::fromUtf8(ContentsTitle);
    QString links;
    for (const THelpContext context : book_.Contexts(path)) {
        const THelpTopic topic = book_.Topic(path, context);
        if (topic.Error == THelpError::None) {
            links += QStringLiteral("<p><a href=\"topic:%1\">%2</a></p>")
                         .arg(context)
                         .arg(topic.Title.toHtmlEscaped());
        }
    }
    browser_->setHtml(QStringLiteral("<h2>%1</h2>%2").arg(shown_.Title, links));
}

void THelpViewer::OpenFindBar() {
    if (findBar_ == nullptr) {
        findBar_ = new THelpFindBar(browser_, this);
        layout()->addWidget(findBar_);
        setTabOrder(browser_, findBar_->Field());
    }
    findBar_->Open();
}

void THelpViewer::FindNext(bool forward) {
    if (findBar_ == nullptr || findBar_->Field()->text().isEmpty()) {
        OpenFindBar();
        return;
    }
    findBar_->show();
    if (forward) {
        findBar_->Next();
    } else {
        findBar_->Previous();
    }
}

void THelpViewer::Escape() {
    if (findBar_ != nullptr && findBar_->isVisible()) {
        findBar_->Close();
    } else if (searchBox_->ResultsShown()) {
        searchBox_->HideResults();
        browser_->setFocus(Qt::OtherFocusReason);
    } else {
        close();
    }
}

std::vector<THelpPage> THelpViewer::Pages() {
    return HelpPages(book_, path_);
}

void THelpViewer::OpenFound(THelpContext context, const QString& word) {
    if (current_ < history_.size() && Open(history_[current_].Name, context)) {
        SelectWord(word);
    }
}

void THelpViewer::SelectWord(const QString& word) {
    const QString text = browser_->toPlainText();
    const int at = FindWordStart(text, word);
    if (at < 0) {
        return;
    }
    int end = at;
    while (end < text.size() && IsFindWordCharacter(text.at(end))) {
        ++end;
    }
    // The place kept for the topic gives way to the word's.
    pendingScroll_ = -1;
    // The text takes the focus before the word is selected, so that a screen reader names
    // the topic it comes to, then reads the word. The topic's text is a new object to the
    // reader: if the text has the focus already, it is told focused now.
    if (browser_->hasFocus()) {
        TellAccessibility(QAccessibleEvent(browser_, QAccessible::Focus));
    } else {
        browser_->setFocus(Qt::OtherFocusReason);
    }
    QTextCursor cursor(browser_->document());
    cursor.setPosition(at);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    browser_->setTextCursor(cursor);
    browser_->ensureCursorVisible();
    QTimer::singleShot(0, browser_, [this] { browser_->ensureCursorVisible(); });
}

void THelpViewer::Print() {
    if (shown_.Error != THelpError::None) {
        return;
    }
    // The page as it shows, title and headings included, in the viewer's font at its
    // own size, whatever the zoom.
    const std::unique_ptr<QTextDocument> page(browser_->document()->clone());
    page->setDefaultFont(font());
    PrintThroughDialog(this, windowTitle(),
                       [&page](QPagedPaintDevice& device) { page->print(&device); });
}
