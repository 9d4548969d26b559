// The help file: what the build makes, and how the reader takes good and bad files.
#include "HelpFile.h"
#include "BadHelpFiles.h"
#include "CleanText.h"
#include "HelpFormat.h"
#include "HelpMarkup.h"
#include "HelpTestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace help_test;

namespace {

// The share of Cyrillic letters among all letters of a text.
double CyrillicShare(const QString& text) {
    // Only characters Qt counts as letters are tallied, so digits, spaces, punctuation and markup
    // signs such as "##" or "[](30)" neither raise nor lower the share; for "Ab где" there are 5
    // letters, 3 of them Cyrillic, giving 0.6.
    int letters = 0;
    int cyrillic = 0;
    for (const QChar c : text) {
        if (c.isLetter()) {
            ++letters;
            cyrillic += c.script() == QChar::Script_Cyrillic ? 1 : 0;
        }
    }
    // A text with no letters gives 0.0 instead of dividing by zero, so an empty or letterless body
    // fails the 0.95 check in the build test.
    return letters == 0 ? 0.0 : double(cyrillic) / letters;
}

// The topics that a body links to.
std::set<std::int64_t> TopicLinks(const QString& body) {
    // A set, so a topic linked from several places in one body counts once; the build test
    // compares its size with the number of other topics.
    std::set<std::int64_t> links;
    for (const THelpBlock& block : ParseHelpMarkup(body.toStdString())) {
        for (const THelpSpan& span : block.Spans) {
            // Plain text spans have an empty target, which the classifier gives as Unknown, so
            // only spans with a numeric topic target are kept; web and mail links are left out.
            const THelpTarget target = ClassifyHelpTarget(span.Target);
            if (target.Kind == THelpTargetKind::Topic) {
                links.insert(target.Topic);
            }
        }
    }
    return links;
}

// Each test gets its own fresh temporary folder, removed with the fixture, so files, FIFOs and
// links made by one test never reach another.
class HelpFileTest : public ::testing::Test {
  protected:
    // A folder that could not be made stops the test in SetUp, before its body writes any path
    // inside it.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // The default name is the one the help file is looked up by in the folders test, so most tests
    // call Path() bare.
    QString Path(const QString& name = QStringLiteral("Base.db")) const {
        return folder_.filePath(name);
    }

    QTemporaryDir folder_;
};

} // namespace

// Reads every listed topic from the file the build made, whose path the build passes in as
// ORVENNA_BUILT_HELP_FILE; the expected count of topics comes from kTopicTitles.
TEST_F(HelpFileTest, TheBuildMakesSixRussianTopicsThatLinkToEachOther) {
    const QString built = QStringLiteral(ORVENNA_BUILT_HELP_FILE);
    ASSERT_TRUE(QFileInfo::exists(built)) << "the build did not make " << built.toStdString();
    // kTopicTitles pairs each context number with its expected title; each pass is traced by its
    // context so a failure names the topic.
    for (const auto& [context, title] : kTopicTitles) {
        SCOPED_TRACE(context);
        const THelpTopic topic = ReadHelpTopic(built, context);
        ASSERT_EQ(topic.Error, THelpError::None);
        EXPECT_EQ(topic.Context, context);
        EXPECT_EQ(topic.Title, title);
        // QString size counts UTF-16 code units, so 1500 Cyrillic letters count as 1500 here, not
        // the 3000 bytes they take in UTF-8.
        EXPECT_GT(topic.Body.size(), 1500) << "a topic worth reading is more than a line";
        EXPECT_GT(CyrillicShare(topic.Body), 0.95);
        const std::set<std::int64_t> links = TopicLinks(topic.Body);
        // A link to a number absent from the table would open a missing topic in the viewer, so
        // every linked number must be listed.
        for (const std::int64_t link : links) {
            EXPECT_TRUE(kTopicTitles.count(THelpContext(link))) << "a link to topic " << link;
        }
        EXPECT_FALSE(links.count(std::int64_t(context))) << "a topic links to itself";
        // Every topic leads on to all the others, directly.
        EXPECT_EQ(links.size(), kTopicTitles.size() - 1);
    }
    // Numbers next to the real ones, 0, 1, 11 beside topic 10 and 70 past the last, must read as a
    // missing topic and not as an error of the file.
    for (const THelpContext context : {0u, 1u, 11u, 70u}) {
        EXPECT_EQ(ReadHelpTopic(built, context).Error, THelpError::TopicMissing) << context;
    }
}

