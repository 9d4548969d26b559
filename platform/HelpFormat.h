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

// Bounds on what a help file may hold, in bytes of UTF-8.
inline constexpr int MaxTitleBytes = 512;
inline constexpr int MaxBodyBytes = 256 * 1024;
inline constexpr std::int64_t MaxFileBytes = 16 * 1024 * 1024;

} // namespace HelpFormat
