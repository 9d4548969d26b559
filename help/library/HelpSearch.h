// Search across the topics of a help file: an SQLite full-text index of the text the
// viewer shows (not the markup), made in memory when the first search is asked for.
// Each word of a search matches the words that begin with it, «ё» and «е» alike and
// case aside; a topic is found when it holds every word, the best first.
#pragma once

#include "HelpFile.h"

#include <QString>
#include <memory>
#include <vector>

struct THelpFound {
    THelpContext Context = 0;
    QString Title;
    QString Line; // the topic's text around the first word found
};

struct THelpPage {
    THelpContext Context = 0;
    QString Title;
    QString Text; // the title and the body as the viewer shows them, a line per block
};

// The text a topic shows, without its markup: the title, then each block on a line.
QString HelpPageText(const QString& title, const QString& body);

// The topics of the help file at `path` that `book` can show, in topic order, as pages.
std::vector<THelpPage> HelpPages(THelpBook& book, const QString& path);

// The words of `text` around the first one that begins with one of `words`, cut at
// words, with «…» where it was cut: a line for a list of results.
QString LineAround(const QString& text, const QStringList& words);

class THelpSearch {
  public:
    // An index of `pages`; empty (finds nothing) where SQLite or its FTS5 is missing.
    explicit THelpSearch(std::vector<THelpPage> pages);
    ~THelpSearch();
    THelpSearch(const THelpSearch&) = delete;
    THelpSearch& operator=(const THelpSearch&) = delete;

    bool Ready() const;
    std::vector<THelpFound> Find(const QString& query) const;

  private:
    struct TIndex;
    std::unique_ptr<TIndex> index_;
    std::vector<THelpPage> pages_;
};