// MakeHelpFile writes a file holding only the topics in the SQL, so topic 10 reads as missing
// here; the body comes back exactly as stored, markup and final newline included.
TEST_F(HelpFileTest, AHandMadeHelpFileIsReadAsWritten) {
    MakeHelpFile(Path(), "INSERT INTO topic VALUES (30, 'Круг', "
                         "'Первый абзац.\n\n## Раздел\n- пункт [Квадрат](10)\n');");
    const THelpTopic topic = ReadHelpTopic(Path(), 30);
    ASSERT_EQ(topic.Error, THelpError::None);
    EXPECT_EQ(topic.Title, "Круг");
    EXPECT_EQ(topic.Body, "Первый абзац.\n\n## Раздел\n- пункт [Квадрат](10)\n");
    EXPECT_EQ(ReadHelpTopic(Path(), 10).Error, THelpError::TopicMissing);
}

// The context type reaches past SQLite's largest integer, so numbers above it cannot be any stored
// topic and must read as missing without any error of the file.
TEST_F(HelpFileTest, ContextNumbersBeyondTheFilesRangeAreMissingTopics) {
    const QString built = QStringLiteral(ORVENNA_BUILT_HELP_FILE);
    // One past the largest signed 64-bit value, 9223372036854775808; beyond + 30 and the type's
    // maximum lie further out still.
    const THelpContext beyond = THelpContext(std::numeric_limits<std::int64_t>::max()) + 1;
    for (const THelpContext context :
         {THelpContext(0), beyond, beyond + 30, std::numeric_limits<THelpContext>::max()}) {
        const THelpTopic topic = ReadHelpTopic(built, context);
        EXPECT_EQ(topic.Error, THelpError::TopicMissing) << context;
        // Even on failure the topic carries the number that was asked for.
        EXPECT_EQ(topic.Context, context);
    }
}

// The book is read before each change, so a later read must notice what now lies under the path
// rather than give the text of the file it read first.
TEST_F(HelpFileTest, ABookKeepsItsFileUntilWhatLiesUnderThePathChanges) {
    const auto make = [](const QString& path, const std::string& body) {
        MakeHelpFile(path, "INSERT INTO topic VALUES (30, 'Круг', '" + body + "');");
    };
    // Each change is paired with the error and body the next read must give after it.
    struct Change {
        const char* what;
        std::function<void(const QString& path)> change;
        THelpError error;
        QString body;
    };
    const Change changes[] = {
        {"another file moved in",
         [&](const QString& path) {
             // The new file is made beside the path and renamed over it, so the path names another
             // file while the first one was what the book had read.
             make(path + ".new", "Второй.");
             ASSERT_EQ(::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)), 0);
         },
         THelpError::None, "Второй."},
        {"the same file written again",
         [&](const QString& path) {
             // The immediately called lambda makes the other file and reads its bytes before
             // WriteFile touches the path; the longer body tells the new content apart from the
             // old.
             WriteFile(path, [&] {
                 make(path + ".other", "Другой, длиннее первого.");
                 return ReadFile(path + ".other");
             }());
         },
         THelpError::None, "Другой, длиннее первого."},
        {"the file removed",
         [](const QString& path) { QFile::remove(path); },
         THelpError::FileMissing,
         {}},
        {"the file spoilt",
         [](const QString& path) { WriteFile(path, RandomBytes(4096, 7)); },
         THelpError::NotHelpFile,
         {}},
    };
    // Each round starts from a fresh file and a fresh book, and removes the file at its end so the
    // next round's make starts from nothing.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        make(Path(), "Первый.");
        THelpBook book;
        EXPECT_EQ(book.Topic(Path(), 30).Body, "Первый.");
        // A missing topic is read between two good reads: the second good read shows the book
        // still gives the file's topic afterwards.
        EXPECT_EQ(book.Topic(Path(), 10).Error, THelpError::TopicMissing);
        EXPECT_EQ(book.Topic(Path(), 30).Body, "Первый.") << "a missing topic closes nothing";
        change.change(Path());
        // For the removed and spoilt files the expected body is an empty QString, so no text of
        // the earlier file may come back.
        const THelpTopic read = book.Topic(Path(), 30);
        EXPECT_EQ(read.Error, change.error);
        EXPECT_EQ(read.Body, change.body);
        QFile::remove(Path());
    }
}

