/*
 * Turns topic source files into one help file. ReadHelpSource takes the topic's number from the
 * file name, and ParseHelpSource splits the text into a title line and a body. CheckHelpTopics
 * then checks each topic's bounds, the topic count, repeated numbers and every link target.
 * WriteHelpFile writes the topics through TDatabase into an SQLite file named with ".partial". It
 * renames that file to the target only after the commit and the size check pass. Every failure
 * surfaces as THelpWriteError, led by the file or topic it concerns.
 */
#include "HelpWriter.h"

#include "CleanText.h"
#include "HelpFormat.h"
#include "HelpMarkup.h"
#include "OutsideAddress.h"
#include "Sqlite.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Owns one SQLite connection and turns each failed call into THelpWriteError. sql_ is bound
// through Library before the open, so a library that cannot be loaded throws before any connection
// exists.
class TDatabase {
  public:
    explicit TDatabase(const fs::path& path) : sql_(Library(path)), path_(path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // open_v2 can set db_ even when it fails, so the message is read from it before it is
        // closed; a null db_ means no connection could be allocated.
        if (sql_.open_v2(path.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A connection that failed to open is closed too; no destructor runs here.
            const THelpWriteError error(path.string() + ": " +
                                        (db_ ? sql_.errmsg(db_) : "out of memory"));
            sql_.close_v2(db_);
            throw error;
        }
    }
    ~TDatabase() { sql_.close_v2(db_); }
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // exec runs every statement in the string, so ExtraSql may hold several.
    void Execute(const std::string& sql) {
        if (sql_.exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(path_.string());
        }
    }

    // SQLITE_TRANSIENT makes SQLite copy the title and body, so the topic's strings need not
    // outlive the call. The statement is finalized on every path, even a failed prepare that left
    // it null.
    void Insert(const THelpSource& topic) {
        sqlite3_stmt* statement = nullptr;
        const char* sql = "INSERT INTO topic(context, title, body) VALUES (?1, ?2, ?3)";
        int result = sql_.prepare_v2(db_, sql, -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            sql_.bind_int64(statement, 1, topic.Context);
            sql_.bind_text(statement, 2, topic.Title.data(), int(topic.Title.size()),
                           SQLITE_TRANSIENT);
            sql_.bind_text(statement, 3, topic.Body.data(), int(topic.Body.size()),
                           SQLITE_TRANSIENT);
            // An insert that finishes returns SQLITE_DONE; any other step result is treated as a
            // failure.
            result = sql_.step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sql_.finalize(statement);
        if (result != SQLITE_OK) {
            // A topic with no origin is named by its number, e.g. "topic 12".
            Fail(topic.Origin.empty() ? "topic " + std::to_string(topic.Context) : topic.Origin);
        }
    }

  private:
    static const TSqlite& Library(const fs::path& path) {
        const TSqlite* sql = LoadSqlite();
        if (sql == nullptr) {
            throw THelpWriteError(path.string() + ": the SQLite library could not be loaded");
        }
        return *sql;
    }
    [[noreturn]] void Fail(const std::string& what) {
        throw THelpWriteError(what + ": " + (db_ ? sql_.errmsg(db_) : "out of memory"));
    }

    const TSqlite& sql_;
    fs::path path_;
    sqlite3* db_ = nullptr;
};

} // namespace

// A leading three-byte marker is dropped, and every '\r' is removed so that Windows line ends
// become plain '\n' before the text is checked.
THelpSource ParseHelpSource(std::string_view text, std::int64_t context,
                            const std::string& origin) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::string clean(text);
    std::erase(clean, '\r');
    if (!IsCleanText(clean, true)) {
        throw THelpWriteError(origin + ": not clean UTF-8 text");
    }
    THelpSource topic{context, {}, {}, origin};
    // The first line is the title and the rest is the body, both trimmed. For example,
    // "Intro\nText" gives the title "Intro" and the body "Text". Text with no '\n' has no body and
    // is rejected.
    const auto end = clean.find('\n');
    const std::string_view lines(clean);
    topic.Title = Trim(lines.substr(0, end));
    topic.Body = end == std::string::npos ? std::string_view() : Trim(lines.substr(end + 1));
    if (topic.Title.empty() || topic.Body.empty()) {
        throw THelpWriteError(origin + ": a topic needs a title line and a body");
    }
    // The bounds hold for the text as it is stored, line break included.
    topic.Body += '\n';
    CheckHelpTopic(topic);
    return topic;
}

void CheckHelpTopic(const THelpSource& topic) {
    if (const std::string fault = HelpTopicFault(topic.Title, topic.Body); !fault.empty()) {
        throw THelpWriteError(topic.Origin + ": beyond the help file's bounds: " + fault);
    }
}

// At most nine leading digits are read, so the number stays below 10^9 and stoll cannot overflow.
// The name must then end or go on with '-' or '.'. "12-intro.txt" gives 12 and "0007.txt" gives 7.
// "000.txt" gives 0 and is rejected. "1234567890.txt" is rejected because its tenth character is a
// digit.
std::int64_t HelpSourceContext(const fs::path& path) {
    const std::string name = path.filename().string();
    std::size_t digits = 0;
    while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || (digits < name.size() && name[digits] != '-' && name[digits] != '.')) {
        throw THelpWriteError(path.string() + ": the file name must start with the topic's number");
    }
    const std::int64_t context = std::stoll(name.substr(0, digits));
    if (context <= 0) {
        throw THelpWriteError(path.string() + ": topic numbers start at 1");
    }
    return context;
}

