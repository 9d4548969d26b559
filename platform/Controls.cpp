#include "Controls.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>

TColor StringToColor(const QString& name) {
    static const std::pair<const char*, TColor> kNames[] = {
        {"clBlack", clBlack},           {"clRed", clRed},         {"clBlue", clBlue},
        {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},
    };
    for (const auto& [text, color] : kNames) {
        if (name == QLatin1String(text)) {
            return color;
        }
    }
    return clWindowText;
}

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
    const QVariant color = control->property("FontColor");
    if (color.isValid()) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, ColorToRGB(StringToColor(color.toString())));
        palette.setColor(QPalette::Text, ColorToRGB(StringToColor(color.toString())));
        control->setPalette(palette);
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
}

void TMemoLines::Add(const QString& entry) {
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    // The line break that ends the entry opens a line with nothing on it yet: it takes no
    // height, so that it neither hides below the box's edge nor lets the text scroll.
    QTextBlockFormat line = cursor.blockFormat();
    line.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(line);
    cursor.insertText(entry + QLatin1Char('\n'));
    line.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(line);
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

TMemo::TMemo(QWidget* parent)
    : QTextEdit(parent), Lines(new TMemoLines(this)),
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
               }),
      lines_(Lines) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The edit control's own narrow margin: a line more fits than with Qt's four pixels.
    document()->setDocumentMargin(2);
}

void TMemo::Loaded() {
    Qt::Alignment alignment = Qt::AlignLeft;
    const QString name = property("Alignment").toString();
    if (name == QLatin1String("taCenter")) {
        alignment = Qt::AlignHCenter;
    } else if (name == QLatin1String("taRightJustify")) {
        alignment = Qt::AlignRight;
    }
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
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
    return QTextEdit::event(event);
}

void TMemo::paintEvent(QPaintEvent* event) {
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

LRESULT TMemo::Perform(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case EM_LINEINDEX: {
        // Lines are counted as shown, after word wrap at the box's own width: finish
        // the layout, which is all that is needed and costs nothing when it is done.
        document()->documentLayout()->documentSize();
        const auto wanted = static_cast<std::intptr_t>(wParam);
        if (wanted == -1) {
            const QTextCursor cursor = textCursor();
            const QTextBlock block = cursor.block();
            const QTextLine line =
                block.layout()->lineForTextPosition(cursor.position() - block.position());
            return block.position() + (line.isValid() ? line.textStart() : 0);
        }
        std::intptr_t row = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const int lines = std::max(1, layout->lineCount());
            if (wanted < row + lines) {
                const QTextLine line = layout->lineAt(int(wanted - row));
                return block.position() + (line.isValid() ? line.textStart() : 0);
            }
            row += lines;
        }
        return -1;
    }
    case EM_SCROLLCARET:
        ensureCursorVisible();
        return 0;
    default:
        return 0;
    }
}

// --- TStatusBar ----------------------------------------------------------------------

TStatusPanel::TStatusPanel(QLabel* label, int width)
    : Text([label] { return label->text(); },
           [label](const QString& text) { label->setText(text); }),
      Width(width), label_(label) {}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

void TStatusBar::SetFocus() {
    setFocus(Qt::OtherFocusReason);
}

void TStatusBar::Loaded() {
    setSizeGripEnabled(property("SizeGrip").toBool());
    const QStringList widths = property("Panels").toString().split(u',', Qt::SkipEmptyParts);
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
        Panels.push_back(std::make_unique<TStatusPanel>(label, width));
    }
}

// --- TLabel --------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString& caption) {
    caption_ = caption;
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

void DrawBevelFrame(QWidget* widget, const QRect& rect, TBevelCut cut) {
    if (cut == bvNone || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const QColor light = widget->palette().color(QPalette::Light);
    const QColor dark = widget->palette().color(QPalette::Dark);
    const QColor topLeft = cut == bvLowered ? dark : light;
    const QColor bottomRight = cut == bvLowered ? light : dark;
    QPainter painter(widget);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
}

void TPanel::Loaded() {
    BevelOuter = StringToBevel(property("BevelOuter").toString());
    BevelInner = StringToBevel(property("BevelInner").toString());
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    DrawBevelFrame(this, rect(), BevelOuter);
    DrawBevelFrame(this, rect().adjusted(1, 1, -1, -1), BevelInner);
}

void TBevel::paintEvent(QPaintEvent*) {
    // A lowered box: a dark frame, and a light frame one pixel to the lower right.
    const auto frame = [this](QPainter& painter, const QRect& r, const QColor& color) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
    };
    QPainter painter(this);
    frame(painter, QRect(0, 0, width() - 1, height() - 1), palette().color(QPalette::Dark));
    frame(painter, QRect(1, 1, width() - 1, height() - 1), palette().color(QPalette::Light));
}

TImage::TImage(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
}

TModalResult TButton::ModalResult() const {
    return static_cast<TModalResult>(property("ModalResult").toInt());
}
