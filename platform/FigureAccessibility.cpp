// The things a program draws on a client area, which the window system cannot see for
// itself, as a screen reader is told them: a group of items, each named, with its state
// and the focus, told again after each event in which the area was drawn on.
#include "FigureAccessibility.h"

#include "Accessibility.h"
#include "Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace {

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
    // Tell's parts: what changed of one item, then where the focus went (`focused`, the
    // item newly highlighted, or -1).
    void TellChanges(int index, const TAccessibleItem& was, const TAccessibleItem& is);
    void TellFocus(const std::vector<TAccessibleItem>& before, int focused);
    // The keyboard focus came to the area itself (Tab): a reader is sent on to the
    // highlighted item, or to the group while none is, once Qt has told the area.
    void TellAreaFocused();

    QPointer<TClientArea> Area;
    const QString Name;
    const TAccessibleItemsSource Source;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Area && event->type() == QEvent::FocusIn && AccessibilityListened()) {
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
    if (area) {
        for (QObject* child : area->children()) {
            if (auto* items = dynamic_cast<TAccessibleItems*>(child)) {
                return items;
            }
        }
    }
    return nullptr;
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
    // The group is what has the focus while the area has it and no item is
    // highlighted: a reader passes over an object told focused that says it is not.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.focused = isValid() && items_->Area->hasFocus() && !focusChild();
        return state;
    }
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
    if (!AccessibilityListened() || Area.isNull()) {
        return;
    }
    if (before.size() != told_.size()) {
        TellAccessibility(QAccessibleEvent(Group(), QAccessible::ObjectReorder));
        return;
    }
    // Names and states first, then the focus, so that the item focused is heard as it
    // is now.
    int focused = -1;
    for (std::size_t i = 0; i < told_.size(); ++i) {
        TellChanges(int(i), before[i], told_[i]);
        if (told_[i].Focused && !before[i].Focused) {
            focused = int(i);
        }
    }
    TellFocus(before, focused);
}

void TAccessibleItems::TellChanges(int index, const TAccessibleItem& was,
                                   const TAccessibleItem& is) {
    if (was.Name != is.Name) {
        TellAccessibility(QAccessibleEvent(Item(index), QAccessible::NameChanged));
    }
    // One event for each state that changed: the desktop's bridge passes on one state
    // of an event only.
    const auto tellChanged = [&](auto mark) {
        QAccessible::State state;
        mark(state);
        TellAccessibility(QAccessibleStateChangeEvent(Item(index), state));
    };
    if (was.Available != is.Available) {
        tellChanged([](QAccessible::State& state) { state.disabled = true; });
        tellChanged([](QAccessible::State& state) { state.invisible = true; });
    }
    if (was.Focused && !is.Focused) {
        tellChanged([](QAccessible::State& state) { state.focused = true; });
        tellChanged([](QAccessible::State& state) { state.selected = true; });
    }
}

void TAccessibleItems::TellFocus(const std::vector<TAccessibleItem>& before, int focused) {
    // When the highlight goes without a successor, the focus goes back to the group,
    // so that no reader keeps an item for highlighted that is not; unless the event
    // moved the keyboard focus itself, which the reader has heard.
    const auto anyFocused = [](const std::vector<TAccessibleItem>& items) {
        return std::any_of(items.begin(), items.end(),
                           [](const TAccessibleItem& item) { return item.Focused; });
    };
    if (anyFocused(before) && !anyFocused(told_) && QApplication::focusWidget() == focusAtItem_) {
        TellAccessibility(QAccessibleEvent(Group(), QAccessible::Focus));
    }
    if (focused >= 0) {
        focusAtItem_ = QApplication::focusWidget();
        QAccessible::State selected;
        selected.selected = true;
        TellAccessibility(QAccessibleStateChangeEvent(Item(focused), selected));
        TellAccessibility(QAccessibleEvent(Item(focused), QAccessible::Focus));
    }
}

void TAccessibleItems::TellAreaFocused() {
    if (Area.isNull() || !Area->hasFocus() || !AccessibilityListened()) {
        return;
    }
    const std::vector<TAccessibleItem>& items = Told();
    const auto highlighted = std::find_if(items.begin(), items.end(),
                                          [](const TAccessibleItem& item) { return item.Focused; });
    if (highlighted != items.end()) {
        focusAtItem_ = Area;
        TellAccessibility(
            QAccessibleEvent(Item(int(highlighted - items.begin())), QAccessible::Focus));
    } else {
        TellAccessibility(QAccessibleEvent(Group(), QAccessible::Focus));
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

} // namespace

QAccessibleInterface* MakeAccessibleArea(TClientArea* area) {
    return new TAccessibleArea(area);
}

bool SetDrawnDescription(QAccessibleInterface* target, const QString& text) {
    auto* drawn = dynamic_cast<TDrawnInterface*>(target);
    if (drawn) {
        drawn->Description = text;
    }
    return drawn != nullptr;
}

void SetAccessibleItems(TClientArea* area, const QString& name, TAccessibleItemsSource source) {
    delete ItemsOf(area);
    new TAccessibleItems(area, name, std::move(source));
}