namespace {

// Reading topic 30 at `path` gives `expected` and nothing of the topic.
void ExpectNoTopic30(const QString& path, THelpError expected) {
    // Besides the error, the number stays the one asked for and neither title nor body carries any
    // text, whatever the file held.
    const THelpTopic read = ReadHelpTopic(path, 30);
    EXPECT_EQ(read.Error, expected);
    EXPECT_EQ(read.Context, 30u);
    EXPECT_TRUE(read.Title.isEmpty());
    EXPECT_TRUE(read.Body.isEmpty());
}

} // namespace

// Each case leaves something different under the name and expects one error from reading topic 30;
// the cases cover the name's kind as well as its bytes.
TEST_F(HelpFileTest, WhatIsUnderTheNameIfNotAHelpFileGivesItsErrorAndNoTopic) {
    const QByteArray built = BuiltHelpFile();
    // At least three 4096-byte pages, so the page at offset 8192 overwritten below lies wholly
    // inside the file.
    ASSERT_GT(built.size(), 3 * 4096);
    const auto bytes = [](QByteArray content) {
        return [content](const QString& path) { WriteFile(path, content); };
    };
    QByteArray pageOverwritten = built;
    // The third page is replaced with 4096 random bytes from seed 3, leaving the length unchanged.
    pageOverwritten.replace(2 * 4096, 4096, RandomBytes(4096, 3));

    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        THelpError expected;
    };
    const Case cases[] = {
        {"no file at all", [](const QString&) {}, THelpError::FileMissing},
        {"a folder of that name", [](const QString& path) { QDir().mkpath(path); },
         THelpError::FileUnreadable},
        {"a FIFO of that name",
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         THelpError::FileUnreadable},
        {"a link to a device",
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         THelpError::FileUnreadable},
        {"a link to nothing",
         [](const QString& path) { ASSERT_TRUE(QFile::link(path + ".gone", path)); },
         THelpError::FileMissing},
        {"an empty file", bytes({}), THelpError::NotHelpFile},
        {"random bytes", bytes(RandomBytes(8192, 1)), THelpError::NotHelpFile},
        {"an SQLite header, then random bytes",
         bytes(QByteArray("SQLite format 3\0", 16) + RandomBytes(8176, 2)),
         THelpError::NotHelpFile},
        {"the help file cut to 100 bytes", bytes(built.left(100)), THelpError::NotHelpFile},
        {"the help file cut to its first page", bytes(built.left(4096)), THelpError::NotHelpFile},
        {"the help file cut in half", bytes(built.left(built.size() / 2)), THelpError::NotHelpFile},
        {"the help file short of its last byte", bytes(built.chopped(1)), THelpError::NotHelpFile},
        {"the help file with a page overwritten", bytes(pageOverwritten), THelpError::NotHelpFile},
        {"a help file beyond the size bound",
         [&built](const QString& path) {
             // The whole built file is written first and then resized to one byte past
             // MaxFileBytes, so its size is what places it beyond the bound.
             WriteFile(path, built);
             ASSERT_TRUE(QFile::resize(path, HelpFormat::MaxFileBytes + 1));
         },
         THelpError::NotHelpFile},
        // Far beyond the bound, and beyond the length of a value the reader lets SQLite
        // load; too large a file for the fuzzers' seeds (BadHelpFiles.h has the topic just
        // beyond the bound).
        {"a body far beyond the bound",
         [](const QString& path) {
             // hex(zeroblob(140000)) is a text of 280000 '0' characters, twice the zero bytes.
             MakeHelpFile(path, "INSERT INTO topic VALUES (30, 'Круг', hex(zeroblob(140000)));");
         },
         THelpError::NotHelpFile},
    };
    // Each case gets its own name, case0.db, case1.db and so on, so a folder, FIFO or link left by
    // one case cannot change the next.
    int index = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const QString path = Path(QStringLiteral("case%1.db").arg(index++));
        item.make(path);
        ExpectNoTopic30(path, item.expected);
    }
}

