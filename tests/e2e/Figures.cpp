/*
 * Gives each figure kind's name and logical box at the start, taken from the program's own table
 * through FigureName and StartBounds. It also checks the titles drawn below the figures on a
 * grabbed band of the screen. TitleInk splits the band, column by column, into runs of ink.
 * TitleProblem matches those runs against the expected boxes and texts by count, exact glyph
 * pixels, centring and vertical cell, and uses DeviceRect to carry the logical cell rows into
 * device pixels.
 */
#include "Figures.h"

#include "OrvennaSession.h"
#include "Unit2.h"

#include <cmath>
#include <sstream>

namespace e2e {

std::string StartName(int kind) {
    return FigureName(std::uint8_t(kind)).toStdString();
}

Rect StartBox(int kind) {
    const TRect bounds = StartBounds(std::uint8_t(kind));
    return {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
}

std::vector<std::string> StartNames() {
    std::vector<std::string> names;
    // Relies on the kinds being the consecutive numbers kSquare (1) to kZigzag (5), so the result
    // is in kind order.
    for (int kind = kSquare; kind <= kZigzag; ++kind) {
        names.push_back(StartName(kind));
    }
    return names;
}

std::vector<Rect> StartBoxes() {
    std::vector<Rect> boxes;
    for (int kind = kSquare; kind <= kZigzag; ++kind) {
        boxes.push_back(StartBox(kind));
    }
    return boxes;
}

std::string Describe(const Rect& r) {
    std::ostringstream text;
    text << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return text.str();
}

Rect DeviceRect(const Rect& logical, double scale) {
    // An empty or inverted rectangle maps to the all-zero Rect rather than a negative area.
    if (logical.Width() <= 0 || logical.Height() <= 0) {
        return {};
    }
    // Each logical pixel's device block starts at floor(x * scale) and is `block` pixels wide. At
    // scale 1.5, {0,65,1,78} gives {0, 97, 0+2, 115+2} = {0,97,2,117}. The epsilon keeps a scale a
    // hair above 2 from rounding the block up to 3.
    const auto device = [scale](int x) { return int(std::floor(double(x) * scale)); };
    const int block = std::max(1, int(std::ceil(scale - 1e-6)));
    return {device(logical.left), device(logical.top), device(logical.right - 1) + block,
            device(logical.bottom - 1) + block};
}

std::vector<Rect> TitleInk(const Image& band, Rgb ink, double scale) {
    // Below the figures' outlines, which end on row 60.
    const int top = int(std::floor(62 * scale)), gapLimit = int(4 * scale);
    std::vector<Rect> runs;
    int gap = 0;
    for (int x = 0; x < band.Width(); ++x) {
        // A one-pixel-wide strip from `top` to the band's bottom; InkBox gives a zero-width Rect
        // when the strip has no ink.
        const Rect column = band.InkBox({x, top, x + 1, band.Height()}, ink);
        if (column.Width() == 0) {
            ++gap;
            continue;
        }
        // A column starts a new run when it is the first ink or follows a gap wider than gapLimit.
        // Otherwise it widens the last run to x + 1 and unites their vertical extents.
        if (runs.empty() || gap > gapLimit) {
            runs.push_back(column);
        } else {
            Rect& run = runs.back();
            run = {run.left, std::min(run.top, column.top), x + 1,
                   std::max(run.bottom, column.bottom)};
        }
        gap = 0;
    }
    return runs;
}

std::string TitleProblem(const Image& band, const std::vector<Rect>& boxes,
                         const std::vector<std::string>& texts, Rgb ink, double scale) {
    const std::vector<Rect> runs = TitleInk(band, ink, scale);
    // Returns at once on a count mismatch, since the checks below pair runs, boxes and texts by
    // index.
    if (runs.size() != boxes.size()) {
        return "there are " + std::to_string(runs.size()) + " titles, not " +
               std::to_string(boxes.size());
    }
    std::string problems;
    // A title's text cell: one line of the window's font, 13 pixels, from 5 below its box.
    const Rect cellRows = DeviceRect({0, 65, 1, 78}, scale);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Rect& run = runs[i];
        const std::string which = "title " + std::to_string(i + 1) + " " + Describe(run);
        const Image expected =
            TextInk(texts[i], kWindowFontFamily, kWindowFontPixels, kBlack, scale);
        // Exact pixel equality: the cropped run, reduced to black on white, must be identical to
        // Qt's rendering of the text at this scale.
        if (band.Crop(run).Mask(ink) != expected) {
            problems += which + " does not read \"" + texts[i] + "\" as drawn at this scale (" +
                        std::to_string(expected.Width()) + " x " +
                        std::to_string(expected.Height()) + "); ";
        }
        // The box's horizontal centre in device pixels. The run's centre may be up to 3 device
        // pixels per logical pixel away from it.
        const double middle = (boxes[i].left + boxes[i].Width() / 2.0) * scale;
        if (std::abs((run.left + run.right) / 2.0 - middle) > 3 * scale) {
            problems += which + " is not centred on " + std::to_string(middle) + "; ";
        }
        // At scale 1 the cell is rows 65 to 77, so a run must have top >= 65 and bottom <= 78.
        if (run.top < cellRows.top || run.bottom > cellRows.bottom) {
            problems += which + " leaves its cell's rows; ";
        }
    }
    return problems;
}

} // namespace e2e
