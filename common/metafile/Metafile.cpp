/*
 * Tells the metafile formats apart by their leading bytes, hands the data to the matching parser,
 * and plays the parsed picture. Each call to play builds its own GdiPlayer from the stored setup,
 * so drawing state does not carry over between calls. Bitmap trouble met by record handlers goes
 * through drawableBitmap into that player's notes, and play turns what the player reports into the
 * returned damage.
 */
#include "common/metafile/Metafile.h"

#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {

Decoded<void> ParsedMetafile::play(QPainter& painter, const QRectF& target) const {
    // An empty target or an idle painter draws nothing and is not reported as damage.
    if (!painter.isActive() || !target.isValid()) return {};
    GdiPlayer player(&painter, target, setup_);
    playRecords(player);
    if (player.problem().isEmpty()) return {};
    return {Error{player.problemKind(), name_, 0, player.problem()}};
}

QImage drawableBitmap(GdiPlayer& dc, Result<QImage> decoded) {
    if (decoded) return std::move(decoded.value());
    dc.note(decoded.error().kind,
            QStringLiteral("a bitmap that cannot be drawn: ") + decoded.error().message);
    return QImage();
}

QImage drawableBitmap(GdiPlayer& dc, Result<Decoded<QImage>> decoded) {
    // A failed decode goes to the other overload, which notes the reason and returns a null image.
    if (!decoded) return drawableBitmap(dc, Result<QImage>(decoded.error()));
    if (const std::optional<Error>& damage = decoded->damage)
        dc.note(damage->kind, QStringLiteral("a bitmap drawn in part: ") + damage->message);
    return std::move(decoded->value);
}

Result<std::shared_ptr<const Metafile>> parseMetafile(const QByteArray& bytes,
                                                      const QString& displayName,
                                                      const MetafileOptions& options) {
    ByteReader r = ByteReader::of(bytes);
    const uint32_t first = r.u32();
    if (r.ok() && first == wmf::kPlaceableKey) return parseWmf(bytes, displayName, options);

    // The first field alone is a weak sign, so the signature at byte 40 must match as well.
    ByteReader s = ByteReader::of(bytes).tail(40);
    if (first == emf::EMR_HEADER && s.u32() == emf::kSignature && s.ok())
        return parseEmf(bytes, displayName, options);

    // A plain WMF starts with its META_HEADER: type 1 (memory) or 2 (disk), 9 words long.
    ByteReader h = ByteReader::of(bytes);
    const uint16_t type = h.u16();
    const uint16_t headerWords = h.u16();
    if (h.ok() && (type == 1 || type == 2) && headerWords == 9)
        return parseWmf(bytes, displayName, options);

    // 18 bytes is the length of a META_HEADER; anything shorter counts as cut short.
    return Error{bytes.size() < 18 ? ErrorKind::Truncated : ErrorKind::Unsupported, displayName, 0,
                 QStringLiteral("not a Windows metafile (WMF or EMF)")};
}

}  // namespace dravix::metafile
