#include "HelpViewer.h"

#include "ApplicationFont.h"
#include "HelpFind.h"
#include "HelpFindBar.h"
#include "HelpMarkup.h"
#include "HelpSearchBox.h"
#include "HelpViewerAccessibility.h"
#include "UndrawnCaret.h"
#include "WindowHints.h"
#include "WindowName.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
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

QPointer<THelpViewer>& Viewer() {
    static QPointer<THelpViewer> viewer;
    return viewer;
}

// The viewer made ahead of the first topic (PrepareHelpViewer), until it is asked for,
// and the typeface it was made in.
struct TPrepared {
    QPointer<THelpViewer> Viewer;
    QFont Face;
};

TPrepared& Prepared() {
    static TPrepared prepared;
    return prepared;
}

// The viewer's text shows in the program's typeface, at the desktop's size.
QFont ViewerFace(const QWidget* owner) {
    QFont face = QApplication::font();
    if (owner != nullptr) {
        face.setFamilies(owner->window()->font().families());
    }
    return face;
}

THelpViewer* MakeViewer(const QFont& face) {
    // The window belongs to no other: it goes when the application does. Asked for once,
    // however often a viewer is made again after one was closed or given way.
    static const bool closedAtExit = (qAddPostRoutine(CloseHelpViewer), true);
    Q_UNUSED(closedAtExit);
    return new THelpViewer(face);
}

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

// The viewer's frame is not known before it shows; the owner's is the best guess, both
// being framed by the same window manager.
QMargins GuessedFrame(QWidget* owner, const QScreen* screen) {
    QMargins frame;
    if (owner && owner->window()->windowHandle()) {
        frame = owner->window()->windowHandle()->frameMargins();
        // Scaled, the margins and the window's size each lose a part of a logical pixel
        // in the rounding: allow a pixel more for each.
        if (screen->devicePixelRatio() > 1.0 && !frame.isNull()) {
            frame += QMargins(2, 2, 2, 2);
        }
    }
    return frame;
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

constexpr int kGap = 8; // between the viewer and the window it stands beside

// Puts `outer` beside `main` on the side of `area` with room for it, narrowed to that
// room but no narrower than `narrowest`, level with `main`'s top. Returns false where
// neither side has room.
bool PutBeside(QRect& outer, const QRect& main, const QRect& area, int narrowest) {
    const int right = area.right() - (main.right() + kGap);
    const int left = main.left() - kGap - area.left();
    if (std::max(right, left) < narrowest) {
        return false;
    }
    const bool onRight = right >= outer.width() || right >= left;
    outer.setWidth(std::min(outer.width(), onRight ? right : left));
    outer.moveTo(onRight ? main.right() + 1 + kGap : main.left() - kGap - outer.width(),
                 main.top());
    return true;
}

// Where neither side of the main window has room for the viewer but the work area is
// wide enough for both, moves the main window (`frame` on the screen) away from the side
// with more room, as far as the viewer's width `wanted` asks and the area allows.
// Returns whether it moved it; `frame` is then its new place.
bool MakeRoomBeside(QWidget* main, QRect& frame, const QRect& area, int wanted, int narrowest) {
    const int room = area.width() - frame.width() - kGap;
    if (room < narrowest) {
        return false;
    }
    const int rightRoom = area.right() - (frame.right() + kGap);
    const int leftRoom = frame.left() - kGap - area.left();
    const int shift = std::min(wanted, room) - std::max(rightRoom, leftRoom);
    const int left = rightRoom >= leftRoom ? frame.left() - shift : frame.left() + shift;
    const QPoint to(std::clamp(left, area.left(), area.right() + 1 - frame.width()),
                    std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    main->move(to);
    frame.moveTopLeft(to);
    return true;
}

// How much of the main window, from the top of its frame, is to stay in sight: down to
// the first control on the area it draws in itself (the figures above the messages),
// or the whole window where it has no such area.
int KeptInSight(QWidget* main, const QRect& frame) {
    auto* window = qobject_cast<QMainWindow*>(main);
    if (!window || !window->centralWidget()) {
        return frame.height();
    }
    QWidget* central = window->centralWidget();
    int drawn = central->height();
    for (const QWidget* control : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            drawn = std::min(drawn, control->y());
        }
    }
    return main->geometry().top() - frame.top() + central->mapTo(window, QPoint(0, drawn)).y();
}

// Where the work area is too narrow for both windows side by side: below the part of
// the main window that is to stay in sight, as tall as the room there lets it be, if
// that room is enough for a useful viewer; else as low as the area lets it stand.
void PutBelowTop(QRect& outer, const QRect& main, const QRect& area, int kept) {
    constexpr int shortest = 200;
    const int top = main.top() + kept + kGap;
    const int room = area.bottom() + 1 - top;
    outer.moveLeft(main.left() + (main.width() - outer.width()) / 2);
    if (room >= std::min(outer.height(), shortest)) {
        outer.setHeight(std::min(outer.height(), room));
        outer.moveTop(top);
    } else {
        outer.moveTop(area.bottom() + 1 - outer.height());
    }
}

} // namespace

