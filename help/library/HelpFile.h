// Reading the help file: one topic at a time from an SQLite database that is treated as
// untrusted input, opened read-only so that nothing is ever written beside it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

enum class THelpError {
    None,
    FileMissing,    // no file of that name
    FileUnreadable, // there is something, but not a file that can be read
    NotHelpFile,    // not a help database, damaged, or beyond the format's bounds
    TopicMissing,   // a help database without that topic
};

// A topic's number in its help file, as the help call passes it.
using THelpContext = std::uintptr_t;

struct THelpTopic {
    THelpError Error = THelpError::None;
    THelpContext Context = 0;
    QString Title; // plain text
    QString Body;  // the topic's markup (HelpMarkup.h)
};

// Reads topic `context` of a help file. Whatever the file holds, the result is either
// the topic, in clean text within the format's bounds, or an error. The last help file
// read and checked is kept: it is read again only when the path names another file, or
// the file has changed.
class THelpBook {
  public:
    THelpBook();
    ~THelpBook();
    THelpBook(const THelpBook&) = delete;
    THelpBook& operator=(const THelpBook&) = delete;

    THelpTopic Topic(const QString& path, THelpContext context);
    // The numbers of the file's topics, in order; none where the file cannot be read.
    std::vector<THelpContext> Contexts(const QString& path);
    // Whether the file at `path` can be read as a help file, and if not, why.
    THelpError Check(const QString& path);

  private:
    struct TOpen;
    std::unique_ptr<TOpen> open_;
};

// The folders a help file is looked for in, in order: the program's own folder, then
// the data folder of an installation relative to it (so an installed tree can move).
QStringList HelpFolders(const QString& programFolder);

// The path of the help file `name` (a bare file name) in the first of `folders` that
// has it; empty if none has, or if `name` is not a bare file name.
QString FindHelpFile(const QString& name, const QStringList& folders);
