#include "HelpViewer.h"

#include "ApplicationFont.h"
#include "HelpFind.h"
#include "HelpFindBar.h"
#include "HelpMarkup.h"
#include "HelpSearchBox.h"
#include "HelpViewerTools.h"
#include "OutsideAddress.h"
#include "UndrawnCaret.h"
#include "WindowHints.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

QStringList& FoldersOverride() {
    static QStringList folders;
    return folders;
}

QStringList Folders() {
    if (!FoldersOverride().isEmpty()) {
        return FoldersOverride();
    }
    return HelpFolders(QCoreApplication::applicationDirPath());
}

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

// The address a link leads out of the help to, as it is handed on; empty for a link to
// a topic and for any link that is not followed.
QString OutsideAddress(const QUrl& link) {
    return QString::fromStdString(HelpLinkAddress(link.toEncoded().toStdString()));
}

// Why a link out is not followed, as its label says it; empty if it is followed.
QString RefusedBecause(const QString& address) {
    switch (OutsideAddressFault(address.toStdString())) {
    case TAddressFault::None:
        return {};
    case TAddressFault::ReservedEscape:
        return QStringLiteral("Ссылка не открывается: в адресе закодирован служебный знак");
    case TAddressFault::ControlCharacter:
        return QStringLiteral("Ссылка не открывается: в адресе или теме письма управляющий знак");
    case TAddressFault::SubjectQuestionMark:
        return QStringLiteral("Ссылка не открывается: в теме письма второй знак «?»");
    case TAddressFault::NotWebOrMail:
    case TAddressFault::NotOneAddress:
        break;
    }
    return QStringLiteral("Ссылка не открывается: в ней не один адрес почты");
}

// Moves the text's caret to the start of the next heading after it (or the last one
// before it), the topic's title included, and scrolls it into view; at the last (or
// first) heading it stays.
void MoveToHeading(QTextBrowser* browser, bool next) {
    const int caret = browser->textCursor().position();
    QTextBlock found;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() <= 0) {
            continue;
        }
        if (next && block.position() > caret) {
            found = block;
            break;
        }
        if (!next && block.position() < caret) {
            found = block;
        }
    }
    if (found.isValid()) {
        QTextCursor cursor(found);
        browser->setTextCursor(cursor);
        HideCaret(browser);
        browser->ensureCursorVisible();
    }
}

} // namespace

