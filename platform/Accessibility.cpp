#include "Accessibility.h"

#include "Controls.h"
#include "Forms.h"
#include "HelpViewer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTextList>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace {

std::function<void(QAccessibleEvent*)>& Watcher() {
    static std::function<void(QAccessibleEvent*)> watcher;
    return watcher;
}

// Whether anyone listens: a screen reader on the desktop's bus, or a test.
bool Listened() {
    return Watcher() || QAccessible::isActive();
}

// The object a screen reader follows: the one last told focused.
QAccessible::Id& Followed() {
    static QAccessible::Id followed = 0;
    return followed;
}

void Focusing(QAccessibleInterface* next);

void Tell(QAccessibleEvent&& event) {
    if (event.type() == QAccessible::Focus) {
        Followed() = QAccessible::uniqueId(event.accessibleInterface());
        Focusing(event.accessibleInterface());
    }
    if (Watcher()) {
        Watcher()(&event);
    }
    QAccessible::updateAccessibility(&event);
}

class TItemInterface;
class TGroupInterface;

// The items of one client area: their source, what was last told of them, and their
// accessible interfaces, made when a screen reader first asks for them.
class TAccessibleItems : public QObject {
  public:
    TAccessibleItems(TClientArea* area, const QString& name, TAccessibleItemsSource source)
        : QObject(area), Area(area), Name(name), Source(std::move(source)) {
        setObjectName(QStringLiteral("AccessibleItems"));
        connect(area, &TClientArea::Drawn, this, &TAccessibleItems::Schedule);
        area->installEventFilter(this);
    }
    ~TAccessibleItems() override;

    const std::vector<TAccessibleItem>& Told() {
        if (!read_) {
            read_ = true;
            told_ = Source();
        }
        return told_;
    }
    TGroupInterface* Group();
    TItemInterface* Item(int index);

    // Asks the source again once the event that drew has been handled, so that a
    // screen reader hears where an event left the items, not each step on the way. The
    // items are read after every drawing, listened to or not, so that the first change
    // a reader hears is told against the items as they were.
    void Schedule() {
        if (!pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(this, &TAccessibleItems::Tell, Qt::QueuedConnection);
        }
    }
    void Tell();
    // The keyboard focus came to the area itself (Tab): a reader is sent on to the
    // highlighted item, or to the group while none is, once Qt has told the area.
    void TellAreaFocused();

