// The program writes no files: a whole session of the built program under Xvfb, with
// help topics, the about box, a restart and the exit, leaves the working folder, the
// program's folder, the help file's folder, the temporary folder and the user's folders
// as they were, with XDG_RUNTIME_DIR set or not.
#include "OrvennaSession.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// A folder's entries, each with what could show a write: its kind, size, time of last
// change and, for a file, a digest of its bytes.
using Snapshot = std::map<std::string, std::string>;

std::string Digest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        }
    }
    return std::to_string(hash);
}

Snapshot Take(const fs::path& root) {
    Snapshot snapshot;
    if (!fs::exists(root)) {
        return snapshot;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        std::ostringstream state;
        state << int(status.type());
        if (fs::is_regular_file(status)) {
            state << " size " << entry.file_size() << " changed "
                  << entry.last_write_time().time_since_epoch().count() << " bytes "
                  << Digest(entry.path());
        }
        snapshot[fs::relative(entry.path(), root).string()] = state.str();
    }
    return snapshot;
}

// What differs between two snapshots of a folder, in words.
std::string Changes(const Snapshot& before, const Snapshot& after) {
    std::string changes;
    for (const auto& [path, state] : after) {
        const auto old = before.find(path);
        if (old == before.end()) {
            changes += "  new: " + path + "\n";
        } else if (old->second != state) {
            changes += "  changed: " + path + "\n";
        }
    }
    for (const auto& [path, state] : before) {
        if (!after.count(path)) {
            changes += "  gone: " + path + "\n";
        }
    }
    return changes;
}

// Waits until the help viewer shows the topic, then closes it as a user does and gives
// the keyboard back to the main window for its menu.
bool HelpShownAndClosed(OrvennaSession& session, const std::string& title) {
    const long pid = session.Program().Pid();
    const std::optional<WindowInfo> viewer = session.X().WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == pid && w.viewable && w.title == title; });
    if (!viewer) {
        return false;
    }
    session.X().RequestClose(viewer->id);
    const bool closed = WaitUntil([&] {
        const std::optional<WindowInfo> now = session.X().Window(viewer->id);
        return !now || !now->viewable;
    });
    session.User().Focus(session.MainWindow().id);
    return closed;
}

Point Over(int left, int right) {
    return {(left + right) / 2, 35};
}

TEST(NoFiles, ASnapshotSeesEveryFileMadeChangedOrRemoved) {
    TemporaryDirectory folder;
    fs::create_directories(folder.Path() / "sub");
    std::ofstream(folder.Path() / "sub" / "kept") << "kept";
    std::ofstream(folder.Path() / "changed") << "before";
    std::ofstream(folder.Path() / "removed") << "x";
    const Snapshot before = Take(folder.Path());
    EXPECT_EQ(Changes(before, Take(folder.Path())), "");
    // Same size, same second: only the bytes tell this change.
    std::ofstream(folder.Path() / "changed") << "beforE";
    fs::remove(folder.Path() / "removed");
    std::ofstream(folder.Path() / "sub" / "new") << "";
    EXPECT_EQ(Changes(before, Take(folder.Path())),
              "  changed: changed\n  new: sub/new\n  gone: removed\n");
}

// Run with XDG_RUNTIME_DIR set, as a desktop session has it, and without it (a bare
// session, a service account). The temporary folder is one of the test's own.
class NoFilesSession : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(RuntimeFolder, NoFilesSession, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Set" : "Unset");
});

