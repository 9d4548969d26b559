// The main window at the desktop's scale and under a dark desktop theme: a whole test at
// each, checked on the screen's pixels, and the whole result text visible. The window follows the
// scale, figures included; each logical pixel of a figure is a block of device pixels of one size,
// so outlines are even; titles are text at the screen's resolution; and outlines, titles and the
// highlight keep their contrast against the window's colour.
#include "Figures.h"
#include "OrvennaSession.h"

#include <QFile>
#include <QLibraryInfo>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using namespace e2e;

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

const Environment kDarkDesktop = {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "Adwaita:dark"}};

struct Display {
    const char* name;
    double scale;
    std::string resources;   // the X resources, where the scale comes from Xft.dpi
    Environment environment; // QT_SCALE_FACTOR, the desktop's theme
    const char* screenshot;  // the window's picture for the README, or nullptr
};

const Display kDisplays[] = {
    {"Scale1", 1, "", {}, nullptr},
    {"Scale125Xft120", 1.25, "Xft.dpi:\t120\n", {}, nullptr},
    {"Scale150Xft144", 1.5, "Xft.dpi:\t144\n", {}, "window-150.png"},
    {"Scale150Factor", 1.5, "", {{"QT_SCALE_FACTOR", "1.5"}}, nullptr},
    {"Scale2Xft192", 2, "Xft.dpi:\t192\n", {}, nullptr},
    {"DarkDesktop", 1, "", kDarkDesktop, "window-dark.png"},
    {"DarkDesktopScale150", 1.5, "Xft.dpi:\t144\n", kDarkDesktop, nullptr},
};

void PrintTo(const Display& display, std::ostream* out) {
    *out << display.name;
}

// The order of choice, and the boxes at ranks 1 to 5 afterwards.
constexpr std::array<int, 5> kOrder{kCircle, kSquare, kZigzag, kTriangle, kRectangle};
constexpr std::array<Rect, 5> kRankedBoxes{{{10, 10, 60, 60},
                                            {85, 10, 135, 60},
                                            {160, 10, 220, 60},
                                            {245, 10, 295, 60},
                                            {320, 10, 410, 60}}};

constexpr Rect kBand{0, 0, kClientWidth, 87};
constexpr Rect kMemoInside{4, 90, kClientWidth - 4, 225};

// The logical pixels a figure's outline covers.
Rect InkBox(int kind, const Rect& box) {
    switch (kind) {
    case kTriangle:
        return {box.left, box.top, box.right + 1, box.bottom + 1};
    case kZigzag:
        return {box.left, box.top, box.left + 60, box.top + 51};
    default:
        return box;
    }
}

// The relative luminance of an sRGB colour, and the contrast of two colours.
double Luminance(Rgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(int(colour >> 16 & 0xFF)) + 0.7152 * channel(int(colour >> 8 & 0xFF)) +
           0.0722 * channel(int(colour & 0xFF));
}

