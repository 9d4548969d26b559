// The program on machines unlike the one it was designed on: without the font it was
// designed for (hidden from it in a mount namespace of its own, with other Debian fonts
// in a fontconfig file of its own), on small screens and at 150 %, and in the C locale.
#include "Figures.h"
#include "OrvennaSession.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace e2e;

// Where Debian keeps the DejaVu fonts, hidden from the program in the font cases.
const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
constexpr int kMemoTop = 87; // the message area's top in the client area

// Takes the whole test by keys, the square first, and waits for the result.
void TakeTheTestByKeys(OrvennaSession& session) {
    session.User().Focus(session.MainWindow().id);
    for (int choice = 0; choice < 5; ++choice) {
        session.User().Keys({"Right", "Return"});
    }
}

// --- The result with other fonts ------------------------------------------------------

struct FontCase {
    const char* name;
    // Globs under /usr/share/fonts/truetype; of globs given as "a|b", the first whose
    // folder there is (the Liberation fonts lie in liberation2 on Debian 12, in
    // liberation on Debian 13).
    std::vector<std::string> files;
    double scale;
};

void PrintTo(const FontCase& fontCase, std::ostream* out) {
    *out << fontCase.name;
}

// A fontconfig file that knows only `files` (linked into `folder`), with the system's
// rules for which face stands for which (sans-serif and the like).
std::string FontConfig(const std::filesystem::path& folder, const std::vector<std::string>& files,
                       const std::filesystem::path& home) {
    std::filesystem::create_directories(folder);
    for (const std::string& globs : files) {
        std::filesystem::path pattern;
        for (std::size_t from = 0; from <= globs.size() && !is_directory(pattern.parent_path());) {
            const std::size_t to = std::min(globs.find('|', from), globs.size());
            pattern = "/usr/share/fonts/truetype/" + globs.substr(from, to - from);
            from = to + 1;
        }
        for (const auto& entry : std::filesystem::directory_iterator(pattern.parent_path())) {
            const std::string name = entry.path().filename().string();
            const std::string prefix = pattern.filename().string();
            if (name.rfind(prefix.substr(0, prefix.find('*')), 0) == 0) {
                std::filesystem::create_symlink(entry.path(), folder / name);
            }
        }
    }
    const std::filesystem::path file = home / "fonts.conf";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "  <dir>"
                        << folder.string()
                        << "</dir>\n"
                           "  <cachedir>"
                        << (home / "fontconfig-cache").string()
                        << "</cachedir>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                           "</fontconfig>\n";
    return file.string();
}

class OtherFonts : public testing::TestWithParam<FontCase> {};

// After a whole test, the last line of the result lies inside the message area, as a
// screen reader is told where it is; the figures' names stand within their cells.
TEST_P(OtherFonts, TheWholeResultIsInsideTheMessageArea) {
    const FontCase& fonts = GetParam();
    TemporaryDirectory fontHome;
    LaunchOptions options;
    options.screenReader = true;
    options.scale = fonts.scale;
    if (fonts.scale != 1) {
        options.resources = "Xft.dpi:\t" + std::to_string(int(96 * fonts.scale)) + "\n";
    }
    options.environment.push_back(
        {"FONTCONFIG_FILE", FontConfig(fontHome.Path() / "fonts", fonts.files, fontHome.Path())});
    // DejaVu is not there at all: a tmpfs over its folder, in a mount namespace of the
    // program's own.
    options.wrapper = {
        "unshare", "--mount",
        "--",      "/bin/sh",
        "-c",      std::string("mount -t tmpfs tmpfs ") + kDejaVuFolder + " && exec \"$0\""};
    OrvennaSession session(options);

    // The names under the figures, each within its cell: between the middles of the gaps
    // to its neighbours, above the message area.
    const Image start = session.ClientImage();
    const std::vector<Rect> titles = TitleInk(
        start.Crop(session.DeviceRect({0, 0, kClientWidth, kMemoTop})), kBlack, session.Scale());
    ASSERT_EQ(titles.size(), 5u) << "the names run into each other";
    const std::vector<Rect> boxes = StartBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int left = i == 0 ? 0 : (boxes[i - 1].right + boxes[i].left) / 2;
        const int right = i == 4 ? kClientWidth : (boxes[i].right + boxes[i + 1].left) / 2;
        const Rect cell = session.DeviceRect({left, 61, right, kMemoTop});
        EXPECT_TRUE(cell.Contains(titles[i])) << StartName(int(i + 1)) << " " << Describe(titles[i])
                                              << " leaves its cell " << Describe(cell);
    }

    TakeTheTestByKeys(session);
    AccessibilityReader& reader = session.Reader();
    AccessibleNode tree;
    const std::string last = "наибольшие трудности.";
    ASSERT_TRUE(reader.WaitForTree(
        [&](const AccessibleNode& t) {
            const AccessibleNode* memo = t.Find("text", "Сообщения");
            return memo && memo->text.find(last) != std::string::npos;
        },
        &tree))
        << "no result\n"
        << session.Diagnostics();
    const std::vector<int> path = tree.Find("text", "Сообщения")->path;
    std::optional<AccessibilityReader::TextExtents> extents;
    const bool inside = WaitUntil([&] {
        extents = reader.Extents(path);
        return extents && extents->object.Contains(extents->lastCharacter) &&
               extents->lastCharacter.Height() > 0;
    });
    ASSERT_TRUE(extents) << reader.Log();
    EXPECT_TRUE(inside) << "the result's last character " << Describe(extents->lastCharacter)
                        << " lies outside the message area " << Describe(extents->object);
    if (fonts.scale == 1) {
        session.SaveScreenshotIfAsked(std::string("result-") + fonts.name + ".png");
    }
}