TEST_P(NoFilesSession, AWholeSessionLeavesEveryFolderItCouldWriteToAsItWas) {
    const bool runtimeFolderSet = GetParam();
    TemporaryDirectory work;
    TemporaryDirectory temporary;
    {
        std::ofstream notes(work.Path() / "notes.txt");
        notes << "the user's own file\n";
    }
    const fs::path program = fs::canonical(ProgramPath());
    // The program's folder, which is also where the help file lies in the build, and the
    // installed tree's data folder beside it, where the help file is looked for next.
    std::map<std::string, fs::path> folders = {
        {"working folder", work.Path()},
        {"program's folder", program.parent_path()},
        {"data folder", program.parent_path() / ".." / "share" / "orvenna"},
        {"temporary folder", temporary.Path()},
    };
    ASSERT_TRUE(fs::exists(program.parent_path() / "Base.db")) << "the help file is built";
    std::map<std::string, Snapshot> before;
    for (const auto& [name, folder] : folders) {
        before[name] = Take(folder);
    }

    // HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all lie in
    // the session's fresh home folder, which holds nothing but their empty folders.
    LaunchOptions options{{{"TMPDIR", temporary.Path().string()}}, work.Path()};
    if (!runtimeFolderSet) {
        options.environment.emplace_back("XDG_RUNTIME_DIR", std::nullopt);
    }
    OrvennaSession session(options);
    const Snapshot emptyHome = Take(session.Home());

    // The about box, from the menu, closed with Enter.
    const std::optional<WindowInfo> about = session.OpenAboutBox();
    ASSERT_TRUE(about) << "the about box shows";
    ASSERT_TRUE(session.CloseWithEnter(*about)) << "the about box closes";
    session.User().Focus(session.MainWindow().id);

    // A test given up half-way with "Начать заново", then a whole test: the five
    // figures in the order circle, square, zigzag, triangle, rectangle, chosen where
    // they stand at the start.
    const auto choose = [&](int left, int right) {
        session.PointAt(Over(left, right));
        session.PointAt({Over(left, right).x + 1, 35});
        session.Click();
    };
    choose(10, 60);
    choose(85, 135);
    session.Choose(MenuCommand::Restart);
    for (const auto& [left, right] : {std::pair{160, 210}, std::pair{10, 60}, std::pair{350, 410},
                                      std::pair{85, 135}, std::pair{235, 325}}) {
        choose(left, right);
    }
    // The result: the circle stands first; its help topic opens in the viewer, which
    // reads Base.db, and the user closes the viewer again.
    ASSERT_TRUE(session.WaitForClient([](const Image& client) {
        return client.Count({10, 10, 60, 61}, kBlack) > 0 &&
               client.Count({350, 10, 410, 61}, kBlack) > 0;
    })) << "the figures stand in rank order";
    session.PointAt({36, 35});
    session.PointAt({35, 35});
    session.Click();
    ASSERT_TRUE(HelpShownAndClosed(session, "Справка — Круг"));

    // The user closes the main window, which ends the program.
    session.X().RequestClose(session.MainWindow().id);
    const std::optional<int> exit = session.WaitForExit();
    ASSERT_TRUE(exit) << session.Diagnostics();
    EXPECT_EQ(*exit, 0);

    // Without XDG_RUNTIME_DIR, Qt up to 6.7 makes an empty runtime folder of its own in
    // the temporary folder as it starts (the README says why); Qt 6.8 makes none, and
    // the program writes nothing there at all. Nothing else is made.
    if (!runtimeFolderSet) {
        const std::string made = std::string("runtime-") + ::getpwuid(::geteuid())->pw_name;
        const fs::path runtime = temporary.Path() / made;
        const std::string changes = Changes(before["temporary folder"], Take(temporary.Path()));
        if (!changes.empty()) {
            EXPECT_EQ(changes, "  new: " + made + "\n");
            EXPECT_TRUE(fs::is_directory(runtime) && fs::is_empty(runtime));
            fs::remove(runtime);
        }
    }
    for (const auto& [name, folder] : folders) {
        EXPECT_EQ(Changes(before[name], Take(folder)), "")
            << "in the " << name << " " << folder.string();
    }
    EXPECT_EQ(Take(work.Path()).size(), 1u) << "only the user's own file";
    EXPECT_EQ(emptyHome,
              (Snapshot{{"cache", "2"}, {"config", "2"}, {"data", "2"}, {"runtime", "2"}}))
        << "the program wrote at start-up into its home folder";
    EXPECT_EQ(Changes(emptyHome, Take(session.Home())), "")
        << "in the home folder " << session.Home().string();
}

} // namespace
