// The controls that forms are built from: text box, status bar, labels, panel,
// bevel, picture and push button.
#pragma once

#include "FormDescription.h"
#include "Graphics.h"
#include "System.h"
#include "UndrawnCaret.h"
#include "Windows.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <memory>
#include <vector>

using TMenuItem = class QAction;
using TMainMenu = class QMenuBar;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Applies the settings a control's description gives as named values (alignment,
// panels, bevels, font colour), once the form has been built from it.
void LoadControl(QWidget* control);

// The lines of a text box.
class TMemoLines {
  public:
    explicit TMemoLines(QTextEdit* edit) : edit_(edit) {}
    void Clear();
    // Adds the entry as a line of its own at the end of the text.
    void Add(const QString& entry);
    int Count() const;
    QString operator[](int index) const;

  private:
    QTextEdit* edit_;
};

// A multi-line text box: word wrap on, no scroll bars. Its text fits it: where the
// text overflows the box in the box's own face (a system without the face it was
// designed for), the box takes a narrower or smaller face that holds it, or, should
// none, shows a scroll bar; cleared, it takes its own face again.
class TMemo : public TUndrawnCaretBox<QTextEdit> {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);

    TMemoLines* const Lines;
    // Caret position as a character index; setting it leaves an empty selection.
    TProperty<int> SelStart;

    // Handles EM_LINEINDEX for the first line (its character index, 0) and
    // EM_SCROLLCARET (scroll the caret into view).
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);

    void Loaded();

    // Whether the box keeps `event` for its caret rather than letting its form's key
    // handler see it first: the keys that move the caret, once the user has brought the
    // focus here with Tab or Shift+Tab to read the text line by line.
    bool TakesKey(const QKeyEvent* event) const;

    // The text has grown: it is fitted to the box before it is next shown.
    void TextAdded() { fitPending_ = true; }
    // The text is gone: the box takes its own face again, without scroll bars.
    void TextCleared();
    // Whether the whole text lies inside the box.
    bool TextFits() const;

  protected:
    bool event(QEvent* event) override;
    // A read-only box keeps a caret for the keys but draws none.
    bool KeepsCaretUndrawn() const override { return isReadOnly(); }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void FitText();

    std::unique_ptr<TMemoLines> lines_;
    QFont designed_;          // the box's own face, as its form gave it
    bool fitPending_ = false; // text came since the box was last fitted
    bool selecting_ = false;  // the left button went down here and has not come up
    bool reading_ = false;    // the focus came here by Tab: the caret keys are the box's
};

// A panel of a status bar: the text it shows.
class TStatusPanel {
  public:
    explicit TStatusPanel(QLabel* label);
    TProperty<QString> Text;
};

// A status bar with panels side by side; the last panel reaches the right edge.
class TStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit TStatusBar(QWidget* parent = nullptr);

    std::vector<std::unique_ptr<TStatusPanel>> Panels;

    void SetFocus();
    void Loaded();
};

// A label that sizes itself to its caption; a carriage return in the caption breaks
// the line. Clicking it runs its OnClick handler.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  public:
    explicit TLabel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void Loaded();
    // A label with a click handler is a link: Tab reaches it, and Enter or Space
    // follows it as a click does.
    bool IsLink() const;
    void Click() { emit OnClick(this); }

  signals:
    void OnClick(TObject* Sender);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
    bool loaded_ = false;
    bool pressed_ = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A panel framed by an outer and an inner bevel, each one pixel wide.
class TPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TPanel(QWidget* parent = nullptr) : QFrame(parent) {}
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    void Loaded();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A lowered box, used as a separator line.
class TBevel : public QFrame {
    Q_OBJECT
  public:
    explicit TBevel(QWidget* parent = nullptr) : QFrame(parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A picture stretched to its box.
class TImage : public QLabel {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);
};

// A push button; clicking it sets its form's modal result to its own, if it has one.
class TButton : public QPushButton {
    Q_OBJECT
  public:
    explicit TButton(QWidget* parent = nullptr) : QPushButton(parent) {}
    TModalResult ModalResult() const;
};

// Draws the frame of a bevel: top and left in one colour, bottom and right in another.
void DrawBevelFrame(QWidget* widget, const QRect& rect, TBevelCut cut);
