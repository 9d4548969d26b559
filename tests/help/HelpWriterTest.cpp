// Making help files: the topics' sources as editors save them, the checks before anything
// is written, and files written and read back by the reader.
#include "HelpWriter.h"
#include "HelpFile.h"
#include "HelpFormat.h"
#include "HelpTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace help_test;

namespace {

namespace fs = std::filesystem;

// The message of the THelpWriteError `action` throws; empty if it throws none.
template <typename Action> std::string WriteError(Action action) {
    // Only THelpWriteError is caught, so any other exception leaves the test as a failure. Callers
    // compare the result with "" to assert that a write or parse succeeded.
    try {
        action();
    } catch (const THelpWriteError& error) {
        return error.what();
    }
    return {};
}

// Each test gets a fresh temporary folder, which goes away with the fixture. SetUp stops the test
// if the folder could not be made.
class HelpWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // The name goes through QFile::encodeName, so the std::filesystem path matches the file Qt
    // sees under the same name.
    fs::path Path(const char* name) const {
        return QFile::encodeName(folder_.filePath(QString::fromUtf8(name))).toStdString();
    }

    // Hidden entries are listed too, only "." and ".." left out. Tests use this to check that a
    // write leaves no file but the one it was asked for.
    QStringList Files() const {
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
};

} // namespace

