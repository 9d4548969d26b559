// Writing help files: the topics' sources read and checked, and the database written in
// the layout the reader takes (HelpFormat.h).
//
// A topic's source is a text file named after its topic's number ("30-circle.txt"): its
// first line is the topic's title, then comes an empty line, then the body in the help
// markup (HelpMarkup.h). A byte order mark at the start and carriage returns are dropped,
// so that a file saved by any editor reads the same.
#pragma once

#include "HelpFormat.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What is wrong with a source or why a help file could not be written, for the user.
class THelpWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct THelpSource {
    std::int64_t Context = 0;
    std::string Title;
    std::string Body;   // ends with a line break
    std::string Origin; // where the topic came from, named in messages
};

// The topic `context` from the text of its source: title and body trimmed of blanks
// around them, checked for clean UTF-8 and the help file's bounds. Throws
// THelpWriteError, naming `origin`, if the text is not a topic the reader would take.
THelpSource ParseHelpSource(std::string_view text, std::int64_t context, const std::string& origin);

// The topic number a source's file name starts with: digits, then "-" or "." or nothing.
std::int64_t HelpSourceContext(const std::filesystem::path& path);

// Reads and parses the source file at `path`.
THelpSource ReadHelpSource(const std::filesystem::path& path);

// Checks that the reader would take the topic as it stands (HelpTopicFault). Throws
// THelpWriteError naming the topic's origin and the bound.
void CheckHelpTopic(const THelpSource& topic);

// Checks that the topics have distinct numbers and that every link of theirs leads to one
// of them or to a web or mail address.
void CheckHelpLinks(const std::vector<THelpSource>& topics);

// Checks everything the reader checks of the topics of one file: each topic, their count
// (HelpFormat::MaxTopics) and their links. The file's size is checked as it is written.
void CheckHelpTopics(const std::vector<THelpSource>& topics);

// How a help file is laid out beyond its topics; the defaults are the program's own.
struct THelpFileOptions {
    int PageSize = 0;     // SQLite's page size in bytes; 0 for SQLite's default
    std::string ExtraSql; // run after the topics are in (files made for tests)
    // The largest file written: by default the largest the reader opens; 0 for no bound.
    std::int64_t MaxBytes = HelpFormat::MaxFileBytes;
};

// Writes `topics` as the help file at `path`, as they are (checking them is the
// caller's; the file's size is checked here, against options.MaxBytes). The database is
// written beside `path` and moved into place only when complete, so a failure leaves
// whatever was at `path` untouched. Throws THelpWriteError.
void WriteHelpFile(const std::filesystem::path& path, const std::vector<THelpSource>& topics,
                   const THelpFileOptions& options = {});
