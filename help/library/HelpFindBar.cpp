/*
 * A find bar over a text browser: each change in its field searches the browser's plain text again
 * and keeps the match positions in a list, with the index of the selected one. Find starts at the
 * first match at or after the reader's selection. Next and Previous step through the list and go
 * round at its ends. Select puts the selection on a match, scrolls it into view and reports "n из
 * m" through Tell. Refresh empties the list, so the next step searches afresh.
 */
#include "HelpFindBar.h"

#include "Accessibility.h"
#include "AnnouncedWords.h"
#include "HelpFind.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// The field of the bar: Enter goes to the next match, Shift+Enter to the previous.
class TFindField : public QLineEdit {
  public:
    // The bar creates this field as its own child and keeps it, so the pointer lives as long as
    // the field.
    TFindField(THelpFindBar* bar, QWidget* parent) : QLineEdit(parent), bar_(bar) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (event->modifiers() & Qt::ShiftModifier) {
                bar_->Previous();
            } else {
                bar_->Next();
            }
            // Returning without calling the base class keeps QLineEdit from handling Enter as
            // well.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

  private:
    THelpFindBar* bar_;
};

QToolButton* Button(const QString& text, Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    // Tab focus only, so clicking a button leaves the focus in the field.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

THelpFindBar::THelpFindBar(QTextBrowser* text, QWidget* parent)
    : QWidget(parent), text_(text), field_(new TFindField(this, this)),
      status_(new TStatusLine(this)) {
    setObjectName(QStringLiteral("HelpFindBar"));
    auto* label = new QLabel(QStringLiteral("Найти:"), this);
    label->setBuddy(field_);
    field_->setObjectName(QStringLiteral("HelpFindField"));
    field_->setAccessibleName(QStringLiteral("Найти в разделе"));
    status_->setObjectName(QStringLiteral("HelpFindStatus"));
    QToolButton* previous = Button(QStringLiteral("Предыдущее"), Qt::UpArrow, this);
    QToolButton* next = Button(QStringLiteral("Следующее"), Qt::DownArrow, this);
    QToolButton* close = Button(QStringLiteral("Закрыть"), Qt::NoArrow, this);
    close->setText(QStringLiteral("✕"));
    connect(previous, &QToolButton::clicked, this, &THelpFindBar::Previous);
    connect(next, &QToolButton::clicked, this, &THelpFindBar::Next);
    connect(close, &QToolButton::clicked, this, &THelpFindBar::Close);
    connect(field_, &QLineEdit::textChanged, this, &THelpFindBar::Find);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(label);
    layout->addWidget(field_, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(status_, 1);
    layout->addWidget(close);
    hide();
}

void THelpFindBar::Open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void THelpFindBar::Close() {
    hide();
    text_->setFocus(Qt::OtherFocusReason);
}

QString THelpFindBar::Status() const {
    return status_->Text();
}

void THelpFindBar::Refresh() {
    matches_.clear();
    current_ = -1;
    Tell(QString());
}

void THelpFindBar::Find() {
    matches_ = FindAll(text_->toPlainText(), field_->text());
    current_ = -1;
    if (matches_.empty()) {
        // With no match the earlier selection is dropped, so nothing stale stays highlighted.
        QTextCursor caret = text_->textCursor();
        caret.clearSelection();
        text_->setTextCursor(caret);
        Select(-1, false);
        return;
    }
    // From where the reader is: the first match at or after the selection's start.
    const int from = text_->textCursor().selectionStart();
    int match = 0;
    // For example, with matches {5, 40, 90} and a selection starting at 50, the loop stops at
    // index 2 and 90 is taken. A start of 100 runs off the end, so the first match is taken and
    // marked as wrapped.
    while (match < int(matches_.size()) && matches_[std::size_t(match)] < from) {
        ++match;
    }
    Select(match < int(matches_.size()) ? match : 0, match == int(matches_.size()));
}

void THelpFindBar::Next() {
    if (matches_.empty()) {
        // An empty list, after Refresh or after a search that found nothing, means searching again
        // rather than stepping.
        Find();
        return;
    }
    const int next = current_ + 1;
    const bool wrapped = next >= int(matches_.size());
    Select(wrapped ? 0 : next, wrapped);
}

void THelpFindBar::Previous() {
    if (matches_.empty()) {
        Find();
        return;
    }
    // From the first match, going back goes round to the last.
    const bool wrapped = current_ <= 0;
    Select(wrapped ? int(matches_.size()) - 1 : current_ - 1, wrapped);
}

// What the bar says is spoken as the status line shows it, and is in the field's name
// too, for the readers that look at the object with the focus alone.
void THelpFindBar::Tell(const QString& status) {
    status_->SetText(status);
    const QString name = QStringLiteral("Найти в разделе");
    field_->setAccessibleName(status.isEmpty() ? name : name + QStringLiteral(", ") + status);
}

void THelpFindBar::Select(int match, bool wrapped) {
    current_ = match;
    QString status;
    if (match >= 0) {
        const int at = matches_[std::size_t(match)];
        QTextCursor cursor(text_->document());
        cursor.setPosition(at);
        // The selection spans the query's length, which matches the text because folding keeps
        // lengths equal.
        cursor.setPosition(at + int(field_->text().size()), QTextCursor::KeepAnchor);
        text_->setTextCursor(cursor);
        text_->ensureCursorVisible();
        if (!text_->hasFocus()) {
            // When the browser lacks the focus, the selected text is announced through the field
            // instead.
            AnnounceSelectedElsewhere(field_, cursor.selectedText());
        }
        status = QStringLiteral("%1 из %2").arg(match + 1).arg(matches_.size());
        if (wrapped) {
            // After going round, index 0 means the search wrapped from the end to the start, and
            // any other index means it wrapped from the start to the end.
            status += match == 0 ? QStringLiteral(", с начала") : QStringLiteral(", с конца");
        }
    } else if (!field_->text().isEmpty()) {
        status = QStringLiteral("Не найдено");
    }
    Tell(status);
}