    QPointer<TClientArea> Area;
    const QString Name;
    const TAccessibleItemsSource Source;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Area && event->type() == QEvent::FocusIn && Listened()) {
            QMetaObject::invokeMethod(this, &TAccessibleItems::TellAreaFocused,
                                      Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::vector<TAccessibleItem> told_;
    bool read_ = false;
    bool pending_ = false;
    QPointer<QWidget> focusAtItem_; // the keyboard focus when an item was last focused
    TGroupInterface* group_ = nullptr;
    std::vector<TItemInterface*> items_;
};

TAccessibleItems* ItemsOf(const TClientArea* area) {
    return area ? area->findChild<TAccessibleItems*>(QStringLiteral("AccessibleItems"),
                                                     Qt::FindDirectChildrenOnly)
                : nullptr;
}

QRect ScreenRect(const TClientArea* area, const TRect& r) {
    if (!area) {
        return {};
    }
    return QRect(area->mapToGlobal(QPoint(r.Left, r.Top)),
                 QSize(r.Right - r.Left, r.Bottom - r.Top));
}

// An interface of our own that belongs to no object: it lives as long as its area's items.
class TDrawnInterface : public QAccessibleInterface {
  public:
    explicit TDrawnInterface(TAccessibleItems* items) : items_(items) {}
    bool isValid() const override { return !items_.isNull() && !items_->Area.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return isValid() ? items_->Area->window()->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}

    // What a reader is to say of it now (see Announce); empty but for that moment.
    QString Description;

  protected:
    QPointer<TAccessibleItems> items_;
};

class TItemInterface : public TDrawnInterface {
  public:
    TItemInterface(TAccessibleItems* items, int index) : TDrawnInterface(items), index_(index) {}

    TAccessibleItem Item() const {
        if (!isValid() || index_ >= int(items_->Told().size())) {
            return {};
        }
        return items_->Told()[std::size_t(index_)];
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name          ? Item().Name
               : t == QAccessible::Description ? Description
                                               : QString();
    }
    QRect rect() const override {
        return isValid() ? ScreenRect(items_->Area, Item().Bounds) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override {
        const TAccessibleItem item = Item();
        QAccessible::State state;
        state.focusable = item.Available;
        state.selectable = item.Available;
        state.focused = item.Focused;
        state.selected = item.Focused;
        state.disabled = !item.Available;
        state.invisible = !item.Available;
        return state;
    }

  private:
    int index_;
};

class TGroupInterface : public TDrawnInterface {
  public:
    using TDrawnInterface::TDrawnInterface;

    int Count() const { return isValid() ? int(items_->Told().size()) : 0; }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < Count(); ++i) {
            QAccessibleInterface* item = child(i);
            if (item->rect().contains(x, y)) {
                return item;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(items_->Area.data()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < Count() ? items_->Item(index) : nullptr;
    }
    int childCount() const override { return Count(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < Count(); ++i) {
            if (items_->Item(i) == child) {
                return i;
            }
        }
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        for (int i = 0; i < Count(); ++i) {
            if (items_->Told()[std::size_t(i)].Focused) {
                return child(i);
            }
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? items_->Name
               : t == QAccessible::Description     ? Description
                                                   : QString();
    }
    QRect rect() const override {
        QRect all;
        for (int i = 0; i < Count(); ++i) {
            all |= child(i)->rect();
        }
        return all;
    }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override { return {}; }
};

QAccessibleInterface* TItemInterface::parent() const {
    return isValid() ? items_->Group() : nullptr;
}

TAccessibleItems::~TAccessibleItems() {
    for (TItemInterface* item : items_) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }
    if (group_) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(group_));
    }
}

TGroupInterface* TAccessibleItems::Group() {
    if (!group_) {
        group_ = new TGroupInterface(this);
        QAccessible::registerAccessibleInterface(group_);
    }
    return group_;
}

TItemInterface* TAccessibleItems::Item(int index) {
    while (int(items_.size()) <= index) {
        auto* item = new TItemInterface(this, int(items_.size()));
        QAccessible::registerAccessibleInterface(item);
        items_.push_back(item);
    }
    return items_[std::size_t(index)];
}

void TAccessibleItems::Tell() {
    pending_ = false;
    const std::vector<TAccessibleItem> before = Told();
    told_ = Source();
    if (!Listened() || Area.isNull()) {
        return;
    }
    if (before.size() != told_.size()) {
        ::Tell(QAccessibleEvent(Group(), QAccessible::ObjectReorder));
        return;
    }
    // Names and states first, then the focus, so that the item focused is heard as it
    // is now.
    int focused = -1;
    for (std::size_t i = 0; i < told_.size(); ++i) {
        const TAccessibleItem& was = before[i];
        const TAccessibleItem& is = told_[i];
        if (was.Name != is.Name) {
            ::Tell(QAccessibleEvent(Item(int(i)), QAccessible::NameChanged));
        }
        // One event for each state that changed: the desktop's bridge passes on one
        // state of an event only.
        const auto tellChanged = [&](auto mark) {
            QAccessible::State state;
            mark(state);
            ::Tell(QAccessibleStateChangeEvent(Item(int(i)), state));
        };
        if (was.Available != is.Available) {
            tellChanged([](QAccessible::State& state) { state.disabled = true; });
            tellChanged([](QAccessible::State& state) { state.invisible = true; });
        }
        if (was.Focused && !is.Focused) {
            tellChanged([](QAccessible::State& state) { state.focused = true; });
            tellChanged([](QAccessible::State& state) { state.selected = true; });
        }
        if (is.Focused && !was.Focused) {
            focused = int(i);
        }
    }
    // When the highlight goes without a successor, the focus goes back to the group,
    // so that no reader keeps an item for highlighted that is not; unless the event
    // moved the keyboard focus itself, which the reader has heard.
    const bool wasFocused = std::any_of(before.begin(), before.end(),
                                        [](const TAccessibleItem& item) { return item.Focused; });
    const bool isFocused = std::any_of(told_.begin(), told_.end(),
                                       [](const TAccessibleItem& item) { return item.Focused; });
    if (wasFocused && !isFocused && QApplication::focusWidget() == focusAtItem_) {
        ::Tell(QAccessibleEvent(Group(), QAccessible::Focus));
    }
    if (focused >= 0) {
        focusAtItem_ = QApplication::focusWidget();
        QAccessible::State selected;
        selected.selected = true;
        ::Tell(QAccessibleStateChangeEvent(Item(focused), selected));
        ::Tell(QAccessibleEvent(Item(focused), QAccessible::Focus));
    }
}

void TAccessibleItems::TellAreaFocused() {
    if (Area.isNull() || !Area->hasFocus() || !Listened()) {
        return;
    }
    const std::vector<TAccessibleItem>& items = Told();
    const auto highlighted = std::find_if(items.begin(), items.end(),
                                          [](const TAccessibleItem& item) { return item.Focused; });
    if (highlighted != items.end()) {
        focusAtItem_ = Area;
        ::Tell(QAccessibleEvent(Item(int(highlighted - items.begin())), QAccessible::Focus));
    } else {
        ::Tell(QAccessibleEvent(Group(), QAccessible::Focus));
    }
}

// The client area: the group of what is drawn on it first, if the program describes
// it, then its controls.
class TAccessibleArea : public QAccessibleWidget {
  public:
    explicit TAccessibleArea(TClientArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return QAccessibleWidget::childCount() + (Items() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (TAccessibleItems* items = Items()) {
            return index == 0 ? items->Group() : QAccessibleWidget::child(index - 1);
        }
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        TAccessibleItems* items = Items();
        if (items && child == items->Group()) {
            return 0;
        }
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 || !items ? index : index + 1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* control = QAccessibleWidget::childAt(x, y)) {
            return control;
        }
        TAccessibleItems* items = Items();
        if (items && items->Group()->rect().contains(x, y)) {
            return items->Group();
        }
        return nullptr;
    }

  private:
    TAccessibleItems* Items() const { return ItemsOf(static_cast<TClientArea*>(object())); }
};

// A form with a dialog's border is a dialog, modal while it is shown modally.
class TAccessibleDialog : public QAccessibleWidget {
  public:
    explicit TAccessibleDialog(TForm* form) : QAccessibleWidget(form, QAccessible::Dialog) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* form = qobject_cast<const TForm*>(object());
        state.modal = form && form->Modal();
        return state;
    }
};

