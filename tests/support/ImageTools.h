// Looking at pictures in tests.
#pragma once

#include <QImage>
#include <QRect>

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

} // namespace orvenna_test
