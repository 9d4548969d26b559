// The built program under Xvfb, driven with the real pointer and keyboard: the main
// window's properties and first paint, whole test runs, restarts, the about box and the
// ways the program ends.
#include "Figures.h"
#include "OrvennaSession.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

namespace {

using namespace e2e;

// The client area above the message area: the figures and their titles.
constexpr Rect kBand{0, 0, kClientWidth, 87};
constexpr Rect kMemo{0, 87, kClientWidth, 228};
constexpr Rect kStatusBar{0, 228, kClientWidth, kClientHeight};
// The bottom of the titles' text cells.
constexpr int kTitleBottom = 78;

// The pointer's place over a figure: the middle of its box.
Point Over(const Rect& box) {
    return {box.left + box.Width() / 2, 35};
}

// Collects what differs from the expected picture, a few items at most.
class Findings {
  public:
    void Expect(const Image& image, int x, int y, Rgb colour, const char* what) {
        if (image.Pixel(x, y) != colour) {
            Add(std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y) + " is " +
                Hex(image.Pixel(x, y)) + ", not " + Hex(colour));
        }
    }
    void Add(const std::string& finding) {
        if (++count_ <= 6) {
            text_ += finding + "; ";
        }
    }
    std::string Text() const {
        return count_ <= 6 ? text_ : text_ + std::to_string(count_ - 6) + " more";
    }

  private:
    std::string text_;
    int count_ = 0;
};

// What is wrong with the figure of `kind` drawn in `pen` in `box`, on a background
// `background`; empty if nothing. The pixel rules are the platform's: Rectangle and
// Ellipse keep to columns left..right-1 and rows top..bottom-1; a polyline paints every
// point it passes but its last.
std::string ShapeProblem(const Image& band, int kind, const Rect& box, Rgb pen, Rgb background) {
    Findings findings;
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    const Rect around{l - 3, t - 3, r + 4, b + 4};
    auto expectInkBox = [&](const Rect& expected) {
        const Rect ink = band.InkBox(around, pen);
        if (!(ink == expected)) {
            findings.Add("the outline covers " + Describe(ink) + ", not " + Describe(expected));
        }
    };
    switch (kind) {
    case kSquare:
    case kRectangle:
        for (int x = l; x < r; ++x) {
            findings.Expect(band, x, t, pen, "top edge");
            findings.Expect(band, x, b - 1, pen, "bottom edge");
        }
        for (int y = t; y < b; ++y) {
            findings.Expect(band, l, y, pen, "left edge");
            findings.Expect(band, r - 1, y, pen, "right edge");
        }
        for (int y = t + 1; y < b - 1; ++y) {
            for (int x = l + 1; x < r - 1; ++x) {
                findings.Expect(band, x, y, background, "inside");
            }
        }
        expectInkBox({l, t, r, b});
        break;
    case kTriangle: {
        // (L,B) → (L + (R−L) div 2, T) → (R,B) → (L,B): the base lies on row B, from
        // column L to column R.
        const int apex = l + (r - l) / 2;
        findings.Expect(band, apex, t, pen, "apex");
        for (int x = l; x <= r; ++x) {
            findings.Expect(band, x, b, pen, "base");
        }
        findings.Expect(band, apex, t + 30, background, "inside");
        findings.Expect(band, l, t, background, "top left corner");
        findings.Expect(band, r, t, background, "top right corner");
        expectInkBox({l, t, r + 1, b + 1});
        break;
    }
    case kCircle:
        findings.Expect(band, l + (r - l) / 2, t + (b - t) / 2, background, "centre");
        for (const Point corner :
             {Point{l, t}, Point{r - 1, t}, Point{l, b - 1}, Point{r - 1, b - 1}}) {
            findings.Expect(band, corner.x, corner.y, background, "corner");
        }
        if (band.Count(box, pen) < 100) {
            findings.Add("the outline has only " + std::to_string(band.Count(box, pen)) +
                         " pixels");
        }
        expectInkBox({l, t, r, b});
        break;
    case kZigzag: {
        // Ten points from (L, T); the line has this size whatever the box's size.
        constexpr Point kPoints[] = {{0, 8},   {25, 0},  {7, 21},  {45, 8},  {8, 35},
                                     {58, 15}, {27, 42}, {59, 29}, {40, 50}, {60, 42}};
        for (int i = 0; i < 9; ++i) {
            findings.Expect(band, l + kPoints[i].x, t + kPoints[i].y, pen, "corner of the line");
        }
        findings.Expect(band, l + 60, t + 42, background, "end of the line");
        expectInkBox({l, t, l + 60, t + 51});
        break;
    }
    default:
        findings.Add("no such kind");
    }
    return findings.Text();
}

