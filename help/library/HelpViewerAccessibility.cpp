#include "HelpViewerAccessibility.h"

#include "Accessibility.h"
#include "HelpViewer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <tuple>

namespace {

// A link of the topic shown: its text, its address and where it stands in the text.
struct THelpLink {
    QString Text;
    QString Address;
    int Start = 0;
    int End = 0;
};

std::vector<THelpLink> HelpLinks(const QTextBrowser* browser) {
    std::vector<THelpLink> links;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) {
                continue;
            }
            const int start = fragment.fragment().position();
            const int end = start + fragment.fragment().length();
            if (!links.empty() && links.back().Address == format.anchorHref() &&
                links.back().End == start) {
                links.back().Text += fragment.fragment().text();
                links.back().End = end;
            } else {
                links.push_back({fragment.fragment().text(), format.anchorHref(), start, end});
            }
        }
    }
    return links;
}

// The link that Tab has selected in the text, or -1.
int SelectedLink(const QTextBrowser* browser) {
    const QTextCursor cursor = browser->textCursor();
    if (!cursor.hasSelection()) {
        return -1;
    }
    const std::vector<THelpLink> links = HelpLinks(browser);
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (cursor.selectionStart() >= links[i].Start && cursor.selectionEnd() <= links[i].End) {
            return int(i);
        }
    }
    return -1;
}