double Contrast(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class DisplayTest : public testing::TestWithParam<Display> {
  protected:
    void SetUp() override {
        const Display& display = GetParam();
        for (const auto& [name, value] : display.environment) {
            if (name == "QT_QPA_PLATFORMTHEME") {
                const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                       "/platformthemes/libq" + QString::fromStdString(*value) +
                                       ".so";
                ASSERT_TRUE(QFile::exists(plugin))
                    << plugin.toStdString() << " is missing: run scripts/setup.sh";
            }
        }
        LaunchOptions options;
        options.resources = display.resources;
        options.environment = display.environment;
        options.scale = display.scale;
        session_ = std::make_unique<OrvennaSession>(options);
        // The window follows the scale: its client area is 422 × 247 logical pixels.
        const WindowInfo& window = session_->MainWindow();
        ASSERT_NEAR(window.geometry.Width(), kClientWidth * display.scale, 1)
            << "the window does not follow the scale";
        ASSERT_GT(session_->MenuBarHeight(), 10 * display.scale);
    }

    OrvennaSession& Session() { return *session_; }
    double Scale() const { return GetParam().scale; }
    Rect Device(const Rect& logical) const { return session_->DeviceRect(logical); }

    // The window's colour: the band's most common one.
    static Rgb Background(const Image& band) {
        std::map<Rgb, int> counts;
        for (int y = 0; y < band.Height(); ++y) {
            for (int x = 0; x < band.Width(); ++x) {
                ++counts[band.Pixel(x, y)];
            }
        }
        return std::max_element(counts.begin(), counts.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }

    // What is wrong with the outline of the figure of `kind` in `box` (logical), drawn in
    // `ink`; empty if nothing. It covers the blocks of its logical pixels, and every run
    // of its ink across a row or down a column is at least a block long; the straight
    // edges are exactly a block thick.
    std::string OutlineProblem(const Image& band, int kind, const Rect& box, Rgb ink) const {
        std::string problems;
        const int block = session_->Block();
        const Rect expected = Device(InkBox(kind, box));
        const Rect around{expected.left - 4, expected.top - 4, expected.right + 4,
                          expected.bottom + 4};
        const Rect found = band.InkBox(around, ink);
        if (!(found == expected)) {
            problems += "covers " + Describe(found) + ", not " + Describe(expected) + "; ";
        }
        // Runs of ink along the rows, then along the columns: none shorter than a block.
        int thin = 0;
        for (const bool alongRows : {true, false}) {
            const int lines = alongRows ? around.Height() : around.Width();
            const int length = alongRows ? around.Width() : around.Height();
            for (int line = 0; line < lines; ++line) {
                for (int step = 0, run = 0; step <= length; ++step) {
                    const int x = around.left + (alongRows ? step : line);
                    const int y = around.top + (alongRows ? line : step);
                    if (step < length && band.Pixel(x, y) == ink) {
                        ++run;
                    } else {
                        thin += run > 0 && run < block ? 1 : 0;
                        run = 0;
                    }
                }
            }
        }
        if (thin > 0) {
            problems += std::to_string(thin) + " runs thinner than a block of " +
                        std::to_string(block) + "; ";
        }
        // Thickness across the straight edges, from the outside in.
        const auto thickness = [&](int x, int y, int dx, int dy) {
            int count = 0;
            while (band.Pixel(x, y) == ink) {
                ++count;
                x += dx;
                y += dy;
            }
            return count;
        };
        std::vector<int> thicknesses;
        const int midX = session_->Device(box.left + box.Width() / 2);
        const int midY = session_->Device(box.top + box.Height() / 2);
        if (kind == kSquare || kind == kRectangle || kind == kCircle) {
            for (int x = expected.left + 3 * block; x < expected.right - 3 * block; ++x) {
                if (kind != kCircle || std::abs(x - midX) < 3 * block) {
                    thicknesses.push_back(thickness(x, expected.top, 0, 1));
                    thicknesses.push_back(thickness(x, expected.bottom - 1, 0, -1));
                }
            }
            for (int y = expected.top + 3 * block; y < expected.bottom - 3 * block; ++y) {
                if (kind != kCircle || std::abs(y - midY) < 3 * block) {
                    thicknesses.push_back(thickness(expected.left, y, 1, 0));
                    thicknesses.push_back(thickness(expected.right - 1, y, -1, 0));
                }
            }
        } else if (kind == kTriangle) {
            for (int x = session_->Device(box.left + 15); x < session_->Device(box.right - 15);
                 ++x) {
                thicknesses.push_back(thickness(x, expected.bottom - 1, 0, -1));
            }
        }
        for (const int t : thicknesses) {
            if (t != block) {
                problems += "an edge " + std::to_string(t) + " pixels thick, not " +
                            std::to_string(block) + "; ";
                break;
            }
        }
        return problems;
    }

    // The titles, and what is wrong with them, at this scale.
    std::vector<Rect> TitleInk(const Image& band, Rgb ink) const {
        return e2e::TitleInk(band, ink, Scale());
    }
    std::string TitleProblem(const Image& band, const std::vector<Rect>& boxes,
                             const std::vector<std::string>& texts, Rgb ink) const {
        return e2e::TitleProblem(band, boxes, texts, ink, Scale());
    }

    // The colour of the text's strokes in `area`: of the pixels that are not
    // `background`, the one a tenth of the way down from the strongest contrast. Text
    // drawn smoothly has many light pixels along its edges; its strokes are what a
    // reader reads, and one stray dark pixel alone does not count as them.
    static Rgb InkColour(const Image& image, const Rect& area, Rgb background) {
        std::vector<Rgb> ink;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (image.Pixel(x, y) != background) {
                    ink.push_back(image.Pixel(x, y));
                }
            }
        }
        if (ink.empty()) {
            return background;
        }
        const auto stroke = ink.begin() + std::ptrdiff_t(ink.size() / 10);
        std::nth_element(ink.begin(), stroke, ink.end(), [background](Rgb a, Rgb b) {
            return Contrast(a, background) > Contrast(b, background);
        });
        return *stroke;
    }

    // Whether the message area holds more text than it shows: then the wheel over it
    // scrolls it. (The menu opened and closed afterwards shows that the wheel's events
    // have been handled; each menu opens once in a session, `menuAt` logical pixels from
    // the window's left: a menu opened again is not seen as a window of the program.)
    bool WheelScrollsTheMessages(int menuAt) {
        const Rect inside = Device(kMemoInside);
        const Image shown = Session().ClientImage().Crop(inside);
        Session().PointAt({kClientWidth / 2, 160});
        for (int turn = 0; turn < 5; ++turn) {
            Session().Click(5);
        }
        const Rect& window = Session().MainWindow().geometry;
        Session().User().MoveTo(
            {window.left + int(menuAt * Scale()), window.top + Session().MenuBarHeight() / 2});
        Session().Click();
        EXPECT_TRUE(WaitUntil([&] { return !Session().OpenMenus().empty(); }));
        Session().User().Keys({"Escape"});
        EXPECT_TRUE(WaitUntil([&] { return Session().OpenMenus().empty(); }));
        Session().User().Keys({"Escape"});
        return Session().ClientImage().Crop(inside) != shown;
    }

    void Report(const std::string& what, double contrast) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", contrast);
        RecordProperty(what, text);
        std::printf("%s: contrast of %s %s : 1\n", GetParam().name, what.c_str(), text);
    }

    std::unique_ptr<OrvennaSession> session_;
};

