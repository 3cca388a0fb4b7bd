#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravix::platform {

NativeLookup lookupNative(const QString& cataloguePath) {
    NativeLookup r;
    QString plain = cataloguePath;
    plain.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (plain.isEmpty()) return r;
    // As Windows resolves a path: "." and ".." by the text alone, so that a folder named before
    // ".." need not exist, and doubled separators count once.
    plain = QDir::cleanPath(plain);
    r.path = plain;
    if (QFileInfo::exists(plain)) {
        r.exists = true;
        return r;
    }
    // Walk component by component; a ".." left at the start is applied to the folder reached.
    const bool absolute = plain.startsWith(QLatin1Char('/'));
    QString current = absolute ? QStringLiteral("/") : QDir::currentPath();
    const QStringList parts = plain.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).dir().absolutePath();
            if (current.isEmpty()) current = QStringLiteral("/");
            continue;
        }
        QString candidate = QDir(current).filePath(part);
        if (!QFileInfo::exists(candidate)) {
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString match;
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            }
            if (match.isEmpty()) return r;  // not there in any case
            candidate = QDir(current).filePath(match);
            r.caseMismatch = true;
        }
        current = candidate;
    }
    r.path = current;
    r.exists = true;
    return r;
}

namespace {

// Opens a file for reading, with its size: only a regular file, since a pipe or a device could
// hold a read for ever. On anything but Ok nothing is left open.
ReadStatus openRegular(const QString& nativePath, int* fd, qint64* size) {
    const QByteArray name = QFile::encodeName(nativePath);
    *fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (*fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::NotFound : ReadStatus::IoError;
    struct stat st {};
    const ReadStatus status = ::fstat(*fd, &st) != 0 ? ReadStatus::IoError
                              : !S_ISREG(st.st_mode) ? ReadStatus::NotRegularFile
                                                     : ReadStatus::Ok;
    if (status != ReadStatus::Ok) {
        ::close(*fd);
        *fd = -1;
        return status;
    }
    *size = st.st_size;
    return ReadStatus::Ok;
}

// Reads the size bytes the file gave, in order; place(done) says where the next piece goes and
// how much room it has there. A failed read, or an end before that size, is an IoError at the
// byte where it happened: what came is only a part, and a part of a catalogue or a picture must
// never pass for the whole of it.
template <typename Place>
ReadStatus readAll(int fd, qint64 size, qint64* failedAt, Place place) {
    qint64 done = 0;
    while (done < size) {
        const auto [to, room] = place(done);
        const ssize_t n = ::read(fd, to, size_t(std::min<qint64>(room, size - done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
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
    int fd = -1;
    qint64 size = 0;
    ReadStatus status = openRegular(nativePath, &fd, &size);
    if (status != ReadStatus::Ok) return status;
    if (size > maxBytes) {
        status = ReadStatus::TooLarge;
    } else {
        out->resize(qsizetype(size));
        status = readAll(fd, size, failedAt, [&](qint64 done) {
            return std::pair(out->data() + done, qint64(out->size() - done));
        });
        if (status != ReadStatus::Ok) out->clear();
    }
    ::close(fd);
    return status;
}

ReadStatus readThrough(const QString& nativePath, qint64* failedAt) {
    if (failedAt) *failedAt = -1;
    int fd = -1;
    qint64 size = 0;
    ReadStatus status = openRegular(nativePath, &fd, &size);
    if (status != ReadStatus::Ok) return status;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer(qsizetype(kChunk), Qt::Uninitialized);
    status = readAll(fd, size, failedAt, [&](qint64) { return std::pair(buffer.data(), kChunk); });
    ::close(fd);
    return status;
}

}  // namespace dravix::platform
