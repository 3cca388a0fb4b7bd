#include "tools/check/IsoImage.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace dravix::check {

namespace {

constexpr qint64 kSector = 2048;

// Handed to libarchive by address, so it has to outlive the writing. `stopped` lets writeIso tell
// a stop asked for by the caller from a failed write.
struct Sink {
    QFile* out;
    const IsoProgress* progress;
    qint64 written = 0;
    bool stopped = false;
};

// libarchive's write callback: -1 makes the running archive call fail, and the error set here is
// what archiveError then reports. A short write counts as a failure. An empty progress function is
// tested for first, since calling one would throw.
la_ssize_t writeBlock(struct archive* a, void* data, const void* buffer, size_t length) {
    auto* sink = static_cast<Sink*>(data);
    if (sink->out->write(static_cast<const char*>(buffer), qint64(length)) != qint64(length)) {
        archive_set_error(a, EIO, "%s", qPrintable(sink->out->errorString()));
        return -1;
    }
    sink->written += qint64(length);
    if (*sink->progress && !(*sink->progress)(1, sink->written)) {
        sink->stopped = true;
        archive_set_error(a, EINTR, "stopped");
        return -1;
    }
    return la_ssize_t(length);
}

QString archiveError(struct archive* a) {
    const char* s = archive_error_string(a);
    return s && *s ? QString::fromLocal8Bit(s)
                   : QStringLiteral("the ISO 9660 writer failed (a name it cannot convert?)");
}

// ISO 9660 9.1.5: years since 1900, month, day, hour, minute, second, offset from GMT (15 min).
void recordingTime(unsigned char* p, qint64 t) {
    // Seven bytes, in UTC, hence the offset of 0. The year has one byte: 2024 is stored as 124,
    // and years outside 1900 to 2155 are held at the nearest end.
    const QDateTime d = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
    p[0] = static_cast<unsigned char>(std::clamp(d.date().year() - 1900, 0, 255));
    p[1] = static_cast<unsigned char>(d.date().month());
    p[2] = static_cast<unsigned char>(d.date().day());
    p[3] = static_cast<unsigned char>(d.time().hour());
    p[4] = static_cast<unsigned char>(d.time().minute());
    p[5] = static_cast<unsigned char>(d.time().second());
    p[6] = 0;
}

// ISO 9660 8.4.26.1: "YYYYMMDDHHMMSScc" and the offset from GMT.
void volumeTime(unsigned char* p, qint64 t) {
    const QByteArray s = QDateTime::fromSecsSinceEpoch(t, Qt::UTC)
                             .toString(QStringLiteral("yyyyMMddHHmmss00"))
                             .toLatin1();
    // Sixteen digits without a terminating zero, the last two being hundredths; with the offset
    // byte the field is 17 bytes long.
    std::memcpy(p, s.constData(), std::min<size_t>(16, size_t(s.size())));
    p[16] = 0;
}

// ISO 9660 stores these numbers twice, little-endian first, so reading the first four bytes is
// enough on any machine. Each byte is widened before the shift to keep a high top byte out of the
// sign bit.
quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

class TimeSettler {
  public:
    TimeSettler(QFile& f, qint64 t) : f_(f), t_(t) { recordingTime(stamp_, t); }

