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
// larger than maxBytes before allocating.
ReadStatus readWholeFile(const QString& nativePath, qint64 maxBytes, QByteArray* out);

}  // namespace dravix::platform
