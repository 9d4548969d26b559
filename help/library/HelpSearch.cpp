/*
 * Builds an in-memory FTS5 index of help pages and searches it, turning each hit into a result
 * line. HelpPages reads each topic through the book and flattens its markup with HelpPageText.
 * Titles and texts are folded with FoldForFinding before indexing, and SearchWords folds the query
 * alike. Each page's rowid is its index in pages_, which is how Find maps hits back to contexts
 * and titles.
 */
#include "HelpSearch.h"

#include "HelpFind.h"
#include "HelpMarkup.h"
#include "Sqlite.h"

#include <algorithm>

namespace {

// The words as FTS5 takes them: each quoted (it holds only letters and digits) and
// matching as a prefix, all of them required.
QString MatchExpression(const QStringList& words) {
    QStringList terms;
    for (const QString& word : words) {
        // Each word becomes a prefix term, and FTS5 requires all space-separated terms: ["сохр",
        // "файл"] gives "сохр"* "файл"*.
        terms.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
    }
    return terms.join(QLatin1Char(' '));
}

} // namespace

QString HelpPageText(const QString& title, const QString& body) {
    QStringList lines{title};
    // Link targets are dropped; only span text reaches the page.
    for (const THelpBlock& block : ParseHelpMarkup(body.toStdString())) {
        std::string line;
        for (const THelpSpan& span : block.Spans) {
            line += span.Text;
        }
        lines.append(QString::fromStdString(line));
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<THelpPage> HelpPages(THelpBook& book, const QString& path) {
    std::vector<THelpPage> pages;
    for (const THelpContext context : book.Contexts(path)) {
        const THelpTopic topic = book.Topic(path, context);
        // Topics the book reports an error for are left out.
        if (topic.Error == THelpError::None) {
            pages.push_back({context, topic.Title, HelpPageText(topic.Title, topic.Body)});
        }
    }
    return pages;
}

QString LineAround(const QString& text, const QStringList& words) {
    constexpr int before = 40, after = 80;
    int at = -1;
    for (const QString& word : words) {
        const int found = FindWordStart(text, word);
        // The earliest start among all the words wins, whichever word it belongs to.
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
        }
    }
    // The line of the text the word is on, or its first line after the title.
    const qsizetype lineStart =
        at >= 0 ? text.lastIndexOf(QLatin1Char('\n'), at) + 1 : text.indexOf(QLatin1Char('\n')) + 1;
    if (at < 0) {
        at = int(lineStart);
    }
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
    if (lineEnd < 0) {
        lineEnd = text.size();
    }
    // For example, a word at 100 on a line from 30 to 400 gives a window from 60 to 180 before it
    // is widened to whole words.
    qsizetype start = std::max<qsizetype>(lineStart, at - before);
    qsizetype end = std::min<qsizetype>(lineEnd, at + after);
    while (start > lineStart && IsFindWordCharacter(text.at(start - 1))) {
        --start;
    }
    while (end < lineEnd && IsFindWordCharacter(text.at(end))) {
        ++end;
    }
    QString line = text.mid(start, end - start).trimmed();
    if (start > lineStart) {
        line.prepend(QStringLiteral("… "));
    }
    if (end < lineEnd) {
        line.append(QStringLiteral(" …"));
    }
    return line;
}

struct THelpSearch::TIndex {
    sqlite3* db = nullptr;
    ~TIndex() {
        if (db != nullptr) {
            Sql().close_v2(db);
        }
    }
};

THelpSearch::THelpSearch(std::vector<THelpPage> pages) : pages_(std::move(pages)) {
    if (LoadSqlite() == nullptr) {
        return;
    }
    // The index is kept only after every page is inserted. On any failure index_ stays null and
    // the local TIndex closes the database.
    auto index = std::make_unique<TIndex>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    if (Sql().open_v2(":memory:", &index->db, flags, nullptr) != SQLITE_OK ||
        Sql().exec(index->db,
                   "CREATE VIRTUAL TABLE page USING fts5(title, text, "
                   "tokenize = 'unicode61 remove_diacritics 0')",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        return;
    }
    TSqlStatement insert(index->db, "INSERT INTO page(rowid, title, text) VALUES (?1, ?2, ?3)");
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        if (!insert.Bind(1, sqlite3_int64(page)) ||
            !insert.Bind(2, FoldForFinding(pages_[page].Title).toStdString()) ||
            !insert.Bind(3, FoldForFinding(pages_[page].Text).toStdString()) ||
            insert.Step() != SQLITE_DONE) {
            return;
        }
        Sql().reset(*insert);
    }
    index_ = std::move(index);
}

THelpSearch::~THelpSearch() = default;

bool THelpSearch::Ready() const {
    return index_ != nullptr;
}

std::vector<THelpFound> THelpSearch::Find(const QString& query) const {
    std::vector<THelpFound> found;
    const QStringList words = SearchWords(query);
    if (!index_ || words.isEmpty()) {
        return found;
    }
    // A word in the title counts for more than one in the text.
    TSqlStatement search(index_->db, "SELECT rowid FROM page WHERE page MATCH ?1 "
                                     "ORDER BY bm25(page, 4.0, 1.0), rowid");
    if (!search.Bind(1, MatchExpression(words).toStdString())) {
        return found;
    }
    while (search.Step() == SQLITE_ROW) {
        // The range check skips any rowid outside pages_.
        const auto page = std::size_t(Sql().column_int64(*search, 0));
        if (page < pages_.size()) {
            const THelpPage& hit = pages_[page];
            found.push_back({hit.Context, hit.Title, LineAround(hit.Text, words)});
        }
    }
    return found;
}
