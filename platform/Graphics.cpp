#include "Graphics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

QColor ColorToRGB(TColor color) {
    if ((color >> 24) == 0xFF) {
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xFF) {
        case 8: // window text
            return palette.color(QPalette::WindowText);
        case 15: // button face, also the background of the windows
            return palette.color(QPalette::Button);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

namespace {

// The rectangle as Qt sees it, computed without overflow and cut to the given bounds.
QRect Bounded(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
              const QRect& bounds) {
    left = std::max<std::int64_t>(left, bounds.left());
    top = std::max<std::int64_t>(top, bounds.top());
    right = std::min<std::int64_t>(right, std::int64_t(bounds.right()) + 1);
    bottom = std::min<std::int64_t>(bottom, std::int64_t(bounds.bottom()) + 1);
    if (left >= right || top >= bottom) {
        return {};
    }
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

} // namespace

TCanvas::TCanvas(QImage* surface) : surface_(surface) {
    ResetClipRect();
}

void TCanvas::SetScale(qreal scale, const QSize& logical) {
    scale_ = scale > 0 ? scale : 1;
    // A tolerance, so that a scale of 2 computed as 2.0000001 still gives blocks of 2.
    block_ = std::max(1, int(std::ceil(scale_ - 1e-6)));
    logical_ = logical;
    texts_.clear();
    ResetClipRect();
}

QImage* TCanvas::Surface() const {
    if (OnFirstUse) {
        OnFirstUse();
    }
    return surface_;
}

QSize TCanvas::LogicalSize() const {
    return logical_.isValid() ? logical_ : surface_->size();
}

QSize TCanvas::DeviceSize(const QSize& logical, qreal scale) {
    const int block = std::max(1, int(std::ceil(scale - 1e-6)));
    const auto device = [&](int length) {
        return length > 0 ? int(std::floor(qreal(length - 1) * scale)) + block : 0;
    };
    return {device(logical.width()), device(logical.height())};
}

std::int64_t TCanvas::Device(std::int64_t logical) const {
    return std::int64_t(std::floor(double(logical) * scale_));
}

QRect TCanvas::DeviceRect(const QRect& logical) const {
    if (logical.isEmpty()) {
        return {};
    }
    return Bounded(Device(logical.left()), Device(logical.top()), Device(logical.right()) + block_,
                   Device(logical.bottom()) + block_, Surface()->rect());
}

void FillPixels(QImage* image, const QRect& device, QRgb rgb) {
    const QRect area = device & image->rect();
    if (area.isEmpty()) {
        return;
    }
    if (image->depth() != 32) {
        QImage& target = *image;
        const qreal ratio = target.devicePixelRatio();
        target.setDevicePixelRatio(1);
        QPainter(&target).fillRect(area, QColor::fromRgb(rgb));
        target.setDevicePixelRatio(ratio);
        return;
    }
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if constexpr (sizeof(wchar_t) == sizeof(QRgb)) {
            // The C library fills 32-bit units many at a time; a wide character is one here.
            auto* line = reinterpret_cast<wchar_t*>(bits + y * stride) + area.left();
            std::wmemset(line, wchar_t(rgb), std::size_t(area.width()));
        } else {
            // Where a wide character is 16 bits (Windows), the pixels are filled one by one.
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride) + area.left();
            std::fill_n(line, area.width(), rgb);
        }
    }
}

void TCanvas::FillBlocks(const QRect& area, QRgb rgb) {
    FillPixels(Surface(), DeviceRect(area), rgb);
}

TRect TCanvas::ClipRect() const {
    return clip_;
}

void TCanvas::SetClipRect(const TRect& rect) {
    clip_ = rect;
}

void TCanvas::ResetClipRect() {
    const QSize size = LogicalSize();
    clip_ = TRect{0, 0, size.width(), size.height()};
}

QRect TCanvas::Clip() const {
    return Bounded(clip_.Left, clip_.Top, clip_.Right, clip_.Bottom,
                   QRect(QPoint(), LogicalSize()));
}

void TCanvas::Changed(const QRect& rect) {
    if (!rect.isEmpty() && OnChange) {
        OnChange(rect);
    }
}

void TCanvas::FillRect(const TRect& rect) {
    const QRect area = Bounded(rect.Left, rect.Top, rect.Right, rect.Bottom, Clip());
    if (area.isEmpty()) {
        return;
    }
    FillBlocks(area, ColorToRGB(Brush.Color).rgb());
    Changed(area);
}

void TCanvas::Rectangle(const TRect& r) {
    // The outline covers columns Left..Right-1 and rows Top..Bottom-1; the inside
    // is filled with the brush first, so that the outline's blocks lie on top.
    const std::int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    if (right - left <= 0 || bottom - top <= 0) {
        return;
    }
    const QRect clip = Clip();
    const QRgb pen = ColorToRGB(Pen.Color).rgb();
    FillBlocks(Bounded(left + 1, top + 1, right - 1, bottom - 1, clip),
               ColorToRGB(Brush.Color).rgb());
    FillBlocks(Bounded(left, top, right, top + 1, clip), pen);
    FillBlocks(Bounded(left, bottom - 1, right, bottom, clip), pen);
    FillBlocks(Bounded(left, top, left + 1, bottom, clip), pen);
    FillBlocks(Bounded(right - 1, top, right, bottom, clip), pen);
    Changed(Bounded(left, top, right, bottom, clip));
}

void TCanvas::Ellipse(const TRect& r) {
    const std::int64_t width = std::int64_t(r.Right) - r.Left;
    const std::int64_t height = std::int64_t(r.Bottom) - r.Top;
    const QRect clip = Clip();
    const QRect box = Bounded(r.Left, r.Top, r.Right, r.Bottom, clip);
    if (width <= 0 || height <= 0 || box.isEmpty() || width > 1 << 20 || height > 1 << 20) {
        return;
    }
    const QRgb pen = ColorToRGB(Pen.Color).rgb();
    const QRgb brush = ColorToRGB(Brush.Color).rgb();
    const TEllipseRuns::Key key{int(width), int(height),
                                QRect(box.topLeft() - QPoint(r.Left, r.Top), box.size()),
                                pen == brush};
    if (!(ellipse_.key == key)) {
        ellipse_ = TEllipseRuns::Of(key);
    }
    // The inside's blocks first, and the outline's on top of them.
    for (const bool outline : {false, true}) {
        for (const TEllipseRuns::Run& run : outline ? ellipse_.outline : ellipse_.inside) {
            FillBlocks(QRect(box.left() + run.x, box.top() + run.y, run.length, 1),
                       outline ? pen : brush);
        }
    }
    Changed(box);
}

bool TEllipseRuns::Key::operator==(const Key& other) const {
    return width == other.width && height == other.height && box == other.box &&
           sameColours == other.sameColours;
}

// The ellipse's logical pixels, as Qt draws them without smoothing, on a transparent
// image of the visible box; then the runs of the outline's colour and of the inside's.
TEllipseRuns TEllipseRuns::Of(const Key& key) {
    TEllipseRuns runs;
    runs.key = key;
    const QRgb pen = qRgb(0, 0, 0);
    const QRgb brush = key.sameColours ? pen : qRgb(255, 255, 255);
    QImage shape(key.box.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgb(pen), 0));
    painter.setBrush(QColor::fromRgb(brush));
    // A one-pixel pen outlines QRect(x, y, w - 1, h - 1) on exactly w by h pixels.
    painter.drawEllipse(QRect(-key.box.left(), -key.box.top(), key.width - 1, key.height - 1));
    painter.end();
    for (int y = 0; y < shape.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        int x = 0;
        while (x < shape.width()) {
            const QRgb colour = line[x];
            const int start = x;
            while (x < shape.width() && line[x] == colour) {
                ++x;
            }
            if (qAlpha(colour) == 255) {
                (colour == pen ? runs.outline : runs.inside).push_back({start, y, x - start});
            }
        }
    }
    return runs;
}

