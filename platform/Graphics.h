// Colours, rectangles, points and the drawing surface (canvas) of a window.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A colour: red, green and blue in the low three bytes (red lowest), or, when the
// high byte is 0xFF, a system colour whose number is the low byte.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clBtnText = 0xFF000012;

// The colour as it appears on the screen; system colours come from the application palette.
QColor ColorToRGB(TColor color);

// Fills the device pixels of `device` (cut to the image) in one colour.
void FillPixels(QImage* image, const QRect& device, QRgb rgb);

// A rectangle in pixels; Right and Bottom are exclusive.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

inline TPoint Point(std::int32_t x, std::int32_t y) {
    return TPoint{x, y};
}

struct TPen {
    TColor Color = clBlack;
};

struct TBrush {
    TColor Color = clBtnFace;
};

struct TFont {
    QFont Face;
    TColor Color = clWindowText;
};

// Draws into an image that holds the pixels of a window's client area. Every call
// reports the rectangle it changed, so the window can show it at once. The clip
// rectangle is the whole image, or, inside a paint event, the area being repainted.
//
// Coordinates are logical pixels. On a screen scaled by s the image holds device pixels:
// logical pixel (x, y) is painted as a block of ⌈s⌉ × ⌈s⌉ device pixels from
// (⌊x·s⌋, ⌊y·s⌋), the same size everywhere, so one-pixel lines stay even; blocks of
// neighbouring pixels overlap where s is not a whole number. Text is drawn at the
// device's resolution inside its cell. At scale 1 a logical pixel is a device pixel.
// Where an ellipse of a size, seen through a box, has its outline's pixels and its
// inside's, in runs along the rows of the box. The figures are drawn again on every
// change, and the same circle with them: its pixels are found once.
struct TEllipseRuns {
    struct Key {
        int width = 0, height = 0;
        QRect box; // the visible part, from the ellipse's top left corner
        bool sameColours = false;
        bool operator==(const Key& other) const;
    };
    struct Run {
        int x, y, length;
    };
    static TEllipseRuns Of(const Key& key);

    Key key;
    std::vector<Run> outline, inside;
};

class TCanvas {
  public:
    explicit TCanvas(QImage* surface);

    // Sets the device pixels per logical pixel and the logical size of the image, which
    // must hold DeviceSize(logical) pixels.
    void SetScale(qreal scale, const QSize& logical);
    qreal Scale() const { return scale_; }
    // The size in logical pixels.
    QSize LogicalSize() const;
    // The device pixels that the blocks of the logical rectangle's pixels cover, within
    // the image.
    QRect DeviceRect(const QRect& logical) const;
    // The image size that holds `logical` pixels at `scale`.
    static QSize DeviceSize(const QSize& logical, qreal scale);

    TPen Pen;
    TBrush Brush;
    TFont Font;

    TRect ClipRect() const;
    void SetClipRect(const TRect& rect);
    void ResetClipRect();

    // Called with every rectangle a drawing call changed.
    std::function<void(const QRect&)> OnChange;
    // Called before the canvas first reads or writes its image, which may be made then.
    std::function<void()> OnFirstUse;

    void FillRect(const TRect& rect);
    void Rectangle(const TRect& rect);
    void Ellipse(const TRect& rect);
    void Polyline(const std::vector<TPoint>& points);
    int TextWidth(const QString& text) const;
    void TextOut(int x, int y, const QString& text);

  private:
    std::int64_t Device(std::int64_t logical) const;
    // Paints the blocks of the logical pixels of `area` (already clipped) in one colour.
    void FillBlocks(const QRect& area, QRgb rgb);
    void LineTo(TPoint from, TPoint to, QRgb rgb);
    void Changed(const QRect& rect);
    QRect Clip() const;
    // The metrics of the current font, and the widths of the texts measured in it: a
    // title is measured before it is drawn, and again on every repaint.
    const QFontMetrics& Metrics() const;
    int Width(const QString& text) const;
    const QStaticText& Laid(const QString& text);

    // The image, made first if it is not there yet.
    QImage* Surface() const;

    QImage* surface_;
    qreal scale_ = 1;
    int block_ = 1;
    QSize logical_;
    TRect clip_;
    mutable QFont measuredFont_;
    mutable std::optional<QFontMetrics> metrics_;
    mutable QHash<QString, int> widths_;
    // The titles laid out in the current font, drawn again on every repaint.
    mutable QHash<QString, QStaticText> texts_;
    TEllipseRuns ellipse_;
};