    Result<int> run() {
        const qint64 total = f_.size();
        struct Tree {
            quint32 root, size;
            bool rockRidge;
        };
        std::vector<Tree> trees;
        qint64 sector = 16;
        for (;; ++sector) {
            if (sector > 64 || (sector + 1) * kSector > total)
                return fail(ErrorKind::Malformed, "no volume descriptor set terminator");
            QByteArray vd = read(sector * kSector, kSector);
            auto* b = reinterpret_cast<unsigned char*>(vd.data());
            if (vd.size() != kSector || std::memcmp(b + 1, "CD001", 5) != 0)
                return fail(ErrorKind::Malformed, "no volume descriptor");
            if (b[0] == 255) break;
            if (b[0] == 1 || b[0] == 2) {
                for (int at : {813, 830, 864}) volumeTime(b + at, t_);
                std::memcpy(b + 156 + 18, stamp_, 7);
                trees.push_back({le32(b + 156 + 2), le32(b + 156 + 10), b[0] == 1});
                if (!write(sector * kSector, vd)) return fail(ErrorKind::IoError, "cannot write");
            }
        }
        // The block after the set: "INFO " and the writer's clock as ctime() spells it.
        QByteArray info = read((sector + 1) * kSector, 5 + 24);
        if (info.startsWith("INFO ")) {
            const QByteArray when = QDateTime::fromSecsSinceEpoch(t_, Qt::UTC)
                                        .toString(QStringLiteral("ddd MMM d HH:mm:ss yyyy"))
                                        .toLatin1();
            // ctime() pads the day to two places with a space.
            QByteArray c = when.left(8) + (when.mid(8).indexOf(' ') == 1 ? " " : "") + when.mid(8);
            c = c.leftJustified(24, ' ', true);
            if (!write((sector + 1) * kSector + 5, c))
                return fail(ErrorKind::IoError, "cannot write");
        }
        for (const Tree& tree : trees)
            if (!walk(tree.root, tree.size, tree.rockRidge)) return error_;
        return settled_;
    }

  private:
    Error fail(ErrorKind kind, const char* what) {
        error_ = {kind, f_.fileName(), 0, QString::fromLatin1(what)};
        return error_;
    }
    bool failed(ErrorKind kind, const char* what) {
        fail(kind, what);
        return false;
    }

    // A range outside the file gives an empty array and a failed read may give a short one, so
    // callers compare the size with what they asked for.
    QByteArray read(qint64 at, qint64 n) {
        if (at < 0 || n < 0 || at + n > f_.size() || !f_.seek(at)) return {};
        return f_.read(n);
    }
    bool write(qint64 at, const QByteArray& bytes) {
        return f_.seek(at) && f_.write(bytes) == bytes.size();
    }

    // Every record that names a folder the writer made up (the root, and "rr_moved" where it
    // moved deep folders to) carries its clock: in the record's date and in its Rock Ridge
    // time stamps.
    bool walk(quint32 root, quint32 rootSize, bool rockRidge) {
        QSet<quint32> madeUp{root};
        QSet<quint32> seen{root};
        std::deque<std::pair<quint32, quint32>> folders{{root, rootSize}};
        while (!folders.empty()) {
            const auto [extent, size] = folders.front();
            folders.pop_front();
            if (seen.size() > 2'000'000) return failed(ErrorKind::TooLarge, "too many folders");
            QByteArray dir = read(qint64(extent) * kSector, size);
            if (dir.size() != qint64(size))
                return failed(ErrorKind::Truncated, "a folder lies outside the image");
            auto* b = reinterpret_cast<unsigned char*>(dir.data());
            bool changed = false;
            for (qint64 o = 0; o < dir.size();) {
                const int len = b[o];
                if (len == 0) {  // records do not cross a sector: the rest of it is empty
                    o = (o / kSector + 1) * kSector;
                    continue;
                }
                // The name (from byte 33) lies within its record, or the record is damaged.
                if (len < 34 || o + len > dir.size() || 33 + b[o + 32] > len)
                    return failed(ErrorKind::Malformed, "a damaged folder record");
                unsigned char* r = b + o;
                const quint32 at = le32(r + 2);
                const int nameLength = r[32];
                const bool folder = r[25] & 2;
                const QByteArray name(reinterpret_cast<const char*>(r + 33), nameLength);
                const bool self = nameLength == 1 && (r[33] == 0 || r[33] == 1);
                if (folder && !self && extent == root && name.startsWith("RR_MOVED"))
                    madeUp.insert(at);
                if (madeUp.contains(at)) {
                    std::memcpy(r + 18, stamp_, 7);
                    changed = true;
                    ++settled_;
                    const int su = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
                    if (rockRidge && su < len && !settleStamps(r + su, len - su, 0)) return false;
                }
                if (folder && !self && !seen.contains(at)) {
                    seen.insert(at);
                    folders.emplace_back(at, le32(r + 10));
                }
                o += len;
            }
            if (changed && !write(qint64(extent) * kSector, dir))
                return failed(ErrorKind::IoError, "cannot write");
        }
        return true;
    }

