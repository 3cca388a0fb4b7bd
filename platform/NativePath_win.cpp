#include "platform/NativePath.h"

#include <QFileInfo>
#include <QStringList>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

namespace dravix::platform {

namespace {

LPCWSTR wide(const QString& s) {
    return reinterpret_cast<LPCWSTR>(s.utf16());
}

// The file functions refuse paths of MAX_PATH (260) characters and more unless they are given
// whole, in the "\\?\" form, which in turn takes no "." or ".." (a disc copied deep into a folder
// tree, a catalogue path with "\.." in it). So long paths are made absolute and resolved by the
// system's own text rules first.
QString fileFunctionForm(const QString& path) {
    if (path.size() < MAX_PATH - 12 || path.startsWith(QLatin1String("\\\\?\\"))) return path;
    const DWORD needed = GetFullPathNameW(wide(path), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide(path), needed, full.data(), nullptr);
    if (n == 0 || n >= needed) return path;
    const QString resolved = QString::fromWCharArray(full.data(), int(n));
    if (resolved.startsWith(QLatin1String("\\\\")))  // \\server\share\...
        return QLatin1String("\\\\?\\UNC\\") + resolved.mid(2);
    return QLatin1String("\\\\?\\") + resolved;
}

// Whether every component after the drive names its file or folder in the case it has on disk.
// The path is first resolved as the system resolves it ("." and ".." by the text); a component
// written as the file's short (8.3) name counts as its own case.
bool namedInItsOwnCase(const QString& path) {
    const QString full = fileFunctionForm(path);
    const DWORD needed = GetFullPathNameW(wide(full), 0, nullptr, nullptr);
    if (needed == 0) return true;
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide(full), needed, buffer.data(), nullptr);
    if (n == 0 || n >= needed) return true;
    const QString resolved = QString::fromWCharArray(buffer.data(), int(n));
    QStringList parts = resolved.split(QLatin1Char('\\'));
    // The root ("C:", or "\\server\share" and the "\\?\" forms) is not a name the author wrote.
    qsizetype first = 1;
    if (resolved.startsWith(QLatin1String("\\\\?\\UNC\\"))) first = 6;
    else if (resolved.startsWith(QLatin1String("\\\\?\\"))) first = 4;
    else if (resolved.startsWith(QLatin1String("\\\\"))) first = 4;
    QString prefix = parts.mid(0, first).join(QLatin1Char('\\'));
    for (qsizetype i = first; i < parts.size(); ++i) {
        const QString& name = parts[i];
        if (name.isEmpty()) continue;
        prefix += QLatin1Char('\\') + name;
        WIN32_FIND_DATAW found;
        const HANDLE h = FindFirstFileW(wide(prefix), &found);
        if (h == INVALID_HANDLE_VALUE) return true;  // cannot tell: say nothing
        FindClose(h);
        if (name != QString::fromWCharArray(found.cFileName) &&
            name != QString::fromWCharArray(found.cAlternateFileName))
            return false;
    }
    return true;
}

}  // namespace

// The catalogue's form is already a native path here, and the file systems a disc is read from
// ignore letter case. The author still hears of a name written in another case than the file's:
// the same disc read on Linux, or from a medium that keeps case, needs the exact name.
NativeLookup lookupNative(const QString& cataloguePath) {
    NativeLookup r;
    r.path = cataloguePath;
    r.exists = !cataloguePath.isEmpty() && QFileInfo::exists(cataloguePath);
    if (r.exists) r.caseMismatch = !namedInItsOwnCase(cataloguePath);
    return r;
}

ReadStatus readWholeFile(const QString& nativePath, qint64 maxBytes, QByteArray* out) {
    out->clear();
    const QString path =
        fileFunctionForm(QString(nativePath).replace(QLatin1Char('/'), QLatin1Char('\\')));
    // Pipes and devices have no attributes to read; opening them below tells what they are.
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadStatus::NotRegularFile;
    const HANDLE file =
        CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH
                   ? ReadStatus::NotFound
                   : ReadStatus::IoError;
    }
    // Device names ("CON", "COM1", "\\.\pipe\...") open as characters or pipes, whose reads
    // can wait for ever: only disk files are read.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return ReadStatus::NotRegularFile;
    }
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return ReadStatus::IoError;
    }
    if (size.QuadPart > maxBytes) {
        CloseHandle(file);
        return ReadStatus::TooLarge;
    }
    out->resize(qsizetype(size.QuadPart));
    qsizetype done = 0;
    while (done < out->size()) {
        const DWORD chunk = DWORD(std::min<qsizetype>(out->size() - done, 1 << 30));
        DWORD n = 0;
        if (!ReadFile(file, out->data() + done, chunk, &n, nullptr) || n == 0)
            break;  // the file shrank under us: keep what was read
        done += n;
    }
    CloseHandle(file);
    out->resize(done);
    return ReadStatus::Ok;
}

}  // namespace dravix::platform
