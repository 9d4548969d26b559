#include "HelpFile.h"

#include "HelpFormat.h"
#include "HelpMarkup.h"
#include "Sqlite.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#ifndef ORVENNA_DATA_DIR
#define ORVENNA_DATA_DIR "share/orvenna"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long one reading may run, in SQLite's virtual machine steps and in time: enough
// for a help file many times the size of ours, and a hard stop for a crafted one.
constexpr int StepsPerCheck = 1000;
constexpr int MaxChecks = 50'000;
constexpr auto MaxTime = std::chrono::seconds(2);

// Reads the help file at `path` whole, opening it once: what is checked is the file read,
// whatever is put in its place meanwhile. `stamp` tells which file was read.
THelpError ReadHelpFile(const QString& path, std::string& bytes, TFileStamp& stamp) {
    switch (ReadWholeFile(path, HelpFormat::MaxFileBytes, bytes, stamp)) {
    case TWholeFile::Read:
        return THelpError::None;
    case TWholeFile::Missing:
        return THelpError::FileMissing;
    case TWholeFile::Unreadable:
        return THelpError::FileUnreadable;
    case TWholeFile::TooLarge:
        break;
    }
    return THelpError::NotHelpFile;
}

class TReader {
  public:
    ~TReader() {
        if (db_ != nullptr) {
            Sql().close_v2(db_);
        }
    }

    // Reads the file and opens its bytes as a read-only database in memory, set up for
    // a file of unknown origin. SQLite never sees the file itself: it takes no locks,
    // looks for no journal beside it and writes nothing.
    THelpError Open(const QString& path) {
        const THelpError read = ReadHelpFile(path, bytes_, file_);
        if (read != THelpError::None) {
            return read;
        }
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_PRIVATECACHE;
        if (Sql().open_v2(":memory:", &db_, flags, nullptr) != SQLITE_OK || !Harden()) {
            return THelpError::NotHelpFile;
        }
        const auto size = sqlite3_int64(bytes_.size());
        const int loaded =
            Sql().deserialize(db_, "main", reinterpret_cast<unsigned char*>(bytes_.data()), size,
                              size, SQLITE_DESERIALIZE_READONLY);
        return loaded == SQLITE_OK && Configure() ? THelpError::None : THelpError::NotHelpFile;
    }

