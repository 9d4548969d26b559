// The result to keep, on the real window: a whole test by keys, then the result saved
// through Qt's real file dialog as a PDF (read back with pdftotext) and as text, copied
// to the clipboard (read back with xclip), a save where nothing can be written, the
// commands' keys doing nothing before the result and after a new start, and Qt's own
// strings in Russian in the message area's context menu.
#include "AccessibilityBus.h"
#include "OrvennaSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace e2e;

namespace {

// The zigzag, the rectangle, the circle, the triangle, the square: End takes the last
// figure still standing each time.
const std::vector<std::string> kRanking = {"1. Зигзаг", "2. Прямоугольник", "3. Круг",
                                           "4. Треугольник", "5. Квадрат"};
const std::vector<std::string> kParagraphs = {
    "Вы поместили на первое место Зигзаг, это - Ваша основная фигура",
    "Остальные четыре фигуры - это своеобразные модуляторы",
    "Последняя фигура указывает на форму человека",
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether `text` holds each of `parts`, in this order.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "no \"" << part << "\" in order in:\n" << text;
        }
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

// A folder in which nothing can be written, for as long as it lives: without the right
// to write in it, and for root, which has every right, made immutable too.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::create_directory(path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_exec);
        if (::geteuid() == 0) {
            immutable_ = RunCommand({"chattr", "+i", path_.string()}, "") == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            RunCommand({"chattr", "-i", path_.string()}, "");
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    const std::filesystem::path& Path() const { return path_; }
    // Whether writing in it is refused indeed.
    bool Holds() const {
        const std::filesystem::path probe = path_ / "probe";
        std::ofstream(probe) << "x";
        return !std::filesystem::exists(probe);
    }

  private:
    std::filesystem::path path_;
    bool immutable_ = false;
};

class Result : public ::testing::Test {
  protected:
    // Gives the main window the keyboard, as a click on it would, and presses the keys.
    void Keys(const std::vector<std::string>& keys) {
        session.User().Focus(session.MainWindow().id);
        session.User().Keys(keys);
    }

    void TakeWholeTestByKeys() {
        Keys({"End", "Return", "End", "Return", "End", "Return", "End", "Return", "End", "Return"});
        // The zigzag, chosen first, now stands at the left, reaching into what was the
        // gap after the square.
        ASSERT_TRUE(session.WaitForClient([](const Image& client) {
            return client.Count({61, 10, 70, 60}, kBlack) > 0;
        })) << session.Diagnostics();
    }

    // Ctrl+S, and in Qt's file dialog the name pasted over the one it offers, as a whole:
    // typed key by key, its completion's list would open over it on the way.
    void SaveAs(const std::filesystem::path& path) {
        const std::filesystem::path name = session.Home().parent_path() / "name-to-paste";
        std::ofstream(name, std::ios::binary) << path.string();
        ASSERT_EQ(RunCommand({"xclip", "-selection", "clipboard", name.string()},
                             session.Server().Display()),
                  0);
        Keys({"ctrl+s"});
        const auto dialog = session.WaitForWindowTitled("Сохранить результат");
        ASSERT_TRUE(dialog) << session.Diagnostics();
        session.User().Focus(dialog->id);
        session.User().Keys({"ctrl+a", "ctrl+v", "Return"});
    }

    bool WaitForFile(const std::filesystem::path& path) {
        return WaitUntil([&] { return std::filesystem::is_regular_file(path); });
    }

    // Whether a window of the program's with this title is shown now.
    bool Shown(const std::string& title) {
        for (const WindowInfo& window : session.X().TopLevelWindows()) {
            if (window.pid == session.Program().Pid() && window.viewable && window.title == title) {
                return true;
            }
        }
        return false;
    }

    // The keys of the three commands, then Right: once Right's highlight shows, the
    // commands' keys have been handled, and a dialog of theirs would have kept it from
    // showing.
    void CommandKeysDoNothing() {
        Keys({"ctrl+s", "ctrl+p", "ctrl+shift+c", "Right"});
        ASSERT_TRUE(session.WaitForClient([](const Image& client) {
            return client.Count({10, 10, 60, 60}, kRed) > 0;
        })) << session.Diagnostics();
        EXPECT_FALSE(Shown("Сохранить результат"));
        EXPECT_FALSE(Shown("Печать"));
    }

