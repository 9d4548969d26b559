/*
 * Reads one numbered help topic from an SQLite help file and finds that file among a list of
 * folders. ReadHelpTopic checks the path and size, then drives a TReader in a fixed order: Open (a
 * read-only, immutable connection, hardened for a file of unknown origin), IsHelpFile (format,
 * schema and integrity), then Topic. TStatement owns one prepared statement and returns text
 * columns only when they really are text. One progress handler and deadline, set when the
 * connection is hardened, bound the total work of all later statements on that reader.
 */
#include "HelpFile.h"

#include "HelpFormat.h"
#include "HelpMarkup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <string>

#ifndef ORVENNA_DATA_DIR
// A relative value is resolved by HelpFolders against the program folder's parent.
#define ORVENNA_DATA_DIR "share/orvenna"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long one reading may run, in SQLite's virtual machine steps and in time: enough
// for a help file many times the size of ours, and a hard stop for a crafted one.
constexpr int StepsPerCheck = 1000;
// Together with StepsPerCheck this allows about 50 million steps; checks_ is never reset, so the
// budget and the two-second deadline cover every statement of one reader, not each statement.
constexpr int MaxChecks = 50'000;
constexpr auto MaxTime = std::chrono::seconds(2);

// The file as a read-only, immutable SQLite URI: SQLite then takes no locks, looks for
// no journal and writes nothing. Every byte of the path but the plainest is escaped, so
// no character of a file name can add a URI parameter.
std::string ImmutableUri(const QString& absolutePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // QFile::encodeName gives the path in the file system's 8-bit encoding, so escaping works on
    // bytes, not on QChars.
    for (const char c : QFile::encodeName(absolutePath)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' ||
                           byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            uri += c;
        } else {
            // For example a space (0x20) becomes "%20" and a '?' becomes "%3F", so it cannot start
            // the query part.
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    // Added after the escaped path, these are the only URI parameters SQLite sees.
    uri += "?mode=ro&immutable=1";
    return uri;
}

class TStatement {
  public:
    // On failure the handle stays null: Valid is false, Step reports SQLITE_ERROR, and finalizing
    // a null handle does nothing.
    TStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    bool Valid() const { return statement_ != nullptr; }
    sqlite3_stmt* operator*() const { return statement_; }

    // The next row: SQLITE_ROW, SQLITE_DONE, or an error.
    int Step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }

    std::optional<std::string> Text(int column) const {
        // Checking the type first keeps SQLite from converting a number or blob to text; any other
        // type gives nullopt, which compares unequal to every expected string.
        if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) {
            return std::nullopt;
        }
        const auto* text = sqlite3_column_text(statement_, column);
        // Read after sqlite3_column_text, so the byte count matches the text pointer returned.
        const int bytes = sqlite3_column_bytes(statement_, column);
        if (text == nullptr) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(text), std::size_t(bytes));
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

class TReader {
  public:
    ~TReader() { sqlite3_close_v2(db_); }

