// Builds the help file from the topics' sources:
//   orvenna-make-help OUTPUT.db NN-name.txt...
// Each source is named after its topic's context number. Its first line is the
// topic's title, then comes an empty line, then the body in the help markup
// (platform/HelpMarkup.h). The topics are checked (UTF-8, bounds, links to topics that
// exist) before anything is written; the database is written beside OUTPUT and moved
// into place only when complete.
#include "HelpFormat.h"
#include "HelpMarkup.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TSource {
    fs::path Path;
    std::int64_t Context = 0;
    std::string Title;
    std::string Body;
};

class TError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::int64_t ContextOf(const fs::path& path) {
    const std::string name = path.filename().string();
    std::size_t digits = 0;
    while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || (digits < name.size() && name[digits] != '-' && name[digits] != '.')) {
        throw TError(path.string() + ": the file name must start with the topic's number");
    }
    const std::int64_t context = std::stoll(name.substr(0, digits));
    if (context <= 0) {
        throw TError(path.string() + ": topic numbers start at 1");
    }
    return context;
}

TSource ReadSource(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw TError(path.string() + ": cannot be read");
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    std::erase(text, '\r');
    if (!IsCleanHelpText(text, true)) {
        throw TError(path.string() + ": not clean UTF-8 text");
    }
    TSource source{path, ContextOf(path), {}, {}};
    const auto end = text.find('\n');
    source.Title = Trimmed(text.substr(0, end));
    source.Body = end == std::string::npos ? std::string() : Trimmed(text.substr(end + 1));
    if (source.Title.empty() || source.Body.empty()) {
        throw TError(path.string() + ": a topic needs a title line and a body");
    }
    if (source.Title.size() > std::size_t(HelpFormat::MaxTitleBytes) ||
        source.Body.size() > std::size_t(HelpFormat::MaxBodyBytes)) {
        throw TError(path.string() + ": the topic is too long");
    }
    if (const std::string bound = HelpBoundExceeded(source.Body); !bound.empty()) {
        throw TError(path.string() + ": beyond the help file's bounds: " + bound);
    }
    source.Body += '\n';
    return source;
}

void CheckLinks(const std::vector<TSource>& sources) {
    std::set<std::int64_t> contexts;
    for (const TSource& source : sources) {
        if (!contexts.insert(source.Context).second) {
            throw TError(source.Path.string() + ": a second topic " +
                         std::to_string(source.Context));
        }
    }
    for (const TSource& source : sources) {
        for (const THelpBlock& block : ParseHelpMarkup(source.Body)) {
            for (const THelpSpan& span : block.Spans) {
                if (span.Target.empty()) {
                    continue;
                }
                const THelpTarget target = ClassifyHelpTarget(span.Target);
                if (target.Kind == THelpTargetKind::Unknown) {
                    throw TError(source.Path.string() + ": the link target \"" + span.Target +
                                 "\" is neither a topic nor a web or mail address");
                }
                if (target.Kind == THelpTargetKind::Topic && !contexts.count(target.Topic)) {
                    throw TError(source.Path.string() + ": a link to topic " + span.Target +
                                 ", which does not exist");
                }
            }
        }
    }
}

class TDatabase {
  public:
    explicit TDatabase(const fs::path& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(path.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            throw TError(path.string() + ": " + sqlite3_errmsg(db_));
        }
    }
    ~TDatabase() { sqlite3_close(db_); }
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    void Execute(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw TError(sqlite3_errmsg(db_));
        }
    }

    void Insert(const TSource& source) {
        sqlite3_stmt* statement = nullptr;
        const char* sql = "INSERT INTO topic(context, title, body) VALUES (?1, ?2, ?3)";
        int result = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, source.Context);
            sqlite3_bind_text(statement, 2, source.Title.data(), int(source.Title.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, source.Body.data(), int(source.Body.size()),
                              SQLITE_TRANSIENT);
            result = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sqlite3_finalize(statement);
        if (result != SQLITE_OK) {
            throw TError(source.Path.string() + ": " + sqlite3_errmsg(db_));
        }
    }

  private:
    sqlite3* db_ = nullptr;
};

void Write(const fs::path& output, const std::vector<TSource>& sources) {
    const fs::path partial = output.string() + ".partial";
    fs::remove(partial);
    {
        TDatabase db(partial);
        db.Execute("PRAGMA journal_mode = OFF");
        db.Execute("PRAGMA application_id = " + std::to_string(HelpFormat::ApplicationId));
        db.Execute("PRAGMA user_version = " + std::to_string(HelpFormat::Version));
        db.Execute("BEGIN");
        db.Execute(HelpFormat::TopicTable);
        for (const TSource& source : sources) {
            db.Insert(source);
        }
        db.Execute("COMMIT");
    }
    fs::rename(partial, output);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.db TOPIC.txt...\n";
        return 2;
    }
    try {
        std::vector<TSource> sources;
        for (int i = 2; i < argc; ++i) {
            sources.push_back(ReadSource(argv[i]));
        }
        CheckLinks(sources);
        Write(argv[1], sources);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
