// The help viewer's contents, find, search and print from the built program under Xvfb,
// with the real keyboard (the words looked for pasted into their fields): what is selected is read
// back through the clipboard (xclip), the list of results through the accessibility bus, the print
// from the PDF file that Qt's print dialog writes where no printer is set up (pdftotext).
#include "HelpFile.h"
#include "HelpFind.h"
#include "HelpMarkup.h"
#include "HelpSearch.h"
#include "OrvennaSession.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace e2e;

// The topics of the built help file, as the viewer shows them, in order.
std::vector<THelpPage> Pages() {
    THelpBook book;
    return HelpPages(book, QStringLiteral(ORVENNA_BUILT_HELP_FILE));
}

std::vector<std::string> Headings(const THelpPage& page) {
    THelpBook book;
    const THelpTopic topic = book.Topic(QStringLiteral(ORVENNA_BUILT_HELP_FILE), page.Context);
    std::vector<std::string> headings{page.Title.toStdString()};
    for (const THelpBlock& block : ParseHelpMarkup(topic.Body.toStdString())) {
        if (block.Kind == THelpBlockKind::Heading && !block.Spans.empty()) {
            std::string text;
            for (const THelpSpan& span : block.Spans) {
                text += span.Text;
            }
            headings.push_back(text);
        }
    }
    return headings;
}

// The clipboard's text, as xclip reads it, without the line breaks around it.
std::string Clipboard(OrvennaSession& session) {
    std::string text;
    const int code =
        RunCommand({"xclip", "-o", "-selection", "clipboard"}, session.Server().Display(), &text);
    return code == 0 ? QString::fromStdString(text).trimmed().toStdString() : std::string();
}

// Copies with Ctrl+C and waits until the clipboard holds what `expected` accepts; the
// last text read.
std::string CopyUntil(OrvennaSession& session,
                      const std::function<bool(const QString&)>& expected) {
    session.User().Keys({"ctrl+c"});
    std::string text;
    WaitUntil([&] {
        text = Clipboard(session);
        return expected(QString::fromStdString(text));
    });
    return text;
}

bool StartsWithFolded(const QString& text, const QString& start) {
    return FoldForFinding(text).startsWith(FoldForFinding(start));
}

// The first PDF file under `folder`, once one is there.
std::filesystem::path PdfUnder(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.path().extension() == ".pdf" && entry.file_size(error) > 0) {
            return entry.path();
        }
    }
    return {};
}

class HelpToolsE2e : public ::testing::Test {
  protected:
    HelpToolsE2e() : session_(WithAScreenReader()) {}

    static LaunchOptions WithAScreenReader() {
        LaunchOptions options;
        options.screenReader = true;
        return options;
    }

    // Waits for the viewer titled «Справка — `title`» and gives it the keyboard.
    bool ViewerTitled(const QString& title) {
        const auto window =
            session_.WaitForWindowTitled("Справка — " + title.toStdString(), kPatience * 3);
        if (window) {
            session_.User().Focus(window->id);
        }
        return window.has_value();
    }

    // Puts `text` into the focused field as a paste (Ctrl+V) does: typed letter by letter,
    // Cyrillic goes through keys that xdotool maps while it types, which a loaded machine
    // can lose.
    void Enter(const std::string& text) {
        const std::filesystem::path file = session_.Home() / "typed.txt";
        std::ofstream(file) << text;
        ASSERT_EQ(RunCommand({"xclip", "-selection", "clipboard", "-i", file.string()},
                             session_.Server().Display()),
                  0);
        ASSERT_TRUE(WaitUntil([&] { return Clipboard(session_) == text; }));
        session_.User().Keys({"ctrl+v"});
    }

    OrvennaSession session_;
    const std::vector<THelpPage> pages_ = Pages();
};

} // namespace

