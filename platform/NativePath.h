#pragma once

#include <QByteArray>
#include <QString>

namespace dravix::platform {

// The executable's own path in the catalogue's backslash form, so that the folder-part rule
// and every concatenation work the same on every system.
QString catalogueFormOf(const QString& nativePath);

struct NativeLookup {
    QString path;  // best native path: the matched one, or the plain mapping
    bool exists = false;
    bool caseMismatch = false;  // found only by ignoring letter case
};

// Maps a backslash path to the native file system. On Linux every backslash becomes "/", and a
// component missing under its exact name is matched without regard to letter case, because
// discs written for Windows name files in any case.
NativeLookup lookupNative(const QString& cataloguePath);
inline QString toNative(const QString& cataloguePath) {
    return lookupNative(cataloguePath).path;
}

enum class ReadStatus { Ok, NotFound, NotRegularFile, TooLarge, IoError };

// Reads a whole regular file without ever blocking on a FIFO or device, and refuses files
// larger than maxBytes before allocating. Ok means every byte the file's size promised: a read
// the medium fails, or a file that ends early (a scratched sector, a stick pulled out, a file
// that went while it was read), is IoError with *out left empty and *failedAt (when given) the
// offset of the first byte that could not be read; -1 when opening or examining the file failed.
ReadStatus readWholeFile(const QString& nativePath, qint64 maxBytes, QByteArray* out,
                         qint64* failedAt = nullptr);

// Reads a regular file through to its end, keeping nothing, as readWholeFile judges it (with no
// size limit): for the author tool, which checks that the programs and documents the catalogue
// names can be read whole from the medium.
ReadStatus readThrough(const QString& nativePath, qint64* failedAt = nullptr);

}  // namespace dravix::platform
