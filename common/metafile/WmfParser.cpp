/*
 * Turns the bytes of a WMF into a table of record positions and the setup needed to play them.
 * After the headers, the records are walked twice, once to check and count them and once to store
 * them. The frame is then the placeable box, the first usable window, or the area measured by a
 * trial playing, which is why the table has to be filled before the frame is chosen. The final
 * scale and natural size are worked out from that frame last.
 */
#include <cmath>

#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {
namespace {

Error error(ErrorKind kind, const QString& name, const QString& message) {
    return Error{kind, name, 0, message};
}

// Converts a length in file units to pixels at 96 per inch: 2880 units at 1440 per inch give 192.
// The lower clamp keeps a very thin picture at least one pixel wide or high.
int sideFrom(double units, double unitsPerInch) {
    const double px = std::round(std::abs(units) * 96.0 / unitsPerInch);
    return int(std::clamp(px, 1.0, double(kMaxNaturalSide)));
}

}  // namespace

// A WMF: optional placeable header (key, bounding box, units per inch), META_HEADER, then
// records of RecordSize words up to META_EOF.
Result<std::shared_ptr<const Metafile>> parseWmf(const QByteArray& bytes, const QString& name,
                                                 const MetafileOptions& options) {
    auto mf = std::make_shared<WmfMetafile>();
    mf->name_ = name;
    mf->setup_.jpeg = options.jpeg;
    mf->bytes_ = bytes;
    ByteReader r = ByteReader::of(bytes);

    bool placeable = false;
    QRectF box;
    double unitsPerInch = 96;
    if (r.u32() == wmf::kPlaceableKey) {
        placeable = true;
        r.u16();  // HWmf
        const int16_t left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
        const uint16_t inch = r.u16();
        r.skip(6);  // reserved, checksum
        if (!r.ok())
            return error(ErrorKind::Truncated, name, QStringLiteral("placeable header cut short"));
        // The corners may be stored in either order, so the box is turned to a positive width and
        // height.
        box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        // The value is a divisor further down, so a zero is replaced.
        unitsPerInch = inch != 0 ? inch : 1440;
    } else {
        // The four bytes tested for the key are the start of META_HEADER here and must be read
        // again.
        r.seek(0);
    }

    const qint64 headerAt = r.pos();
    const uint16_t type = r.u16();
    const uint16_t headerWords = r.u16();
    r.u16();  // version
    r.u32();  // size in words: often wrong, the records tell
    const uint16_t objects = r.u16();
    r.skip(6);  // largest record, unused member count
    if (!r.ok()) return error(ErrorKind::Truncated, name, QStringLiteral("META_HEADER cut short"));
    if ((type != 1 && type != 2) || headerWords != 9)
        return error(ErrorKind::Malformed, name, QStringLiteral("META_HEADER is not a WMF header"));
    r.seek(headerAt + wmf::kHeaderSize);

    const qint64 firstRecord = r.pos();
    qint64 count = 0;
    for (const bool keep : {false, true}) {
        r.seek(firstRecord);
        if (keep) mf->records_.reserve(size_t(count));
        while (r.remaining() > 0) {
            const qint64 at = r.pos();
            if (r.remaining() < 6)
                return error(ErrorKind::Truncated, name,
                             QStringLiteral("record at offset %1 cut short").arg(at));
            // Sizes are stored in 16-bit words; widening before the doubling keeps a huge value
            // from wrapping round to a small one.
            const qint64 size = qint64(r.u32()) * 2;
            const uint16_t function = r.u16();
            // This also guarantees progress: a size of zero would leave the loop at the same
            // offset for good.
            if (size < 6)
                return error(ErrorKind::Malformed, name,
                             QStringLiteral("record at offset %1 is smaller than its header").arg(at));
            // The six header bytes are already consumed, so they are added back. For a record at
            // offset 18 of a 40-byte file, 16 bytes remain and the largest size accepted is 22.
            if (size > r.remaining() + 6)
                return error(ErrorKind::Truncated, name,
                             QStringLiteral("record 0x%1 at offset %2 runs past the end of the file")
                                 .arg(function, 4, 16, QLatin1Char('0'))
                                 .arg(at));
            if (keep)
                mf->records_.push_back(RecordRef{function, uint32_t(at), uint32_t(size)});
            else if (++count > kMaxRecords)
                return tooManyRecords(name);
            // META_EOF itself is counted and kept, and bytes after it are ignored. A file without
            // one simply ends with its last record.
            if (function == wmf::META_EOF) break;
            r.seek(at + size);
        }
    }

    // A plain WMF has no frame of its own: its first window, or else what it draws.
    if (!placeable || box.width() <= 0 || box.height() <= 0) {
        std::optional<QPointF> org, ext;
        for (const RecordRef& rec : mf->records_) {
            if (rec.type != wmf::META_SETWINDOWORG && rec.type != wmf::META_SETWINDOWEXT) continue;
            // Skips the record's size and function; y is stored before x.
            ByteReader p = mf->recordReader(rec).tail(6);
            const int16_t y = p.i16(), x = p.i16();
            if (!p.ok()) continue;
            if (rec.type == wmf::META_SETWINDOWORG && !org) org = QPointF(x, y);
            if (rec.type == wmf::META_SETWINDOWEXT && !ext && x != 0 && y != 0) ext = QPointF(x, y);
        }
        if (ext) {
            const QPointF o = org.value_or(QPointF());
            // Extents may be negative: origin (0, 100) with extent (200, -100) becomes a box from
            // (0, 0) to (200, 100).
            box = QRectF(o, o + *ext).normalized();
        } else {
            QRectF drawn;
            mf->setup_.frame = QRectF(0, 0, 1, 1);
            mf->setup_.wmfDefaults = true;
            // A trial playing without a painter, which gathers the extent of the drawing in drawn.
            GdiPlayer bounds(nullptr, QRectF(0, 0, 1, 1), mf->setup_, &drawn);
            mf->playRecords(bounds);
            box = drawn.isValid() && drawn.width() >= 1 && drawn.height() >= 1
                      ? drawn
                      : QRectF(0, 0, 100, 100);
        }
        if (!placeable) {
            // Without a placeable header the units are unknown: pixels, unless that makes a
            // picture no screen shows, in which case the twips of Windows 3 era programs.
            unitsPerInch = std::max(box.width(), box.height()) > 4096 ? 1440 : 96;
        }
    }

    mf->setup_.frame = box;
    mf->setup_.devicePerMmX = mf->setup_.devicePerMmY = unitsPerInch / 25.4;
    mf->setup_.wmfDefaults = true;
    mf->setup_.objectSlots = std::min<int>(objects, GdiPlayer::kMaxObjects);
    // A frame 5000 units wide at 1440 per inch comes out 333 pixels wide.
    mf->natural_ = QSize(sideFrom(box.width(), unitsPerInch), sideFrom(box.height(), unitsPerInch));
    return std::shared_ptr<const Metafile>(std::move(mf));
}

}  // namespace dravix::metafile
