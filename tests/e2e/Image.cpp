// Pixels read from the screen; PNG files through Qt's image writer.
#include "Harness.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

namespace e2e {

// The pixels are stored one row after another, and the width times height product is formed in
// std::size_t rather than int.
Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), fill) {}

Image Image::Crop(const Rect& area) const {
    // The right and bottom edges are exclusive, so an area may end exactly at the image's width or
    // height, and an area of width or height zero yields an empty image.
    if (area.left < 0 || area.top < 0 || area.right > width_ || area.bottom > height_ ||
        area.Width() < 0 || area.Height() < 0) {
        throw std::out_of_range("Image::Crop outside the image");
    }
    Image part(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) {
            part.SetPixel(x, y, Pixel(area.left + x, area.top + y));
        }
    }
    return part;
}

int Image::Count(const Rect& area, Rgb colour) const {
    int count = 0;
    // The area is clipped to the image first, so any part lying outside it counts no pixels.
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, height_); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, width_); ++x) {
            count += Pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

Rect Image::InkBox(const Rect& area, Rgb colour) const {
    // The box starts inverted, with left at the area's right and right at its left, so the first
    // matching pixel sets every edge; for example, a single hit at (3,5) in {0,0,10,10} gives
    // {3,5,4,6}.
    Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, height_); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, width_); ++x) {
            if (Pixel(x, y) == colour) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    // With no matching pixel, left stays at or beyond right, and the default Rect is returned
    // instead.
    return box.left < box.right ? box : Rect{};
}

Image Image::Mask(Rgb ink) const {
    Image mask(width_, height_);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        // Ink becomes black and every other colour white, which lets two glyph masks be compared
        // regardless of the colour they were drawn in.
        mask.pixels_[i] = pixels_[i] == ink ? kBlack : kWhite;
    }
    return mask;
}

bool Image::SavePng(const std::filesystem::path& path) const {
    QImage image(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // The high byte is forced to 0xFF so each QRgb handed to Qt is fully opaque.
            image.setPixel(x, y, 0xFF000000u | Pixel(x, y));
        }
    }
    if (path.has_parent_path()) {
        std::error_code ignored;
        // A failure to create the folder is ignored here; save then fails and its false is
        // returned.
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    return image.save(QString::fromStdString(path.string()), "PNG");
}

Image TextInk(const std::string& text, const std::string& family, int pixelSize, Rgb ink,
              double scale) {
    // The cache is keyed on every argument and lasts the whole run; callers receive copies of the
    // cached images.
    static std::map<std::tuple<std::string, std::string, int, Rgb, double>, Image> drawn;
    const auto key = std::make_tuple(text, family, pixelSize, ink, scale);
    if (const auto known = drawn.find(key); known != drawn.end()) {
        return known->second;
    }
    // Qt draws text only with an application object; the harness keeps one of its own,
    // on the offscreen platform, for as long as the test runs.
    if (QGuiApplication::instance() == nullptr) {
        static int argc = 3;
        static char name[] = "e2e", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        static QGuiApplication application(argc, argv);
    }
    QFont font(QString::fromStdString(family));
    font.setPixelSize(pixelSize);
    // Without antialiasing each pixel is either ink or white, so the mask picks up no blended
    // edges.
    font.setStyleStrategy(QFont::NoAntialias);
    const QString utf16 = QString::fromStdString(text);
    const QFontMetrics metrics(font);
    const int margin = 8;
    // The canvas holds the text's advance and line height plus an 8-pixel margin on each side, all
    // scaled, plus one pixel for truncation; for example, advance 40, height 16 and scale 1.5 give
    // 85 by 49.
    QImage canvas(int((metrics.horizontalAdvance(utf16) + 2 * margin) * scale) + 1,
                  int((metrics.height() + 2 * margin) * scale) + 1, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The font enlarged by the scale, from whole device pixels: the margin, and the
    // baseline below it.
    const int left = int(std::floor(margin * scale));
    // The vertical offset also starts from the scaled margin and adds the scaled ascent, so
    // drawing at y=0 puts the baseline there.
    painter.setWorldTransform(
        QTransform(scale, 0, 0, scale, left, left + qRound(metrics.ascent() * scale)));
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(ink));
    painter.drawText(QPointF(0, 0), utf16);
    painter.end();

    Image pixels(canvas.width(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // The alpha byte is dropped so the pixels compare against Rgb values.
            pixels.SetPixel(x, y, canvas.pixel(x, y) & 0xFFFFFF);
        }
    }
    const Image mask =
        pixels.Crop(pixels.InkBox({0, 0, pixels.Width(), pixels.Height()}, ink)).Mask(ink);
    return drawn[key] = mask;
}

} // namespace e2e
