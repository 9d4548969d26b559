#include "Controls.h"

#include "ApplicationFont.h"
#include "FormDescription.h"
#include "SmallerFaces.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

TBevelCut StringToBevel(const QString& name) {
    if (name == QLatin1String("bvLowered")) {
        return bvLowered;
    }
    if (name == QLatin1String("bvRaised")) {
        return bvRaised;
    }
    return bvNone;
}

// A font colour given in the description ("FontColor") replaces the text colour.
void LoadFontColor(QWidget* control) {
    if (Setting(control, "FontColor").isValid()) {
        const TColor color = DescribedColor(control, "FontColor");
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, ColorToRGB(color));
        palette.setColor(QPalette::Text, ColorToRGB(color));
        control->setPalette(palette);
    }
}

// A font height given in the description ("FontHeight") is the font's size in pixels.
void LoadFontHeight(QWidget* control) {
    const int height = Setting(control, "FontHeight").toInt();
    if (height > 0) {
        QFont face = control->font();
        face.setPixelSize(height);
        control->setFont(face);
    }
}

// A status bar panel's text. Its glyphs are placed once, when the text changes, not on
// every paint: the status bar is repainted whenever the window is, and shaping the
// text anew each time cost as much as drawing the five figures.
class TStatusText : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (text().isEmpty()) {
            return;
        }
        if (shown_.text() != text() || shownFont_ != font()) {
            shown_.setText(text());
            shown_.setTextFormat(Qt::PlainText);
            shown_.prepare(QTransform(), font());
            shownFont_ = font();
        }
        // Where a label puts its text: on the left, centred in height.
        const QRect area = contentsRect();
        const QFontMetricsF metrics(font());
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        painter.setClipRect(area);
        painter.drawStaticText(
            QPointF(area.left(), area.top() + (area.height() - metrics.height()) / 2), shown_);
    }

  private:
    QStaticText shown_;
    QFont shownFont_;
};

} // namespace

void LoadControl(QWidget* control) {
    LoadFontColor(control);
    LoadFontHeight(control);
    if (auto* memo = qobject_cast<TMemo*>(control)) {
        memo->Loaded();
    } else if (auto* bar = qobject_cast<TStatusBar*>(control)) {
        bar->Loaded();
    } else if (auto* label = qobject_cast<TLabel*>(control)) {
        label->Loaded();
    } else if (auto* panel = qobject_cast<TPanel*>(control)) {
        panel->Loaded();
    }
}

// --- TMemo -------------------------------------------------------------------------

void TMemoLines::Clear() {
    edit_->clear();
    if (auto* memo = qobject_cast<TMemo*>(edit_)) {
        memo->TextCleared();
    }
}

void TMemoLines::Add(const QString& entry) {
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    // One edit: the text is laid out once, when the entry and its line break are in.
    cursor.beginEditBlock();
    // The line break that ends the entry opens a line with nothing on it yet: it takes no
    // height, so that it neither hides below the box's edge nor lets the text scroll.
    QTextBlockFormat line = cursor.blockFormat();
    line.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(line);
    cursor.insertText(entry + QLatin1Char('\n'));
    line.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(line);
    cursor.endEditBlock();
    if (auto* memo = qobject_cast<TMemo*>(edit_)) {
        memo->TextAdded();
    }
}

int TMemoLines::Count() const {
    const QTextDocument* document = edit_->document();
    int count = document->blockCount();
    if (document->lastBlock().text().isEmpty()) {
        --count; // the line break that ends the last entry opens no line of its own
    }
    return count;
}

QString TMemoLines::operator[](int index) const {
    return edit_->document()->findBlockByNumber(index).text();
}