// Paints the segment from `from` up to, not including, `to`. Only the steps that fall
// inside the clip rectangle are visited, so far-away points cost nothing.
void TCanvas::LineTo(TPoint from, TPoint to, QRgb rgb) {
    const std::int64_t dx = std::int64_t(to.X) - from.X;
    const std::int64_t dy = std::int64_t(to.Y) - from.Y;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t steps = alongX ? std::llabs(dx) : std::llabs(dy);
    if (steps == 0) {
        return;
    }
    const QRect clip = Clip();
    if (clip.isEmpty()) {
        return;
    }
    // Restrict the steps to those whose major coordinate lies inside the clip.
    const std::int64_t major0 = alongX ? from.X : from.Y;
    const std::int64_t sign = (alongX ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t lo = alongX ? clip.left() : clip.top();
    const std::int64_t hi = alongX ? clip.right() : clip.bottom();
    std::int64_t first = 0, last = steps - 1;
    if (sign > 0) {
        first = std::max(first, lo - major0);
        last = std::min(last, hi - major0);
    } else {
        first = std::max(first, major0 - hi);
        last = std::min(last, major0 - lo);
    }
    // At scale 1 a logical pixel is one pixel of the image, written in place.
    QImage* const image = Surface();
    const bool inPlace = block_ == 1 && scale_ == 1 && image->depth() == 32;
    uchar* const bits = inPlace ? image->bits() : nullptr;
    const qsizetype stride = image->bytesPerLine();
    const std::int64_t minorDelta = alongX ? dy : dx;
    const std::int64_t minor0 = alongX ? from.Y : from.X;
    for (std::int64_t i = first; i <= last; ++i) {
        // The minor coordinate, rounded half away from the start. Between the extreme
        // 32-bit coordinates the product needs more than 64 bits.
        const __int128 scaled = __int128(2) * i * std::llabs(minorDelta) + steps;
        const auto offset = std::int64_t(scaled / (2 * steps)) * (minorDelta < 0 ? -1 : 1);
        const std::int64_t major = major0 + sign * i;
        const std::int64_t minor = minor0 + offset;
        const std::int64_t x = alongX ? major : minor;
        const std::int64_t y = alongX ? minor : major;
        if (clip.contains(int(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
                          int(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX)))) {
            if (inPlace) {
                reinterpret_cast<QRgb*>(bits + y * stride)[x] = rgb;
            } else {
                FillBlocks(QRect(int(x), int(y), 1, 1), rgb);
            }
        }
    }
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2) {
        return;
    }
    const QRgb rgb = ColorToRGB(Pen.Color).rgb();
    std::int64_t left = points[0].X, top = points[0].Y, right = left, bottom = top;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        LineTo(points[i], points[i + 1], rgb);
        left = std::min<std::int64_t>(left, points[i + 1].X);
        right = std::max<std::int64_t>(right, points[i + 1].X);
        top = std::min<std::int64_t>(top, points[i + 1].Y);
        bottom = std::max<std::int64_t>(bottom, points[i + 1].Y);
    }
    Changed(Bounded(left, top, right + 1, bottom + 1, Clip()));
}

