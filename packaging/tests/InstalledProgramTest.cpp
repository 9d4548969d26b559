// The program as a user gets it: started from an install tree in a temporary folder
// (never the system's), it opens its window with the desktop entry's window class and
// shows a help topic read from the help file installed in the tree's data folder.
//
// The tree's program is named by $ORVENNA_PROGRAM, which the end-to-end harness runs.
#include "OrvennaSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

class InstalledProgram : public testing::Test {
  protected:
    void SetUp() override {
        const char* program = std::getenv("ORVENNA_PROGRAM");
        ASSERT_TRUE(program != nullptr && *program != '\0')
            << "ORVENNA_PROGRAM must name the installed program";
        program_ = program;
        ASSERT_TRUE(fs::is_regular_file(program_)) << program_;
        // The help file is the installed one: none lies beside the program, and the
        // tree's data folder holds it.
        ASSERT_FALSE(fs::exists(program_.parent_path() / "Base.db"));
        ASSERT_TRUE(
            fs::is_regular_file(program_.parent_path() / ".." / "share" / "orvenna" / "Base.db"));
    }

    fs::path program_;
};

TEST_F(InstalledProgram, OpensItsWindowUnderTheDesktopEntrysClass) {
    e2e::OrvennaSession session;
    const e2e::WindowInfo& window = session.MainWindow();
    EXPECT_EQ(window.title, e2e::kCaption);
    // WM_CLASS: the desktop entry's StartupWMClass=Orvenna matches the class.
    EXPECT_EQ(window.instance, "orvenna");
    EXPECT_EQ(window.className, "Orvenna");
    EXPECT_EQ(window.pid, session.Program().Pid());
    // The icon the taskbar shows: _NET_WM_ICON holds images, each its width, its height
    // and its pixels.
    const std::vector<long> icon = session.X().LongProperty(window.id, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u) << "the window has no icon";
    EXPECT_GE(icon[0], 16);
    EXPECT_GE(icon[1], 16);
    EXPECT_GE(icon.size(), 2 + std::size_t(icon[0] * icon[1]));
}

TEST_F(InstalledProgram, OpensAHelpTopicFromItsInstalledHelpFile) {
    e2e::OrvennaSession session;
    session.Choose(e2e::MenuCommand::AboutTest);
    // The viewer's title names the topic only when it could read it; a missing help
    // file leaves it at "Справка".
    const auto viewer = session.WaitForWindowTitled("Справка — О тесте");
    ASSERT_TRUE(viewer.has_value()) << session.Diagnostics();
    EXPECT_TRUE(viewer->viewable);
    EXPECT_TRUE(session.Program().Running()) << session.Diagnostics();
}

} // namespace

// Its own main: GoogleTest's is found only in the tests' folder.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
