/*
 * Gathers a finished test's result from the main window and lays it out as plain text or on pages.
 * CurrentResult reads the window's title, the global Ranking of Figures and the message area.
 * ResultText and PaintResult then render those same fields, and PaintResult adds a drawn row of
 * figures. Ranking counts ranks from 1, while the result's list counts from 0, so rank r's name
 * sits at r - 1.
 */
#include "Result.h"

#include "Unit1.h"
#include "Unit2.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// The page is drawn in units of a 96-dpi screen pixel, as the window's figures are.
constexpr qreal kUnitsPerInch = 96;

QFont PageFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString RankLine(int rank, const QString& name) {
    return QStringLiteral("%1. %2").arg(rank).arg(name);
}

QString DateText(const QDate& date) {
    return QStringLiteral("Дата: ") + date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Draws `text` wrapped to `width` at `y` and returns the y below it.
qreal DrawWrapped(QPainter& painter, qreal y, qreal width, const QString& text, int flags = 0) {
    // The 10000-unit height only bounds the box; `used` receives the box the wrapped text really
    // takes.
    QRectF used;
    painter.drawText(QRectF(0, y, width, 10000), Qt::TextWordWrap | flags, text, &used);
    return y + used.height();
}

// The five figures in their ranked order, as the window shows them after the test, with
// each one's rank and name beneath it, the row centred on the page at `y`; returns the y
// below it.
qreal DrawFigureRow(QPainter& painter, qreal y, qreal width, const TResult& result) {
    constexpr qreal rowWidth = 420; // the window's figures span x 10 to 410
    painter.save();
    // Centres the window's 420-wide row: on a page 700 units wide, the row's origin moves 140 to
    // the right.
    painter.translate((width - rowWidth) / 2, y - 10);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    for (int r = 1; r <= 5; ++r) {
        // Ranking holds indices into Figures for ranks 1 to 5.
        const TFigure& figure = Figures[Ranking[r]];
        painter.drawPath(FigureOutline(figure.Kind, figure.Bounds));
        const QRectF below(figure.Bounds.Left - 20, figure.Bounds.Bottom + 5,
                           figure.Bounds.Right - figure.Bounds.Left + 40, 18);
        painter.setFont(PageFont(13, true));
        painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QString::number(r));
        painter.setFont(PageFont(10));
        // value() yields an empty name, not an out-of-range read, where the result holds fewer
        // than five.
        painter.drawText(below.translated(0, 18), Qt::AlignHCenter | Qt::AlignTop,
                         result.Ranking.value(r - 1));
    }
    painter.restore();
    // The row's height is fixed, not measured from the figures' bounds.
    return y + 50 + 5 + 18 + 18;
}

} // namespace

TResult CurrentResult(const QDate& date) {
    TResult result;
    result.Test = Form1->windowTitle().simplified();
    result.Date = date;
    for (int r = 1; r <= 5; ++r) {
        result.Ranking << FigureName(Figures[Ranking[r]].Kind);
    }
    result.Messages = Form1->Memo1->toPlainText().trimmed();
    return result;
}

QString ResultText(const TResult& result) {
    QStringList lines = {result.Test, DateText(result.Date), QString(),
                         QStringLiteral("Порядок фигур:")};
    for (int r = 1; r <= result.Ranking.size(); ++r) {
        lines << RankLine(r, result.Ranking[r - 1]);
    }
    lines << QString() << result.Messages;
    return lines.join('\n') + '\n';
}

void PaintResult(QPagedPaintDevice& device, const TResult& result) {
    QPainter painter(&device);
    // Where the painter could not begin on the device, nothing is drawn.
    if (!painter.isActive()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // At 1200 dpi the scale is 12.5, so a page 9600 pixels wide is 768 units wide.
    painter.scale(device.logicalDpiX() / kUnitsPerInch, device.logicalDpiY() / kUnitsPerInch);
    const qreal width = device.width() * kUnitsPerInch / device.logicalDpiX();
    painter.setPen(Qt::black);

    painter.setFont(PageFont(22, true));
    qreal y = DrawWrapped(painter, 0, width, result.Test);
    painter.setFont(PageFont(13));
    y = DrawWrapped(painter, y + 6, width, DateText(result.Date)) + 30;
    y = DrawFigureRow(painter, y, width, result) + 24;
    painter.setFont(PageFont(14, true));
    y = DrawWrapped(painter, y, width, QStringLiteral("Порядок фигур:")) + 4;
    painter.setFont(PageFont(13));
    for (int r = 1; r <= result.Ranking.size(); ++r) {
        y = DrawWrapped(painter, y, width, RankLine(r, result.Ranking[r - 1])) + 2;
    }
    y += 20;
    // Blank lines are dropped; the 12-unit gap separates paragraphs instead.
    for (const QString& paragraph : result.Messages.split('\n', Qt::SkipEmptyParts)) {
        y = DrawWrapped(painter, y, width, paragraph) + 12;
    }
}

QString ResultFileName(const QDate& date) {
    // The ISO date gives yyyy-MM-dd, so saved names sort by date.
    return QStringLiteral("Результат теста %1.pdf").arg(date.toString(Qt::ISODate));
}