    OrvennaSession session;
};

TEST_F(Result, ByKeysSavedAsPdfAndTextAndCopiedAllCarryTheRankingAndTheResult) {
    // Before the result the commands' keys do nothing.
    ASSERT_NO_FATAL_FAILURE(CommandKeysDoNothing());
    ASSERT_NO_FATAL_FAILURE(TakeWholeTestByKeys());

    const std::filesystem::path pdf = session.Home() / "result.pdf";
    ASSERT_NO_FATAL_FAILURE(SaveAs(pdf));
    ASSERT_TRUE(WaitForFile(pdf)) << session.Diagnostics();
    std::string text;
    ASSERT_EQ(RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"},
                         session.Server().Display(), &text),
              0);
    EXPECT_TRUE(InOrder(text, {"Вельмарский тест Тервальд", "Дата: "}));
    EXPECT_TRUE(InOrder(text, kRanking));
    EXPECT_TRUE(InOrder(text, kParagraphs));
    // The README's picture of a saved result's page.
    if (const char* folder = std::getenv("ORVENNA_SCREENSHOTS"); folder && *folder) {
        EXPECT_EQ(RunCommand({"pdftoppm", "-png", "-r", "60", "-singlefile", pdf.string(),
                              (std::filesystem::path(folder) / "result-page").string()},
                             session.Server().Display()),
                  0);
    }

    const std::filesystem::path txt = session.Home() / "result.txt";
    ASSERT_NO_FATAL_FAILURE(SaveAs(txt));
    ASSERT_TRUE(WaitForFile(txt)) << session.Diagnostics();
    const std::string saved = ReadFile(txt);
    EXPECT_TRUE(InOrder(saved, {"Вельмарский тест Тервальд\nДата: "}));
    EXPECT_TRUE(InOrder(saved, kRanking));
    EXPECT_TRUE(InOrder(saved, kParagraphs));

    Keys({"ctrl+shift+c"});
    std::string copied;
    EXPECT_TRUE(WaitUntil([&] {
        copied.clear();
        return RunCommand({"xclip", "-selection", "clipboard", "-o"}, session.Server().Display(),
                          &copied) == 0 &&
               copied == saved;
    })) << "the clipboard holds:\n"
        << copied << "\nthe text file:\n"
        << saved;

    // A folder where nothing can be written: the message box, and no file.
    const ReadOnlyFolder folder(session.Home() / "read-only");
    ASSERT_TRUE(folder.Holds()) << "the folder could not be made read-only";
    const std::filesystem::path nowhere = folder.Path() / "result.pdf";
    ASSERT_NO_FATAL_FAILURE(SaveAs(nowhere));
    const auto message = session.WaitForWindowTitled("Orvenna");
    ASSERT_TRUE(message) << session.Diagnostics();
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_TRUE(session.CloseWithEnter(*message));

    // After a new start the keys do nothing again.
    session.Choose(MenuCommand::Restart);
    ASSERT_NO_FATAL_FAILURE(CommandKeysDoNothing());
}

} // namespace

// Qt's own strings are Russian whatever the locale: the message area's context menu, as a
// screen reader is told it, the moment the window is there.
TEST(QtStrings, TheMessageAreasContextMenuReadsKopirovat) {
    LaunchOptions options;
    options.screenReader = true;
    options.environment = {
        {"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}};
    OrvennaSession session(options);
    // The messages all selected, the menu's first item is «Копировать», where Down goes.
    session.User().Keys({"ctrl+a"});
    session.PointAt({211, 150});
    session.Click(3);
    session.User().Keys({"Down"});
    const auto Told = [&](const std::string& name) {
        return session.Reader().WaitForEvent([&](const AccessibleEvent& event) {
            // The item's name, then a tab and its key.
            return event.role == "menu item" && event.name.substr(0, event.name.find('\t')) == name;
        }) >= 0;
    };
    EXPECT_TRUE(Told("Копировать")) << session.Reader().Log();
    session.User().Keys({"Down"});
    EXPECT_TRUE(Told("Выделить всё")) << session.Reader().Log();
}
