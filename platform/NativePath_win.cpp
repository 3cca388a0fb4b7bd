#include "platform/NativePath.h"

#include <QFileInfo>
#include <QStringList>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

namespace dravix::platform {

namespace {

LPCWSTR wide(const QString& s) {
    return reinterpret_cast<LPCWSTR>(s.utf16());
}

// The path made absolute and resolved by the system's text rules ("." and ".." included), with
// no "\\?\" prefix; empty when the system refuses it.
QString fullPathOf(const QString& path) {
    const DWORD needed = GetFullPathNameW(wide(path), 0, nullptr, nullptr);
    if (needed == 0) return QString();
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide(path), needed, full.data(), nullptr);
    if (n == 0 || n >= needed) return QString();
    return QString::fromWCharArray(full.data(), int(n));
}

// The file functions refuse paths of MAX_PATH (260) characters and more unless they are given
// whole, in the "\\?\" form, which in turn takes no "." or ".." (a disc copied deep into a folder
// tree, a catalogue path with "\.." in it). So long paths are made absolute and resolved by the
// system's own text rules first.
QString fileFunctionForm(const QString& path) {
    if (path.size() < MAX_PATH - 12 || path.startsWith(QLatin1String("\\\\?\\"))) return path;
    const QString resolved = fullPathOf(path);
    if (resolved.isEmpty()) return path;
    if (resolved.startsWith(QLatin1String("\\\\")))  // \\server\share\...
        return QLatin1String("\\\\?\\UNC\\") + resolved.mid(2);
    return QLatin1String("\\\\?\\") + resolved;
}

// A resolved path with every name after its root in the case it has on disk; empty when a name
// cannot be found. A name written as the file's short (8.3) name counts as its own case.
QString inDiskCase(const QString& resolved) {
    const QStringList parts = resolved.split(QLatin1Char('\\'));
    // The root ("C:", or "\\server\share") is not a name the author wrote.
    const qsizetype first = resolved.startsWith(QLatin1String("\\\\")) ? 4 : 1;
    if (parts.size() <= first) return resolved;
    QString prefix = parts.mid(0, first).join(QLatin1Char('\\'));
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString& name = parts[i];
        if (name.isEmpty()) continue;
        WIN32_FIND_DATAW found;
        const QString next = prefix + QLatin1Char('\\') + name;
        const HANDLE h = FindFirstFileW(wide(fileFunctionForm(next)), &found);
        if (h == INVALID_HANDLE_VALUE) return QString();
        FindClose(h);
        const QString own = QString::fromWCharArray(found.cFileName);
        const bool shortName = name == QString::fromWCharArray(found.cAlternateFileName);
        prefix += QLatin1Char('\\') + (shortName ? name : own);
    }
    return prefix;
}

}  // namespace

// The catalogue's form is already a native path here, and the file systems a disc is read from
// ignore letter case. The path comes back resolved (no "." or ".." left, so a message shows where
// the file really is), and the author still hears of a name written in another case than the
// file's: the same disc read on Linux, or from a medium that keeps case, needs the exact name.
NativeLookup lookupNative(const QString& cataloguePath) {
    NativeLookup r;
    r.path = cataloguePath;
    if (cataloguePath.isEmpty()) return r;
    r.exists = QFileInfo::exists(cataloguePath);
    if (const QString full = fullPathOf(cataloguePath); !full.isEmpty()) r.path = full;
    if (r.exists) {
        const QString own = inDiskCase(r.path);
        if (!own.isEmpty() && own != r.path) {
            r.caseMismatch = true;
            r.path = own;
        }
    }
    return r;
}

namespace {

// Opens a file for reading, with its size: only a disk file. Device names ("CON", "COM1",
// "\\.\pipe\...") open as characters or pipes, whose reads can wait for ever; folders and
// pipes have no attributes to read, and opening them tells what they are. On anything but Ok
// nothing is left open.
ReadStatus openRegular(const QString& nativePath, HANDLE* file, qint64* size) {
    *file = INVALID_HANDLE_VALUE;
    const QString path =
        fileFunctionForm(QString(nativePath).replace(QLatin1Char('/'), QLatin1Char('\\')));
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadStatus::NotRegularFile;
    const HANDLE opened =
        CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH
                   ? ReadStatus::NotFound
                   : ReadStatus::IoError;
    }
    LARGE_INTEGER bytes{};
    const ReadStatus status = GetFileType(opened) != FILE_TYPE_DISK ? ReadStatus::NotRegularFile
                              : !GetFileSizeEx(opened, &bytes)      ? ReadStatus::IoError
                                                                    : ReadStatus::Ok;
    if (status != ReadStatus::Ok) {
        CloseHandle(opened);
        return status;
    }
    *file = opened;
    *size = bytes.QuadPart;
    return ReadStatus::Ok;
}

// Reads the size bytes the file gave, in order; place(done) says where the next piece goes and
// how much room it has there. A failed read (a scratched disc: ERROR_CRC, a drive gone:
// ERROR_NOT_READY), or an end before that size, is an IoError at the byte where it happened:
// what came is only a part, and a part of a catalogue or a picture must never pass for the
// whole of it.
template <typename Place>
ReadStatus readAll(HANDLE file, qint64 size, qint64* failedAt, Place place) {
    qint64 done = 0;
    while (done < size) {
        const auto [to, room] = place(done);
        const DWORD chunk = DWORD(std::min<qint64>({room, size - done, qint64(1) << 30}));
        DWORD n = 0;
        if (!ReadFile(file, to, chunk, &n, nullptr) || n == 0) {
            if (failedAt) *failedAt = done;
            return ReadStatus::IoError;
        }
        done += n;
    }
    return ReadStatus::Ok;
}

}  // namespace

ReadStatus readWholeFile(const QString& nativePath, qint64 maxBytes, QByteArray* out,
                         qint64* failedAt) {
    out->clear();
    if (failedAt) *failedAt = -1;
    HANDLE file = INVALID_HANDLE_VALUE;
    qint64 size = 0;
    ReadStatus status = openRegular(nativePath, &file, &size);
    if (status != ReadStatus::Ok) return status;
    if (size > maxBytes) {
        status = ReadStatus::TooLarge;
    } else {
        out->resize(qsizetype(size));
        status = readAll(file, size, failedAt, [&](qint64 done) {
            return std::pair(out->data() + done, qint64(out->size() - done));
        });
        if (status != ReadStatus::Ok) out->clear();
    }
    CloseHandle(file);
    return status;
}

ReadStatus readThrough(const QString& nativePath, qint64* failedAt) {
    if (failedAt) *failedAt = -1;
    HANDLE file = INVALID_HANDLE_VALUE;
    qint64 size = 0;
    ReadStatus status = openRegular(nativePath, &file, &size);
    if (status != ReadStatus::Ok) return status;
    constexpr qint64 kChunk = 1 << 20;
    std::string buffer(size_t(kChunk), '\0');
    status =
        readAll(file, size, failedAt, [&](qint64) { return std::pair(buffer.data(), kChunk); });
    CloseHandle(file);
    return status;
}

}  // namespace dravix::platform