// The font holder lasts until the text box's base is made: the box is made in the
// font of the form it is on.
TMemo::TMemo(QWidget* parent)
    : TUndrawnCaretBox(
          (TApplicationFontAs(parent ? parent->font() : QApplication::font()), parent)),
      Lines(new TMemoLines(this)),
      SelStart([this] { return textCursor().position(); },
               [this](const int& position) {
                   QTextCursor cursor = textCursor();
                   const int wanted = std::clamp(position, 0, document()->characterCount() - 1);
                   // Already there with nothing selected: setting it again would only
                   // repaint the box (the main window sets it on every mouse move).
                   if (cursor.position() == wanted && !cursor.hasSelection()) {
                       return;
                   }
                   cursor.setPosition(wanted);
                   setTextCursor(cursor);
                   HideCaret(this);
               }),
      lines_(Lines) {
    designed_ = font();
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The edit control's own narrow margin: a line more fits than with Qt's four pixels.
    document()->setDocumentMargin(2);
}

bool TMemo::TakesKey(const QKeyEvent* event) const {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return reading_ && hasFocus();
    default:
        return false;
    }
}

void TMemo::focusInEvent(QFocusEvent* event) {
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Brought here to be read: from the top, not from the empty line that ends the
        // text. Once the reader has been told of the focus, so that it hears the box
        // come before the caret move.
        reading_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (reading_ && hasFocus()) {
                    SelStart = 0;
                }
            },
            Qt::QueuedConnection);
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // back from another window or a menu, as it was before
    default:
        reading_ = false; // the window's first focus, a click or the program's own step
        break;
    }
    QTextEdit::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        reading_ = false;
    }
    QTextEdit::focusOutEvent(event);
}

void TMemo::Loaded() {
    Qt::Alignment alignment = Qt::AlignLeft;
    const QString name = Setting(this, "Alignment").toString();
    if (name == QLatin1String("taCenter")) {
        alignment = Qt::AlignHCenter;
    } else if (name == QLatin1String("taRightJustify")) {
        alignment = Qt::AlignRight;
    }
    designed_ = font();
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    if (isReadOnly()) {
        // A caret that the keys move, so that a screen reader reads the text line by
        // line. It is not drawn: the box looks as it did without it.
        setTextInteractionFlags(textInteractionFlags() | Qt::TextSelectableByKeyboard);
        setCursorWidth(0);
    }
}

bool TMemo::event(QEvent* event) {
    // The box's frame, as the style draws it: a one-pixel line just darker than the
    // window's colour. The style strokes it as a path, which cost more than drawing the
    // five figures; four filled edges give the same pixels.
    if (event->type() == QEvent::Paint && frameShape() == QFrame::StyledPanel &&
        style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        const QRect r = frameRect();
        const QColor outline = palette().color(QPalette::Window).darker(140).lighter(108);
        QPainter painter(this);
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), outline);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), outline);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), outline);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), outline);
        return true;
    }
    return TUndrawnCaretBox::event(event);
}

void TMemo::TextCleared() {
    fitPending_ = false;
    if (font() != designed_) {
        setFont(designed_);
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool TMemo::TextFits() const {
    return document()->size().height() <= viewport()->height();
}

void TMemo::FitText() {
    // Measured as the box lays the text out, at its width: the first face that holds it.
    fitPending_ = false;
    if (TextFits()) {
        return;
    }
    for (const QFont& face : SmallerFaces(designed_)) {
        setFont(face);
        if (TextFits()) {
            return;
        }
    }
    setFont(designed_);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TMemo::paintEvent(QPaintEvent* event) {
    // Fitted once it has its width, before the text shows.
    if (fitPending_ && isVisible()) {
        FitText();
    }
    // The lines keep their glyphs between paints: by default a laid-out line is shaped
    // again on every paint, which made repainting the messages cost more than drawing
    // the figures. A line laid out anew after an edit is shaped once more, then kept.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (QTextLayout* layout = block.layout()) {
            layout->setCacheEnabled(true);
        }
    }
    QTextEdit::paintEvent(event);
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    // A read-only edit control selects text with the mouse but never drags it away: a
    // press inside the selection sets the caret there, as one outside it does, rather
    // than arming a text drag.
    if (event->button() == Qt::LeftButton) {
        selecting_ = true;
        if (isReadOnly() && !(event->modifiers() & Qt::ShiftModifier) &&
            textCursor().hasSelection()) {
            QTextCursor cursor = textCursor();
            cursor.clearSelection();
            setTextCursor(cursor);
        }
    }
    QTextEdit::mousePressEvent(event);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void TMemo::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // Disabling a window ends the mouse selection in it, as the platform does: the
    // selection stops where it is, and the timer that scrolls it while the pointer is
    // outside stops with it, rather than running on behind a modal window.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && selecting_) {
        const QPointF at = viewport()->mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    }
}

