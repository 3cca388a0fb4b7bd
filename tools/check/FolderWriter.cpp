/*
 * Copies a list of disc entries into a real folder, making folders and writing files in the order
 * given. A folder must come before the files in it, since opening a file makes no folders.
 * writeFolder shares one buffer and one byte count among the copyInto calls and notes in Made what
 * it creates, so that a stop asked for through `progress` can undo it.
 */
#include "tools/check/FolderWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace dravix::check {

namespace {

Error failed(const QString& path, const QString& what) {
    return {ErrorKind::IoError, path, 0,
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), what)};
}

// Content held in memory is written in one go, without touching `done` or `progress`; only files
// with a source count.
std::optional<Error> copyInto(QFile& out, const DiscEntry& e, QByteArray& buffer, qint64& done,
                              const IsoProgress& progress) {
    if (e.source.isEmpty()) {
        if (out.write(e.content) != e.content.size())
            return failed(out.fileName(), out.errorString());
        return std::nullopt;
    }
    QFile in(e.source);
    if (!in.open(QIODevice::ReadOnly)) return failed(e.source, in.errorString());
    // Reads up to the size the entry holds. A file that has become shorter since gives n = 0
    // before `left` reaches 0, which is an error.
    for (qint64 left = e.size; left > 0;) {
        const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n <= 0 || out.write(buffer.constData(), n) != n)
            return failed(e.source, QStringLiteral("could not be copied whole (%1)")
                                        .arg(n <= 0 ? in.errorString() : out.errorString()));
        left -= n;
        done += n;
        if (progress && !progress(0, done))
            return failed(out.fileName(), QStringLiteral("interrupted"));
    }
    return std::nullopt;
}

// What the writer made, in order: taken away again when it is stopped, since a stick left half
// written looks whole.
class Made {
  public:
    bool folder(const QString& path) {
        // Asked before mkpath, which also succeeds on a folder already there. Such a folder is not
        // noted, so takeAway leaves it alone.
        const bool existed = QFileInfo(path).isDir();
        if (!QDir().mkpath(path)) return false;
        if (!existed) paths_.push_back(path);
        return true;
    }
    void file(const QString& path) { paths_.push_back(path); }
    void takeAway() {
        // Backwards, so that files go before the folder holding them: rmdir removes only an empty
        // one.
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it)
            if (!QFile::remove(*it)) QDir().rmdir(*it);
        paths_.clear();
    }

  private:
    std::vector<QString> paths_;
};

}  // namespace

Result<qint64> writeFolder(const QString& base, const std::vector<DiscEntry>& entries,
                           const IsoProgress& progress) {
    qint64 done = 0;
    Made made;
    if (!made.folder(base)) return failed(base, QStringLiteral("cannot be made"));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool stopped = false;
    // copyInto returns an Error for a stop and for a failure alike; `stopped` tells them apart.
    const IsoProgress watched = [&](int stage, qint64 n) {
        stopped = progress && !progress(stage, n);
        return !stopped;
    };
    for (const DiscEntry& e : entries) {
        const QString to = base + QLatin1Char('/') + e.path;
        if (e.folder) {
            if (!made.folder(to)) return failed(to, QStringLiteral("cannot be made"));
            continue;
        }
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly)) return failed(to, out.errorString());
        made.file(to);
        if (std::optional<Error> error = copyInto(out, e, buffer, done, watched)) {
            // Windows does not remove a file that is still open.
            out.close();
            if (stopped) made.takeAway();
            return *error;
        }
        // Bytes still buffered would be written after the date is set and change it again.
        if (!out.flush()) return failed(to, out.errorString());
        // Set while open: that is how Qt sets it.
        out.setFileTime(QDateTime::fromSecsSinceEpoch(e.mtime, Qt::UTC),
                        QFileDevice::FileModificationTime);
        out.close();
        // Qt's flags are hexadecimal digits for owner, user, group and others, so 0x7755 matches
        // mode 0755.
        out.setPermissions(e.mode & 0100 ? QFileDevice::Permissions(0x7755)
                                         : QFileDevice::Permissions(0x6644));
    }
    return done;
}

}  // namespace dravix::check
