// The build tool orvenna_make_help against the reader: at each bound of the help file the
// tool writes what the reader shows, and one step past it the tool refuses with a
// message that names the bound and the source, exits non-zero and writes nothing; the
// reader refuses the same topics written without the tool's checks.
#include "HelpFile.h"
#include "HelpFormat.h"
#include "HelpTestFiles.h"
#include "HelpWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace help_test;

namespace {

namespace fs = std::filesystem;
using namespace HelpFormat;

// A topic as its source says it: the body is stored with a line break added.
struct TSource {
    std::int64_t Context;
    std::string Title;
    std::string Body;
};

// `bytes` bytes of text within every bound but the body's: blocks of 4000 bytes of
// nine-letter words, separated by empty lines, starting and ending with a letter.
std::string Text(std::size_t bytes) {
    std::string text(bytes, 'a');
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t inBlock = i % 4002;
        text[i] = inBlock >= 4000 ? '\n' : inBlock % 10 == 9 ? ' ' : 'a';
    }
    if (!text.empty()) {
        text.back() = 'a';
    }
    return text;
}

// `count` blocks of one letter each.
std::string Blocks(int count) {
    std::string text = "a";
    for (int i = 1; i < count; ++i) {
        text += "\n\na";
    }
    return text;
}

// A block whose text is `bytes` bytes long, in words of nine letters.
std::string Block(std::size_t bytes) {
    return Text(bytes).substr(0, std::min<std::size_t>(bytes, 4000)) +
           std::string(bytes > 4000 ? bytes - 4000 : 0, 'a');
}

std::vector<TSource> Numbered(int count) {
    std::vector<TSource> topics;
    for (int i = 1; i <= count; ++i) {
        topics.push_back({i, "Тема", "Текст."});
    }
    return topics;
}

std::vector<THelpSource> Stored(const std::vector<TSource>& sources) {
    std::vector<THelpSource> topics;
    for (const TSource& source : sources) {
        topics.push_back({source.Context, source.Title, source.Body + "\n",
                          std::to_string(source.Context) + "-topic.txt"});
    }
    return topics;
}

// The size of the file the topics make, written without any bound.
std::uintmax_t FileSize(const fs::path& path, const std::vector<TSource>& sources) {
    WriteHelpFile(path, Stored(sources), {0, {}, 0});
    return fs::file_size(path);
}

// Topics that make a file of at most MaxFileBytes, whose last body one byte longer makes
// one beyond it: topics of the longest body, then one whose length is searched for.
std::vector<TSource> LargestFile(const fs::path& scratch, bool oneByteMore) {
    static std::vector<TSource> largest = [&scratch] {
        const std::string longest = Text(std::size_t(MaxBodyBytes) - 1);
        std::vector<TSource> topics;
        const auto withLast = [&](std::size_t bytes) {
            std::vector<TSource> all = topics;
            all.push_back({std::int64_t(all.size()) + 1, "Тема", Text(bytes)});
            return all;
        };
        // As many of the longest topics as keep room for one more small topic: what one
        // and two of them make gives what each costs, then a step or two settles it.
        const std::uintmax_t limit = std::uintmax_t(MaxFileBytes);
        const std::uintmax_t one = FileSize(scratch, withLast(longest.size()));
        topics.push_back({1, "Тема", longest});
        const std::uintmax_t each = FileSize(scratch, withLast(longest.size())) - one;
        const int count = int((limit - one) / each);
        for (int i = 2; i <= count; ++i) {
            topics.push_back({i, "Тема", longest});
        }
        while (FileSize(scratch, withLast(longest.size())) <= limit) {
            topics.push_back({std::int64_t(topics.size()) + 1, "Тема", longest});
        }
        while (FileSize(scratch, withLast(1)) > limit) {
            topics.pop_back();
        }
        // The longest last body that keeps the file within the bound.
        std::size_t within = 1, beyond = longest.size();
        while (beyond - within > 1) {
            const std::size_t middle = (within + beyond) / 2;
            (FileSize(scratch, withLast(middle)) <= limit ? within : beyond) = middle;
        }
        fs::remove(scratch);
        return withLast(within);
    }();
    std::vector<TSource> topics = largest;
    if (oneByteMore) {
        topics.back().Body = Text(topics.back().Body.size() + 1);
    }
    return topics;
}

struct TEdge {
    const char* name;
    std::function<std::vector<TSource>()> topics;
    const char* bound = nullptr;  // words the tool's refusal names; nullptr where the tool writes
    const char* source = nullptr; // the file the refusal names; nullptr for the help file itself
};

void PrintTo(const TEdge& edge, std::ostream* out) {
    *out << edge.name;
}

class MakeHelpFileTest : public ::testing::TestWithParam<TEdge> {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString Path(const QString& name) const { return folder_.filePath(name); }

    // Runs the tool on the sources of `topics`; its exit code and what it printed.
    std::pair<int, std::string> MakeHelp(const std::vector<TSource>& topics) {
        QStringList arguments{Path("Base.db")};
        for (const TSource& topic : topics) {
            const QString name = Path(QString::number(topic.Context) + "-topic.txt");
            WriteFile(name, QByteArray::fromStdString(topic.Title + "\n\n" + topic.Body + "\n"));
            arguments << name;
        }
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(ORVENNA_MAKE_HELP), arguments);
        EXPECT_TRUE(tool.waitForFinished(-1));
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                tool.readAll().toStdString()};
    }

    QTemporaryDir folder_;
};

