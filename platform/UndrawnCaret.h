// The caret of a text box that keeps one for the keys (so that a screen reader reads the
// text line by line) but draws none. A caret of no width is drawn as nothing at a whole
// scale, but as a line one device pixel wide at a fractional one (125 %, 150 %): Qt
// shows it whenever the box has the focus, a key or the mouse has moved the caret, or
// the program has set it. After each of those the box hides it again.
#pragma once

#include <QEvent>
#include <QTextEdit>

// Whether the box shows its caret again after `event`, which it has just handled.
bool ShowsCaretAfter(const QEvent* event);

// Hides the box's caret until it next shows it; the caret keeps its place and the keys
// go on moving it.
void HideCaret(QTextEdit* edit);

// A text box (QTextEdit or one derived from it) whose caret is not drawn while
// KeepsCaretUndrawn(): hidden again after every event that shows it.
template <class TBox> class TUndrawnCaretBox : public TBox {
  public:
    using TBox::TBox;

  protected:
    virtual bool KeepsCaretUndrawn() const { return true; }

    bool event(QEvent* event) override {
        const bool handled = TBox::event(event);
        if (KeepsCaretUndrawn() && ShowsCaretAfter(event)) {
            HideCaret(this);
        }
        return handled;
    }
    bool viewportEvent(QEvent* event) override {
        const bool handled = TBox::viewportEvent(event);
        if (KeepsCaretUndrawn() && ShowsCaretAfter(event)) {
            HideCaret(this);
        }
        return handled;
    }
};
