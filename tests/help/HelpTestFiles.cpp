/*
 * Test helpers that read and write files for the help tests: the built help file's bytes, raw
 * files, seeded random bytes, a topic read through a fresh THelpBook, and SQLite databases or help
 * files made from SQL. Errors are reported through gtest assertions, and an ASSERT returns only
 * from the helper itself.
 */
#include "HelpTestFiles.h"

#include "HelpWriter.h"
#include "Sqlite.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace help_test {

QByteArray BuiltHelpFile() {
    return ReadFile(QStringLiteral(ORVENNA_BUILT_HELP_FILE));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT because a value must be returned; if the file cannot be opened,
    // readAll gives empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray RandomBytes(int size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        // Keeps the low 8 bits of each 32-bit output, so one seed always yields the same bytes.
        byte = char(random() & 0xFF);
    }
    return bytes;
}

THelpTopic ReadHelpTopic(const QString& path, THelpContext context) {
    return THelpBook().Topic(path, context);
}

void MakeDatabase(const QString& path, const std::string& sql) {
    const TSqlite* library = LoadSqlite();
    ASSERT_NE(library, nullptr);
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(library->open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr),
              SQLITE_OK);
    // Runs first in the same exec: no syncing and an in-memory journal, which trades durability
    // for speed.
    const std::string quick = "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY; " + sql;
    const int result = library->exec(db, quick.c_str(), nullptr, nullptr, nullptr);
    // Read before close_v2, since the handle is gone after it.
    const std::string message = library->errmsg(db);
    library->close_v2(db);
    ASSERT_EQ(result, SQLITE_OK) << message << "\n" << sql;
}

void MakeHelpFile(const QString& path, const std::string& sql) {
    try {
        WriteHelpFile(QFile::encodeName(path).toStdString(), {}, {0, sql});
    } catch (const THelpWriteError& error) {
        // A writer error fails the test and shows the SQL that was given.
        FAIL() << error.what() << "\n" << sql;
    }
}

} // namespace help_test
