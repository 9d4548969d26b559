// Draws the program's icon for installation: PNG files at the sizes asked for and a
// scalable SVG, both from one description of the five figures.
//
// The design is resources/MAINICON.png drawn anew: on a light tile, a square, a
// triangle and a circle in black above a rectangle and a zigzag in red, each with a
// light shadow below and to the right. Coordinates are on a 32 x 32 grid.
#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The drawing's units: everything below, pen widths too, is in this grid, scaled to pixels when
// rendered.
const double kGrid = 32.0;
const double kStroke = 1.0;
// How far each shadow sits down and to the right, in grid units.
const double kShadowOffset = 0.75;

struct Tile {
    // Inset by half a unit, so the 0.5-wide border, centred on the edge, stays within the 32-unit
    // grid.
    QRectF rect{0.5, 0.5, 31.0, 31.0};
    double radius = 3.0;
    QColor fill{0xEF, 0xEF, 0xEF};
    QColor border{0xB4, 0xB4, 0xB4};
    double borderWidth = 0.5;
};

// Rectangle and Ellipse take their two corners from the first and last points; the line shapes use
// every point, ClosedLine joining the last back to the first.
enum class Shape { Rectangle, Ellipse, ClosedLine, OpenLine };

struct Figure {
    Shape shape;
    std::vector<QPointF> points; // two corners for rectangle and ellipse, else the line
    QColor color;
    QColor shadow;
    double stroke = kStroke;
};

// The zigzag is the program's own (Unit2's offsets in a 60 x 50 box), scaled down.
std::vector<QPointF> Zigzag(QPointF origin, double scale) {
    // Each pair is an x, y offset before scaling. At 1/5.5 the width of 60 becomes about 10.9
    // units, ending near x 29.4, and the height of 50 about 9.1, from y 17.5 to about 26.6, level
    // with the red rectangle.
    static const int kOffsets[][2] = {{0, 8},   {25, 0},  {7, 21},  {45, 8},  {8, 35},
                                      {58, 15}, {27, 42}, {59, 29}, {40, 50}, {60, 42}};
    std::vector<QPointF> points;
    for (const auto& offset : kOffsets) {
        points.push_back(origin + QPointF(offset[0] * scale, offset[1] * scale));
    }
    return points;
}

// Drawn in this order, each over the ones before: the black row spans y 4.5 to 12.5, the red one
// 17.5 to 27.5.
std::vector<Figure> Figures() {
    const QColor black(0x00, 0x00, 0x00), blackShadow(0xD0, 0xD0, 0xD0);
    const QColor red(0xC0, 0x00, 0x00), redShadow(0xE4, 0xCC, 0xCC);
    return {
        {Shape::Rectangle, {{2.5, 4.5}, {10.5, 12.5}}, black, blackShadow},
        {Shape::ClosedLine, {{12, 12.5}, {16, 4.5}, {20, 12.5}}, black, blackShadow},
        {Shape::Ellipse, {{21.5, 4.5}, {29.5, 12.5}}, black, blackShadow},
        {Shape::Rectangle, {{2.5, 17.5}, {16.5, 27.5}}, red, redShadow},
        // Its many turns would run together in a full-width line.
        {Shape::OpenLine, Zigzag({18.5, 17.5}, 1.0 / 5.5), red, redShadow, 0.75 * kStroke},
    };
}

// The offset moves every point alike, which is how the shadow copy of a figure is made.
QPainterPath PathOf(const Figure& figure, QPointF offset) {
    QPainterPath path;
    const QPointF a = figure.points.front() + offset, b = figure.points.back() + offset;
    switch (figure.shape) {
    case Shape::Rectangle:
        path.addRect(QRectF(a, b));
        break;
    case Shape::Ellipse:
        path.addEllipse(QRectF(a, b));
        break;
    case Shape::ClosedLine:
    case Shape::OpenLine:
        path.moveTo(a);
        for (std::size_t i = 1; i < figure.points.size(); ++i) {
            path.lineTo(figure.points[i] + offset);
        }
        if (figure.shape == Shape::ClosedLine) {
            path.closeSubpath();
        }
        break;
    }
    return path;
}

// Shared by the PNG and SVG paths so that both draw the same corners: sharp for rectangles,
// rounded for the others.
Qt::PenJoinStyle JoinOf(const Figure& figure) {
    return figure.shape == Shape::Rectangle ? Qt::MiterJoin : Qt::RoundJoin;
}

QImage Render(int size) {
    // Starts fully transparent, so the pixels outside the rounded tile stay clear.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the grid onto the image; at size 16 one unit is half a pixel, and the pen widths scale
    // with it.
    painter.scale(size / kGrid, size / kGrid);

    const Tile tile;
    painter.setPen(QPen(tile.border, tile.borderWidth));
    painter.setBrush(tile.fill);
    painter.drawRoundedRect(tile.rect, tile.radius, tile.radius);

    // Figures are outlines only; the tile's fill must not carry into them.
    painter.setBrush(Qt::NoBrush);
    for (const Figure& figure : Figures()) {
        // The shadow goes first so the figure is drawn over it.
        for (const bool shadow : {true, false}) {
            const double d = shadow ? kShadowOffset : 0.0;
            painter.setPen(QPen(shadow ? figure.shadow : figure.color, figure.stroke, Qt::SolidLine,
                                Qt::RoundCap, JoinOf(figure)));
            painter.drawPath(PathOf(figure, QPointF(d, d)));
        }
    }
    return image;
}

QString Number(double value) {
    // Six significant digits keep the SVG short: the zigzag's last x, 18.5 + 60/5.5, is written
    // 29.4091.
    return QString::number(value, 'g', 6);
}

