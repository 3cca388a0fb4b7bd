#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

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

ReadStatus readWholeFile(const QString& nativePath, qint64 maxBytes, QByteArray* out,
                         qint64* failedAt) {
    out->clear();
    if (failedAt) *failedAt = -1;
    const QByteArray name = QFile::encodeName(nativePath);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::NotFound : ReadStatus::IoError;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadStatus::IoError;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadStatus::NotRegularFile;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    out->resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < out->size()) {
        const ssize_t n = ::read(fd, out->data() + done, size_t(out->size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A failed read, or an end before the size the file gave: what came is only a part,
        // and a part of a catalogue or a picture must never pass for the whole of it.
        if (n <= 0) {
            ::close(fd);
            out->clear();
            if (failedAt) *failedAt = done;
            return ReadStatus::IoError;
        }
        done += n;
    }
    ::close(fd);
    return ReadStatus::Ok;
}

ReadStatus readThrough(const QString& nativePath, qint64* failedAt) {
    if (failedAt) *failedAt = -1;
    const QByteArray name = QFile::encodeName(nativePath);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::NotFound : ReadStatus::IoError;
    struct stat st {};
    ReadStatus status = ReadStatus::Ok;
    if (::fstat(fd, &st) != 0) {
        status = ReadStatus::IoError;
    } else if (!S_ISREG(st.st_mode)) {
        status = ReadStatus::NotRegularFile;
    } else {
        constexpr size_t kChunk = 1 << 20;
        QByteArray buffer(qsizetype(kChunk), Qt::Uninitialized);
        off_t done = 0;
        while (done < st.st_size) {
            const ssize_t n = ::read(fd, buffer.data(), size_t(std::min<off_t>(kChunk, st.st_size - done)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                status = ReadStatus::IoError;
                if (failedAt) *failedAt = done;
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    return status;
}

}  // namespace dravix::platform
