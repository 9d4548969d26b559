/*
 * Reads a regular file whole and stamps it with POSIX calls: the name is opened once, and type,
 * size, stamp and bytes all come from that one descriptor, so a file swapped in under the name
 * meanwhile is never mixed in.
 */
#include "WholeFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileStamp Stamp(const struct stat& status) {
    TFileStamp stamp;
    stamp.Device = std::uint64_t(status.st_dev);
    stamp.Number = std::uint64_t(status.st_ino);
    stamp.Size = std::int64_t(status.st_size);
    stamp.Modified[0] = status.st_mtim.tv_sec;
    stamp.Modified[1] = status.st_mtim.tv_nsec;
    stamp.Changed[0] = status.st_ctim.tv_sec;
    stamp.Changed[1] = status.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

TWholeFile ReadWholeFile(const QString& path, std::int64_t maxBytes, std::string& bytes,
                         TFileStamp& stamp) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO; O_NOCTTY keeps a terminal from becoming
    // the controlling one; O_CLOEXEC keeps the descriptor out of child processes.
    const int file = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        // A missing file or a missing directory on the path both count as Missing.
        return errno == ENOENT || errno == ENOTDIR ? TWholeFile::Missing : TWholeFile::Unreadable;
    }
    TWholeFile result = TWholeFile::Read;
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        result = TWholeFile::Unreadable;
    } else if (status.st_size > maxBytes) {
        result = TWholeFile::TooLarge;
    } else {
        stamp = Stamp(status);
        result = ReadGrowing(status.st_size, maxBytes, bytes,
                             [file](char* into, std::size_t count) -> std::int64_t {
                                 for (;;) {
                                     // A read cut short by a signal is tried again.
                                     const ssize_t got = ::read(file, into, count);
                                     if (got >= 0 || errno != EINTR) {
                                         return got;
                                     }
                                 }
                             });
    }
    ::close(file);
    return result;
}

bool StampOf(const QString& path, TFileStamp& stamp) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return false;
    }
    stamp = Stamp(status);
    return true;
}