// Runs `handled` after each key a widget gets has been handled.
class TKeyWatch : public QObject {
  public:
    TKeyWatch(QWidget* widget, std::function<void()> handled)
        : QObject(widget), handled_(std::move(handled)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn) {
            QMetaObject::invokeMethod(
                this, [this] { handled_(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> handled_;
};

class TLinkInterface;

// The links of the viewer's text, as a group of its own beside the text.
class TLinksInterface : public QAccessibleInterface {
  public:
    explicit TLinksInterface(THelpViewer* viewer);
    ~TLinksInterface() override;
    bool isValid() const override { return !viewer_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? viewer_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(viewer_.data()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override {
        return isValid() ? int(HelpLinks(viewer_->Browser()).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QStringLiteral("Ссылки") : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid()
                   ? QRect(viewer_->Browser()->mapToGlobal(QPoint()), viewer_->Browser()->size())
                   : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override { return {}; }

    THelpViewer* Viewer() const { return viewer_; }
    // Tells the focus moving to the link Tab selected.
    void SelectionChanged();
    // A new topic has its own links: the objects of the last topic's go, so that no
    // reader hears a link of the new topic under the name of an old one; and the text,
    // named by the new topic, is told to have the focus, if it has, so that the topic is
    // heard.
    void TopicShown();

  private:
    void ForgetLinks();

    QPointer<THelpViewer> viewer_;
    mutable std::vector<TLinkInterface*> links_;
    int told_ = -1;
    std::unique_ptr<QObject> connections_ = std::make_unique<QObject>();
};

class TLinkInterface : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    TLinkInterface(TLinksInterface* group, int index) : group_(group), index_(index) {}
    bool isValid() const override { return !gone_ && group_->isValid(); }
    // The link's topic was left: the object stands for nothing any more.
    void Leave() { gone_ = true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return group_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return group_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const THelpLink link = Link();
        return t == QAccessible::Name    ? link.Text.trimmed()
               : t == QAccessible::Value ? link.Address
                                         : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QTextBrowser* browser = group_->Viewer()->Browser();
        const THelpLink link = Link();
        QTextCursor start(browser->document());
        start.setPosition(link.Start);
        QTextCursor end(browser->document());
        end.setPosition(link.End);
        const QRect r = browser->cursorRect(start) | browser->cursorRect(end);
        return QRect(browser->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.linked = true;
        state.focused = isValid() && group_->Viewer()->Browser()->hasFocus() &&
                        SelectedLink(group_->Viewer()->Browser()) == index_;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            group_->Viewer()->FollowLink(QUrl(Link().Address));
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    THelpLink Link() const {
        if (!isValid()) {
            return {};
        }
        const std::vector<THelpLink> links = HelpLinks(group_->Viewer()->Browser());
        return index_ < int(links.size()) ? links[std::size_t(index_)] : THelpLink{};
    }
    TLinksInterface* group_;
    int index_;
    bool gone_ = false;
};

TLinksInterface::TLinksInterface(THelpViewer* viewer) : viewer_(viewer) {
    QAccessible::registerAccessibleInterface(this);
    // Tab moves the browser's selection from link to link without a signal: look at
    // it once each key has been handled.
    new TKeyWatch(viewer->Browser(), [this] { SelectionChanged(); });
    QObject::connect(viewer, &THelpViewer::TopicShown, connections_.get(),
                     [this] { TopicShown(); });
}

TLinksInterface::~TLinksInterface() {
    for (TLinkInterface* link : links_) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(link));
    }
}

void TLinksInterface::ForgetLinks() {
    // A link's own press may have brought the new topic: its object goes once that
    // press is over.
    std::vector<QAccessible::Id> ids;
    for (TLinkInterface* link : links_) {
        link->Leave();
        ids.push_back(QAccessible::uniqueId(link));
    }
    links_.clear();
    QMetaObject::invokeMethod(
        qApp,
        [ids] {
            for (QAccessible::Id id : ids) {
                QAccessible::deleteAccessibleInterface(id);
            }
        },
        Qt::QueuedConnection);
}

void TLinksInterface::TopicShown() {
    ForgetLinks();
    told_ = -1;
    if (!isValid() || !AccessibilityListened()) {
        return;
    }
    TellAccessibility(QAccessibleEvent(this, QAccessible::ObjectReorder));
    // The new topic's text is a new object too: a reader says nothing when the focus
    // goes to the object it is in already (and the text's caret, set to the top of the
    // new topic, has taken it there), nor, through the desktop's bridge, when that
    // object changes its name.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(viewer_->Browser())));
    // Once the key or click that changed the topic has been handled, as it may still
    // move the focus; unless the text has been told focused since (a search's result
    // does it before it selects the word found): a reader passes over the first of two
    // such events, and would read the word without the topic.
    QMetaObject::invokeMethod(
        connections_.get(),
        [this] {
            QTextBrowser* browser = isValid() ? viewer_->Browser() : nullptr;
            if (browser && browser->hasFocus() && browser->window()->isActiveWindow() &&
                !ToldFocused(browser)) {
                TellAccessibility(QAccessibleEvent(browser, QAccessible::Focus));
            }
        },
        Qt::QueuedConnection);
}

QAccessibleInterface* TLinksInterface::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    while (int(links_.size()) <= index) {
        auto* link = new TLinkInterface(const_cast<TLinksInterface*>(this), int(links_.size()));
        QAccessible::registerAccessibleInterface(link);
        links_.push_back(link);
    }
    return links_[std::size_t(index)];
}

int TLinksInterface::indexOfChild(const QAccessibleInterface* child) const {
    const auto found = std::find(links_.begin(), links_.end(), child);
    return found == links_.end() ? -1 : int(found - links_.begin());
}

void TLinksInterface::SelectionChanged() {
    if (!isValid()) {
        return;
    }
    const int selected = SelectedLink(viewer_->Browser());
    if (selected >= 0 && selected != told_ && AccessibilityListened()) {
        TellAccessibility(QAccessibleEvent(child(selected), QAccessible::Focus));
    }
    told_ = selected;
}

// A list item's number or bullet as the viewer draws it before the item, with the space
// after it; nothing for a block that is not a list item.
QString ListMarker(const QTextBlock& block) {
    const QTextList* list = block.textList();
    if (!list) {
        return {};
    }
    const QTextListFormat::Style style = list->format().style();
    const bool bullet = style == QTextListFormat::ListDisc ||
                        style == QTextListFormat::ListCircle ||
                        style == QTextListFormat::ListSquare;
    return (bullet ? QString(QChar(0x2022)) : list->itemText(block)) + QLatin1Char(' ');
}

// The topic's text: read-only text with a caret, named by its heading (the topic's
// title, or what says that no topic could be shown), that a reader reads a line at a
// time as the caret moves. The text it is told is the document's with each list item's
// number or bullet before the item, as the window shows them; its offsets are the
// document's positions moved on by the markers before them.
class TAccessibleHelpText : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TAccessibleHelpText(QTextBrowser* browser)
        : QAccessibleWidget(browser, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return Browser()->document()->firstBlock().text().simplified();
        }
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        const QTextCursor cursor = Browser()->textCursor();
        const bool has = index == 0 && cursor.hasSelection();
        *start = has ? Told(cursor.selectionStart()) : 0;
        *end = has ? Told(cursor.selectionEnd()) : 0;
    }
    int selectionCount() const override { return Browser()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        QTextCursor cursor = Browser()->textCursor();
        cursor.clearSelection();
        Browser()->setTextCursor(cursor);
    }
    void setSelection(int, int start, int end) override {
        QTextCursor cursor = At(start);
        cursor.setPosition(Position(end), QTextCursor::KeepAnchor);
        Browser()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return Told(Browser()->textCursor().position()); }
    void setCursorPosition(int position) override { Browser()->setTextCursor(At(position)); }
    QString text(int start, int end) const override {
        const QString all = Spoken();
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(Spoken().size()); }
    QRect characterRect(int offset) const override {
        QTextCursor cursor = At(offset);
        QRect r = Browser()->cursorRect(cursor);
        cursor.movePosition(QTextCursor::NextCharacter);
        const QRect next = Browser()->cursorRect(cursor);
        if (next.top() == r.top() && next.left() > r.left()) {
            r.setRight(next.left() - 1);
        }
        return QRect(Browser()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Told(
            Browser()->cursorForPosition(Browser()->viewport()->mapFromGlobal(point)).position());
    }
    void scrollToSubstring(int start, int) override {
        Browser()->setTextCursor(At(start));
        Browser()->ensureCursorVisible();
    }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // A line is a line as the text is laid out in the window, with the line break that
    // ends a paragraph and the marker before a list item; other units as the interface
    // counts them.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        if (type != QAccessible::LineBoundary) {
            return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
        }
        std::tie(*start, *end) = LineAt(offset);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        if (type != QAccessible::LineBoundary) {
            return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
        }
        const int lineStart = LineAt(offset).first;
        if (lineStart == 0) {
            *start = *end = 0;
            return {};
        }
        std::tie(*start, *end) = LineAt(lineStart - 1);
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        if (type != QAccessible::LineBoundary) {
            return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
        }
        const int lineEnd = LineAt(offset).second;
        if (lineEnd >= characterCount()) {
            *start = *end = characterCount();
            return {};
        }
        std::tie(*start, *end) = LineAt(lineEnd);
        return text(*start, *end);
    }

  private:
    QTextBrowser* Browser() const { return static_cast<QTextBrowser*>(object()); }
    QTextDocument* Document() const { return Browser()->document(); }
    // The document's text: each paragraph break is one character, so its positions are
    // the document's.
    QString Plain() const { return Document()->toPlainText(); }
    // The markers: the position of each list item and the length of its marker.
    std::vector<std::pair<int, int>> Markers() const {
        std::vector<std::pair<int, int>> markers;
        for (QTextBlock block = Document()->begin(); block.isValid(); block = block.next()) {
            if (const int length = int(ListMarker(block).size()); length > 0) {
                markers.emplace_back(block.position(), length);
            }
        }
        return markers;
    }
    // The text as it is told: the document's with the markers.
    QString Spoken() const {
        QString text = Plain();
        int shift = 0;
        for (QTextBlock block = Document()->begin(); block.isValid(); block = block.next()) {
            const QString marker = ListMarker(block);
            if (!marker.isEmpty() && block.position() <= int(text.size()) - shift) {
                text.insert(block.position() + shift, marker);
                shift += int(marker.size());
            }
        }
        return text;
    }
    // The offset told for the document's position `position`: after the marker of a list
    // item that begins there, or before it (`beforeMarker`).
    int Told(int position, bool beforeMarker = false) const {
        int shift = 0;
        for (const auto& [at, length] : Markers()) {
            if (at > position || (beforeMarker && at == position)) {
                break;
            }
            shift += length;
        }
        return position + shift;
    }
    // The document's position for the told offset `offset`; a marker's offsets are its
    // item's first position.
    int Position(int offset) const {
        int shift = 0;
        for (const auto& [at, length] : Markers()) {
            if (offset < at + shift) {
                break;
            }
            if (offset < at + shift + length) {
                return at;
            }
            shift += length;
        }
        return std::clamp(offset - shift, 0, int(Plain().size()));
    }
    QTextCursor At(int offset) const {
        QTextCursor cursor(Document());
        cursor.setPosition(Position(offset));
        return cursor;
    }
    // The start and end, as told, of the laid out line that holds the told `offset`.
    std::pair<int, int> LineAt(int offset) const {
        const int position = Position(offset);
        const QTextBlock block = Document()->findBlock(position);
        if (!block.isValid()) {
            return {Told(position, true), Told(position, true)};
        }
        const int documentEnd = int(Plain().size());
        const int blockEnd = block.position() + block.length() - 1; // before the break
        const int withBreak = std::min(blockEnd + 1, documentEnd);
        const QTextLayout* layout = block.layout();
        const QTextLine line =
            layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
        if (!line.isValid()) {
            return {Told(block.position(), true), Told(withBreak, true)};
        }
        const int start = block.position() + line.textStart();
        const int end =
            line.lineNumber() == layout->lineCount() - 1 ? withBreak : start + line.textLength();
        return {Told(start, true), Told(end, true)};
    }
};

// The viewer: a frame named by its title, with its links beside its text.
class TAccessibleHelpViewer : public QAccessibleWidget {
  public:
    explicit TAccessibleHelpViewer(THelpViewer* viewer)
        : QAccessibleWidget(viewer, QAccessible::Window), links_(new TLinksInterface(viewer)) {}
    // The title as it is spoken: speech reads the dash between "Справка" and the topic
    // aloud, where a comma makes the pause the dash stands for.
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name ? text.replace(QStringLiteral(" — "), QStringLiteral(", "))
                                      : text;
    }
    ~TAccessibleHelpViewer() override {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(links_));
    }
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override {
        const int controls = QAccessibleWidget::childCount();
        return index == controls ? links_ : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == links_ ? QAccessibleWidget::childCount()
                               : QAccessibleWidget::indexOfChild(child);
    }

  private:
    TLinksInterface* links_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("THelpBrowser")) {
        if (auto* browser = qobject_cast<QTextBrowser*>(object)) {
            return new TAccessibleHelpText(browser);
        }
    } else if (className == QLatin1String("THelpViewer")) {
        // The viewer is a window of its own: a frame with its title as its name.
        if (auto* viewer = qobject_cast<THelpViewer*>(object)) {
            return new TAccessibleHelpViewer(viewer);
        }
    }
    return nullptr;
}

} // namespace

void InstallHelpViewerAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
    }
}