// Every entry of BadHelpFiles is written and read at topic 30 and at the sound topic 10.
TEST_F(HelpFileTest, EveryBadHelpFileGivesItsErrorAndKeepsOnlyWhatIsSound) {
    for (const TBadHelpFile& bad : BadHelpFiles()) {
        SCOPED_TRACE(bad.What);
        // The file is named after the entry's Name, so "no-marks" is written as no-marks.db.
        const QString path = Path(QStringLiteral("%1.db").arg(QLatin1String(bad.Name)));
        // WriteBadHelpFile takes a std::filesystem::path, so the Qt path is encoded to its local
        // 8-bit name first; a throw while writing fails the case before any reading.
        ASSERT_NO_THROW(WriteBadHelpFile(QFile::encodeName(path).toStdString(), bad));
        ExpectNoTopic30(path, bad.Error);
        // A fault of the whole file spoils its sound topic too; a fault of one topic not.
        const THelpTopic sound = ReadHelpTopic(path, 10);
        if (bad.WholeFile) {
            EXPECT_EQ(sound.Error, bad.Error);
            EXPECT_TRUE(sound.Title.isEmpty());
        } else {
            // ASSERT so a failed read of the sound topic stops the case before its empty title and
            // body are compared.
            ASSERT_EQ(sound.Error, THelpError::None);
            EXPECT_EQ(sound.Title.toStdString(), SoundTopic().Title);
            EXPECT_EQ(sound.Body.toStdString(), SoundTopic().Body);
        }
    }
}

