#include "Accessibility.h"

#include "AnnouncedWords.h"
#include "Controls.h"
#include "FigureAccessibility.h"
#include "Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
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
    } else {
        SetDrawnDescription(target, text);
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
            const QString words = pending_.join(QLatin1Char('\n'));
            pending_.clear();
            if (!AnnounceAfterFocus(next, words)) {
                SetDescription(next, words);
                carrier_ = QAccessible::uniqueId(next);
            }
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

// What a control that labels another shows, as a label named by it: a reader reads a
// label's name, where some read the text of a text field that labels and others its name.
class TShownLabel : public QAccessibleInterface {
  public:
    TShownLabel(QWidget* labelled, QWidget* label) : labelled_(labelled), label_(label) {}

    bool isValid() const override { return labelled_ && label_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return isValid() ? label_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(labelled_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return QString();
        }
        if (auto* edit = qobject_cast<QTextEdit*>(label_.data())) {
            return edit->toPlainText();
        }
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(label_.data());
        return label ? label->text(QAccessible::Name) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? QRect(label_->mapToGlobal(QPoint(0, 0)), label_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

  private:
    QPointer<QWidget> labelled_;
    QPointer<QWidget> label_;
};

// A status bar whose label is another control (SetAccessibleLabel): a reader that
// comes to it reads what that control shows first.
class TAccessibleStatusBar : public QAccessibleWidget {
  public:
    explicit TAccessibleStatusBar(QWidget* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~TAccessibleStatusBar() override {
        if (shown_) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(shown_));
        }
    }
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? FocusedStatusBarName(widget()) : text;
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto relations = QAccessibleWidget::relations(match);
        const auto found = Labels().find(object());
        QWidget* label = found == Labels().end() ? nullptr : found->second.data();
        if (label && (match & QAccessible::Label)) {
            if (!shown_) {
                shown_ = new TShownLabel(widget(), label);
                QAccessible::registerAccessibleInterface(shown_);
            }
            relations.append({shown_, QAccessible::Label});
        }
        return relations;
    }

  private:
    mutable TShownLabel* shown_ = nullptr;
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

// The label of a status line (TStatusLine): a notification, named by what it shows.
class TAccessibleNotification : public QAccessibleWidget {
  public:
    explicit TAccessibleNotification(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<QLabel*>(object())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TClientArea")) {
        if (auto* area = qobject_cast<TClientArea*>(object)) {
            return MakeAccessibleArea(area);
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
    } else if (className == QLatin1String("TStatusLine")) {
        if (auto* line = qobject_cast<QWidget*>(object)) {
            return new QAccessibleWidget(line, QAccessible::StatusBar);
        }
    } else if (className == QLatin1String("QLabel")) {
        auto* label = qobject_cast<QLabel*>(object);
        if (label && qobject_cast<TStatusLine*>(label->parent())) {
            return new TAccessibleNotification(label);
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
    }
    return nullptr;
}

} // namespace

TStatusLine::TStatusLine(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
}

QString TStatusLine::Text() const {
    return label_->text();
}

void TStatusLine::SetText(const QString& text) {
    label_->setText(text);
    // A reader says a notification as it is shown: the label, shown already, is told
    // shown again with each new text.
    if (!text.isEmpty() && label_->isVisible() && Listened()) {
        Tell(QAccessibleEvent(label_, QAccessible::ObjectShow));
    }
}

bool AccessibilityListened() {
    return Listened();
}

void TellAccessibility(QAccessibleEvent&& event) {
    Tell(std::move(event));
}

bool ToldFocused(QWidget* control) {
    QAccessibleInterface* told = QAccessible::accessibleInterface(Followed());
    return told && told == QAccessible::queryAccessibleInterface(control);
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

void RenewAccessibleForm(QWidget* form) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(form)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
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