const QFontMetrics& TCanvas::Metrics() const {
    if (!metrics_ || !(measuredFont_ == Font.Face)) {
        measuredFont_ = Font.Face;
        metrics_.emplace(Font.Face);
        widths_.clear();
        texts_.clear();
    }
    return *metrics_;
}

int TCanvas::Width(const QString& text) const {
    const QFontMetrics& metrics = Metrics();
    if (const auto known = widths_.constFind(text); known != widths_.constEnd()) {
        return *known;
    }
    if (widths_.size() >= 64) {
        widths_.clear();
    }
    return *widths_.insert(text, metrics.horizontalAdvance(text));
}

const QStaticText& TCanvas::Laid(const QString& text) {
    Metrics(); // forgets the texts of another font
    if (const auto known = texts_.constFind(text); known != texts_.constEnd()) {
        return *known;
    }
    if (texts_.size() >= 64) {
        texts_.clear();
    }
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform::fromScale(scale_, scale_), Font.Face);
    return *texts_.insert(text, laid);
}

int TCanvas::TextWidth(const QString& text) const {
    return Width(text);
}

void TCanvas::TextOut(int x, int y, const QString& text) {
    const std::int64_t width = Width(text);
    const QFontMetrics& metrics = Metrics();
    const QRect cell = Bounded(x, y, x + width, std::int64_t(y) + metrics.height(), Clip());
    if (cell.isEmpty()) {
        return;
    }
    FillBlocks(cell, ColorToRGB(Brush.Color).rgb());
    // The text at the device's resolution inside its cell: the font enlarged by the
    // scale, from a whole device pixel, so that every title looks the same wherever
    // it stands.
    QPainter painter(Surface());
    painter.setClipRect(DeviceRect(cell));
    painter.setWorldTransform(QTransform(scale_, 0, 0, scale_, qreal(Device(x)),
                                         qreal(Device(y) + qRound(metrics.ascent() * scale_))));
    painter.setFont(Font.Face);
    painter.setPen(ColorToRGB(Font.Color));
    painter.drawStaticText(QPointF(0, -metrics.ascent()), Laid(text));
    painter.end();
    Changed(cell);
}