TEST_P(MakeHelpFileTest, WritesWhatTheReaderShowsAndRefusesWhatItDoesNot) {
    const TEdge& edge = GetParam();
    const std::vector<TSource> topics = edge.topics();
    const QString path = Path(QStringLiteral("Base.db"));
    const auto [exitCode, output] = MakeHelp(topics);
    if (edge.bound == nullptr) {
        ASSERT_EQ(exitCode, 0) << output;
        ASSERT_LE(QFileInfo(path).size(), MaxFileBytes);
        THelpBook book;
        for (const TSource& topic : {topics.front(), topics.back()}) {
            SCOPED_TRACE(topic.Context);
            const THelpTopic read = book.Topic(path, THelpContext(topic.Context));
            ASSERT_EQ(read.Error, THelpError::None);
            EXPECT_EQ(read.Title.toStdString(), topic.Title);
            EXPECT_EQ(read.Body.toStdString(), topic.Body + "\n");
        }
        return;
    }
    EXPECT_EQ(exitCode, 1) << output;
    EXPECT_NE(output.find(edge.bound), std::string::npos) << output;
    const std::string named = edge.source ? std::string(edge.source) : std::string("Base.db");
    EXPECT_NE(output.find(named + ": "), std::string::npos) << output;
    EXPECT_FALSE(QFile::exists(path)) << "the tool wrote a file it refused";
    EXPECT_EQ(QDir(folder_.path()).entryList({"*.db*"}, QDir::Files), QStringList());

    // Written without the tool's checks, the reader refuses the same topics.
    WriteHelpFile(QFile::encodeName(path).toStdString(), Stored(topics), {0, {}, 0});
    EXPECT_EQ(ReadHelpTopic(path, THelpContext(topics.back().Context)).Error,
              THelpError::NotHelpFile);
}

const fs::path& Scratch() {
    static const QTemporaryDir folder;
    static const fs::path path = QFile::encodeName(folder.filePath("size.db")).toStdString();
    return path;
}

const std::string kTitle(std::size_t(MaxTitleBytes), 'a');
const std::string kWord(std::size_t(MaxWordBytes), 'a');

INSTANTIATE_TEST_SUITE_P(
    AtEachBoundAndOnePast, MakeHelpFileTest,
    ::testing::Values(
        TEdge{"TitleAtTheBound",
              [] {
                  return std::vector<TSource>{{30, kTitle, "Текст."}};
              }},
        TEdge{"TitleOneBytePast",
              [] {
                  return std::vector<TSource>{{30, kTitle + "a", "Текст."}};
              },
              "too long", "30-topic.txt"},
        TEdge{"TitleWithABlank",
              [] {
                  return std::vector<TSource>{{30, "Круг и квадрат", "Т."}};
              }},
        TEdge{"TitleWithATab",
              [] {
                  return std::vector<TSource>{{30, "Круг\tи квадрат", "Т."}};
              },
              "the title is not one line", "30-topic.txt"},
        TEdge{"BodyAtTheBoundWithItsLineBreak",
              [] {
                  return std::vector<TSource>{{30, "Круг", Text(std::size_t(MaxBodyBytes) - 1)}};
              }},
        TEdge{"BodyOneBytePastWithItsLineBreak",
              [] {
                  return std::vector<TSource>{{30, "Круг", Text(std::size_t(MaxBodyBytes))}};
              },
              "longer than 32768 bytes", "30-topic.txt"},
        TEdge{"BlocksAtTheBound",
              [] {
                  return std::vector<TSource>{{30, "Круг", Blocks(MaxBlocks)}};
              }},
        TEdge{"BlocksOnePast",
              [] {
                  return std::vector<TSource>{{30, "Круг", Blocks(MaxBlocks + 1)}};
              },
              "more than 500 paragraphs", "30-topic.txt"},
        TEdge{"BlockAtTheBound",
              [] {
                  return std::vector<TSource>{{30, "Круг", Block(MaxBlockBytes)}};
              }},
        TEdge{"BlockOneBytePast",
              [] {
                  return std::vector<TSource>{{30, "Круг", Block(MaxBlockBytes + 1)}};
              },
              "longer than 4096 bytes", "30-topic.txt"},
        TEdge{"WordAtTheBound",
              [] {
                  return std::vector<TSource>{{30, "Круг", kWord}};
              }},
        TEdge{"WordOneBytePast",
              [] {
                  return std::vector<TSource>{{30, "Круг", kWord + "a"}};
              },
              "a word is longer than 256 bytes", "30-topic.txt"},
        TEdge{"TopicsAtTheBound", [] { return Numbered(MaxTopics); }},
        TEdge{"TopicsOnePast", [] { return Numbered(MaxTopics + 1); }, "more than 1000 topics",
              "1001-topic.txt"},
        TEdge{"FileAtTheBound", [] { return LargestFile(Scratch(), false); }},
        TEdge{"FileOneBytePast", [] { return LargestFile(Scratch(), true); }, "more than 16777216",
              nullptr}),
    [](const ::testing::TestParamInfo<TEdge>& info) { return std::string(info.param.name); });

} // namespace