TEST(HelpSource, TheTitleAndTheBodyReadTheSameWhateverTheEditorSavedThemWith) {
    struct Case {
        const char* what;
        std::string text;
    };
    // One topic saved six ways. Each must parse to the same title and body. The title loses its
    // blanks and tab, the blank lines around the body are dropped, and the case with no final line
    // break gains one "\n".
    const Case cases[] = {
        {"line feeds", "Круг\n\nПервый абзац.\nВторой.\n"},
        {"no line break at the end", "Круг\n\nПервый абзац.\nВторой."},
        {"carriage returns and line feeds", "Круг\r\n\r\nПервый абзац.\r\nВторой.\r\n"},
        {"a byte order mark", "\xEF\xBB\xBFКруг\n\nПервый абзац.\nВторой.\n"},
        {"a byte order mark and carriage returns",
         "\xEF\xBB\xBFКруг\r\n\r\nПервый абзац.\r\nВторой.\r\n"},
        {"blanks and empty lines around", "  Круг \t\n\n\n\nПервый абзац.\nВторой.\n\n\t\n"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // The topic number and origin come from the caller, not from the text, and the origin is
        // kept exactly as given.
        const THelpSource topic = ParseHelpSource(item.text, 30, "30-circle.txt");
        EXPECT_EQ(topic.Context, 30);
        EXPECT_EQ(topic.Title, "Круг");
        EXPECT_EQ(topic.Body, "Первый абзац.\nВторой.\n");
        EXPECT_EQ(topic.Origin, "30-circle.txt");
    }
}

TEST(HelpSource, ASourceTheReaderWouldRefuseIsRefusedWithItsName) {
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // Each refused text must give an error that starts with the origin and contains the phrase in
    // `says`. The two bound cases are one byte over MaxTitleBytes and MaxWordBytes.
    const Case cases[] = {
        {"nothing", "", "a title line and a body"},
        {"a byte order mark alone", "\xEF\xBB\xBF", "a title line and a body"},
        {"a title alone", "Круг\n", "a title line and a body"},
        {"a title and blank lines", "Круг\r\n\r\n  \r\n", "a title line and a body"},
        {"no title", "\n\nТекст.\n", "a title line and a body"},
        {"a cut UTF-8 sequence", "Круг\n\nТекст \xD0", "not clean UTF-8 text"},
        {"a control character", "Круг\n\nзвонок\x07", "not clean UTF-8 text"},
        {"a byte order mark inside", "Круг\n\nТекст\xEF\xBB", "not clean UTF-8 text"},
        {"a title beyond the bound",
         std::string(std::size_t(HelpFormat::MaxTitleBytes + 1), 'a') + "\n\nТекст.", "too long"},
        {"a word beyond the bound",
         "Круг\n\n" + std::string(std::size_t(HelpFormat::MaxWordBytes + 1), 'a'),
         "beyond the help file's bounds"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const std::string error =
            WriteError([&] { ParseHelpSource(item.text, 30, "topics/30-circle.txt"); });
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with the origin and ": ".
        EXPECT_EQ(error.rfind("topics/30-circle.txt: ", 0), 0u) << error;
        EXPECT_NE(error.find(item.says), std::string::npos) << error;
    }
}

TEST(HelpSource, TheTopicNumberIsWhatTheFileNameStartsWith) {
    // The digits at the start of the name give the number. "010" reads as 10, and a bare "60" with
    // nothing after it is accepted.
    const std::pair<const char*, std::int64_t> good[] = {
        {"10-square.txt", 10},
        {"7.txt", 7},
        {"topics/42-x.txt", 42},
        {"60", 60},
        {"999999999-x.txt", 999'999'999},
        {"010-a.txt", 10},
    };
    for (const auto& [name, context] : good) {
        EXPECT_EQ(HelpSourceContext(name), context) << name;
    }
    // Refused names: no digits, a letter right after the digits, zero, ten digits, a leading minus
    // sign, an empty name, and a blank before the dash.
    for (const char* name : {"square.txt", "10square.txt", "0-zero.txt", "1234567890-x.txt",
                             "-10.txt", "", "10 -a.txt"}) {
        EXPECT_NE(WriteError([&] { HelpSourceContext(name); }), "") << name;
    }
}

TEST(HelpSource, LinksMustLeadToATopicOfTheFileOrToAnAddress) {
    // The origin is the number plus ".txt", which is why the expected messages begin "10.txt:".
    const auto topic = [](std::int64_t context, const char* body) {
        return THelpSource{context, "Тема", body, std::to_string(context) + ".txt"};
    };
    // Two topics linking to each other, plus one https and one mailto address, pass with no error.
    EXPECT_EQ(WriteError([&] {
                  CheckHelpLinks({topic(10, "[Дальше](20) и [сайт](https://example.org/)\n"),
                                  topic(20, "[Назад](10), [почта](mailto:a@example.org)\n")});
              }),
              "");
    struct Case {
        const char* what;
        std::vector<THelpSource> topics;
        const char* says;
    };
    // In the mail cases, %3F and %3D decode to "?" and "=", which would add a second header, and
    // %0d%0a puts a line break into the subject. Both are refused.
    const Case cases[] = {
        {"two topics of one number",
         {topic(10, "a\n"), topic(10, "b\n")},
         "10.txt: a second topic"},
        {"a link to a topic that is not there",
         {topic(10, "[Дальше](20)\n"), topic(30, "c\n")},
         "10.txt: a link to topic 20, which does not exist"},
        {"a link to an address of another kind",
         {topic(10, "[файлы](ftp://example.org/)\n")},
         "neither a topic nor a web or mail address"},
        {"a mail link that decodes to more than one address",
         {topic(10, "[почта](mailto:a%3Fcc%3Db@example.org)\n")},
         "10.txt: the link target \"mailto:a%3Fcc%3Db@example.org\" would not be followed: a "
         "percent-escape in the address stands for a reserved character"},
        {"a mail link with a line break in its subject",
         {topic(10, "[почта](mailto:a@example.org?subject=a%0d%0abcc:b@example.org)\n")},
         "a control character in the address or the subject"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        const std::string error = WriteError([&] { CheckHelpLinks(item.topics); });
        EXPECT_NE(error.find(item.says), std::string::npos) << error;
    }
}

// One source has a byte order mark and CRLF line ends. Another has quotes and <&> in its text. The
// last is built directly with the highest number accepted and an origin with no number in it.
TEST_F(HelpWriterTest, WrittenTopicsReadBackAsTheyWere) {
    const std::vector<THelpSource> topics = {
        ParseHelpSource("\xEF\xBB\xBFКвадрат\r\n\r\nПервый абзац [Круг](30).\r\n\r\n## Раздел\r\n"
                        "- пункт\r\n",
                        10, "10.txt"),
        ParseHelpSource("Круг\n\nТекст с кавычками ' и \" и знаками <&>.\n", 30, "30.txt"),
        {999'999'999, "Последняя", "Текст\n", "last"},
    };
    const fs::path path = Path("Base.db");
    ASSERT_NO_THROW(WriteHelpFile(path, topics));
    for (const THelpSource& source : topics) {
        SCOPED_TRACE(source.Context);
        const THelpTopic read =
            ReadHelpTopic(QString::fromStdString(path.string()), THelpContext(source.Context));
        ASSERT_EQ(read.Error, THelpError::None);
        EXPECT_EQ(read.Title.toStdString(), source.Title);
        EXPECT_EQ(read.Body.toStdString(), source.Body);
    }
    // Parsing dropped the mark and the carriage returns but kept the blank line, the heading and
    // the list item inside the body.
    EXPECT_EQ(topics[0].Body, "Первый абзац [Круг](30).\n\n## Раздел\n- пункт\n");
    // Topic 20 lies between written numbers, and reading it gives TopicMissing rather than any
    // other error.
    EXPECT_EQ(ReadHelpTopic(QString::fromStdString(path.string()), 20).Error,
              THelpError::TopicMissing);
    EXPECT_EQ(Files(), QStringList{"Base.db"}) << "nothing is left beside the file";
}

TEST_F(HelpWriterTest, ReadingASourceFileDropsTheMarkAndTheCarriageReturns) {
    // Writes the raw bytes, then returns the path in the form ReadHelpSource takes.
    const auto write = [this](const char* name, const QByteArray& bytes) {
        WriteFile(folder_.filePath(QString::fromUtf8(name)), bytes);
        return Path(name);
    };
    const THelpSource plain = ReadHelpSource(write("30-plain.txt", "Круг\n\nТекст.\nЕщё.\n"));
    const THelpSource saved =
        ReadHelpSource(write("30-saved.txt", "\xEF\xBB\xBFКруг\r\n\r\nТекст.\r\nЕщё.\r\n"));
    EXPECT_EQ(plain.Context, 30);
    EXPECT_EQ(saved.Context, 30);
    EXPECT_EQ(saved.Title, plain.Title);
    EXPECT_EQ(saved.Body, plain.Body);
    // When read from a file, the origin is the full path string, not just the file name.
    EXPECT_EQ(saved.Origin, Path("30-saved.txt").string());

    // A file that does not exist is reported with its name and "cannot be read".
    const std::string missing = WriteError([this] { ReadHelpSource(Path("40-gone.txt")); });
    EXPECT_NE(missing.find("40-gone.txt: cannot be read"), std::string::npos) << missing;
}

TEST_F(HelpWriterTest, AFailedWriteLeavesTheFileThatWasThereAndNothingElse) {
    const fs::path path = Path("Base.db");
    ASSERT_NO_THROW(WriteHelpFile(path, {{30, "Круг", "Старый текст.\n", "old"}}));
    const QByteArray before = ReadFile(QString::fromStdString(path.string()));
    struct Case {
        const char* what;
        std::vector<THelpSource> topics;
        THelpFileOptions options;
    };
    // The options are {page size, extra SQL}, in the order the page-size test uses. The third case
    // writes a valid topic but adds SQL that inserts into a table that does not exist.
    const Case cases[] = {
        {"two topics of one number",
         {{30, "Круг", "Новый.\n", "a"}, {30, "Круг", "Ещё.\n", "b"}},
         {}},
        {"a topic number the table refuses", {{0, "Ноль", "Текст.\n", "zero"}}, {}},
        {"SQL that fails",
         {{30, "Круг", "Новый.\n", "new"}},
         {0, "INSERT INTO nothing VALUES (1);"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_NE(WriteError([&] { WriteHelpFile(path, item.topics, item.options); }), "");
        // After each failed write, the earlier file must be byte for byte as it was, with no file
        // beside it.
        EXPECT_EQ(ReadFile(QString::fromStdString(path.string())), before);
        EXPECT_EQ(Files(), QStringList{"Base.db"});
    }
    // Writing into a folder that does not exist fails, and creates nothing in the test folder.
    EXPECT_NE(WriteError([this] { WriteHelpFile(Path("no-folder/Base.db"), {}); }), "");
    EXPECT_EQ(Files(), QStringList{"Base.db"});

    // A good write replaces the file.
    ASSERT_NO_THROW(WriteHelpFile(path, {{30, "Круг", "Новый текст.\n", "new"}}));
    EXPECT_EQ(ReadHelpTopic(QString::fromStdString(path.string()), 30).Body, "Новый текст.\n");
}

TEST_F(HelpWriterTest, APageSizeGivenIsThePageSizeWritten) {
    // The sizes 512 and 4096 each go through a full write, then a check of the header and the
    // length.
    for (const int size : {512, 4096}) {
        SCOPED_TRACE(size);
        const fs::path path = Path("Base.db");
        ASSERT_NO_THROW(WriteHelpFile(path, {{30, "Круг", "Текст.\n", "t"}}, {size, {}}));
        const QByteArray bytes = ReadFile(QString::fromStdString(path.string()));
        ASSERT_GE(bytes.size(), 18);
        // The page size stands big-endian at offset 16 of an SQLite file.
        EXPECT_EQ((std::uint8_t(bytes[16]) << 8) | std::uint8_t(bytes[17]), size);
        // The file must be a whole number of pages of the chosen size.
        EXPECT_EQ(bytes.size() % size, 0);
        EXPECT_EQ(ReadHelpTopic(QString::fromStdString(path.string()), 30).Title, "Круг");
    }
}