    // SUSP entries (signature, length, version, data); "TF" holds the time stamps, "CE" goes on
    // in another block.
    bool settleStamps(unsigned char* p, qint64 n, int depth) {
        for (qint64 o = 0; o + 4 <= n;) {
            unsigned char* e = p + o;
            const int len = e[2];
            if (len < 4 || o + len > n) break;
            if (e[0] == 'T' && e[1] == 'F' && len >= 5) {
                const int each = (e[4] & 0x80) ? 17 : 7;
                for (int at = 5; at + each <= len; at += each) {
                    if (each == 7)
                        std::memcpy(e + at, stamp_, 7);
                    else
                        volumeTime(e + at, t_);
                }
            } else if (e[0] == 'C' && e[1] == 'E' && len >= 28 && depth < 8) {
                const qint64 at = qint64(le32(e + 4)) * kSector + le32(e + 12);
                const qint64 size = le32(e + 20);
                QByteArray more = read(at, size);
                if (more.size() == size && size > 0) {
                    if (!settleStamps(reinterpret_cast<unsigned char*>(more.data()), size,
                                      depth + 1))
                        return false;
                    if (!write(at, more)) return failed(ErrorKind::IoError, "cannot write");
                }
            } else if (e[0] == 'S' && e[1] == 'T') {
                break;
            }
            o += len;
        }
        return true;
    }

    QFile& f_;
    qint64 t_;
    unsigned char stamp_[7];
    int settled_ = 0;
    Error error_;
};

}  // namespace

Result<int> settleIsoTimes(QFile& image, qint64 time) {
    return TimeSettler(image, time).run();
}

// Works in whole sectors. One file of 5000 bytes with a path of 10 characters: 170 fixed, 3 of
// data, 2 for the root folder in both trees and 4 for path tables make 179 sectors, or 366592
// bytes.
qint64 estimateIsoSize(const std::vector<DiscEntry>& entries) {
    qint64 sectors = 16 + 4 + 150;  // system area, descriptors, the writer's padding
    qint64 records = 0;
    qint64 folders = 1;
    for (const DiscEntry& e : entries) {
        // A record in each tree: the ISO 9660 one with its Rock Ridge entries, the Joliet one.
        records += 33 + 40 + 2 * e.path.size() + 120;
        if (e.folder) {
            ++folders;
        } else {
            // Rounded up, as a file starts on a sector of its own: 2049 bytes take 2, an empty
            // file none.
            sectors += (e.size + kSector - 1) / kSector;
        }
    }
    sectors += 2 * folders + records / kSector + 4 * (1 + folders * 16 / kSector);
    return sectors * kSector;
}