// A label is text, named by what it says; one with a click handler is a link, that a
// reader's press follows as a click does.
class TAccessibleLabel : public QAccessibleWidget {
  public:
    explicit TAccessibleLabel(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QAccessible::Role role() const override {
        return Label()->IsLink() ? QAccessible::Link : QAccessible::StaticText;
    }
    // The name is the caption as it is spoken: a caption that labels another control
    // ends in a colon on the screen ("URL :"), which speech would read out.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QString name = Label()->text();
            if (Label()->buddy() && name.endsWith(QLatin1Char(':'))) {
                name.chop(1);
            }
            return name.trimmed();
        }
        if (t == QAccessible::Description && Label()->IsLink()) {
            // What labels the link, for readers that speak a link's name and description
            // but look for no label of a link.
            QStringList labels;
            for (const auto& [label, relation] : relations(QAccessible::Label)) {
                labels << label->text(QAccessible::Name);
            }
            if (!labels.isEmpty()) {
                return labels.join(QLatin1Char(' '));
            }
        }
        return QAccessibleWidget::text(t);
    }
    // A label is the label of its buddy, which is labelled by it (QAccessibleWidget
    // finds the latter).
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto relations = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) && Label()->buddy()) {
            relations.append(
                {QAccessible::queryAccessibleInterface(Label()->buddy()), QAccessible::Labelled});
        }
        return relations;
    }
    QStringList actionNames() const override {
        return Label()->IsLink() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && Label()->IsLink()) {
            Label()->Click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

  private:
    TLabel* Label() const { return static_cast<TLabel*>(object()); }
};