LRESULT TMemo::Perform(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case EM_LINEINDEX:
        // The first line starts the text; the program asks for no other.
        return wParam == 0 ? 0 : -1;
    case EM_SCROLLCARET:
        ensureCursorVisible();
        return 0;
    default:
        return 0;
    }
}

// --- TStatusBar ----------------------------------------------------------------------

TStatusPanel::TStatusPanel(QLabel* label)
    : Text([label] { return label->text(); },
           [label](const QString& text) { label->setText(text); }) {}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

void TStatusBar::SetFocus() {
    setFocus(Qt::OtherFocusReason);
}

void TStatusBar::Loaded() {
    setSizeGripEnabled(Setting(this, "SizeGrip").toBool());
    const QStringList widths = Setting(this, "Panels").toString().split(u',', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < widths.size(); ++i) {
        auto* label = new TStatusText(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorToRGB(clBtnText));
        label->setPalette(palette);
        const int width = widths[i].trimmed().toInt();
        const bool last = i == widths.size() - 1;
        if (!last) {
            label->setFixedWidth(width);
        }
        addWidget(label, last ? 1 : 0);
        Panels.push_back(std::make_unique<TStatusPanel>(label));
    }
}

// --- TLabel --------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    if (!loaded_) {
        // While the description is read, the font may still change: the caption is
        // shown, and the label sized to it, once the label is loaded.
        return;
    }
    QString shown = caption;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setText(shown);
    if (!wordWrap()) {
        adjustSize();
    }
}

void TLabel::Loaded() {
    // Descriptions write a carriage return in a caption as \r.
    QString caption = caption_;
    caption.replace(QLatin1String("\\r"), QLatin1String("\r"));
    loaded_ = true;
    SetCaption(caption);
    if (IsLink()) {
        setFocusPolicy(Qt::TabFocus);
    }
}

bool TLabel::IsLink() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TLabel::OnClick));
}

void TLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (IsLink() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        // A dotted frame round the text shows which link Enter follows.
        QPainter painter(this);
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit OnClick(this);
    }
}

// --- TPanel, TBevel ---------------------------------------------------------------------

namespace {

// A one-pixel frame: top and left in one colour, bottom and right in another.
void DrawBevelFrame(QPainter& painter, const QRect& rect, const QColor& topLeft,
                    const QColor& bottomRight) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
}

} // namespace

void DrawBevelFrame(QWidget* widget, const QRect& rect, TBevelCut cut) {
    if (cut == bvNone) {
        return;
    }
    const QColor light = widget->palette().color(QPalette::Light);
    const QColor dark = widget->palette().color(QPalette::Dark);
    QPainter painter(widget);
    DrawBevelFrame(painter, rect, cut == bvLowered ? dark : light, cut == bvLowered ? light : dark);
}

void TPanel::Loaded() {
    BevelOuter = StringToBevel(Setting(this, "BevelOuter").toString());
    BevelInner = StringToBevel(Setting(this, "BevelInner").toString());
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    DrawBevelFrame(this, rect(), BevelOuter);
    DrawBevelFrame(this, rect().adjusted(1, 1, -1, -1), BevelInner);
}

void TBevel::paintEvent(QPaintEvent*) {
    // A lowered box: a dark frame, and a light frame one pixel to the lower right.
    QPainter painter(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    DrawBevelFrame(painter, QRect(0, 0, width() - 1, height() - 1), dark, dark);
    DrawBevelFrame(painter, QRect(1, 1, width() - 1, height() - 1), light, light);
}

TImage::TImage(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
}

TModalResult TButton::ModalResult() const {
    return static_cast<TModalResult>(Setting(this, "ModalResult").toInt());
}