    // Opens the file and sets the connection up for a file of unknown origin.
    THelpError Open(const QString& absolutePath) {
        const std::string uri = ImmutableUri(absolutePath);
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_PRIVATECACHE;
        const int opened = sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr);
        if (opened != SQLITE_OK) {
            // Extended result codes are cut to their primary code, so for example
            // SQLITE_CANTOPEN_ISDIR counts as SQLITE_CANTOPEN; other failures mean the file is not
            // a usable database.
            return (opened & 0xFF) == SQLITE_CANTOPEN || (opened & 0xFF) == SQLITE_PERM
                       ? THelpError::FileUnreadable
                       : THelpError::NotHelpFile;
        }
        return Harden() ? THelpError::None : THelpError::NotHelpFile;
    }

    // Whether the file is a help database of this program's format, sound throughout.
    bool IsHelpFile() {
        if (PragmaInteger("PRAGMA application_id") != HelpFormat::ApplicationId ||
            PragmaInteger("PRAGMA user_version") != HelpFormat::Version) {
            return false;
        }
        TStatement schema(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
        int objects = 0;
        int step = SQLITE_ROW;
        // Every row of the schema must be the topic table with its exact SQL; an INTEGER PRIMARY
        // KEY makes no separate index, so a sound file has one row, and any extra table, index or
        // trigger is refused.
        while ((step = schema.Step()) == SQLITE_ROW) {
            ++objects;
            if (schema.Text(0) != "table" || schema.Text(1) != "topic" ||
                schema.Text(2) != "topic" || schema.Text(3) != HelpFormat::TopicTable) {
                return false;
            }
        }
        // A step that ends in an error or an interrupt by the progress handler is refused even
        // when the rows seen so far were right.
        if (step != SQLITE_DONE || objects != 1) {
            return false;
        }
        // With a limit of 1 at most one problem is reported; a sound file yields exactly one row,
        // "ok".
        TStatement check(db_, "PRAGMA quick_check(1)");
        return check.Step() == SQLITE_ROW && check.Text(0) == "ok" && check.Step() == SQLITE_DONE;
    }

    THelpTopic Topic(ULONG_PTR context) {
        THelpTopic topic{THelpError::TopicMissing, context, {}, {}};
        // Zero is refused, matching the table's CHECK(context > 0), and larger values could not be
        // bound as a 64-bit SQLite integer.
        if (context == 0 || context > ULONG_PTR(std::numeric_limits<sqlite3_int64>::max())) {
            return topic;
        }
        TStatement query(db_, "SELECT title, body FROM topic WHERE context = ?1");
        if (!query.Valid() || sqlite3_bind_int64(*query, 1, sqlite3_int64(context)) != SQLITE_OK) {
            topic.Error = THelpError::NotHelpFile;
            return topic;
        }
        // An error step is neither DONE nor ROW, so it fails the step == SQLITE_ROW test below.
        const int step = query.Step();
        if (step == SQLITE_DONE) {
            return topic;
        }
        const std::optional<std::string> title = query.Text(0);
        const std::optional<std::string> body = query.Text(1);
        // The conditions short-circuit, so the final Step, which must report no second row, runs
        // only after every field has passed.
        const bool sound = step == SQLITE_ROW && title && body && !title->empty() &&
                           title->size() <= std::size_t(HelpFormat::MaxTitleBytes) &&
                           body->size() <= std::size_t(HelpFormat::MaxBodyBytes) &&
                           IsCleanHelpText(*title, false) && IsCleanHelpText(*body, true) &&
                           query.Step() == SQLITE_DONE;
        if (!sound) {
            topic.Error = THelpError::NotHelpFile;
            return topic;
        }
        topic.Error = THelpError::None;
        topic.Title = QString::fromStdString(*title);
        topic.Body = QString::fromStdString(*body);
        return topic;
    }

  private:
    // The settings SQLite's documentation advises for database files of unknown origin.
    bool Harden() {
        // Applies to every later call, so the masks in Open and elsewhere see codes such as
        // SQLITE_CANTOPEN_ISDIR.
        sqlite3_extended_result_codes(db_, 1);
        const std::pair<int, int> settings[] = {
            {SQLITE_DBCONFIG_DEFENSIVE, 1},
            {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
            {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
            {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
            {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
            {SQLITE_DBCONFIG_DQS_DDL, 0},
            {SQLITE_DBCONFIG_DQS_DML, 0},
        };
        for (const auto& [option, value] : settings) {
            int now = -1;
            // `now` receives the setting as it stands afterwards; a library that ignores an option
            // fails the open instead of running without it.
            if (sqlite3_db_config(db_, option, value, &now) != SQLITE_OK || now != value) {
                return false;
            }
        }
        // SQLITE_LIMIT_LENGTH leaves room above the largest body; a longer string or blob makes
        // the read fail.
        const std::pair<int, int> limits[] = {
            {SQLITE_LIMIT_LENGTH, HelpFormat::MaxBodyBytes + 1024},
            {SQLITE_LIMIT_SQL_LENGTH, 4096},
            {SQLITE_LIMIT_COLUMN, 16},
            {SQLITE_LIMIT_EXPR_DEPTH, 16},
            {SQLITE_LIMIT_COMPOUND_SELECT, 2},
            {SQLITE_LIMIT_VDBE_OP, 10'000},
            {SQLITE_LIMIT_FUNCTION_ARG, 4},
            {SQLITE_LIMIT_ATTACHED, 0},
            {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 64},
            {SQLITE_LIMIT_VARIABLE_NUMBER, 4},
            {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
            {SQLITE_LIMIT_WORKER_THREADS, 0},
        };
        for (const auto& [limit, value] : limits) {
            sqlite3_limit(db_, limit, value);
        }
        deadline_ = Clock::now() + MaxTime;
        sqlite3_progress_handler(db_, StepsPerCheck, &TReader::Progress, this);
        const char* pragmas = "PRAGMA cell_size_check = ON;"
                              "PRAGMA mmap_size = 0;"
                              "PRAGMA temp_store = MEMORY;"
                              "PRAGMA query_only = ON;";
        // query_only makes any writing statement fail on this connection.
        return sqlite3_exec(db_, pragmas, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    std::optional<sqlite3_int64> PragmaInteger(const char* pragma) {
        TStatement statement(db_, pragma);
        if (statement.Step() != SQLITE_ROW ||
            sqlite3_column_type(*statement, 0) != SQLITE_INTEGER) {
            return std::nullopt;
        }
        return sqlite3_column_int64(*statement, 0);
    }

    // Stops a statement that has run too long; SQLite then ends it with SQLITE_INTERRUPT.
    static int Progress(void* reader) {
        auto* self = static_cast<TReader*>(reader);
        // A nonzero return interrupts the running statement.
        return ++self->checks_ > MaxChecks || Clock::now() > self->deadline_ ? 1 : 0;
    }

    sqlite3* db_ = nullptr;
    int checks_ = 0;
    Clock::time_point deadline_;
};

// Separators, "." and ".." are refused, so FindHelpFile can only look at an entry directly inside
// each folder.
bool IsBareFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

} // namespace

THelpTopic ReadHelpTopic(const QString& path, ULONG_PTR context) {
    THelpTopic topic{THelpError::None, context, {}, {}};
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        topic.Error = THelpError::FileMissing;
        return topic;
    }
    if (!info.isFile() || !info.isReadable()) {
        topic.Error = THelpError::FileUnreadable;
        return topic;
    }
    // Files above the format's size bound are refused before SQLite reads them.
    if (info.size() > HelpFormat::MaxFileBytes) {
        topic.Error = THelpError::NotHelpFile;
        return topic;
    }
    TReader reader;
    topic.Error = reader.Open(info.absoluteFilePath());
    if (topic.Error != THelpError::None) {
        return topic;
    }
    if (!reader.IsHelpFile()) {
        topic.Error = THelpError::NotHelpFile;
        return topic;
    }
    return reader.Topic(context);
}

// The program folder comes first; for example a program in "/opt/app/bin" with the default
// relative data dir gives "/opt/app/bin" and "/opt/app/share/orvenna".
QStringList HelpFolders(const QString& programFolder) {
    const QString data = QString::fromUtf8(ORVENNA_DATA_DIR);
    const QString installed =
        QDir::isAbsolutePath(data) ? data : programFolder + QLatin1String("/../") + data;
    return {QDir::cleanPath(programFolder), QDir::cleanPath(installed)};
}

QString FindHelpFile(const QString& name, const QStringList& folders) {
    if (!IsBareFileName(name)) {
        return {};
    }
    // The first folder holding the name wins; exists() also accepts a directory, which
    // ReadHelpTopic later reports as FileUnreadable.
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.exists()) {
            return candidate.absoluteFilePath();
        }
    }
    return {};
}