    // Whether the file is a help database of this program's format, sound throughout.
    bool IsHelpFile() {
        if (PragmaInteger("PRAGMA application_id") != HelpFormat::ApplicationId ||
            PragmaInteger("PRAGMA user_version") != HelpFormat::Version) {
            return false;
        }
        TSqlStatement schema(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
        int objects = 0;
        int step = SQLITE_ROW;
        while ((step = schema.Step()) == SQLITE_ROW) {
            ++objects;
            if (schema.Text(0) != "table" || schema.Text(1) != "topic" ||
                schema.Text(2) != "topic" || schema.Text(3) != HelpFormat::TopicTable) {
                return false;
            }
        }
        if (step != SQLITE_DONE || objects != 1) {
            return false;
        }
        TSqlStatement count(db_, "SELECT count(*) FROM topic");
        if (count.Step() != SQLITE_ROW || Sql().column_type(*count, 0) != SQLITE_INTEGER ||
            Sql().column_int64(*count, 0) > HelpFormat::MaxTopics) {
            return false;
        }
        TSqlStatement check(db_, "PRAGMA quick_check(1)");
        return check.Step() == SQLITE_ROW && check.Text(0) == "ok" && check.Step() == SQLITE_DONE;
    }

    // Whether `stamp` describes the file this reader read, unchanged since.
    bool Read(const TFileStamp& stamp) const { return stamp == file_; }

    THelpTopic Topic(THelpContext context) {
        // Every topic read gets the whole allowance of steps and time.
        checks_ = 0;
        deadline_ = Clock::now() + MaxTime;
        THelpTopic topic{THelpError::TopicMissing, context, {}, {}};
        if (context == 0 || context > THelpContext(std::numeric_limits<sqlite3_int64>::max())) {
            return topic;
        }
        TSqlStatement query(db_, "SELECT title, body FROM topic WHERE context = ?1");
        if (!query.Bind(1, sqlite3_int64(context))) {
            topic.Error = THelpError::NotHelpFile;
            return topic;
        }
        const int step = query.Step();
        if (step == SQLITE_DONE) {
            return topic;
        }
        const std::optional<std::string> title = query.Text(0);
        const std::optional<std::string> body = query.Text(1);
        const bool sound = step == SQLITE_ROW && title && body &&
                           HelpTopicFault(*title, *body).empty() && query.Step() == SQLITE_DONE;
        if (!sound) {
            topic.Error = THelpError::NotHelpFile;
            return topic;
        }
        topic.Error = THelpError::None;
        topic.Title = QString::fromStdString(*title);
        topic.Body = QString::fromStdString(*body);
        return topic;
    }

    // The numbers of the file's topics, in order; none if they cannot be read.
    std::vector<THelpContext> Contexts() {
        checks_ = 0;
        deadline_ = Clock::now() + MaxTime;
        std::vector<THelpContext> contexts;
        TSqlStatement query(db_, "SELECT context FROM topic ORDER BY context");
        int step = SQLITE_ROW;
        while ((step = query.Step()) == SQLITE_ROW) {
            if (Sql().column_type(*query, 0) != SQLITE_INTEGER ||
                Sql().column_int64(*query, 0) <= 0) {
                return {};
            }
            contexts.push_back(THelpContext(Sql().column_int64(*query, 0)));
        }
        return step == SQLITE_DONE ? contexts : std::vector<THelpContext>();
    }

  private:
    // The settings SQLite's documentation advises for database files of unknown origin.
    bool Harden() {
        Sql().extended_result_codes(db_, 1);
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
            if (Sql().db_config(db_, option, value, &now) != SQLITE_OK || now != value) {
                return false;
            }
        }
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
            Sql().limit(db_, limit, value);
        }
        deadline_ = Clock::now() + MaxTime;
        Sql().progress_handler(db_, StepsPerCheck, &TReader::Progress, this);
        return true;
    }

    // The settings of the database read, once it is loaded.
    // The pages are read where they lie in the file's bytes rather than copied into a
    // cache of their own.
    bool Configure() {
        const std::string pragmas =
            "PRAGMA mmap_size = " + std::to_string(HelpFormat::MaxFileBytes) +
            "; PRAGMA cell_size_check = ON; PRAGMA temp_store = MEMORY; PRAGMA query_only = ON;";
        return Sql().exec(db_, pragmas.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    std::optional<sqlite3_int64> PragmaInteger(const char* pragma) {
        TSqlStatement statement(db_, pragma);
        if (statement.Step() != SQLITE_ROW || Sql().column_type(*statement, 0) != SQLITE_INTEGER) {
            return std::nullopt;
        }
        return Sql().column_int64(*statement, 0);
    }

    // Stops a statement that has run too long; SQLite then ends it with SQLITE_INTERRUPT.
    static int Progress(void* reader) {
        auto* self = static_cast<TReader*>(reader);
        return ++self->checks_ > MaxChecks || Clock::now() > self->deadline_ ? 1 : 0;
    }

    std::string bytes_; // the file's bytes, which the connection reads in place
    TFileStamp file_;   // the file they were read from
    sqlite3* db_ = nullptr;
    int checks_ = 0;
    Clock::time_point deadline_;
};

bool IsBareFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

} // namespace

struct THelpBook::TOpen {
    QString path;
    TReader reader;
};

THelpBook::THelpBook() = default;
THelpBook::~THelpBook() = default;

THelpError THelpBook::Check(const QString& path) {
    if (path.isEmpty()) {
        open_.reset();
        return THelpError::FileMissing;
    }
    TFileStamp stamp;
    if (open_ && open_->path == path && StampOf(path, stamp) && open_->reader.Read(stamp)) {
        return THelpError::None;
    }
    if (LoadSqlite() == nullptr) {
        open_.reset();
        return THelpError::FileUnreadable;
    }
    open_ = std::make_unique<TOpen>();
    open_->path = path;
    THelpError error = open_->reader.Open(path);
    if (error == THelpError::None && !open_->reader.IsHelpFile()) {
        error = THelpError::NotHelpFile;
    }
    if (error != THelpError::None) {
        open_.reset();
    }
    return error;
}

THelpTopic THelpBook::Topic(const QString& path, THelpContext context) {
    THelpTopic topic{Check(path), context, {}, {}};
    return topic.Error == THelpError::None ? open_->reader.Topic(context) : topic;
}

std::vector<THelpContext> THelpBook::Contexts(const QString& path) {
    return Check(path) == THelpError::None ? open_->reader.Contexts() : std::vector<THelpContext>();
}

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
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.exists()) {
            return candidate.absoluteFilePath();
        }
    }
    return {};
}
