/*
 * Reads a file of known size into a buffer that grows only as far as the cap allows.
 */
#include "WholeFile.h"

#include <algorithm>

TWholeFile ReadGrowing(std::int64_t size, std::int64_t maxBytes, std::string& bytes,
                       const std::function<std::int64_t(char*, std::size_t)>& read) {
    TWholeFile result = TWholeFile::Read;
    bytes.assign(std::size_t(size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // Full: grow by 64 KiB, never past maxBytes + 1. Size 100, maxBytes 150, file grown:
            // 101, then 151, then full at the cap, so TooLarge.
            bytes.resize(std::min<std::size_t>(done + 64 * 1024, std::size_t(maxBytes) + 1));
            if (done == bytes.size()) {
                break;
            }
        }
        const std::int64_t got = read(bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            result = got < 0 ? TWholeFile::Unreadable : TWholeFile::Read;
            break;
        }
        done += std::size_t(got);
    }
    bytes.resize(done);
    if (result == TWholeFile::Read && done > std::size_t(maxBytes)) {
        result = TWholeFile::TooLarge;
    }
    return result;
}