// Pixels of `colour` in the band outside every one of `allowed`.
std::string StrayInk(const Image& band, const std::vector<Rect>& allowed, Rgb colour) {
    Findings findings;
    for (int y = 0; y < band.Height(); ++y) {
        for (int x = 0; x < band.Width(); ++x) {
            const bool inside = std::any_of(allowed.begin(), allowed.end(),
                                            [&](const Rect& area) { return area.Contains(x, y); });
            if (!inside && band.Pixel(x, y) == colour) {
                findings.Add(Hex(colour) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    return findings.Text();
}

Image Filled(Image image, const Rect& area, Rgb colour) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            image.SetPixel(x, y, colour);
        }
    }
    return image;
}

Image Recoloured(Image image, const Rect& area, Rgb from, Rgb to) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (image.Pixel(x, y) == from) {
                image.SetPixel(x, y, to);
            }
        }
    }
    return image;
}

// What differs between two pictures of the same size, a few pixels at most.
testing::AssertionResult Same(const Image& actual, const Image& expected, const std::string& what) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        return testing::AssertionFailure() << what << ": the pictures differ in size";
    }
    Findings findings;
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            findings.Expect(actual, x, y, expected.Pixel(x, y), "pixel");
        }
    }
    return testing::AssertionFailure() << what << ": " << findings.Text();
}

// What is wrong with the band at the start of a test; empty if nothing: the five
// figures in black at their places, with their names, and nothing else.
std::string StartProblem(const Image& band) {
    const Rgb background = band.Pixel(0, 0);
    std::string problems;
    const std::vector<Rect> boxes = StartBoxes();
    std::vector<Rect> allowed;
    for (int kind = 1; kind <= 5; ++kind) {
        const std::string shape = ShapeProblem(band, kind, StartBox(kind), kBlack, background);
        if (!shape.empty()) {
            problems += std::string(kKindNames[kind]) + ": " + shape + "\n";
        }
        const Rect box = StartBox(kind);
        allowed.push_back({box.left, box.top, box.right + 1, box.bottom + 1});
    }
    const std::string titles = TitleProblem(band, boxes, StartNames(), kBlack);
    if (!titles.empty()) {
        problems += "titles: " + titles + "\n";
    }
    for (const Rect& title : TitleInk(band, kBlack)) {
        allowed.push_back(title);
    }
    const std::string stray = StrayInk(band, allowed, kBlack) + StrayInk(band, {}, kRed);
    if (!stray.empty()) {
        problems += "elsewhere: " + stray + "\n";
    }
    return problems;
}

// Every session starts by waiting for the first paint: the five figures, black, at
// their places, with their names.
class E2e : public testing::Test {
  protected:
    void SetUp() override {
        session_ = std::make_unique<OrvennaSession>();
        Image client;
        // The message area and the status bar are painted apart from the figures: the
        // pictures later cases compare with hold all three.
        const bool painted = session_->WaitForClient(
            [](const Image& image) {
                return StartProblem(image.Crop(kBand)).empty() &&
                       image.InkBox(kMemo, kBlack).Height() > 40 &&
                       image.InkBox(kStatusBar, kBlack).Width() > 100;
            },
            &client);
        start_ = client.Crop(kBand);
        startClient_ = client;
        background_ = start_.Pixel(0, 0);
        ASSERT_TRUE(painted) << "the start of the test is not shown as it should be:\n"
                             << StartProblem(start_);
        const std::vector<Rect> titles = TitleInk(start_, kBlack);
        for (int kind = 1; kind <= 5; ++kind) {
            const Rect box = StartBox(kind);
            footprints_[kind] = {box.left, box.top, box.right + 1, box.bottom + 1};
            titles_[kind] = titles[std::size_t(kind - 1)];
        }
    }

    OrvennaSession& Session() { return *session_; }

    // The start picture with the chosen figures gone and `hot` (if not 0) in red.
    Image Expected(const std::vector<int>& chosen, int hot) const {
        Image image = start_;
        for (const int kind : chosen) {
            image = Filled(image, footprints_[kind], background_);
            image = Filled(image, titles_[kind], background_);
        }
        if (hot != 0) {
            image = Recoloured(image, footprints_[hot], kBlack, kRed);
            image = Recoloured(image, titles_[hot], kBlack, kRed);
        }
        return image;
    }