TEST_P(DisplayTest, WholeTestIsCrispAndReadable) {
    const std::vector<std::string> names = StartNames();
    const std::vector<Rect> startBoxes = StartBoxes();

    // The start: five black outlines of even blocks, and their titles as crisp text.
    const auto startProblem = [&](const Image& band) {
        std::string problems;
        for (int kind = 1; kind <= 5; ++kind) {
            const std::string outline = OutlineProblem(band, kind, StartBox(kind), kBlack);
            if (!outline.empty()) {
                problems += std::string(kKindNames[kind]) + ": " + outline + "\n";
            }
        }
        const std::string titles = TitleProblem(band, startBoxes, names, kBlack);
        return titles.empty() ? problems : problems + "titles: " + titles + "\n";
    };
    Image client;
    const bool started = Session().WaitForClient(
        [&](const Image& image) { return startProblem(image.Crop(Device(kBand))).empty(); },
        &client);
    const Image band = client.Crop(Device(kBand));
    ASSERT_TRUE(started) << startProblem(band);

    // Contrast, measured on the screen's pixels.
    const Rgb background = Background(band);
    const Rgb outline = band.Pixel(session_->Device(35), session_->Device(10));
    const std::vector<Rect> titles = TitleInk(band, kBlack);
    const Rgb title = InkColour(band, titles.front(), background);
    Report("outlines", Contrast(outline, background));
    Report("titles", Contrast(title, background));
    EXPECT_GE(Contrast(outline, background), 4.5) << Hex(outline) << " on " << Hex(background);
    EXPECT_GE(Contrast(title, background), 4.5) << Hex(title) << " on " << Hex(background);
    const Image memo = client.Crop(Device(kMemoInside));
    const Rgb paper = Background(memo);
    const Rgb text = InkColour(memo, {0, 0, memo.Width(), memo.Height()}, paper);
    Report("messages", Contrast(text, paper));
    EXPECT_GE(Contrast(text, paper), 4.5) << Hex(text) << " on " << Hex(paper);

    std::vector<int> chosen;
    for (std::size_t rank = 0; rank < kOrder.size(); ++rank) {
        const int kind = kOrder[rank];
        const Rect box = StartBox(kind);
        Session().PointAt({box.left + box.Width() / 2, 35});
        Image lit;
        ASSERT_TRUE(Session().WaitForClient(
            [&](const Image& image) {
                const Image now = image.Crop(Device(kBand));
                return OutlineProblem(now, kind, box, kRed).empty();
            },
            &lit))
            << "highlighting the " << kKindNames[kind] << ": "
            << OutlineProblem(lit.Crop(Device(kBand)), kind, box, kRed);
        if (rank == 0) {
            const Image litBand = lit.Crop(Device(kBand));
            const Rgb red = litBand.Pixel(session_->Device(box.left + box.Width() / 2),
                                          session_->Device(box.top));
            Report("highlight", Contrast(red, background));
            EXPECT_GE(Contrast(red, background), 3) << Hex(red) << " on " << Hex(background);
            EXPECT_EQ(TitleProblem(litBand, {box}, {names[std::size_t(kind - 1)]}, kRed), "");
        }
        if (rank == 1 && GetParam().screenshot) {
            Session().SaveScreenshotIfAsked(GetParam().screenshot);
        }
        Session().Click();
        chosen.push_back(kind);
        if (rank + 1 < kOrder.size()) {
            // The chosen figure vanishes without a trace.
            const Rect footprint = Device({box.left - 1, box.top - 1, box.right + 2, 80});
            ASSERT_TRUE(Session().WaitForClient([&](const Image& image) {
                const Image now = image.Crop(Device(kBand));
                return now.Count(footprint, kBlack) + now.Count(footprint, kRed) == 0;
            })) << "the "
                << kKindNames[kind] << " does not vanish";
        }
    }

    // The result: the figures in the order chosen, numbered, and the whole result text.
    const auto resultProblem = [&](const Image& band) {
        std::string problems;
        for (std::size_t rank = 0; rank < kOrder.size(); ++rank) {
            const std::string outline =
                OutlineProblem(band, kOrder[rank], kRankedBoxes[rank], kBlack);
            if (!outline.empty()) {
                problems += std::string(kKindNames[kOrder[rank]]) + ": " + outline + "\n";
            }
        }
        return problems + TitleProblem(band,
                                       std::vector<Rect>(kRankedBoxes.begin(), kRankedBoxes.end()),
                                       {"1", "2", "3", "4", "5"}, kBlack);
    };
    Image result;
    const bool arranged = Session().WaitForClient(
        [&](const Image& image) {
            return resultProblem(image.Crop(Device(kBand))).empty() &&
                   image.Crop(Device(kMemoInside)) != memo;
        },
        &result);
    ASSERT_TRUE(arranged) << resultProblem(result.Crop(Device(kBand)));
}

