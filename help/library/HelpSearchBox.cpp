/*
 * A search field that lists help topics matching what is typed. Each edit runs Search, which
 * builds the topic index from the `pages_` callback and the result list on first need. The list is
 * inserted into `place_` at `index_`. Each result keeps its topic context in the item's data, and
 * Choose reads it back, hides the list and emits TopicChosen. Entering the field drops the index,
 * so the next search rebuilds it.
 */
#include "HelpSearchBox.h"

#include "HelpFind.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QListWidget>

namespace {

// Item data role under which Search stores each hit's context as qulonglong and Choose reads it
// back.
constexpr int ContextRole = Qt::UserRole;

// The list of results: Enter opens the result at hand, as a double click does.
class TResultList : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter emits itemActivated for the current item, which THelpSearchBox connects to Choose;
        // with no current item the key goes to the base list.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            emit itemActivated(currentItem());
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

} // namespace

THelpSearchBox::THelpSearchBox(QWidget* parent, QBoxLayout* place, int index,
                               std::function<std::vector<THelpPage>()> pages)
    : QLineEdit(parent), place_(place), index_(index), pages_(std::move(pages)) {
    setObjectName(QStringLiteral("HelpSearchField"));
    setPlaceholderText(QStringLiteral("Поиск"));
    setAccessibleName(QStringLiteral("Поиск по справке"));
    setToolTip(QStringLiteral("Поиск по всем разделам (Ctrl+Shift+F)"));
    connect(this, &QLineEdit::textEdited, this, &THelpSearchBox::Search);
}

THelpSearchBox::~THelpSearchBox() = default;

bool THelpSearchBox::ResultsShown() const {
    return results_ != nullptr && results_->isVisible();
}

void THelpSearchBox::HideResults() {
    if (results_ != nullptr) {
        results_->hide();
    }
}

void THelpSearchBox::Forget() {
    search_.reset();
}

void THelpSearchBox::focusInEvent(QFocusEvent* event) {
    // Each time the field is entered, the next search indexes the help file as it is now.
    Forget();
    QLineEdit::focusInEvent(event);
}

void THelpSearchBox::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out so that Enter on the number pad counts as plain Enter.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // If no list is showing (say, after focus-in or Esc), Enter searches first, so typing then
        // Enter alone opens the best hit.
        if (!ResultsShown()) {
            Search(text());
        }
        if (ResultsShown() && results_->count() > 0) {
            // Row 0 is the best hit; if it is the "nothing found" placeholder, Choose ignores it.
            Choose(results_->item(0));
        }
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Down && ResultsShown() && results_->count() > 0) {
        results_->setCurrentRow(0);
        results_->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void THelpSearchBox::Search(const QString& query) {
    // A query with no search words hides the list instead of showing an empty one.
    if (SearchWords(query).isEmpty()) {
        HideResults();
        return;
    }
    if (!search_) {
        search_ = std::make_unique<THelpSearch>(pages_());
    }
    if (results_ == nullptr) {
        results_ = new TResultList(parentWidget());
        results_->setObjectName(QStringLiteral("HelpSearchResults"));
        results_->setWordWrap(true);
        // Caps the list at 12 text lines, about six two-line results before it scrolls.
        results_->setMaximumHeight(results_->fontMetrics().lineSpacing() * 12);
        connect(results_, &QListWidget::itemActivated, this, &THelpSearchBox::Choose);
        place_->insertWidget(index_, results_);
        QWidget::setTabOrder(this, results_);
    }
    results_->clear();
    const std::vector<THelpFound> found = search_->Find(query);
    for (const THelpFound& hit : found) {
        auto* item = new QListWidgetItem(hit.Title + QLatin1Char('\n') + hit.Line, results_);
        item->setData(ContextRole, QVariant::fromValue<qulonglong>(hit.Context));
    }
    if (found.empty()) {
        auto* item = new QListWidgetItem(QStringLiteral("Ничего не найдено"), results_);
        // No item flags make the placeholder unselectable, which is how Choose recognises it.
        item->setFlags(Qt::NoItemFlags);
    }
    results_->setAccessibleName(found.empty()
                                    ? QStringLiteral("Ничего не найдено")
                                    : QStringLiteral("Найдено разделов: %1").arg(found.size()));
    results_->show();
}

void THelpSearchBox::Choose(QListWidgetItem* item) {
    if (item == nullptr || item->flags() == Qt::NoItemFlags) {
        return;
    }
    // The words are read before the list hides; the first one is passed so the viewer can select
    // it, or an empty string if there are none.
    const QStringList words = SearchWords(text());
    HideResults();
    emit TopicChosen(THelpContext(item->data(ContextRole).toULongLong()),
                     words.isEmpty() ? QString() : words.first());
}