QString SvgPoints(const Figure& figure, double d) {
    QString text;
    for (const QPointF& p : figure.points) {
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + Number(p.x() + d) +
                QStringLiteral(",") + Number(p.y() + d);
    }
    return text;
}

// Returns the element's opening tag without its end, for the caller to add the stroke attributes
// and close it. For the red rectangle: x 2.5, y 17.5, width 14, height 10; for the circle, centre
// 25.5, 8.5 and radii 4.
QString SvgElement(const Figure& figure, double d) {
    const QPointF a = figure.points.front() + QPointF(d, d),
                  b = figure.points.back() + QPointF(d, d);
    switch (figure.shape) {
    case Shape::Rectangle:
        return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
            .arg(Number(a.x()), Number(a.y()), Number(b.x() - a.x()), Number(b.y() - a.y()));
    case Shape::Ellipse:
        return QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"")
            .arg(Number((a.x() + b.x()) / 2), Number((a.y() + b.y()) / 2),
                 Number((b.x() - a.x()) / 2), Number((b.y() - a.y()) / 2));
    case Shape::ClosedLine:
        return QStringLiteral("<polygon points=\"%1\"").arg(SvgPoints(figure, d));
    case Shape::OpenLine:
        return QStringLiteral("<polyline points=\"%1\"").arg(SvgPoints(figure, d));
    }
    return {};
}

// The viewBox is the 32-unit grid, shown at 256 pixels; the group's lack of fill and its round
// caps match the pens Render uses.
QString Svg() {
    const Tile tile;
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 "
        << kGrid << ' ' << kGrid << "\">\n"
        << "  <title>Orvenna</title>\n"
        << "  <rect x=\"" << Number(tile.rect.x()) << "\" y=\"" << Number(tile.rect.y())
        << "\" width=\"" << Number(tile.rect.width()) << "\" height=\""
        << Number(tile.rect.height()) << "\" rx=\"" << Number(tile.radius) << "\" fill=\""
        << tile.fill.name() << "\" stroke=\"" << tile.border.name() << "\" stroke-width=\""
        << Number(tile.borderWidth) << "\"/>\n"
        << "  <g fill=\"none\" stroke-linecap=\"round\">\n";
    for (const Figure& figure : Figures()) {
        const char* join = JoinOf(figure) == Qt::MiterJoin ? "miter" : "round";
        for (const bool shadow : {true, false}) {
            out << "    " << SvgElement(figure, shadow ? kShadowOffset : 0.0) << " stroke=\""
                << (shadow ? figure.shadow : figure.color).name() << "\" stroke-width=\""
                << Number(figure.stroke) << "\" stroke-linejoin=\"" << join << "\"/>\n";
        }
    }
    out << "  </g>\n</svg>\n";
    return svg;
}

bool WriteSvg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = Svg().toUtf8();
    // Succeeds only if every byte was written.
    return file.write(bytes) == bytes.size();
}

// A Windows icon file: the program's pixel-drawn 32-pixel icon as it is, beside the
// sizes Windows asks for drawn anew, each image stored as a PNG.
bool WriteIco(const QString& path, const QString& pixelIcon) {
    // The 32-pixel image is the given file's bytes, stored unchanged.
    QFile drawn32(pixelIcon);
    if (!drawn32.open(QIODevice::ReadOnly)) {
        return false;
    }
    std::vector<std::pair<int, QByteArray>> images;
    for (const int pixels : {16, 32, 48, 256}) {
        QByteArray png;
        if (pixels == 32) {
            png = drawn32.readAll();
        } else {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            Render(pixels).save(&buffer, "PNG");
        }
        // An empty image, from an empty or unreadable icon file or a failed encoding, fails the
        // whole icon.
        if (png.isEmpty()) {
            return false;
        }
        images.emplace_back(pixels, png);
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size()); // an icon, of so many images
    // Image data starts after the 6-byte header and one 16-byte entry per image: with four images
    // the first begins at byte 70.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const auto& [pixels, png] : images) {
        const auto side = quint8(pixels >= 256 ? 0 : pixels); // 0 stands for 256
        // Each entry: width, height, no palette, a reserved byte, one plane, 32 bits per pixel,
        // the PNG's length and where it starts.
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(png.size()) << offset;
        offset += quint32(png.size());
    }
    // The images follow in the same order as their entries, so each offset found above points at
    // its own PNG.
    for (const auto& image : images) {
        out.writeRawData(image.second.constData(), int(image.second.size()));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ico) == ico.size();
}

} // namespace

// orvenna_icon <file.png> <size> | <file.svg> scalable | <file.ico> <MAINICON.png>
int main(int argc, char** argv) {
    // Exactly two arguments; a wrong count is a usage error, answered with 2, while a failed write
    // answers 1.
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s <file.png> <size> | <file.svg> scalable | <file.ico> <icon.png>\n",
                     argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString size = QString::fromLocal8Bit(argv[2]);
    // Checked before the size, so with an .ico path the second argument is the 32-pixel icon's
    // file, not a size.
    if (path.endsWith(QLatin1String(".ico"))) {
        if (!WriteIco(path, size)) {
            std::fprintf(stderr, "cannot write %s from %s\n", argv[1], argv[2]);
            return 1;
        }
        return 0;
    }
    if (size == QLatin1String("scalable")) {
        if (!WriteSvg(path)) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    bool ok = false;
    const int pixels = size.toInt(&ok);
    if (!ok || pixels < 16 || pixels > 1024) {
        std::fprintf(stderr, "size must be 16 to 1024 pixels or \"scalable\": %s\n", argv[2]);
        return 2;
    }
    if (!Render(pixels).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