// The built file is copied in with left-over journal and write-ahead log files beside it.
TEST_F(HelpFileTest, ReadingWritesNothingAndIgnoresJournalsBesideTheFile) {
    WriteFile(Path(), BuiltHelpFile());
    // Left-over journals: SQLite would roll a hot journal back into the file, and read
    // a write-ahead log as part of it, unless the file is opened immutable.
    WriteFile(Path("Base.db-journal"), RandomBytes(2048, 5));
    WriteFile(Path("Base.db-wal"), RandomBytes(2048, 6));
    // The help file is read-only for owner, group and others, and every read below must still
    // succeed.
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Maps each plain file in the folder to its bytes and modification time, so comparing two
    // snapshots shows a changed, added or removed journal as well as a changed help file.
    const auto snapshot = [this] {
        std::map<QString, std::pair<QByteArray, QDateTime>> files;
        for (const QFileInfo& info : QDir(folder_.path()).entryInfoList(QDir::Files)) {
            files[info.fileName()] = {ReadFile(info.filePath()), info.lastModified()};
        }
        return files;
    };
    const auto before = snapshot();
    for (const auto& [context, title] : kTopicTitles) {
        const THelpTopic topic = ReadHelpTopic(Path(), context);
        ASSERT_EQ(topic.Error, THelpError::None) << context;
        EXPECT_EQ(topic.Title, title);
    }
    // A missing topic is read too, and the snapshot after it must match as well.
    EXPECT_EQ(ReadHelpTopic(Path(), 70).Error, THelpError::TopicMissing);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(HelpFileTest, AFifoSwappedInAfterTheLookupNeverMakesTheReadingWait) {
    // The help file's name keeps passing between the file and a FIFO: any look at the
    // name before the open sees the file, and then an open of the FIFO would wait for a
    // writer that never comes. The reading must end every time, with the topic or with
    // the file refused.
    WriteFile(Path(), BuiltHelpFile());
    // FindHelpFile is given the bare name and the one folder and gives the full path, which is
    // read throughout while its entry changes.
    const QString found = FindHelpFile(QStringLiteral("Base.db"), {folder_.path()});
    ASSERT_EQ(found, Path());
    const QByteArray name = QFile::encodeName(found);
    const QByteArray other = QFile::encodeName(Path(QStringLiteral("other")));
    // The FIFO starts under another name and only reaches the help file's name through the swaps
    // below.
    ASSERT_EQ(::mkfifo(other.constData(), 0600), 0);
    std::atomic<bool> swapping = true;
    // renameat2 with RENAME_EXCHANGE swaps the two names in one step, so at every instant the help
    // file's name holds either the file or the FIFO, never nothing.
    std::thread swapper([&] {
        while (swapping) {
            ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE);
        }
    });
    // Until both have been read often enough, or for a time.
    std::map<THelpError, int> outcomes;
    // Every read is counted, so the last check can show that each read ended in one of exactly two
    // outcomes.
    int rounds = 0;
    // The reads run on their own thread so the main thread can stop waiting if one of them blocks.
    auto reading = std::async(std::launch::async, [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // std::min of the two counts reaches 1000 only once both outcomes have been seen 1000
        // times; the 10 seconds end the loop otherwise.
        while (std::min(outcomes[THelpError::None], outcomes[THelpError::FileUnreadable]) < 1000 &&
               std::chrono::steady_clock::now() < end) {
            ++outcomes[ReadHelpTopic(found, 30).Error];
            ++rounds;
        }
    });
    // 30 seconds is three times the loop's own limit, so only a read that hangs leaves the future
    // not ready.
    const bool ended = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The swaps stop before any release below, so the names keep still while the waiting read is
    // freed.
    swapping = false;
    swapper.join();
    if (!ended) {
        // A writer that comes and goes lets the waiting reading end.
        while (reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            // An O_WRONLY|O_NONBLOCK open of a FIFO fails at once when no reader waits, and
            // closing the resulting -1 does nothing, so the loop can spin until the waiting read
            // is released.
            for (const QByteArray& fifo : {name, other}) {
                ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));
            }
        }
        // A read that had to be released this way fails the test, after the thread is freed so the
        // future can be destroyed.
        FAIL() << "a reading waited on the FIFO";
    }
    // get rethrows anything the reading loop threw.
    reading.get();
    EXPECT_GT(outcomes[THelpError::None], 0) << "the file was never read";
    EXPECT_GT(outcomes[THelpError::FileUnreadable], 0) << "the FIFO was never met";
    // The two outcomes add up to every round: no other error, such as NotHelpFile, came from
    // either the file or the FIFO.
    EXPECT_EQ(outcomes[THelpError::None] + outcomes[THelpError::FileUnreadable], rounds);

    // A link to the help file is read as the file.
    for (const QByteArray& entry : {name, other}) {
        // Both names are removed, whichever of them held the file after the last swap.
        ASSERT_EQ(::unlink(entry.constData()), 0);
    }
    WriteFile(Path(QStringLiteral("real.db")), BuiltHelpFile());
    // found becomes a symbolic link to real.db, and the read through it must give topic 30.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("real.db")), found));
    EXPECT_EQ(ReadHelpTopic(found, 30).Title, "Круг");
}

