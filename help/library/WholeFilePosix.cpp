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
    const int file = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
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
        // One byte more than the file holds: if it is filled too, the file has grown.
        bytes.assign(std::size_t(status.st_size) + 1, '\0');
        std::size_t done = 0;
        for (;;) {
            if (done == bytes.size()) {
                bytes.resize(std::min<std::size_t>(done + 64 * 1024, std::size_t(maxBytes) + 1));
                if (done == bytes.size()) {
                    break;
                }
            }
            const ssize_t got = ::read(file, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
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
