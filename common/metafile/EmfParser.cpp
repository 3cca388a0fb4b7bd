/*
 * Checks an EMF's header, indexes its records and settles the size of the picture. The records are
 * walked twice, first to validate and count them, then to store them, so memory is reserved only
 * for a count within the limit. The frame comes from the header's frame, else from its bounds,
 * else from a trial playback of the stored records, and goes into the setup together with the
 * device scale. The natural size in 96 dpi pixels follows from both.
 */
#include <cmath>

#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {
namespace {

Error error(ErrorKind kind, const QString& name, const QString& message) {
    return Error{kind, name, 0, message};
}

int side(double px) {
    // Clamped while still a double, so that a value beyond the int range never reaches the cast.
    return int(std::clamp(std::round(std::abs(px)), 1.0, double(kMaxNaturalSide)));
}

// Device pixels per millimetre of the reference device, when the header gives a sane one.
double perMm(int32_t pixels, int32_t millimetres) {
    if (pixels <= 0 || millimetres <= 0) return 96 / 25.4;
    // The result later serves as a divisor, so it must not be zero. 1920 pixels over 508 mm give
    // 3.78, about the 96 dpi fallback.
    const double v = double(pixels) / millimetres;
    return v >= 0.01 && v <= 1e4 ? v : 96 / 25.4;
}

}  // namespace

// An EMF: EMR_HEADER (bounds in device pixels, frame in 0.01 mm, the reference device's size
// in pixels and millimetres), then records of Size bytes up to EMR_EOF.
Result<std::shared_ptr<const Metafile>> parseEmf(const QByteArray& bytes, const QString& name,
                                                 const MetafileOptions& options) {
    auto mf = std::make_shared<EmfMetafile>();
    mf->name_ = name;
    mf->setup_.jpeg = options.jpeg;
    // The index stores offsets into these bytes, so they are kept beside it.
    mf->bytes_ = bytes;
    ByteReader r = ByteReader::of(bytes);
    r.u32();
    const uint32_t headerSize = r.u32();
    const int32_t bl = r.i32(), bt = r.i32(), br = r.i32(), bb = r.i32();
    const int32_t fl = r.i32(), ft = r.i32(), fr = r.i32(), fb = r.i32();
    r.skip(4 + 4 + 4 + 4);  // signature, version, bytes, records
    r.u16();                // handles: the table grows as records name slots
    r.skip(2 + 4 + 4 + 4);  // reserved, description, palette entries
    const int32_t devX = r.i32(), devY = r.i32(), mmX = r.i32(), mmY = r.i32();
    if (!r.ok()) return error(ErrorKind::Truncated, name, QStringLiteral("EMR_HEADER cut short"));
    if (headerSize < uint32_t(emf::kMinHeaderSize) || headerSize > uint64_t(bytes.size()))
        return error(ErrorKind::Malformed, name, QStringLiteral("EMR_HEADER has a wrong size"));

    qint64 count = 0;
    for (const bool keep : {false, true}) {
        r.seek(0);
        if (keep) mf->records_.reserve(size_t(count));
        while (r.remaining() > 0) {
            const qint64 at = r.pos();
            if (r.remaining() < 8)
                return error(ErrorKind::Truncated, name,
                             QStringLiteral("record at offset %1 cut short").arg(at));
            const uint32_t type = r.u32();
            const qint64 size = r.u32();
            // A size of 0 would hold the walk at the same offset for ever.
            if (size < 8)
                return error(ErrorKind::Malformed, name,
                             QStringLiteral("record at offset %1 is smaller than its header").arg(at));
            // Type and size are already consumed, hence the 8: a 20-byte record ending the file
            // leaves 12, and 12 + 8 still admits it.
            if (size > r.remaining() + 8)
                return error(ErrorKind::Truncated, name,
                             QStringLiteral("record %1 at offset %2 runs past the end of the file")
                                 .arg(type)
                                 .arg(at));
            if (keep)
                mf->records_.push_back(RecordRef{type, uint32_t(at), uint32_t(size)});
            else if (++count > kMaxRecords)
                return tooManyRecords(name);
            if (type == emf::EMR_EOF) break;
            r.seek(at + size);
        }
    }

    const double pmX = perMm(devX, mmX), pmY = perMm(devY, mmY);
    const QRectF frameMm = QRectF(QPointF(fl, ft), QPointF(fr, fb)).normalized();
    // The bounds are inclusive, so 0 to 99 is 100 pixels wide; adding in double cannot overflow.
    const QRectF bounds =
        QRectF(QPointF(bl, bt), QPointF(double(br) + 1, double(bb) + 1)).normalized();
    QRectF frame;  // device pixels
    if (frameMm.width() > 0 && frameMm.height() > 0) {
        frame = QRectF(frameMm.x() * pmX / 100, frameMm.y() * pmY / 100,
                       frameMm.width() * pmX / 100, frameMm.height() * pmY / 100);
    } else if (br >= bl && bb >= bt) {
        frame = bounds;
    } else {
        QRectF drawn;
        mf->setup_.frame = QRectF(0, 0, 1, 1);
        // This run has no painter and collects the covered area in drawn. It needs the records
        // stored above, and its 1 by 1 frame is replaced below.
        GdiPlayer pass(nullptr, QRectF(0, 0, 1, 1), mf->setup_, &drawn);
        mf->playRecords(pass);
        frame = drawn.width() >= 1 && drawn.height() >= 1 ? drawn : QRectF(0, 0, 100, 100);
    }
    mf->setup_.frame = frame;
    mf->setup_.devicePerMmX = pmX;
    mf->setup_.devicePerMmY = pmY;
    // A frame 21000 units wide is 210 mm: 210 * 96 / 25.4 = 793.7, so 794 pixels.
    mf->natural_ =
        QSize(side(frame.width() / pmX * 96 / 25.4), side(frame.height() / pmY * 96 / 25.4));
    return std::shared_ptr<const Metafile>(std::move(mf));
}

}  // namespace dravix::metafile
