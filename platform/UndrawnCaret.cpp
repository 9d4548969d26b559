#include "UndrawnCaret.h"

#include <QMouseEvent>
#include <QTextEdit>

bool ShowsCaretAfter(const QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

void HideCaret(QTextEdit* edit) {
    if (!edit->hasFocus()) {
        return; // it shows no caret
    }
    // The caret is shown while the box has the focus, and hidden as the box stops being
    // editable: made editable for a moment, the box hides it as it is made read-only.
    const Qt::TextInteractionFlags flags = edit->textInteractionFlags();
    if (flags & Qt::TextEditable) {
        return; // an editable box shows its caret
    }
    edit->setTextInteractionFlags(flags | Qt::TextEditable);
    edit->setTextInteractionFlags(flags);
}