namespace {

// The C library's character set for the writer's run alone, then the one the process had: the
// rest of the program reads text through Qt and wants the C library left as it was.
class Utf8Names {
  public:
    Utf8Names() {
        if (const char* now = std::setlocale(LC_CTYPE, nullptr)) before_ = now;
        // Windows' C library knows no UTF-8 locale: there the system's code page serves.
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
    }
    ~Utf8Names() { std::setlocale(LC_CTYPE, before_.empty() ? "C" : before_.c_str()); }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    std::string before_;
};

Error isoError(const QString& message) {
    return {ErrorKind::IoError, QString(), 0, message};
}

// Given up part way (an error, Ctrl+C), the writer is freed without its close, which would pad
// the file it was taking in out to its full size first (gigabytes of zeros for a large one) and
// then write the image's tables. After a close it has nothing left to do.
struct ArchiveFree {
    void operator()(struct archive* a) const {
        archive_write_fail(a);
        archive_write_free(a);
    }
};
using Archive = std::unique_ptr<struct archive, ArchiveFree>;

bool configure(struct archive* a, const IsoSettings& settings) {
    return archive_write_set_format_iso9660(a) == ARCHIVE_OK &&
           archive_write_set_option(a, "iso9660", "joliet", "1") == ARCHIVE_OK &&
           // Modes and owners as given (all owners 0 here), not the builder's.
           archive_write_set_option(a, "iso9660", "rockridge", "strict") == ARCHIVE_OK &&
           archive_write_set_option(a, "iso9660", "iso-level", settings.level3 ? "3" : "2") ==
               ARCHIVE_OK &&
           archive_write_set_option(a, "iso9660", "volume-id",
                                    settings.volumeId.toLatin1().constData()) == ARCHIVE_OK &&
           archive_write_set_bytes_in_last_block(a, 1) == ARCHIVE_OK;
}

// A warning from the header means the entry was left out (a name it cannot convert, a file too
// large for the level): not an image to call good.
bool writeHeader(struct archive* a, const DiscEntry& e) {
    struct archive_entry* ae = archive_entry_new();
    archive_entry_copy_pathname_w(ae, e.path.toStdWString().c_str());
    archive_entry_set_filetype(ae, e.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(ae, mode_t(e.mode));
    archive_entry_set_size(ae, e.folder ? 0 : e.size);
    archive_entry_set_mtime(ae, time_t(e.mtime), 0);
    archive_entry_set_atime(ae, time_t(e.mtime), 0);
    archive_entry_set_ctime(ae, time_t(e.mtime), 0);
    archive_entry_set_uid(ae, 0);
    archive_entry_set_gid(ae, 0);
    archive_entry_set_nlink(ae, e.folder ? 2 : 1);
    const int header = archive_write_header(a, ae);
    archive_entry_free(ae);
    return header == ARCHIVE_OK;
}

// One file's bytes into the image; `read` counts what all files gave so far. Empty when done.
std::optional<Error> writeData(struct archive* a, const DiscEntry& e, QByteArray& buffer,
                               qint64& read, const IsoProgress& progress) {
    const auto failed = [&](const QString& what) {
        return isoError(QStringLiteral("%1: %2").arg(e.path, what));
    };
    if (e.source.isEmpty()) {
        if (archive_write_data(a, e.content.constData(), size_t(e.content.size())) !=
            la_ssize_t(e.content.size()))
            return failed(archiveError(a));
        return std::nullopt;
    }
    QFile in(e.source);
    if (!in.open(QIODevice::ReadOnly))
        return isoError(QStringLiteral("%1: cannot be read: %2").arg(e.source, in.errorString()));
    qint64 left = e.size;
    while (left > 0) {
        const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n <= 0) break;
        if (archive_write_data(a, buffer.constData(), size_t(n)) != la_ssize_t(n))
            return failed(archiveError(a));
        left -= n;
        read += n;
        if (progress && !progress(0, read)) return isoError(QStringLiteral("stopped"));
    }
    // A file that shrank while read would leave the image holding its old length.
    if (left != 0 || !in.atEnd())
        return isoError(QStringLiteral("%1: %2").arg(
            e.source, left != 0
                          ? QStringLiteral("could not be read whole (%1)").arg(in.errorString())
                          : QStringLiteral("grew while it was being read")));
    return std::nullopt;
}

}  // namespace

Result<qint64> writeIso(QFile& out, const std::vector<DiscEntry>& entries,
                        const IsoSettings& settings, const IsoProgress& progress) {
    {
        // Names go to the writer as wide text: it makes the Joliet names from them, and the
        // Rock Ridge ones through the C library's character set, which must then be UTF-8.
        const Utf8Names names;
        Archive a(archive_write_new());
        if (!configure(a.get(), settings)) return isoError(archiveError(a.get()));
        Sink sink{&out, &progress};
        if (archive_write_open(a.get(), &sink, nullptr, writeBlock, nullptr) != ARCHIVE_OK)
            return isoError(archiveError(a.get()));
        qint64 read = 0;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (const DiscEntry& e : entries) {
            if (!writeHeader(a.get(), e))
                return isoError(QStringLiteral("%1: %2").arg(e.path, archiveError(a.get())));
            if (e.folder) continue;
            if (std::optional<Error> failed = writeData(a.get(), e, buffer, read, progress))
                return *failed;
        }
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            return isoError(sink.stopped ? QStringLiteral("stopped") : archiveError(a.get()));
    }
    if (!out.flush()) return isoError(out.errorString());
    const Result<int> settled = settleIsoTimes(out, settings.time);
    if (!settled || !out.flush())
        return isoError(QStringLiteral("cannot settle the image's dates: %1")
                            .arg(settled ? out.errorString() : settled.error().message));
    return out.size();
}

}  // namespace dravix::check