TEST_F(HelpFileTest, AFolderNameWithUriCharactersNamesOnlyThatFolder) {
    // Were the path passed to SQLite unescaped, "?" would end it and start parameters.
    const QString folder = folder_.filePath(QStringLiteral("a?mode=rwc&immutable=0#b %41"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("Base.db"));
    WriteFile(path, BuiltHelpFile());
    const THelpTopic topic = ReadHelpTopic(path, 30);
    ASSERT_EQ(topic.Error, THelpError::None);
    EXPECT_EQ(topic.Title, "Круг");
    // Only this one folder exists after reading, and only Base.db lies inside it, so no file was
    // made under a name cut short at one of those characters.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a?mode=rwc&immutable=0#b %41")});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Base.db")});
}

TEST_F(HelpFileTest, DamagedCopiesOfTheHelpFileNeverYieldUncleanTopics) {
    // Bytes of the real file changed at random places: every reading ends, in bounded
    // time, with a topic of clean text or with an error.
    const QByteArray built = BuiltHelpFile();
    // The fixed seed makes the same 300 damaged files on every run, so a failing round can be
    // repeated.
    std::mt19937 random(2024);
    std::map<THelpError, int> outcomes;
    qint64 slowest = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = built;
        // From 1 to 16 bytes are changed per round.
        const int changes = 1 + int(random() % 16);
        for (int i = 0; i < changes; ++i) {
            // Each index lies in 0 to size-1 and each new byte in 0 to 255; a byte may get its old
            // value back, so a round can leave the file unchanged.
            damaged[qsizetype(random() % std::uint32_t(damaged.size()))] = char(random() & 0xFF);
        }
        const QString path = Path(QStringLiteral("damaged%1.db").arg(round));
        WriteFile(path, damaged);
        QElapsedTimer timer;
        timer.start();
        // The topic read is 10, 20, 30, 40, 50 or 60, chosen at random.
        const THelpTopic topic = ReadHelpTopic(path, 10 * (1 + random() % 6));
        slowest = std::max(slowest, timer.elapsed());
        ++outcomes[topic.Error];
        if (topic.Error == THelpError::None) {
            EXPECT_FALSE(topic.Title.isEmpty());
            // false asks for a single line for the title, true allows the line breaks a body
            // holds, the same two modes the markup tests check.
            EXPECT_TRUE(IsCleanText(topic.Title.toStdString(), false));
            EXPECT_TRUE(IsCleanText(topic.Body.toStdString(), true));
        } else {
            EXPECT_TRUE(topic.Title.isEmpty() && topic.Body.isEmpty());
        }
        // Each damaged copy is removed after its read, so the 300 rounds do not pile up files in
        // the folder.
        QFile::remove(path);
    }
    // elapsed gives milliseconds, so no single read may take 3 seconds or more.
    EXPECT_LT(slowest, 3000) << "milliseconds for the slowest reading";
    EXPECT_GT(outcomes[THelpError::NotHelpFile], 0) << "no damage was noticed";
    // Damage to the bytes must show as NotHelpFile or a clean topic, never as a missing or
    // unreadable file, errors that come from what lies under the name.
    EXPECT_FALSE(outcomes.count(THelpError::FileMissing));
    EXPECT_FALSE(outcomes.count(THelpError::FileUnreadable));
}

// The tree has a bin folder for the program and the data folder named by ORVENNA_DATA_DIR.
TEST(HelpFolders, TheHelpFileIsFoundBesideTheProgramOrInTheInstalledTree) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QDir root(tree.path());
    const QString data = QStringLiteral(ORVENNA_DATA_DIR);
    ASSERT_TRUE(root.mkpath("bin") && root.mkpath(data));
    // HelpFolders is given the program's folder and gives two folders to search, the program's own
    // first.
    const QStringList folders = HelpFolders(root.filePath("bin"));
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], root.filePath("bin"));
    const QString installed = root.filePath(data + "/Base.db");
    const QString beside = root.filePath("bin/Base.db");

    // The files below hold single words, not help files: FindHelpFile is expected to find them by
    // name alone, and once both exist the one beside the program, in folders[0], wins.
    EXPECT_EQ(FindHelpFile("Base.db", folders), QString()) << "no file anywhere";
    WriteFile(installed, "installed");
    EXPECT_EQ(FindHelpFile("Base.db", folders), installed);
    WriteFile(beside, "beside");
    EXPECT_EQ(FindHelpFile("Base.db", folders), beside);
    // Only a bare file name is looked for; nothing can lead out of the folders.
    WriteFile(root.filePath("Base.db"), "outside");
    for (const char* name :
         {"", ".", "..", "../Base.db", "../../bin/Base.db", "..\\Base.db", "/etc/hostname"}) {
        // An empty name, dot names, parent steps with either separator and an absolute path each
        // give an empty QString.
        EXPECT_EQ(FindHelpFile(name, folders), QString()) << name;
    }
}