// A text view that shows only what it is given: images, style sheets and anything
// else a page could refer to are never loaded, from files or from the network. Its
// class name tells the screen reader's side that it holds a help topic. Alt+Down and
// Alt+Up move its caret from heading to heading; being Down and Up, a screen reader
// reads the line the caret lands on, as it does for a line.
class THelpBrowser : public TUndrawnCaretBox<QTextBrowser> {
    Q_OBJECT
  public:
    using TUndrawnCaretBox::TUndrawnCaretBox;
    QVariant loadResource(int, const QUrl&) override { return {}; }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::AltModifier &&
            (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
            MoveToHeading(this, event->key() == Qt::Key_Down);
            event->accept();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

// The font holder lasts until the text box is made: it is made in the viewer's font.
THelpViewer::THelpViewer(const QFont& face)
    : QWidget(nullptr, Qt::Window), browser_((TApplicationFontAs(face), new THelpBrowser(this))),
      back_(new QToolButton(this)), forward_(new QToolButton(this)),
      linkTarget_(new QLabel(browser_)) {
    setObjectName(QStringLiteral("HelpViewer"));
    setFont(face);
    setWindowTitle(QStringLiteral("Справка"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(480, 460);
    MakeButtonsAndKeys();
    MakeText();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    MakeContentsAndSearch(buttons);
    UpdateButtons();
}

void THelpViewer::MakeButtonsAndKeys() {
    // The buttons show the style's own arrows, drawn, rather than icons looked up in the
    // desktop's icon theme, which takes longer than the rest of the window's making.
    auto* goBack = new QAction(QStringLiteral("Назад"), this);
    goBack->setShortcut(QKeySequence::Back);
    connect(goBack, &QAction::triggered, this, &THelpViewer::Back);
    back_->setDefaultAction(goBack);
    back_->setArrowType(Qt::LeftArrow);
    auto* goForward = new QAction(QStringLiteral("Вперёд"), this);
    goForward->setShortcut(QKeySequence::Forward);
    connect(goForward, &QAction::triggered, this, &THelpViewer::Forward);
    forward_->setDefaultAction(goForward);
    forward_->setArrowType(Qt::RightArrow);
    const auto addKeys = [this](const QList<QKeySequence>& keys, auto handler) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    addKeys({QKeySequence(Qt::Key_Escape)}, [this] { Escape(); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { close(); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { OpenFindBar(); });
    addKeys({QKeySequence(Qt::Key_F3)}, [this] { FindNext(true); });
    addKeys({QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] { FindNext(false); });
    addKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}, [this] {
        searchBox_->setFocus(Qt::ShortcutFocusReason);
        searchBox_->selectAll();
    });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { SetZoom(zoom_ + 1); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { SetZoom(zoom_ - 1); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { SetZoom(0); });
    for (QToolButton* button : {back_, forward_}) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
    }
}

void THelpViewer::MakeText() {
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    // A caret that the arrow keys move, so that a screen reader reads the text line by
    // line; Tab still goes from link to link. It is not drawn: the window looks, and
    // stays still, as it did without one.
    browser_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    browser_->setCursorWidth(0);
    browser_->document()->setDefaultStyleSheet(
        QStringLiteral("h2 { font-size: large; margin-bottom: 8px; } h3 { margin-top: 12px; } "
                       "p, li { margin-bottom: 6px; }"));
    connect(browser_, &QTextBrowser::anchorClicked, this, &THelpViewer::FollowLink);
    connect(browser_, &QTextBrowser::highlighted, this, &THelpViewer::ShowLinkTarget);

    // Over the text's bottom left corner, as a browser shows where a link leads.
    linkTarget_->setObjectName(QStringLiteral("HelpLinkTarget"));
    linkTarget_->setTextFormat(Qt::PlainText);
    linkTarget_->setFrameShape(QFrame::StyledPanel);
    linkTarget_->setAutoFillBackground(true);
    linkTarget_->setMargin(2);
    linkTarget_->hide();
    connect(browser_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &THelpViewer::ApplyScroll);
    // The scroll bar stays, so that the text's width does not depend on its length: a
    // topic is laid out once, not again when it turns out longer than the window.
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

bool THelpViewer::Open(const QString& name, THelpContext context) {
    return Visit(TPlace{name, context});
}

bool THelpViewer::Visit(const TPlace& place) {
    const bool same = current_ < history_.size() && history_[current_].Name == place.Name &&
                      history_[current_].Context == place.Context &&
                      history_[current_].Contents == place.Contents;
    RememberScroll();
    if (!same) {
        if (!history_.empty()) {
            history_.resize(current_ + 1);
        }
        history_.push_back(place);
        if (history_.size() > HistoryLength) {
            history_.erase(history_.begin(), history_.end() - std::ptrdiff_t(HistoryLength));
        }
        current_ = history_.size() - 1;
    }
    return Show(history_[current_]);
}

void THelpViewer::Back() {
    if (CanGoBack()) {
        RememberScroll();
        --current_;
        Show(history_[current_]);
    }
}

void THelpViewer::Forward() {
    if (CanGoForward()) {
        RememberScroll();
        ++current_;
        Show(history_[current_]);
    }
}

bool THelpViewer::CanGoBack() const {
    return !history_.empty() && current_ > 0;
}

bool THelpViewer::CanGoForward() const {
    return current_ + 1 < history_.size();
}

QString THelpViewer::Text() const {
    return browser_->toPlainText();
}

void THelpViewer::FollowLink(const QUrl& link) {
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String(HelpTopicScheme.data(), qsizetype(HelpTopicScheme.size()))) {
        const THelpTarget target = ClassifyHelpTarget(link.path().toStdString());
        if (target.Kind == THelpTargetKind::Topic && current_ < history_.size()) {
            Open(history_[current_].Name, THelpContext(target.Topic));
        }
        return;
    }
    const QString address = OutsideAddress(link);
    if (!address.isEmpty() && RefusedBecause(address).isEmpty()) {
        emit LinkOutFollowed(address);
    }
}

void THelpViewer::ShowLinkTarget(const QUrl& link) {
    const QString address = OutsideAddress(link);
    if (address.isEmpty()) {
        linkTarget_->hide();
        return;
    }
    const QRect area = browser_->viewport()->geometry();
    const QString refused = RefusedBecause(address);
    const QString shown = linkTarget_->fontMetrics().elidedText(
        refused.isEmpty() ? address : refused, Qt::ElideMiddle, area.width() * 3 / 4);
    linkTarget_->setText(shown);
    linkTarget_->setToolTip(address);
    linkTarget_->adjustSize();
    linkTarget_->move(area.left(), area.bottom() + 1 - linkTarget_->height());
    linkTarget_->raise();
    linkTarget_->show();
}

void THelpViewer::SetZoom(int steps) {
    steps = std::clamp(steps, MinZoom, MaxZoom);
    if (steps > zoom_) {
        browser_->zoomIn(steps - zoom_);
    } else if (steps < zoom_) {
        browser_->zoomOut(zoom_ - steps);
    }
    zoom_ = steps;
}

void THelpViewer::RememberScroll() {
    if (current_ < history_.size()) {
        history_[current_].Scroll = browser_->verticalScrollBar()->value();
    }
}

void THelpViewer::ApplyScroll() {
    // The text is laid out bit by bit, and laid out again as the scroll bar comes: the
    // place is set again each time until the topic has settled.
    QScrollBar* bar = browser_->verticalScrollBar();
    if (pendingScroll_ >= 0 && bar->maximum() >= pendingScroll_) {
        bar->setValue(pendingScroll_);
    }
}

void THelpViewer::PlaceBeside(QWidget* owner) {
    if (placed_) {
        return;
    }
    placed_ = true;
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameLike(owner, screen);
    const QSize largest = area.size().shrunkBy(frame);
    resize(std::min(width(), largest.width()), std::min(height(), largest.height()));
    if (!CanPlaceWindows()) {
        return; // the compositor places it, from where the program's windows are
    }
    const QSize outer = size().grownBy(frame);
    const int narrowest = std::min(outer.width(), Narrowest() + frame.left() + frame.right());
    setGeometry(
        KeptInside(::PlaceBeside(outer, owner, area, narrowest), area).marginsRemoved(frame));
    guessedFrame_.Guess(frame);
    placeArea_ = area;
}

int THelpViewer::Narrowest() const {
    return std::max(kNarrowest, minimumSizeHint().width());
}

void THelpViewer::KeepInsideOnceFramed() {
    if (guessedFrame_.Pending() && windowHandle()) {
        windowHandle()->installEventFilter(this);
    }
}

bool THelpViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && guessedFrame_.Pending()) {
        const std::optional<QMargins> frame =
            guessedFrame_.Corrected(windowHandle(), watched, event);
        if (!guessedFrame_.Pending()) {
            watched->removeEventFilter(this);
        }
        if (frame) {
            const QRect outer = KeptInside(geometry().marginsAdded(*frame), placeArea_);
            if (outer.marginsRemoved(*frame) != geometry()) {
                setGeometry(outer.marginsRemoved(*frame));
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void THelpViewer::MakeContentsAndSearch(QBoxLayout* buttons) {
    // A button that shows its action's text, at `index` in the row of buttons.
    const auto addButton = [this, buttons](QAction* action, int index) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        buttons->insertWidget(index, button);
        return button;
    };
    auto* showContents = new QAction(HelpContentsTitle(), this);
    showContents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    showContents->setToolTip(QStringLiteral("Содержание (Alt+Home)"));
    connect(showContents, &QAction::triggered, this, &THelpViewer::ShowContents);
    contents_ = addButton(showContents, 2);

    auto* print = new QAction(QStringLiteral("Печать"), this);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setToolTip(QStringLiteral("Напечатать раздел (Ctrl+P)"));
    connect(print, &QAction::triggered, this, &THelpViewer::Print);
    print_ = addButton(print, 3);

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
    shown_.Title = HelpContentsTitle();
    browser_->setHtml(HelpContentsHtml(book_, path));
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
    const int at = FindWordStart(browser_->toPlainText(), word);
    if (at < 0) {
        return;
    }
    // The place kept for the topic gives way to the word's.
    pendingScroll_ = -1;
    SelectWordAt(browser_, at);
}

void THelpViewer::Print() {
    if (shown_.Error != THelpError::None) {
        return;
    }
    PrintHelpPage(this, browser_->document(), windowTitle());
}

bool THelpViewer::Show(const TPlace& place) {
    linkTarget_->hide();
    const QString path = FindHelpFile(place.Name, Folders());
    path_ = path;
    if (findBar_ != nullptr) {
        findBar_->Refresh();
    }
    if (searchBox_ != nullptr) {
        searchBox_->HideResults();
    }
    pendingScroll_ = place.Scroll;
    if (place.Contents) {
        ShowContentsPage(path);
    } else {
        shown_ = book_.Topic(path, place.Context);
    }
    if (place.Contents && shown_.Error == THelpError::None) {
        setWindowTitle(QStringLiteral("Справка — ") + shown_.Title);
    } else if (shown_.Error == THelpError::None) {
        const std::string html =
            RenderHelpHtml(shown_.Title.toStdString(), shown_.Body.toStdString());
        browser_->setHtml(QString::fromStdString(html));
        setWindowTitle(QStringLiteral("Справка — ") + shown_.Title);
    } else {
        const QString title = QStringLiteral("Справка недоступна");
        browser_->setHtml(QStringLiteral("<h2>%1</h2><p>%2</p>")
                              .arg(title, ErrorText(shown_, place.Name, path).toHtmlEscaped()));
        setWindowTitle(QStringLiteral("Справка"));
    }
    UpdateButtons();
    ApplyScroll();
    QTimer::singleShot(0, this, [this] {
        ApplyScroll();
        pendingScroll_ = -1;
    });
    emit TopicShown();
    return shown_.Error == THelpError::None;
}

QString THelpViewer::ErrorText(const THelpTopic& topic, const QString& name,
                               const QString& path) const {
    switch (topic.Error) {
    case THelpError::FileMissing:
        return QStringLiteral("Не найден файл справки %1. Он ищется в папке программы, "
                              "а затем в папке данных: %2.")
            .arg(Quoted(name), Folders().join(QStringLiteral("; ")));
    case THelpError::FileUnreadable:
        return QStringLiteral("Файл справки %1 не удаётся открыть для чтения.").arg(Quoted(path));
    case THelpError::NotHelpFile:
        return QStringLiteral("Файл %1 не является файлом справки этой программы "
                              "или повреждён.")
            .arg(Quoted(path));
    case THelpError::TopicMissing:
        return QStringLiteral("В файле справки %1 нет раздела с номером %2.")
            .arg(Quoted(name))
            .arg(topic.Context);
    case THelpError::None:
        break;
    }
    return {};
}

void THelpViewer::UpdateButtons() {
    back_->defaultAction()->setEnabled(CanGoBack());
    forward_->defaultAction()->setEnabled(CanGoForward());
}

void SetHelpFolders(const QStringList& folders) {
    FoldersOverride() = folders;
}

#include "HelpViewer.moc"