THelpSource ReadHelpSource(const fs::path& path) {
    const std::int64_t context = HelpSourceContext(path);
    // Binary mode keeps the bytes as stored, so ParseHelpSource is the one place that drops '\r'.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw THelpWriteError(path.string() + ": cannot be read");
    }
    std::ostringstream content;
    content << in.rdbuf();
    return ParseHelpSource(content.str(), context, path.string());
}

void CheckHelpLinks(const std::vector<THelpSource>& topics) {
    // Every number is collected before any link is checked, since a link may point to a topic
    // later in the list.
    std::set<std::int64_t> contexts;
    for (const THelpSource& topic : topics) {
        if (!contexts.insert(topic.Context).second) {
            throw THelpWriteError(topic.Origin + ": a second topic " +
                                  std::to_string(topic.Context));
        }
    }
    for (const THelpSource& topic : topics) {
        for (const THelpBlock& block : ParseHelpMarkup(topic.Body)) {
            for (const THelpSpan& span : block.Spans) {
                if (span.Target.empty()) {
                    continue;
                }
                // A target must be a topic or an outside address that the viewer would follow. A
                // topic target must name one of this file's numbers.
                const THelpTarget target = ClassifyHelpTarget(span.Target);
                if (target.Kind == THelpTargetKind::Unknown) {
                    throw THelpWriteError(topic.Origin + ": the link target \"" + span.Target +
                                          "\" is neither a topic nor a web or mail address");
                }
                if (target.Kind == THelpTargetKind::Outside) {
                    const TAddressFault fault = OutsideAddressFault(HelpLinkAddress(span.Target));
                    if (fault != TAddressFault::None) {
                        throw THelpWriteError(
                            topic.Origin + ": the link target \"" + span.Target +
                            "\" would not be followed: " + DescribeAddressFault(fault));
                    }
                }
                if (target.Kind == THelpTargetKind::Topic && !contexts.count(target.Topic)) {
                    throw THelpWriteError(topic.Origin + ": a link to topic " + span.Target +
                                          ", which does not exist");
                }
            }
        }
    }
}

void CheckHelpTopics(const std::vector<THelpSource>& topics) {
    for (const THelpSource& topic : topics) {
        CheckHelpTopic(topic);
    }
    // The count error names the first topic past the limit, the one at index MaxTopics.
    if (topics.size() > std::size_t(HelpFormat::MaxTopics)) {
        throw THelpWriteError(topics[std::size_t(HelpFormat::MaxTopics)].Origin +
                              ": beyond the help file's bounds: more than " +
                              std::to_string(HelpFormat::MaxTopics) + " topics in one file");
    }
    CheckHelpLinks(topics);
}

// The file is built under path + ".partial" and never written in place, so a failed write leaves
// any existing file at `path` as it was.
void WriteHelpFile(const fs::path& path, const std::vector<THelpSource>& topics,
                   const THelpFileOptions& options) {
    const fs::path partial = path.string() + ".partial";
    std::error_code ignored;
    fs::remove(partial, ignored);
    try {
        TDatabase db(partial);
        // page_size is set before the topic table is created; SQLite applies a page size only to a
        // database that holds no pages yet.
        if (options.PageSize > 0) {
            db.Execute("PRAGMA page_size = " + std::to_string(options.PageSize));
        }
        db.Execute("PRAGMA journal_mode = OFF");
        db.Execute("PRAGMA application_id = " + std::to_string(HelpFormat::ApplicationId));
        db.Execute("PRAGMA user_version = " + std::to_string(HelpFormat::Version));
        // All inserts and ExtraSql run in one transaction, so the file has either every topic or
        // none.
        db.Execute("BEGIN");
        db.Execute(HelpFormat::TopicTable);
        for (const THelpSource& topic : topics) {
            db.Insert(topic);
        }
        if (!options.ExtraSql.empty()) {
            db.Execute(options.ExtraSql);
        }
        db.Execute("COMMIT");
    } catch (const THelpWriteError&) {
        fs::remove(partial, ignored);
        throw;
    }
    // The reader opens no file larger than its bound, whatever the file holds.
    std::error_code error;
    // db has gone out of scope by now, so the connection is closed and the size measured is the
    // final file's.
    const std::uintmax_t size = fs::file_size(partial, error);
    if (error || (options.MaxBytes > 0 && size > std::uintmax_t(options.MaxBytes))) {
        fs::remove(partial, ignored);
        throw THelpWriteError(path.string() + ": " +
                              (error ? error.message()
                                     : "beyond the help file's bounds: the file would be " +
                                           std::to_string(size) + " bytes, more than " +
                                           std::to_string(options.MaxBytes) +
                                           "; its topics are too many or too long"));
    }
    // The rename puts the finished file at `path` in one step; if it fails, the partial file is
    // removed.
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, ignored);
        throw THelpWriteError(path.string() + ": " + error.message());
    }
}