const FontCase kFontCases[] = {
    {"NotoSans", {"noto/NotoSans-*"}, 1},
    {"NotoSans150", {"noto/NotoSans-*"}, 1.5},
    {"Liberation", {"liberation2/Liberation*|liberation/Liberation*"}, 1},
    {"Liberation150", {"liberation2/Liberation*|liberation/Liberation*"}, 1.5},
};

INSTANTIATE_TEST_SUITE_P(Fonts, OtherFonts, testing::ValuesIn(kFontCases),
                         [](const testing::TestParamInfo<FontCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Small screens ----------------------------------------------------------------------

struct ScreenCase {
    const char* name;
    int width, height;
    double scale;
};

void PrintTo(const ScreenCase& screen, std::ostream* out) {
    *out << screen.name;
}

class SmallScreen : public testing::TestWithParam<ScreenCase> {};

// The help viewer opened from the result stands beside the main window, leaving its
// figures in sight, and both windows are wholly on the screen, off the task bar.
TEST_P(SmallScreen, TheHelpViewerLeavesTheFiguresInSight) {
    const ScreenCase& screen = GetParam();
    LaunchOptions options;
    options.desktop = {screen.width, screen.height, WindowManagerKind::Openbox, 30};
    options.scale = screen.scale;
    if (screen.scale != 1) {
        options.resources = "Xft.dpi:\t" + std::to_string(int(96 * screen.scale)) + "\n";
    }
    OrvennaSession session(options);
    TakeTheTestByKeys(session);
    ASSERT_TRUE(session.WaitForClient([&](const Image& client) {
        return client.Count(session.DeviceRect(StartBox(kSquare)), kBlack) > 0 &&
               client.Count(session.DeviceRect({0, 62, kClientWidth, kMemoTop}), kBlack) > 0;
    }));
    // The square, chosen first, heads the result: Home and Enter open its topic.
    session.User().Keys({"Home", "Return"});
    std::optional<WindowInfo> viewer = session.WaitForWindowTitled("Справка — Квадрат");
    ASSERT_TRUE(viewer) << session.Diagnostics();

    const std::optional<Rect> workArea = session.X().WorkArea();
    ASSERT_TRUE(workArea);
    WindowInfo main;
    Rect band;
    const auto placed = [&] {
        viewer = session.X().Window(viewer->id);
        main = session.MainWindow();
        const int clientTop =
            main.geometry.bottom - int(std::lround(kClientHeight * session.Scale()));
        band = {main.geometry.left, clientTop,
                main.geometry.left + int(std::lround(kClientWidth * session.Scale())),
                clientTop + int(std::lround(kMemoTop * session.Scale()))};
        return viewer && workArea->Contains(viewer->frame) && workArea->Contains(main.frame) &&
               !viewer->frame.Intersects(band);
    };
    const bool inSight = WaitUntil(placed);
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(workArea->Contains(viewer->frame))
        << "the viewer " << Describe(viewer->frame) << " leaves the work area "
        << Describe(*workArea);
    EXPECT_TRUE(workArea->Contains(main.frame)) << "the main window " << Describe(main.frame)
                                                << " leaves the work area " << Describe(*workArea);
    EXPECT_FALSE(viewer->frame.Intersects(band))
        << "the viewer " << Describe(viewer->frame) << " covers the figures " << Describe(band);
    EXPECT_TRUE(inSight);
    if (screen.width == 1024 && screen.height == 600) {
        if (const char* folder = std::getenv("ORVENNA_SCREENSHOTS"); folder && *folder) {
            session.X()
                .Grab({0, 0, screen.width, screen.height})
                .SavePng(std::filesystem::path(folder) / "small-screen-1024x600.png");
        }
    }
}

const ScreenCase kScreens[] = {
    {"Screen800x600", 800, 600, 1},
    {"Screen1024x600", 1024, 600, 1},
    {"Screen1366x768At150", 1366, 768, 1.5},
};

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

// --- The C locale ------------------------------------------------------------------------

// What `xprop` run in the C locale reads of a window's WM_NAME, its escapes undone and
// taken in the encoding the property is labelled with: Latin-1 (STRING) or UTF-8.
std::string NameInTheCLocale(OrvennaSession& session, unsigned long window) {
    std::string output;
    RunCommand({"env", "LANG=C", "LC_ALL=C", "xprop", "-id", std::to_string(window), "WM_NAME"},
               session.Server().Display(), &output);
    const auto open = output.find('"');
    const auto close = output.rfind('"');
    if (open == std::string::npos || close <= open) {
        return output;
    }
    std::string bytes;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (output[i] == '\\' && i + 3 < close &&
            std::isdigit(static_cast<unsigned char>(output[i + 1]))) {
            bytes += char(std::stoi(output.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else if (output[i] == '\\' && i + 1 < close) {
            bytes += output[++i];
        } else {
            bytes += output[i];
        }
    }
    if (output.rfind("WM_NAME(UTF8_STRING)", 0) == 0) {
        return bytes;
    }
    if (output.rfind("WM_NAME(STRING)", 0) != 0) {
        return output; // compound text or none: as xprop wrote it
    }
    std::string latin1;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            latin1 += byte;
        } else {
            latin1 += char(0xC0 | code >> 6);
            latin1 += char(0x80 | (code & 0x3F));
        }
    }
    return latin1;
}

// In the C locale the windows' names reach WM_NAME whole, and Esc closes the about box
// as its close button does.
TEST(CLocale, WindowNamesAndEscOnTheAboutBox) {
    LaunchOptions options;
    options.desktop = {1280, 800, WindowManagerKind::Openbox, 30};
    options.environment = {{"LANG", "C"}, {"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}};
    OrvennaSession session(options);
    const unsigned long main = session.MainWindow().id;
    EXPECT_EQ(NameInTheCLocale(session, main), kCaption);

    std::optional<WindowInfo> about = session.OpenAboutBox();
    ASSERT_TRUE(about) << session.Diagnostics();
    EXPECT_EQ(NameInTheCLocale(session, about->id), "О программе");
    session.User().Focus(about->id);
    session.User().Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([&] {
        const std::optional<WindowInfo> now = session.X().Window(about->id);
        return !now || !now->viewable;
    })) << "Esc did not close the about box";
    EXPECT_TRUE(session.Program().Running());

    // The main window takes input again, and the viewer's name changes with its topic.
    session.User().Focus(main);
    session.User().Keys({"F10", "Right", "Return"}); // Справка → О тесте
    const std::optional<WindowInfo> viewer = session.WaitForWindowTitled("Справка — О тесте");
    ASSERT_TRUE(viewer) << "the main window takes no input after Esc\n" << session.Diagnostics();
    EXPECT_TRUE(WaitUntil([&] {
        return NameInTheCLocale(session, viewer->id) == "Справка — О тесте";
    })) << NameInTheCLocale(session, viewer->id);
}

} // namespace
