// Drawing on and looking at pictures in tests.
#pragma once

#include "Graphics.h"

#include <QImage>
#include <QRect>
#include <QWidget>

namespace orvenna_test {

// The smallest rectangle holding every pixel of `area` that differs from `ground`.
inline QRect PaintedArea(const QImage& image, QRgb ground, const QRect& area) {
    QRect box;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != ground) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The widget as it is drawn on a screen of `scale` device pixels per logical pixel:
// at a fractional scale, lines of no width come out one device pixel wide.
inline QImage RenderedAt(QWidget* widget, qreal scale) {
    QImage image((QSizeF(widget->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// An image filled with `ground`, and a canvas on it whose font is an 11-pixel DejaVu Sans
// without antialiasing, so that text comes out as whole pixels.
class TestImage {
  public:
    TestImage(int width, int height, QRgb ground)
        : image(width, height, QImage::Format_RGB32), canvas(&image), ground(ground) {
        image.fill(ground);
        canvas.Font.Face.setFamily("DejaVu Sans");
        canvas.Font.Face.setPixelSize(11);
        canvas.Font.Face.setStyleStrategy(QFont::NoAntialias);
    }

    QRgb At(int x, int y) const { return image.pixel(x, y); }
    // What was drawn inside `area` (the whole image when empty): see PaintedArea.
    QRect Painted(const QRect& area = {}) const {
        return PaintedArea(image, ground, area.isEmpty() ? image.rect() : area);
    }

    QImage image;
    TCanvas canvas;
    QRgb ground;
};

} // namespace orvenna_test
