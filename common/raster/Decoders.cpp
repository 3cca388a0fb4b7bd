/*
 * Ties each picture format to a name, its extensions and a decoder in one constant table, and
 * adapts the BMP, PNG and GIF readers to the signature that table needs. The lookups by format and
 * by extension, and the list of known extensions, all scan the same table, so a changed row
 * reaches them together. A decoder returns either an error naming the file or an image, with any
 * damage that was read past.
 */
#include "common/raster/Decoders.h"

#include <QStringList>
#include <optional>

#include "common/PixelBudget.h"
#include "common/raster/Dib.h"
#include "common/raster/Gif.h"
#include "common/raster/Ico.h"
#include "common/raster/QtReader.h"
#include "common/raster/Sniff.h"

namespace dravix::raster {
namespace {

// decodeBmpFile sees only bytes and leaves the file name empty, so the name is added here on both
// paths: to an error, and to the damage that accompanies a usable image.
Result<Decoded<QImage>> decodeBmp(const QByteArray& bytes, const QString& file) {
    auto decoded = decodeBmpFile(bytes);
    if (!decoded) return inFile(decoded.error(), file);
    Decoded<QImage> out{normalised(std::move(decoded->value)), std::move(decoded->damage)};
    if (out.damage) out.damage->file = file;
    return out;
}

// PNG and GIF through Qt's readers, the size the header claims held to the budget first.
Result<Decoded<QImage>> decodeWithQt(const QByteArray& bytes, const QString& file, bool png) {
    const ByteReader v = ByteReader::of(bytes);
    const QString label = png ? QStringLiteral("PNG") : QStringLiteral("GIF");
    const std::optional<Dimensions> claimed = png ? pngDimensions(v) : gifDimensions(v);
    // Checked before Qt decodes, so an oversized claim is refused without reading the pixels. When
    // no size can be found, the check is skipped and Qt's reader decides.
    if (claimed && overPixelBudget(claimed->width, claimed->height))
        return Error{ErrorKind::TooLarge, file, 0,
                     budgetMessage(QStringLiteral("the ") + label + QStringLiteral(" header"),
                                   claimed->width, claimed->height)};
    auto image = readPictureWithQt(bytes, png ? "png" : "gif", label, file);
    if (!image) return image.error();
    // Even after Qt has delivered an image, a GIF whose first frame is incomplete becomes an
    // error, not damage.
    if (!png && !gifFirstFrameWhole(v))
        return Error{ErrorKind::Truncated, file, 0,
                     QStringLiteral("the GIF data are cut short: the file ends inside its first "
                                    "picture")};
    return Decoded<QImage>{std::move(image.value()), std::nullopt};
}

Result<Decoded<QImage>> decodePng(const QByteArray& bytes, const QString& file) {
    return decodeWithQt(bytes, file, true);
}

Result<Decoded<QImage>> decodeGif(const QByteArray& bytes, const QString& file) {
    return decodeWithQt(bytes, file, false);
}

// Row order is the order knownExtensions lists. Check decode for null before calling it.
constexpr FormatEntry kFormats[] = {
    {PictureFormat::Bmp, "bmp", {"bmp", nullptr}, &decodeBmp},
    {PictureFormat::Ico, "ico", {"ico", nullptr}, &decodeIcon},
    {PictureFormat::Wmf, "wmf", {"wmf", nullptr}, nullptr},
    {PictureFormat::Emf, "emf", {"emf", nullptr}, nullptr},
    {PictureFormat::Jpeg, "jpeg", {"jpg", "jpeg"}, nullptr},
    {PictureFormat::Png, "png", {"png", nullptr}, &decodePng},
    {PictureFormat::Gif, "gif", {"gif", nullptr}, &decodeGif},
};

}  // namespace

std::span<const FormatEntry> pictureFormats() {
    return kFormats;
}

const FormatEntry* formatEntry(PictureFormat format) {
    for (const FormatEntry& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

QString knownExtensions() {
    QStringList all;
    for (const FormatEntry& f : kFormats)
        for (const char* e : f.extensions)
            if (e) all << QLatin1String(e);
    return all.join(QStringLiteral(", "));
}

}  // namespace dravix::raster

namespace dravix {

QString pictureFormatName(PictureFormat f) {
    const raster::FormatEntry* entry = raster::formatEntry(f);
    return entry ? QLatin1String(entry->name) : QString();
}

// "JPEG" matches the second slot of its row; ".png", with its dot, matches nothing and gives None.
PictureFormat pictureFormatForExtension(const QString& extension) {
    for (const raster::FormatEntry& f : raster::pictureFormats())
        for (const char* e : f.extensions)
            if (e && extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return f.format;
    return PictureFormat::None;
}

}  // namespace dravix
