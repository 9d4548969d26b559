/*
 * Reads a file whole and stamps it with Windows calls. One handle serves the checks, the stamp and
 * the read; the stamp's time fields hold each FILETIME's high and low halves rather than seconds
 * and nanoseconds.
 */
#include "WholeFile.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

namespace {

// The file's volume and index, its size and its write and creation times (Windows keeps no
// time of the last change of a file's attributes apart).
TFileStamp Stamp(const BY_HANDLE_FILE_INFORMATION& info) {
    TFileStamp stamp;
    stamp.Device = info.dwVolumeSerialNumber;
    // The 64-bit index and size come as two 32-bit halves, high shifted above low.
    stamp.Number = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.Size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.Modified[0] = info.ftLastWriteTime.dwHighDateTime;
    stamp.Modified[1] = info.ftLastWriteTime.dwLowDateTime;
    stamp.Changed[0] = info.ftCreationTime.dwHighDateTime;
    stamp.Changed[1] = info.ftCreationTime.dwLowDateTime;
    return stamp;
}

HANDLE OpenForReading(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Others may keep the file open for writing, so it can grow while read; ReadGrowing's cap
    // bounds that. OPEN_EXISTING never creates a file.
    return ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TWholeFile ReadWholeFile(const QString& path, std::int64_t maxBytes, std::string& bytes,
                         TFileStamp& stamp) {
    const HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? TWholeFile::Missing
                   : TWholeFile::Unreadable;
    }
    TWholeFile result = TWholeFile::Read;
    BY_HANDLE_FILE_INFORMATION info{};
    // Pipes and character devices are not FILE_TYPE_DISK, and directories are refused by their
    // attribute.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result = TWholeFile::Unreadable;
    } else if (Stamp(info).Size > maxBytes) {
        result = TWholeFile::TooLarge;
    } else {
        stamp = Stamp(info);
        result = ReadGrowing(stamp.Size, maxBytes, bytes,
                             [file](char* into, std::size_t count) -> std::int64_t {
                                 DWORD got = 0;
                                 // ReadFile takes a DWORD count; asking at most 1 GiB keeps a
                                 // large request from being cut by the conversion, and ReadGrowing
                                 // asks again for the rest.
                                 const DWORD asked = DWORD(std::min<std::size_t>(count, 1 << 30));
                                 if (!::ReadFile(file, into, asked, &got, nullptr)) {
                                     return -1;
                                 }
                                 return got;
                             });
    }
    ::CloseHandle(file);
    return result;
}

bool StampOf(const QString& path, TFileStamp& stamp) {
    // The stamp comes from opening the file, so one that cannot be opened for reading has none.
    const HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (known) {
        stamp = Stamp(info);
    }
    return known;
}