    // Waits until the band shows exactly `expected`; a message if it does not.
    testing::AssertionResult BandBecomes(const Image& expected, const std::string& what) {
        Image last;
        if (Session().WaitForClient(
                [&](const Image& client) { return client.Crop(kBand) == expected; }, &last)) {
            return testing::AssertionSuccess();
        }
        return Same(last.Crop(kBand), expected, what);
    }

    // Highlights the figure with the pointer, then chooses it with a click of `button`.
    void ChooseFigure(int kind, std::vector<int>& chosen, int button = 1) {
        Session().PointAt(Over(StartBox(kind)));
        ASSERT_TRUE(BandBecomes(Expected(chosen, kind),
                                std::string("highlighting the ") + kKindNames[kind]));
        Session().Click(button);
        chosen.push_back(kind);
        if (chosen.size() < 5) {
            ASSERT_TRUE(
                BandBecomes(Expected(chosen, 0), std::string("choosing the ") + kKindNames[kind]));
        }
    }

    std::unique_ptr<OrvennaSession> session_;
    Image start_;
    Image startClient_;
    Rgb background_ = 0;
    std::array<Rect, 6> footprints_{};
    std::array<Rect, 6> titles_{};
};

// --- The window ------------------------------------------------------------------------

using MainWindow = E2e;

