// The help file read whole through each system's own calls: what is read, what is refused,
// and the stamp that tells a file unchanged from one that was replaced or rewritten.
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns true only if the file opens with truncation and every byte is written; the QFile closes
// as it goes out of scope, so the bytes are on disk before a test reads them.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

TEST(WholeFile, ReadsARegularFileAndRefusesWhatIsNone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString small = folder.filePath(QStringLiteral("справка.db"));
    const QString large = folder.filePath(QStringLiteral("large.db"));
    // Nine bytes with a zero byte in the middle: the read must keep the bytes after it, as a C
    // string would not.
    ASSERT_TRUE(Write(small, QByteArray("help\0file", 9)));
    // 101 bytes is one more than the limit of 100 passed to ReadWholeFile below, so this file is
    // TooLarge.
    ASSERT_TRUE(Write(large, QByteArray(101, 'x')));
    const struct {
        QString path;
        TWholeFile result;
        std::string bytes;
    } cases[] = {
        {small, TWholeFile::Read, std::string("help\0file", 9)},
        {large, TWholeFile::TooLarge, ""},
        {folder.filePath(QStringLiteral("none.db")), TWholeFile::Missing, ""},
        {folder.filePath(QStringLiteral("none/none.db")), TWholeFile::Missing, ""},
        {folder.path(), TWholeFile::Unreadable, ""},
    };
    // A missing file and a file under a missing folder both give Missing; the folder itself gives
    // Unreadable.
    for (const auto& c : cases) {
        std::string bytes;
        TFileStamp stamp;
        EXPECT_EQ(ReadWholeFile(c.path, 100, bytes, stamp), c.result) << c.path.toStdString();
        // Only a successful read is checked for bytes and stamp size.
        if (c.result == TWholeFile::Read) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(stamp.Size, std::int64_t(c.bytes.size()));
        }
    }
}

TEST(WholeFile, TheStampTellsTheFileReadFromAnotherPutInItsPlace) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Base.db"));
    ASSERT_TRUE(Write(path, "first"));
    std::string bytes;
    TFileStamp read;
    ASSERT_EQ(ReadWholeFile(path, 100, bytes, read), TWholeFile::Read);
    TFileStamp now;
    ASSERT_TRUE(StampOf(path, now));
    EXPECT_EQ(now, read) << "the same file, unchanged";

    // Another file of the same size moved into its place.
    const QString other = folder.filePath(QStringLiteral("other.db"));
    // "secon" has the same five bytes' length as "first", so the stamp must tell the replaced file
    // by something other than its size.
    ASSERT_TRUE(Write(other, "secon"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    ASSERT_TRUE(StampOf(path, now));
    EXPECT_NE(now, read) << "a file replaced under the same name";

    // The file's own bytes rewritten at another length.
    ASSERT_TRUE(ReadWholeFile(path, 100, bytes, read) == TWholeFile::Read);
    // The stamp was taken again just above, so any difference comes from this rewrite alone.
    ASSERT_TRUE(Write(path, "third, longer"));
    ASSERT_TRUE(StampOf(path, now));
    EXPECT_NE(now, read) << "a file rewritten";

    // StampOf reports false for a file that does not exist.
    EXPECT_FALSE(StampOf(folder.filePath(QStringLiteral("none.db")), now));
}
