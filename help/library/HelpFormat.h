// The layout of the help file: an SQLite database with one table of numbered topics.
// The build tool that writes the file and the reader that opens it share these values.
#pragma once

#include <cstdint>

namespace HelpFormat {

// PRAGMA application_id ("ORVH") and PRAGMA user_version of a help file.
inline constexpr std::int32_t ApplicationId = 0x4F525648;
inline constexpr std::int32_t Version = 1;

// The only object a help file holds, exactly as its schema records it.
inline constexpr const char* TopicTable = "CREATE TABLE topic(context INTEGER PRIMARY KEY "
                                          "CHECK(context > 0), title TEXT NOT NULL, "
                                          "body TEXT NOT NULL)";

// Bounds on what a help file may hold, in bytes of UTF-8, counted on the text as it is
// stored (a topic's text ends with the line break the build tool adds). Besides keeping the file
// and its reading small, they keep the viewer quick: the worst topic within them (the most blocks,
// the longest blocks and words, text that switches script or direction at every letter) is laid out
// and drawn in about a tenth of a second, where a topic beyond them could keep the program busy for
// minutes. The program's own topics stay far inside.
inline constexpr int MaxTitleBytes = 512;
inline constexpr int MaxBodyBytes = 32 * 1024;
// A topic's paragraphs, headings and list items together.
inline constexpr int MaxBlocks = 500;
// The text one paragraph, heading or list item shows.
inline constexpr int MaxBlockBytes = 4 * 1024;
// A run of characters without a blank, tab or line break, link targets included.
inline constexpr int MaxWordBytes = 256;
inline constexpr std::int64_t MaxFileBytes = 16 * 1024 * 1024;
// The topics of one file: far more than a help needs, and few enough that checking a
// file of them all stays quick.
inline constexpr int MaxTopics = 1000;

} // namespace HelpFormat