TEST_F(MainWindow, ShowsCentredWithItsCaptionClassAndFixedSize) {
    const WindowInfo& window = Session().MainWindow();
    EXPECT_EQ(window.title, kCaption);
    EXPECT_EQ(window.instance, "orvenna");
    EXPECT_EQ(window.className, "Orvenna");
    EXPECT_EQ(window.geometry.Width(), kClientWidth);
    // The menu bar is all the window holds above the client area.
    EXPECT_GT(Session().MenuBarHeight(), 10);
    EXPECT_LT(Session().MenuBarHeight(), 40);

    const int screenWidth = Session().Server().Width();
    const int screenHeight = Session().Server().Height();
    EXPECT_EQ(window.geometry.left, (screenWidth - window.geometry.Width()) / 2);
    EXPECT_EQ(window.geometry.top, (screenHeight - window.geometry.Height()) / 2);

    // A window manager may neither resize nor maximize it; it may minimize it.
    const SizeHints hints = Session().X().NormalHints(window.id);
    EXPECT_EQ(hints.minWidth, window.geometry.Width());
    EXPECT_EQ(hints.maxWidth, window.geometry.Width());
    EXPECT_EQ(hints.minHeight, window.geometry.Height());
    EXPECT_EQ(hints.maxHeight, window.geometry.Height());
    const std::vector<long> motif = Session().X().LongProperty(window.id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    constexpr long kFunctionMinimize = 8, kFunctionMaximize = 16;
    constexpr long kDecorationMinimize = 32, kDecorationMaximize = 64;
    EXPECT_EQ(motif[1] & kFunctionMaximize, 0);
    EXPECT_EQ(motif[2] & kDecorationMaximize, 0);
    EXPECT_NE(motif[1] & kFunctionMinimize, 0);
    EXPECT_NE(motif[2] & kDecorationMinimize, 0);
}

TEST_F(MainWindow, CarriesTheProgramIconForTheTaskBar) {
    // _NET_WM_ICON: width, height, then the pixels, for each size offered.
    const std::vector<long> icon =
        Session().X().LongProperty(Session().MainWindow().id, "_NET_WM_ICON");
    bool has32 = false;
    for (std::size_t at = 0; at + 2 <= icon.size();
         at += 2 + std::size_t(icon[at] * icon[at + 1])) {
        has32 = has32 || (icon[at] == 32 && icon[at + 1] == 32);
    }
    EXPECT_TRUE(has32) << "no 32 x 32 icon among " << icon.size() << " values of _NET_WM_ICON";
}

TEST_F(MainWindow, FirstPaintShowsTheFiveFiguresWithTheirNames) {
    // The figures, their names and nothing else, on the window's colour.
    EXPECT_NE(background_, kBlack);
    EXPECT_NE(background_, kRed);
    EXPECT_EQ(start_.Count(kBand, background_) + start_.Count(kBand, kBlack),
              kBand.Width() * kBand.Height());
    EXPECT_EQ(StartProblem(start_), "");

    // The message area begins at row 87 with its frame and holds the start text; the
    // status bar below it, down to the last row, holds the start hint.
    EXPECT_EQ(startClient_.Count({0, 86, kClientWidth, 87}, background_), kClientWidth);
    EXPECT_LT(startClient_.Count({0, 87, kClientWidth, 88}, background_), kClientWidth / 2);
    EXPECT_GT(startClient_.InkBox(kMemo, kBlack).Height(), 40) << "no text in the message area";
    const Rect hint = startClient_.InkBox(kStatusBar, kBlack);
    EXPECT_GT(hint.Width(), 100) << "no text in the status bar";
}

// --- A whole test ----------------------------------------------------------------------

struct Ranking {
    const char* name;
    std::array<int, 5> kinds;  // the figures in the order the user chooses them
    std::array<Rect, 5> boxes; // where they stand afterwards, rank 1 first
    bool screenshot;           // where the README's screenshot is taken
};

const Ranking kRankings[] = {
    {"CircleSquareZigzagTriangleRectangle",
     {kCircle, kSquare, kZigzag, kTriangle, kRectangle},
     {{{10, 10, 60, 60},
       {85, 10, 135, 60},
       {160, 10, 220, 60},
       {245, 10, 295, 60},
       {320, 10, 410, 60}}},
     true},
    {"Reversed",
     {kZigzag, kRectangle, kCircle, kTriangle, kSquare},
     {{{10, 10, 70, 60},
       {95, 10, 185, 60},
       {210, 10, 260, 60},
       {285, 10, 335, 60},
       {360, 10, 410, 60}}},
     false},
    {"TriangleRectangleSquareZigzagCircle",
     {kTriangle, kRectangle, kSquare, kZigzag, kCircle},
     {{{10, 10, 60, 60},
       {85, 10, 175, 60},
       {200, 10, 250, 60},
       {275, 10, 335, 60},
       {360, 10, 410, 60}}},
     false},
};

void PrintTo(const Ranking& ranking, std::ostream* out) {
    *out << ranking.name;
}

class WholeTest : public E2e, public testing::WithParamInterface<Ranking> {};

// What is wrong with the band after a test ranked as `ranking`; empty if nothing.
std::string ResultProblem(const Image& band, const Ranking& ranking, Rgb background) {
    std::string problems;
    std::vector<Rect> boxes(ranking.boxes.begin(), ranking.boxes.end());
    std::vector<Rect> allowed;
    for (std::size_t rank = 0; rank < 5; ++rank) {
        const int kind = ranking.kinds[rank];
        const std::string shape = ShapeProblem(band, kind, boxes[rank], kBlack, background);
        if (!shape.empty()) {
            problems += std::string(kKindNames[kind]) + " at rank " + std::to_string(rank + 1) +
                        ": " + shape + "\n";
        }
        const Rect& box = boxes[rank];
        allowed.push_back({box.left, box.top, box.right + 1, box.bottom + 1});
    }
    // The titles are now the rank numbers.
    const std::string titles = TitleProblem(band, boxes, {"1", "2", "3", "4", "5"}, kBlack);
    if (!titles.empty()) {
        problems += "titles: " + titles + "\n";
    }
    for (const Rect& title : TitleInk(band, kBlack)) {
        allowed.push_back(title);
    }
    // Nothing is left of the figures' old places and names.
    const std::string stray = StrayInk(band, allowed, kBlack) + StrayInk(band, allowed, kRed);
    if (!stray.empty()) {
        problems += "left over: " + stray + "\n";
    }
    return problems;
}

TEST_P(WholeTest, EndsInTheFiguresNumberedInTheOrderChosen) {
    const Ranking& ranking = GetParam();
    std::vector<int> chosen;
    for (std::size_t rank = 0; rank < 5; ++rank) {
        ASSERT_NO_FATAL_FAILURE(ChooseFigure(ranking.kinds[rank], chosen));
        if (ranking.screenshot && rank == 0) {
            // The README's picture: the own figure chosen, the next one under the pointer.
            Session().PointAt(Over(StartBox(ranking.kinds[1])));
            ASSERT_TRUE(BandBecomes(Expected(chosen, ranking.kinds[1]), "highlighting"));
            Session().SaveScreenshotIfAsked();
        }
    }
    Image last;
    const bool arranged = Session().WaitForClient(
        [&](const Image& client) {
            return ResultProblem(client.Crop(kBand), ranking, background_).empty();
        },
        &last);
    EXPECT_TRUE(arranged) << ResultProblem(last.Crop(kBand), ranking, background_);
    EXPECT_TRUE(last.Crop(kMemo) != startClient_.Crop(kMemo)) << "the result text is not shown";
    EXPECT_TRUE(last.Crop(kStatusBar) != startClient_.Crop(kStatusBar))
        << "the status bar still shows the start hint";

    // The numbered figures can be highlighted again, wherever they now stand.
    const Rect& first = ranking.boxes[0];
    Session().PointAt(Over(first));
    const Image highlighted = Recoloured(
        last.Crop(kBand), {first.left, first.top, first.right + 1, kTitleBottom}, kBlack, kRed);
    EXPECT_TRUE(BandBecomes(highlighted, "highlighting the figure at rank 1"));
}

INSTANTIATE_TEST_SUITE_P(Rankings, WholeTest, testing::ValuesIn(kRankings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The pointer -----------------------------------------------------------------------

using Pointer = E2e;

TEST_F(Pointer, ReleaseOfAnyButtonOverAFigureChoosesIt) {
    std::vector<int> chosen;
    // Left, middle and right: the release chooses, whatever the button.
    ASSERT_NO_FATAL_FAILURE(ChooseFigure(kSquare, chosen, 1));
    ASSERT_NO_FATAL_FAILURE(ChooseFigure(kCircle, chosen, 2));
    ASSERT_NO_FATAL_FAILURE(ChooseFigure(kZigzag, chosen, 3));
}

TEST_F(Pointer, DragWithTheLeftButtonChoosesWhereItIsReleased) {
    // Pressed over the square, released over the circle: the circle is chosen.
    std::vector<int> chosen;
    Session().PointAt(Over(StartBox(kSquare)));
    ASSERT_TRUE(BandBecomes(Expected(chosen, kSquare), "highlighting the square"));
    Session().Press(1);
    Session().PointAt(Over(StartBox(kCircle)));
    ASSERT_TRUE(BandBecomes(Expected(chosen, kCircle), "dragging onto the circle"));
    Session().Release(1);
    chosen.push_back(kCircle);
    EXPECT_TRUE(BandBecomes(Expected(chosen, 0), "releasing over the circle"));
}

TEST_F(Pointer, DragOutOfTheWindowChoosesNothing) {
    // The window has captured the pointer: the move outside reaches it and drops the
    // highlight, and the release there chooses nothing.
    Session().PointAt(Over(StartBox(kSquare)));
    ASSERT_TRUE(BandBecomes(Expected({}, kSquare), "highlighting the square"));
    Session().Press(1);
    const Point outside{-150, -100};
    Session().PointAt(outside);
    ASSERT_TRUE(BandBecomes(Expected({}, 0), "dragging out of the window"));
    Session().Release(1);
    // Still all five there: the square can be highlighted again, and then chosen.
    std::vector<int> chosen;
    ASSERT_NO_FATAL_FAILURE(ChooseFigure(kSquare, chosen));
}

// --- Restart ---------------------------------------------------------------------------

struct RestartCase {
    const char* name;
    std::vector<int> before; // the figures chosen before "Начать заново"
};

void PrintTo(const RestartCase& moment, std::ostream* out) {
    *out << moment.name;
}

class Restart : public E2e, public testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, BringsBackTheStartOfATest) {
    std::vector<int> chosen;
    for (const int kind : GetParam().before) {
        ASSERT_NO_FATAL_FAILURE(ChooseFigure(kind, chosen));
    }
    ASSERT_TRUE(Session().WaitForClient([&](const Image& client) {
        return client.Crop(kMemo) != startClient_.Crop(kMemo);
    })) << "the message area still shows the start instructions";

    Session().Choose(MenuCommand::Restart);
    Image last;
    const bool restarted = Session().WaitForClient(
        [&](const Image& client) {
            return client.Crop(kBand) == start_ && client.Crop(kMemo) == startClient_.Crop(kMemo) &&
                   client.Crop(kStatusBar) == startClient_.Crop(kStatusBar);
        },
        &last);
    EXPECT_TRUE(Same(last.Crop(kBand), start_, "the figures"));
    EXPECT_TRUE(Same(last.Crop(kMemo), startClient_.Crop(kMemo), "the start instructions"));
    EXPECT_TRUE(Same(last.Crop(kStatusBar), startClient_.Crop(kStatusBar), "the start hint"));
    ASSERT_TRUE(restarted);

    // A release over a figure is a choice again.
    std::vector<int> again;
    ASSERT_NO_FATAL_FAILURE(ChooseFigure(kTriangle, again));
}

const RestartCase kRestartCases[] = {
    {"WhileRanking", {kRectangle, kSquare}},
    {"OnTheResult", {kCircle, kSquare, kZigzag, kTriangle, kRectangle}},
};

INSTANTIATE_TEST_SUITE_P(Moments, Restart, testing::ValuesIn(kRestartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The menu --------------------------------------------------------------------------

// Runs of rows of `image` that hold a pixel for which `is` holds.
std::vector<std::pair<int, int>> RowBands(const Image& image, bool (*is)(Rgb)) {
    std::vector<std::pair<int, int>> bands; // first row, row after the last
    for (int y = 0; y < image.Height(); ++y) {
        bool hit = false;
        for (int x = 0; x < image.Width() && !hit; ++x) {
            hit = is(image.Pixel(x, y));
        }
        if (hit && !bands.empty() && bands.back().second == y) {
            bands.back().second = y + 1;
        } else if (hit) {
            bands.push_back({y, y + 1});
        }
    }
    return bands;
}

int Red(Rgb c) {
    return int(c >> 16 & 0xFF);
}
int Green(Rgb c) {
    return int(c >> 8 & 0xFF);
}
int Blue(Rgb c) {
    return int(c & 0xFF);
}
// Dark ink: the captions of items that are not active.
bool IsInk(Rgb c) {
    return std::max({Red(c), Green(c), Blue(c)}) < 100;
}
// The style's highlight behind the active item, a strong blue.
bool IsHighlight(Rgb c) {
    return Blue(c) - Red(c) > 80;
}

using Menu = E2e;

TEST_F(Menu, OpensWithAClickWithNoItemActiveAndShowsItsItemsOnly) {
    const WindowInfo test = Session().OpenMenu();
    // The menu is drawn a moment after it is mapped.
    Image menu;
    std::vector<std::pair<int, int>> captions;
    WaitUntil([&] {
        menu = Session().X().Grab(test.geometry);
        captions = RowBands(menu, IsInk);
        return captions.size() >= 2;
    });
    EXPECT_TRUE(RowBands(menu, IsHighlight).empty()) << "an item is active after the click";
    // "Начать заново" and "Выход" in black, with lines between them; the result's commands
    // there are greyed, not offered before a result.
    ASSERT_EQ(captions.size(), 2u) << "the menu \"Тест\" shows other text than its two items";
    const Rgb paper = menu.Pixel(menu.Width() / 2, captions[0].first - 1);
    int longest = 0;
    for (int y = captions[0].second; y < captions[1].first; ++y) {
        longest = std::max(longest, menu.Width() - menu.Count({0, y, menu.Width(), y + 1}, paper));
    }
    EXPECT_GT(longest, menu.Width() / 2) << "no separator line between the items";

    // Down makes the first item active.
    Session().User().Keys({"Down"});
    EXPECT_TRUE(WaitUntil([&] {
        menu = Session().X().Grab(test.geometry);
        const auto active = RowBands(menu, IsHighlight);
        return active.size() == 1 && active[0].first <= captions[0].first &&
               active[0].second >= captions[0].second;
    })) << "Down did not make \"Начать заново\" active";

    // Right opens "Справка" with its first item active, above "О программе".
    const WindowInfo help = Session().NextMenu(test);
    EXPECT_GT(help.geometry.left, test.geometry.left);
    Image second;
    EXPECT_TRUE(WaitUntil([&] {
        second = Session().X().Grab(help.geometry);
        const auto active = RowBands(second, IsHighlight);
        const auto inactive = RowBands(second, IsInk);
        return active.size() == 1 && inactive.size() == 1 && active[0].second <= inactive[0].first;
    })) << "\"Справка\" does not show \"О тесте\" active above \"О программе\"";
}

// --- About box -------------------------------------------------------------------------

using AboutBox = E2e;

TEST_F(AboutBox, OpensOverTheMainWindowAndClosesWithEnter) {
    const std::optional<WindowInfo> about = Session().OpenAboutBox();
    ASSERT_TRUE(about) << "no window \"О программе\"";
    EXPECT_EQ(about->geometry.Width(), 298);
    EXPECT_EQ(about->geometry.Height(), 188);
    EXPECT_EQ(about->className, "Orvenna");
    const Rect& main = Session().MainWindow().geometry;
    EXPECT_EQ(about->geometry.left, main.left + (main.Width() - 298) / 2);
    EXPECT_EQ(about->geometry.top, main.top + (main.Height() - 188) / 2);

    EXPECT_TRUE(Session().CloseWithEnter(*about)) << "Enter did not close the about box";

    // The main window takes the pointer again.
    Session().PointAt(Over(StartBox(kCircle)));
    EXPECT_TRUE(BandBecomes(Expected({}, kCircle), "highlighting after the about box"));
}

// --- The end ---------------------------------------------------------------------------

struct Ending {
    const char* name;
    std::function<void(OrvennaSession&)> close;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class End : public E2e, public testing::WithParamInterface<Ending> {};

TEST_P(End, EndsTheProgramWithExitCodeZero) {
    GetParam().close(Session());
    const std::optional<int> code = Session().WaitForExit();
    ASSERT_TRUE(code.has_value()) << Session().Diagnostics();
    EXPECT_EQ(*code, 0);
}

const Ending kEndings[] = {
    {"Exit", [](OrvennaSession& session) { session.Choose(MenuCommand::Exit); }},
    {"CloseButton",
     [](OrvennaSession& session) { session.X().RequestClose(session.MainWindow().id); }},
};

INSTANTIATE_TEST_SUITE_P(Ways, End, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- No display ------------------------------------------------------------------------

// Without a window system to show its window on, the program cannot start: it says so
// in one line, in Russian and in English, with Qt's reason, and ends with exit code 1,
// neither crashing nor leaving a core file in its working folder.
TEST(NoDisplay, TheProgramSaysWhyInOneLineAndEndsWithExitCodeOne) {
    // Core files are allowed, as far as the system lets this test allow them.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &before), 0);
    rlimit cores = before;
    cores.rlim_cur = cores.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &cores), 0);

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        std::string reason; // a part of Qt's reason the line must hold
    };
    const Case cases[] = {
        {"no DISPLAY",
         {{"QT_QPA_PLATFORM", {}}, {"WAYLAND_DISPLAY", {}}, {"DISPLAY", {}}},
         "could not connect to display"},
        {"a DISPLAY no server answers",
         {{"QT_QPA_PLATFORM", {}}, {"WAYLAND_DISPLAY", {}}, {"DISPLAY", ":4093"}},
         "could not connect to display :4093"},
        {"Wayland asked for, no compositor",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "orvenna-none"}, {"DISPLAY", {}}},
         "Failed to create wl_display"},
        {"a platform without its plugin",
         {{"QT_QPA_PLATFORM", "wayland-none"}, {"WAYLAND_DISPLAY", {}}, {"DISPLAY", {}}},
         "Could not find the Qt platform plugin \"wayland-none\""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        TemporaryDirectory work;
        TemporaryDirectory other;
        for (const char* folder : {"config", "cache", "data", "runtime"}) {
            std::filesystem::create_directories(other.Path() / folder);
        }
        std::filesystem::permissions(other.Path() / "runtime", std::filesystem::perms::owner_all);
        ProcessOptions options;
        options.argv = {ProgramPath().string()};
        options.environment = item.environment;
        options.environment.insert(options.environment.end(),
                                   {{"HOME", other.Path().string()},
                                    {"XDG_CONFIG_HOME", (other.Path() / "config").string()},
                                    {"XDG_CACHE_HOME", (other.Path() / "cache").string()},
                                    {"XDG_DATA_HOME", (other.Path() / "data").string()},
                                    {"XDG_RUNTIME_DIR", (other.Path() / "runtime").string()}});
        options.workingDirectory = work.Path();
        options.log = other.Path() / "output";
        Process program(options);
        const std::optional<int> code = program.WaitForExit(kPatience);
        ASSERT_TRUE(code.has_value()) << program.Status();
        EXPECT_EQ(*code, 1);
        const std::string output = program.Log();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find("не найден графический дисплей"), std::string::npos) << output;
        EXPECT_NE(output.find("no graphical display was found"), std::string::npos) << output;
        EXPECT_NE(output.find(item.reason), std::string::npos) << output;
        EXPECT_TRUE(std::filesystem::is_empty(work.Path())) << "a file in the working folder";
    }
    ::setrlimit(RLIMIT_CORE, &before);
}

} // namespace