// The whole result text is visible at every scale: the message area holds no more than
// it shows, as the start text does.
TEST_P(DisplayTest, ResultTextFitsTheMessageArea) {
    ASSERT_TRUE(Session().WaitForClient([&](const Image& image) {
        return TitleInk(image.Crop(Device(kBand)), kBlack).size() == 5;
    }));
    EXPECT_FALSE(WheelScrollsTheMessages(16)) << "the start text does not fit the message area";
    const Image start = Session().ClientImage().Crop(Device(kMemoInside));
    for (const int kind : kOrder) {
        const Rect box = StartBox(kind);
        Session().PointAt({box.left + box.Width() / 2, 35});
        ASSERT_TRUE(Session().WaitForClient([&](const Image& image) {
            return image.Crop(Device(kBand)).Count(Device(box), kRed) > 0;
        })) << "the "
            << kKindNames[kind] << " is not highlighted";
        Session().Click();
        ASSERT_TRUE(Session().WaitForClient([&](const Image& image) {
            return image.Crop(Device(kBand)).Count(Device(box), kRed) == 0;
        })) << "the "
            << kKindNames[kind] << " is not chosen";
    }
    ASSERT_TRUE(Session().WaitForClient([&](const Image& image) {
        return TitleProblem(image.Crop(Device(kBand)),
                            std::vector<Rect>(kRankedBoxes.begin(), kRankedBoxes.end()),
                            {"1", "2", "3", "4", "5"}, kBlack)
                   .empty() &&
               image.Crop(Device(kMemoInside)) != start;
    })) << "the result is not shown";
    EXPECT_FALSE(WheelScrollsTheMessages(70))
        << "the result text does not fit the message area: the wheel scrolls it";
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayTest, testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

// The colour of most pixels of `image` for which `is` holds; `fallback` if none.
Rgb MostCommon(const Image& image, const std::function<bool(Rgb)>& is, Rgb fallback) {
    std::map<Rgb, int> counts;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (is(image.Pixel(x, y))) {
                ++counts[image.Pixel(x, y)];
            }
        }
    }
    if (counts.empty()) {
        return fallback;
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// On a dark desktop the about box and the help viewer keep their light colours too: their
// text and links keep their contrast against the background they stand on.
TEST(DarkDesktopWindows, AboutBoxAndHelpViewerKeepTheirContrast) {
    LaunchOptions options;
    options.environment = kDarkDesktop;
    OrvennaSession session(options);
    // The text is measured inside `textArea` (window pixels, all of it if empty), where no
    // frame lines are; links wherever they are, if `links`.
    const auto measure = [&](const WindowInfo& window, const char* name, Rect textArea,
                             bool links) {
        Image image;
        Rgb background = 0, text = 0, link = 0;
        const auto bluish = [](Rgb c) { return int(c & 0xFF) - int(c >> 16 & 0xFF) > 100; };
        WaitUntil([&] {
            image = session.X().Grab(window.geometry);
            background = MostCommon(
                image, [](Rgb) { return true; }, 0);
            const auto far = [&](Rgb c) {
                const int d = std::abs(int(c >> 16 & 0xFF) - int(background >> 16 & 0xFF)) +
                              std::abs(int(c >> 8 & 0xFF) - int(background >> 8 & 0xFF)) +
                              std::abs(int(c & 0xFF) - int(background & 0xFF));
                return d > 150;
            };
            const Image inside = textArea.Width() > 0 ? image.Crop(textArea) : image;
            // The text's ink: of the colours of twenty pixels or more, the one that stands
            // out most (antialiased text has many paler pixels at its edges).
            std::map<Rgb, int> counts;
            for (int y = 0; y < inside.Height(); ++y) {
                for (int x = 0; x < inside.Width(); ++x) {
                    ++counts[inside.Pixel(x, y)];
                }
            }
            text = background;
            for (const auto& [colour, count] : counts) {
                if (count >= 20 && !bluish(colour) &&
                    Contrast(colour, background) > Contrast(text, background)) {
                    text = colour;
                }
            }
            link = MostCommon(
                image, [&](Rgb c) { return far(c) && bluish(c); }, background);
            return text != background && (link != background || !links);
        });
        std::printf("DarkDesktop: %s: text %s on %s, contrast %.2f : 1\n", name, Hex(text).c_str(),
                    Hex(background).c_str(), Contrast(text, background));
        if (links) {
            std::printf("DarkDesktop: %s: links %s on %s, contrast %.2f : 1\n", name,
                        Hex(link).c_str(), Hex(background).c_str(), Contrast(link, background));
        }
        EXPECT_GE(Contrast(text, background), 4.5)
            << name << ": text " << Hex(text) << " on " << Hex(background);
        EXPECT_TRUE(!links || Contrast(link, background) >= 4.5)
            << name << ": links " << Hex(link) << " on " << Hex(background);
    };

    const std::optional<WindowInfo> about = session.OpenAboutBox();
    ASSERT_TRUE(about) << "no about box\n" << session.Diagnostics();
    // The product's two lines, inside the panel.
    measure(*about, "about box", {56, 20, 267, 46}, true);
    ASSERT_TRUE(session.CloseWithEnter(*about)) << "Enter did not close the about box";

    // The help viewer, from the first figure once the test is done.
    for (const int kind : kOrder) {
        const Rect box = StartBox(kind);
        session.PointAt({box.left + box.Width() / 2, 35});
        ASSERT_TRUE(
            session.WaitForClient([&](const Image& image) { return image.Count(box, kRed) > 0; }));
        session.Click();
        ASSERT_TRUE(
            session.WaitForClient([&](const Image& image) { return image.Count(box, kRed) == 0; }));
    }
    session.PointAt({36, 35});
    ASSERT_TRUE(session.WaitForClient(
        [&](const Image& image) { return image.Count(kRankedBoxes[0], kRed) > 0; }));
    session.Click();
    const std::optional<WindowInfo> help = session.WaitForWindowTitled("Справка — Круг");
    ASSERT_TRUE(help) << "no help viewer\n" << session.Diagnostics();
    measure(*help, "help viewer", {}, false);
}

} // namespace