// A text view that shows only what it is given: images, style sheets and anything
// else a page could refer to are never loaded, from files or from the network. Its
// class name tells the screen reader's side that it holds a help topic. Alt+Down and
// Alt+Up move its caret from heading to heading; being Down and Up, a screen reader
// reads the line the caret lands on, as it does for a line.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    using QTextBrowser::QTextBrowser;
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

    // Its caret is not drawn.
    bool event(QEvent* event) override {
        const bool handled = QTextBrowser::event(event);
        if (ShowsCaretAfter(event)) {
            HideCaret(this);
        }
        return handled;
    }
    bool viewportEvent(QEvent* event) override {
        const bool handled = QTextBrowser::viewportEvent(event);
        if (ShowsCaretAfter(event)) {
            HideCaret(this);
        }
        return handled;
    }
};

// The font holder lasts until the text box is made: it is made in the viewer's font.
THelpViewer::THelpViewer(const QFont& face)
    : QWidget(nullptr, Qt::Window), browser_((TApplicationFontAs(face), new THelpBrowser(this))),
      back_(new QToolButton(this)), forward_(new QToolButton(this)),
      linkTarget_(new QLabel(browser_)) {
    InstallHelpViewerAccessibility();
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
    const QMargins frame = GuessedFrame(owner, screen);
    const QSize largest = area.size().shrunkBy(frame);
    resize(std::min(width(), largest.width()), std::min(height(), largest.height()));
    if (!CanPlaceWindows()) {
        return; // the compositor places it, from where the program's windows are
    }
    QRect outer(QPoint(), size().grownBy(frame));
    const int narrowest = std::min(outer.width(), Narrowest() + frame.left() + frame.right());
    if (owner && owner->isVisible()) {
        QWidget* main = owner->window();
        QRect mainFrame = FrameOnScreen(main);
        if (!PutBeside(outer, mainFrame, area, narrowest)) {
            if (MakeRoomBeside(main, mainFrame, area, outer.width(), narrowest)) {
                PutBeside(outer, mainFrame, area, narrowest);
            } else {
                PutBelowTop(outer, mainFrame, area, KeptInSight(main, mainFrame));
            }
        }
    } else {
        outer.moveCenter(area.center());
    }
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
    setGeometry(outer.marginsRemoved(frame));
    guessedFrame_ = frame;
    placeArea_ = area;
    framePending_ = true;
}

int THelpViewer::Narrowest() const {
    return std::max(kNarrowest, minimumSizeHint().width());
}

void THelpViewer::KeepInsideOnceFramed() {
    if (framePending_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
    }
}

bool THelpViewer::eventFilter(QObject* watched, QEvent* event) {
    // The frame's margins are known by the time the framed window is exposed or moved;
    // while the window manager reparents it, only a frame on every side counts.
    if (framePending_ && watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
        const QMargins frame = windowHandle()->frameMargins();
        const auto sane = [](int side) { return side >= 0 && side < 200; };
        if (!frame.isNull() && sane(frame.left()) && sane(frame.top()) && sane(frame.right()) &&
            sane(frame.bottom())) {
            framePending_ = false;
            watched->removeEventFilter(this);
            if (frame != guessedFrame_) {
                QRect outer = geometry().marginsAdded(frame);
                outer.setWidth(std::min(outer.width(), placeArea_.width()));
                outer.setHeight(std::min(outer.height(), placeArea_.height()));
                outer.moveLeft(std::clamp(outer.left(), placeArea_.left(),
                                          placeArea_.right() + 1 - outer.width()));
                outer.moveTop(std::clamp(outer.top(), placeArea_.top(),
                                         placeArea_.bottom() + 1 - outer.height()));
                if (outer.marginsRemoved(frame) != geometry()) {
                    setGeometry(outer.marginsRemoved(frame));
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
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

bool ShowHelpTopic(QWidget* owner, const QString& file, THelpContext context) {
    if (!Viewer()) {
        const QFont face = ViewerFace(owner);
        TPrepared& prepared = Prepared();
        if (prepared.Viewer && prepared.Face == face) {
            Viewer() = prepared.Viewer;
        } else {
            delete prepared.Viewer.data();
            Viewer() = MakeViewer(face);
        }
        prepared.Viewer = nullptr;
    }
    THelpViewer* viewer = Viewer();
    // The text is laid out once, at the width it is shown at: the window is placed and
    // sized, and its controls are given their sizes, before the topic goes in.
    viewer->PlaceBeside(owner);
    viewer->layout()->activate();
    const bool shown = viewer->Open(file, context);
    viewer->setWindowState(viewer->windowState() & ~Qt::WindowMinimized);
    FloatAtItsSize(viewer);
    viewer->show();
    viewer->KeepInsideOnceFramed();
    KeepWindowNameInUtf8(viewer->windowHandle());
    viewer->raise();
    viewer->activateWindow();
    return shown;
}

void PrepareHelpViewer(QWidget* owner) {
    PrepareHelpReading();
    TPrepared& prepared = Prepared();
    if (Viewer() || prepared.Viewer) {
        return;
    }
    prepared.Face = ViewerFace(owner);
    prepared.Viewer = MakeViewer(prepared.Face);
    // Styled and laid out as it will be shown: only the topic and the window are left.
    prepared.Viewer->ensurePolished();
    for (QWidget* part : prepared.Viewer->findChildren<QWidget*>()) {
        part->ensurePolished();
    }
    prepared.Viewer->layout()->activate();
}

THelpViewer* HelpViewerWindow() {
    return Viewer();
}

void CloseHelpViewer() {
    delete Viewer().data();
    delete Prepared().Viewer.data();
}

void SetHelpFolders(const QStringList& folders) {
    FoldersOverride() = folders;
}

#include "HelpViewer.moc"