TEST_F(HelpToolsE2e, ContentsFindSearchAndPrintByTheirKeys) {
    ASSERT_EQ(pages_.size(), 6u);
    session_.Choose(MenuCommand::AboutTest);
    ASSERT_TRUE(ViewerTitled("О тесте")) << session_.Diagnostics();

    // Alt+Home: the contents, every topic by its title, one a line, in topic order.
    QString contents = "Содержание";
    for (const THelpPage& page : pages_) {
        contents += '\n' + page.Title;
    }
    session_.User().Keys({"alt+Home"});
    ASSERT_TRUE(ViewerTitled("Содержание")) << session_.Diagnostics();
    session_.User().Keys({"ctrl+a"});
    EXPECT_EQ(CopyUntil(session_, [&](const QString& text) { return text == contents; }),
              contents.toStdString());

    // Each link of the contents, reached by Tab, opens its topic.
    for (std::size_t topic = 0; topic < pages_.size(); ++topic) {
        SCOPED_TRACE(topic);
        session_.User().Keys({"alt+Home"});
        ASSERT_TRUE(ViewerTitled("Содержание"));
        session_.User().Keys({"ctrl+Home"});
        session_.User().Keys(std::vector<std::string>(topic + 1, "Tab"));
        session_.User().Keys({"Return"});
        ASSERT_TRUE(ViewerTitled(pages_[topic].Title)) << session_.Diagnostics();
    }

    // Ctrl+F in the square's topic: «еще» selects «ещё»; the first Esc closes the bar and
    // leaves the viewer open with the match selected; F3 goes on to the next.
    session_.User().Keys({"alt+Home", "ctrl+Home", "Tab", "Return"});
    ASSERT_TRUE(ViewerTitled("Квадрат"));
    session_.User().Keys({"ctrl+f"});
    ASSERT_TRUE(session_.Reader().WaitForTree([](const AccessibleNode& tree) {
        return tree.Find([](const AccessibleNode& node) {
            return node.name == "Найти в разделе" && node.Has("focused");
        });
    })) << "no find field focused";
    Enter("еще");
    ASSERT_TRUE(session_.Reader().WaitForTree([](const AccessibleNode& tree) {
        return tree.Find([](const AccessibleNode& node) {
            return node.name == "Найти в разделе, 1 из 2" && node.text == "еще";
        });
    })) << "the word was not typed, or its matches not told";
    session_.User().Keys({"Escape"});
    EXPECT_EQ(CopyUntil(session_, [](const QString& text) { return text == "ещё"; }), "ещё");
    EXPECT_TRUE(ViewerTitled("Квадрат")) << "the first Esc closed the viewer";
    // The selection reaches on to the next word: the second «ещё» is followed by another.
    session_.User().Keys({"F3", "ctrl+shift+Right", "ctrl+shift+Right"});
    const std::string next =
        CopyUntil(session_, [](const QString& text) { return text.startsWith("ещё аккуратнее"); });
    EXPECT_EQ(QString::fromStdString(next).left(14), "ещё аккуратнее") << next;

    // Ctrl+Shift+F «лидер»: a list of exactly the topics holding a word that begins so,
    // with their count; Enter opens the best, the word selected.
    std::set<std::string> holding;
    for (const THelpPage& page : pages_) {
        if (FindWordStart(page.Text, "лидер") >= 0) {
            holding.insert(page.Title.toStdString());
        }
    }
    ASSERT_FALSE(holding.empty());
    session_.User().Keys({"ctrl+shift+f"});
    Enter("лидер");
    const std::string listName = "Найдено разделов: " + std::to_string(holding.size());
    AccessibleNode tree;
    const bool listed = session_.Reader().WaitForTree(
        [&](const AccessibleNode& now) { return now.Find("list", listName) != nullptr; }, &tree);
    ASSERT_TRUE(listed) << "no list named " << listName;
    std::set<std::string> listedTitles;
    std::string best;
    for (const AccessibleNode& item : tree.Find("list", listName)->children) {
        const std::string title = item.name.substr(0, item.name.find('\n'));
        best = best.empty() ? title : best;
        listedTitles.insert(title);
    }
    EXPECT_EQ(listedTitles, holding);
    session_.User().Keys({"Return"});
    ASSERT_TRUE(ViewerTitled(QString::fromStdString(best)));
    const std::string word =
        CopyUntil(session_, [](const QString& text) { return StartsWithFolded(text, "лидер"); });
    EXPECT_TRUE(StartsWithFolded(QString::fromStdString(word), "лидер")) << word;

    // Ctrl+P: Qt's print dialog, with no printer set up printing to a PDF file; the file
    // holds the topic's title and headings as text.
    session_.User().Keys({"ctrl+p"});
    std::optional<WindowInfo> dialog = session_.WaitForWindowTitled("Печать", kPatience * 3);
    ASSERT_TRUE(dialog) << session_.Diagnostics();
    session_.User().Focus(dialog->id);
    session_.User().Keys({"Return"});
    std::filesystem::path pdf;
    std::string printed;
    const THelpPage& shown =
        *std::find_if(pages_.begin(), pages_.end(),
                      [&](const THelpPage& page) { return page.Title.toStdString() == best; });
    const std::vector<std::string> headings = Headings(shown);
    const bool done = WaitUntil(
        [&] {
            pdf = PdfUnder(session_.Home());
            if (pdf.empty() ||
                RunCommand({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}, "", &printed) != 0) {
                return false;
            }
            return std::all_of(headings.begin(), headings.end(), [&](const std::string& heading) {
                return printed.find(heading) != std::string::npos;
            });
        },
        kPatience * 3);
    EXPECT_TRUE(done) << pdf << "\n" << printed;
    EXPECT_GE(headings.size(), 2u);
}
