// A file read whole through one opening, and the stamp that tells whether a file is still
// the one that was read, unchanged since. Each system's own calls are in a file of its
// own: WholeFilePosix.cpp, WholeFileWindows.cpp.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

// What identifies a file and its last change: its device and number, its size and the times
// of its last change.
struct TFileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Number = 0;
    std::int64_t Size = 0;
    std::int64_t Modified[2] = {0, 0}; // seconds and nanoseconds, or the system's own units
    std::int64_t Changed[2] = {0, 0};

    bool operator==(const TFileStamp&) const = default;
};

enum class TWholeFile { Read, Missing, Unreadable, TooLarge };

// Reads the regular file at `path` whole, opening it once, and no more than `maxBytes` of
// it even if it grows meanwhile (TooLarge then). The open does not wait: a FIFO or a device
// under the name is refused as no regular file. `stamp` tells which file was read.
TWholeFile ReadWholeFile(const QString& path, std::int64_t maxBytes, std::string& bytes,
                         TFileStamp& stamp);

// Reads a file of `size` bytes into `bytes` through `read` (which fills at most the count
// it is given and answers how many it filled: 0 at the end, -1 on a failure), one byte
// more than the file holds so that a file that has grown is seen, and never more than
// `maxBytes` + 1 in all. Each system's ReadWholeFile reads through it.
TWholeFile ReadGrowing(std::int64_t size, std::int64_t maxBytes, std::string& bytes,
                       const std::function<std::int64_t(char*, std::size_t)>& read);

// The stamp of the file at `path` now; false where it cannot be had.
bool StampOf(const QString& path, TFileStamp& stamp);