// --- The help viewer's links -------------------------------------------------------------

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
    if (!isValid() || !Listened()) {
        return;
    }
    ::Tell(QAccessibleEvent(this, QAccessible::ObjectReorder));
    // The new topic's text is a new object too: a reader says nothing when the focus
    // goes to the object it is in already (and the text's caret, set to the top of the
    // new topic, has taken it there), nor, through the desktop's bridge, when that
    // object changes its name.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(viewer_->Browser())));
    // Once the key or click that changed the topic has been handled, as it may still
    // move the focus.
    QMetaObject::invokeMethod(
        connections_.get(),
        [this] {
            QTextBrowser* browser = isValid() ? viewer_->Browser() : nullptr;
            if (browser && browser->hasFocus() && browser->window()->isActiveWindow()) {
                ::Tell(QAccessibleEvent(browser, QAccessible::Focus));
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
    if (selected >= 0 && selected != told_ && Listened()) {
        ::Tell(QAccessibleEvent(child(selected), QAccessible::Focus));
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

// --- Announcements ----------------------------------------------------------------------

// Tells the active item of the open menu focused.
void TellMenuFocus() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->activeAction()) {
        return;
    }
    QAccessibleEvent event(menu, QAccessible::Focus);
    event.setChild(int(menu->actions().indexOf(menu->activeAction())));
    QAccessible::updateAccessibility(&event);
}

void SetDescription(QAccessibleInterface* target, const QString& text) {
    if (auto* widget = qobject_cast<QWidget*>(target->object())) {
        widget->setAccessibleDescription(text);
    } else if (auto* drawn = dynamic_cast<TDrawnInterface*>(target)) {
        drawn->Description = text;
    }
}

// Says texts as the description of the next object a reader is told focused, which
// it reads with the object: the control that takes the keyboard focus, an item drawn
// on a client area, or, if nothing takes the focus, the one that has it, told focused
// again once no menu is open (a reader passes over a focus it follows already).
class TAnnouncer : public QObject {
  public:
    static TAnnouncer& Instance() {
        static auto* announcer = new TAnnouncer(qApp);
        return *announcer;
    }
    void Add(const QString& text) {
        pending_.push_back(text);
        if (!scheduled_) {
            scheduled_ = true;
            QMetaObject::invokeMethod(this, &TAnnouncer::Say, Qt::QueuedConnection);
        }
    }
    // Before `next` is told focused: it takes the words waiting, and the object that
    // took the last ones gives them back.
    void Focusing(QAccessibleInterface* next) {
        QAccessibleInterface* carrier = QAccessible::accessibleInterface(carrier_);
        if (carrier && carrier != next && carrier->isValid()) {
            SetDescription(carrier, QString());
        }
        carrier_ = 0;
        if (next && !pending_.isEmpty()) {
            SetDescription(next, pending_.join(QLatin1Char('\n')));
            pending_.clear();
            carrier_ = QAccessible::uniqueId(next);
        }
    }

  private:
    explicit TAnnouncer(QObject* parent) : QObject(parent) {
        retry_.setSingleShot(true);
        retry_.setInterval(100);
        connect(&retry_, &QTimer::timeout, this, &TAnnouncer::Say);
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
            if (Listened() && qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QMetaObject::invokeMethod(this, &TellMenuFocus, Qt::QueuedConnection);
            }
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Say();

    QStringList pending_;
    QAccessible::Id carrier_ = 0;
    bool scheduled_ = false;
    QTimer retry_;
};

bool TAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        // The words were heard with their object: a reader that comes back to it
        // later reads it without them.
        if (QAccessibleInterface* carrier = QAccessible::accessibleInterface(carrier_);
            carrier && carrier->isValid()) {
            SetDescription(carrier, QString());
        }
        carrier_ = 0;
        break;
    case QEvent::Show:
        // A menu is named by its title, which a reader says as it comes into it.
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->accessibleName().isEmpty()) {
            menu->setAccessibleName(QString(menu->title()).remove(QLatin1Char('&')));
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
        // The window takes the focus back while the next menu opens, and Qt tells its
        // control focused: the reader is sent back to the menu's item.
        if (watched->isWidgetType() && !qobject_cast<QMenu*>(watched) && Listened() &&
            qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QMetaObject::invokeMethod(this, &TellMenuFocus, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void TAnnouncer::Say() {
    scheduled_ = false;
    if (pending_.isEmpty()) {
        return;
    }
    if (QApplication::activePopupWidget()) {
        retry_.start(); // a menu is open: once it has closed
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return; // the window is not there yet: the words go with its first focus
    }
    if (!focus->isActiveWindow() || !Listened()) {
        pending_.clear(); // no one to hear them
        return;
    }
    QAccessibleInterface* target = QAccessible::accessibleInterface(Followed());
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focus);
    if (!target || !target->isValid() || target->window() != control->window()) {
        target = control;
    }
    ::Tell(QAccessibleEvent(target, QAccessible::Focus));
}

void Focusing(QAccessibleInterface* next) {
    TAnnouncer::Instance().Focusing(next);
}

// The controls that label others (SetAccessibleLabel).
std::map<const QObject*, QPointer<QWidget>>& Labels() {
    static std::map<const QObject*, QPointer<QWidget>> labels;
    return labels;
}

// A status bar whose label is another control (SetAccessibleLabel): a reader that
// comes to it reads that control first.
class TAccessibleStatusBar : public QAccessibleWidget {
  public:
    explicit TAccessibleStatusBar(QWidget* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto relations = QAccessibleWidget::relations(match);
        const auto found = Labels().find(object());
        QWidget* label = found == Labels().end() ? nullptr : found->second.data();
        if (label && (match & QAccessible::Label)) {
            relations.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
        }
        return relations;
    }
};

// A menu that drops from the menu bar: Qt's own description of it, named by its title,
// with the role of a frame (Qt's Border, which the desktop's bridge tells as a frame, but
// for which Qt sends no window activation). A reader presents the item it moves to with
// the objects around it that it did not come through, a frame among them by its name,
// while it passes over a pop-up menu. So moving from one menu to the next reads the
// menu's title, then the item.
class TAccessibleMenu : public QAccessibleInterface {
  public:
    explicit TAccessibleMenu(QAccessibleInterface* menu) : menu_(menu) {}
    ~TAccessibleMenu() override {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(menu_));
    }

    bool isValid() const override { return menu_->isValid(); }
    QObject* object() const override { return menu_->object(); }
    QWindow* window() const override { return menu_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return menu_->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return menu_->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return menu_->childAt(x, y); }
    QAccessibleInterface* parent() const override { return menu_->parent(); }
    QAccessibleInterface* child(int index) const override { return menu_->child(index); }
    int childCount() const override { return menu_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return menu_->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override { return menu_->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { menu_->setText(t, text); }
    QRect rect() const override { return menu_->rect(); }
    QAccessible::Role role() const override { return QAccessible::Border; }
    QAccessible::State state() const override { return menu_->state(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return menu_->interface_cast(type);
    }

  private:
    QAccessibleInterface* menu_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TClientArea")) {
        if (auto* area = qobject_cast<TClientArea*>(object)) {
            return new TAccessibleArea(area);
        }
    } else if (className == QLatin1String("TForm")) {
        auto* form = qobject_cast<TForm*>(object);
        if (form && Setting(form, "BorderStyle").toString() == QLatin1String("bsDialog")) {
            return new TAccessibleDialog(form);
        }
    } else if (className == QLatin1String("TStatusBar")) {
        if (auto* bar = qobject_cast<QWidget*>(object)) {
            return new TAccessibleStatusBar(bar);
        }
    } else if (className == QLatin1String("TLabel")) {
        if (auto* label = qobject_cast<TLabel*>(object)) {
            return new TAccessibleLabel(label);
        }
    } else if (className == QLatin1String("THelpBrowser")) {
        if (auto* browser = qobject_cast<QTextBrowser*>(object)) {
            return new TAccessibleHelpText(browser);
        }
    } else if (className == QLatin1String("QMenu")) {
        // Qt's own interface, asked for while this factory stands aside, wrapped.
        static bool asking = false;
        if (!asking) {
            asking = true;
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(object);
            asking = false;
            if (menu) {
                return new TAccessibleMenu(menu);
            }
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

void SetAccessibleItems(TClientArea* area, const QString& name, TAccessibleItemsSource source) {
    delete ItemsOf(area);
    new TAccessibleItems(area, name, std::move(source));
}

std::vector<TAccessibleItem> ToldAccessibleItems(const TClientArea* area) {
    TAccessibleItems* items = ItemsOf(area);
    return items ? items->Told() : std::vector<TAccessibleItem>();
}

void WatchAccessibility(std::function<void(QAccessibleEvent*)> watcher) {
    Watcher() = std::move(watcher);
}

void SetAccessibleLabel(QWidget* control, QWidget* label) {
    Labels()[control] = label;
    QObject::connect(control, &QObject::destroyed, [control] { Labels().erase(control); });
}

void Announce(const QString& text) {
    TAnnouncer::Instance().Add(text);
}

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
        // A control that takes the keyboard focus is what a reader follows next.
        // A control that takes the keyboard focus is what a reader follows next; Qt
        // tells it focused right after this.
        TAnnouncer::Instance();
        QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
            if (now && Listened()) {
                QAccessibleInterface* control = QAccessible::queryAccessibleInterface(now);
                Followed() = QAccessible::uniqueId(control);
                Focusing(control);
            }
        });
    }
}
