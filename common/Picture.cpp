#include "common/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

#include "common/Paths.h"
#include "common/jpeg/Jpeg.h"
#include "common/metafile/Dib.h"
#include "common/metafile/Metafile.h"
#include "platform/FileFetch.h"
#include "platform/NativePath.h"

namespace dravix {

struct Picture::Data {
    PictureFormat format = PictureFormat::None;
    QSize size;
    QString file;
    QImage image;        // raster and icon pictures, decoded
    QByteArray encoded;  // a JPEG's compressed bytes
    std::shared_ptr<const metafile::Metafile> metafile;
    std::optional<Error> damage;  // found while loading; the picture shows what was read
};

namespace {

using metafile::ByteReader;

constexpr int kIconSize = 32;

ByteReader readerOf(const QByteArray& bytes) {
    return ByteReader::of(bytes);
}

bool startsWith(ByteReader r, const char* magic, qint64 length) {
    const auto bytes = r.bytes(length);
    return r.ok() && std::equal(magic, magic + length, reinterpret_cast<const char*>(bytes.data()));
}

uint32_t bigEndian32(ByteReader& r) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | r.u8();
    return v;
}

struct Dimensions {
    qint64 width = 0;
    qint64 height = 0;
};

// The sizes the headers claim, read before any reader allocates. nullopt when the header is
// not there: the reader itself then says what is wrong.
std::optional<Dimensions> pngDimensions(ByteReader v) {
    if (!startsWith(v, "\x89PNG\r\n\x1a\n", 8) || !startsWith(v.tail(12), "IHDR", 4))
        return std::nullopt;
    ByteReader r = v.tail(16);
    const uint32_t w = bigEndian32(r), h = bigEndian32(r);
    if (!r.ok()) return std::nullopt;
    return Dimensions{w, h};
}

std::optional<Dimensions> gifDimensions(ByteReader v) {
    if (!startsWith(v, "GIF87a", 6) && !startsWith(v, "GIF89a", 6)) return std::nullopt;
    ByteReader r = v.tail(6);
    const uint16_t w = r.u16(), h = r.u16();
    if (!r.ok()) return std::nullopt;
    return Dimensions{w, h};
}

// Whether the file holds its first picture whole: Qt's reader draws what it has of a GIF cut
// short, with no word that the rest is missing. Walks the blocks (GIF89a, "Data stream"): the
// colour table, extensions, the image descriptor with its table, and the image data's
// sub-blocks to their terminator.
bool gifFirstFrameWhole(ByteReader r) {
    r.skip(10);
    const uint8_t flags = r.u8();
    r.skip(2);
    if (flags & 0x80) r.skip(3ll << ((flags & 7) + 1));
    const auto subBlocks = [&r] {
        for (uint8_t n = r.u8(); r.ok() && n != 0; n = r.u8()) r.skip(n);
    };
    while (r.ok()) {
        const uint8_t introducer = r.u8();
        if (introducer == 0x21) {  // extension: label, then sub-blocks
            r.u8();
            subBlocks();
        } else if (introducer == 0x2C) {  // image descriptor
            r.skip(8);
            const uint8_t local = r.u8();
            if (local & 0x80) r.skip(3ll << ((local & 7) + 1));
            r.u8();  // LZW minimum code size
            subBlocks();
            return r.ok();
        } else {
            return r.ok() && introducer != 0x3B;  // a trailer before any picture is no cut
        }
    }
    return false;
}

Error errorFor(ErrorKind kind, const QString& file, const QString& message) {
    return Error{kind, file, 0, message};
}

// A reader's error, told as being about this file.
Error inFile(Error e, const QString& file, const QString& prefix = QString()) {
    e.file = file;
    e.message.prepend(prefix);
    return e;
}

QString budgetMessage(const QString& what, qint64 w, qint64 h) {
    return QStringLiteral("%1 gives %2 x %3 pixels, more than the %4 pixels a picture may have")
        .arg(what)
        .arg(w)
        .arg(h)
        .arg(Picture::kMaxPixels);
}

// One pixel layout for everything we keep: cheap to paint and to scale.
QImage normalised(QImage image) {
    const QImage::Format f =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != f) image = std::move(image).convertToFormat(f);
    return image;
}

// Reads one image through Qt's reader for qtFormat ("png", "gif"); for GIF that is the first
// frame.
Result<QImage> readWithQt(const QByteArray& bytes, const char* qtFormat, const QString& label,
                          const QString& file) {
    auto image = metafile::readWithQt(bytes, qtFormat);
    if (image) return normalised(std::move(image.value()));
    Error e = inFile(image.error(), file);
    if (e.kind == ErrorKind::Malformed)
        e.message = QStringLiteral("the %1 data cannot be read (%2)").arg(label, e.message);
    return e;
}

// --- Icons ---

struct IconEntry {
    int index = 0;
    qint64 offset = 0;
    bool png = false;
    Dimensions size;  // as the entry's reader will see it
    int depth = 0;
    std::optional<Error> problem;  // found before decoding
};

int pngDepth(ByteReader entry) {
    ByteReader r = entry.tail(24);
    const int bitDepth = r.u8(), colourType = r.u8();
    if (!r.ok()) return 0;
    static const int channels[] = {1, 0, 3, 1, 2, 0, 4};  // by PNG colour type
    return colourType < 7 ? bitDepth * channels[colourType] : 0;
}

bool isIconSide(qint64 n) {
    return n >= 1 && n <= 256;
}

// Reads the directory and what each entry's own header says. A bitmap entry's size is its
// header's, as Windows takes it, where that is a possible icon size; otherwise the
// directory's byte (0 meaning 256).
Result<std::vector<IconEntry>> iconDirectory(ByteReader v, const QString& file) {
    const uint16_t reserved = v.u16(), type = v.u16(), count = v.u16();
    if (!v.ok())
        return errorFor(ErrorKind::Truncated, file, QStringLiteral("the icon header is cut short"));
    if (reserved != 0 || (type != 1 && type != 2))
        return errorFor(ErrorKind::Malformed, file,
                        QStringLiteral("not an icon file (the header does not start with an "
                                       "icon directory)"));
    if (count == 0)
        return errorFor(ErrorKind::Malformed, file, QStringLiteral("the icon holds no images"));
    if (!v.has(qint64(count) * 16))
        return errorFor(
            ErrorKind::Truncated, file,
            QStringLiteral("the icon directory of %1 entries is cut short").arg(count));

    std::vector<IconEntry> entries;
    for (int i = 0; i < int(count); ++i) {
        IconEntry e;
        e.index = i;
        const uint32_t dirWidth = v.u8(), dirHeight = v.u8();
        v.skip(4);  // colours, reserved, planes
        const uint32_t dirDepth = v.u16();
        v.skip(4);  // bytes in the entry
        e.offset = v.u32();
        const ByteReader entry = v.tail(e.offset);
        if (!entry.has(40)) {
            e.problem = errorFor(ErrorKind::Truncated, file,
                                 QStringLiteral("icon entry %1 lies outside the file").arg(i + 1));
        } else if (const auto png = pngDimensions(entry)) {
            e.png = true;
            e.size = *png;
            e.depth = pngDepth(entry);
        } else {
            ByteReader h = entry.tail(4);
            const qint64 bmpWidth = h.i32();
            const qint64 bmpHeight = h.i32() / 2;  // image and mask
            h.u16();                               // planes
            const uint32_t bmpDepth = h.u16();
            if (isIconSide(bmpWidth) && isIconSide(bmpHeight))
                e.size = {bmpWidth, bmpHeight};
            else
                e.size = {dirWidth ? dirWidth : 256, dirHeight ? dirHeight : 256};
            e.depth = int(bmpDepth ? bmpDepth : dirDepth);
        }
        if (!e.problem && Picture::overPixelBudget(e.size.width, e.size.height))
            e.problem = errorFor(ErrorKind::TooLarge, file,
                                 budgetMessage(QStringLiteral("icon entry %1").arg(i + 1),
                                               e.size.width, e.size.height));
        entries.push_back(std::move(e));
    }
    return entries;
}

// Entry positions, best first: nearest 32 x 32, then the deepest, then the first.
std::vector<size_t> preferenceOrder(const std::vector<IconEntry>& entries) {
    auto distance = [](const IconEntry& e) {
        return std::abs(e.size.width - kIconSize) + std::abs(e.size.height - kIconSize);
    };
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const IconEntry& x = entries[a];
        const IconEntry& y = entries[b];
        if (distance(x) != distance(y)) return distance(x) < distance(y);
        return x.depth > y.depth;
    });
    return order;
}

// The AND mask after a bitmap entry's colours says which pixels are transparent. A 32-bit
// entry with any alpha uses its alpha instead; one whose alpha is all 0 is opaque colour plus
// mask. Rows missing from a short file stay as they are.
QImage withIconMask(QImage image, ByteReader entry, const metafile::DibHeader& h) {
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), ht = image.height();
    if (h.bitCount == 32) {
        for (int y = 0; y < ht; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(row[x]) != 0) return image;
        }
    }
    const qint64 colourRow = (qint64(w) * h.bitCount + 31) / 32 * 4;
    const qint64 maskStart = h.infoBytes() + colourRow * ht;
    const qint64 maskRow = (qint64(w) + 31) / 32 * 4;
    for (int y = 0; y < ht; ++y) {
        ByteReader mask = entry.sub(maskStart + qint64(ht - 1 - y) * maskRow, maskRow);  // bottom-up
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto bits = mask.bytes(maskRow);
        for (int x = 0; x < w; ++x) {
            const bool transparent = mask.ok() && ((bits[size_t(x / 8)] >> (7 - x % 8)) & 1);
            row[x] = transparent ? 0 : (row[x] | 0xff000000u);
        }
    }
    return image;
}

Result<QImage> readIconEntry(const QByteArray& bytes, const IconEntry& e, const QString& file) {
    if (e.problem) return *e.problem;
    if (e.png)
        return readWithQt(bytes.mid(qsizetype(e.offset)), "png", QStringLiteral("PNG"), file);
    // A bitmap entry is a DIB whose height counts the AND mask too; its data run to the end
    // of the file.
    const ByteReader entry = readerOf(bytes).tail(e.offset);
    const QString which = QStringLiteral("icon entry %1: ").arg(e.index + 1);
    auto header = metafile::readDibHeader(entry);
    if (!header) return inFile(header.error(), file, which);
    const qint64 info = std::min(header->infoBytes(), entry.size());
    auto image = metafile::decodeDib(entry.sub(0, info), entry.tail(info), {.icon = true});
    if (!image) return inFile(image.error(), file, which);
    return withIconMask(std::move(image.value()), entry, header.value());
}

Result<QImage> readIcon(const QByteArray& bytes, const QString& file) {
    auto directory = iconDirectory(readerOf(bytes), file);
    if (!directory) return directory.error();
    const std::vector<IconEntry>& entries = directory.value();
    std::optional<Error> firstProblem;
    for (size_t position : preferenceOrder(entries)) {
        auto image = readIconEntry(bytes, entries[position], file);
        if (image) return normalised(std::move(image.value()));
        if (!firstProblem) firstProblem = image.error();
    }
    if (entries.size() == 1) return *firstProblem;
    Error e = *firstProblem;
    e.message = QStringLiteral("none of the %1 icon images can be read; the best one: %2")
                    .arg(entries.size())
                    .arg(e.message);
    return e;
}

// --- Loading ---

QString knownExtensions() {
    return QStringLiteral("bmp, ico, wmf, emf, jpg, jpeg, png, gif");
}

std::shared_ptr<Picture::Data> newData(PictureFormat format, QSize size, const QString& file) {
    auto d = std::make_shared<Picture::Data>();
    d->format = format;
    d->size = size;
    d->file = file;
    return d;
}

// A picture holding a decoded image.
Picture rasterPicture(PictureFormat format, QImage image, const QString& file,
                      std::optional<Error> damage = std::nullopt) {
    auto d = newData(format, image.size(), file);
    d->image = std::move(image);
    d->damage = std::move(damage);
    return Picture(std::move(d));
}

Result<Picture> loadBmp(const QByteArray& bytes, const QString& file) {
    auto decoded = metafile::decodeBmpFile(bytes);
    if (!decoded) return inFile(decoded.error(), file);
    std::optional<Error> damage = decoded->damage;
    if (damage) damage->file = file;
    return rasterPicture(PictureFormat::Bmp, normalised(std::move(decoded->image)), file,
                         std::move(damage));
}

Result<Picture> loadPngOrGif(const QByteArray& bytes, PictureFormat format, const QString& file) {
    const ByteReader v = readerOf(bytes);
    const bool png = format == PictureFormat::Png;
    const QString label = png ? QStringLiteral("PNG") : QStringLiteral("GIF");
    const std::optional<Dimensions> claimed = png ? pngDimensions(v) : gifDimensions(v);
    if (claimed && Picture::overPixelBudget(claimed->width, claimed->height))
        return errorFor(ErrorKind::TooLarge, file,
                        budgetMessage(QStringLiteral("the ") + label + QStringLiteral(" header"),
                                      claimed->width, claimed->height));
    auto image = readWithQt(bytes, png ? "png" : "gif", label, file);
    if (!image) return image.error();
    if (!png && !gifFirstFrameWhole(v))
        return errorFor(ErrorKind::Truncated, file,
                        QStringLiteral("the GIF data are cut short: the file ends inside its "
                                       "first picture"));
    return rasterPicture(format, std::move(image.value()), file);
}

}  // namespace

QString pictureFormatName(PictureFormat f) {
    switch (f) {
        case PictureFormat::Bmp:
            return QStringLiteral("bmp");
        case PictureFormat::Ico:
            return QStringLiteral("ico");
        case PictureFormat::Wmf:
            return QStringLiteral("wmf");
        case PictureFormat::Emf:
            return QStringLiteral("emf");
        case PictureFormat::Jpeg:
            return QStringLiteral("jpeg");
        case PictureFormat::Png:
            return QStringLiteral("png");
        case PictureFormat::Gif:
            return QStringLiteral("gif");
        case PictureFormat::None:
            break;
    }
    return QString();
}

PictureFormat pictureFormatForExtension(const QString& extension) {
    const QString e = extension.toLower();
    if (e == QLatin1String("bmp")) return PictureFormat::Bmp;
    if (e == QLatin1String("ico")) return PictureFormat::Ico;
    if (e == QLatin1String("wmf")) return PictureFormat::Wmf;
    if (e == QLatin1String("emf")) return PictureFormat::Emf;
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg")) return PictureFormat::Jpeg;
    if (e == QLatin1String("png")) return PictureFormat::Png;
    if (e == QLatin1String("gif")) return PictureFormat::Gif;
    return PictureFormat::None;
}

PictureFormat Picture::format() const {
    return d_ ? d_->format : PictureFormat::None;
}
QSize Picture::size() const {
    return d_ ? d_->size : QSize();
}
bool Picture::drawsAtOwnSize() const {
    return d_ && d_->format == PictureFormat::Ico;
}
qint64 Picture::heldBytes() const {
    if (!d_) return 0;
    // What it really keeps: decoded pixels, a JPEG's compressed bytes, a metafile's bytes and
    // its table of records.
    return d_->image.sizeInBytes() + d_->encoded.size() +
           (d_->metafile ? d_->metafile->heldBytes() : 0);
}
QString Picture::sourceFile() const {
    return d_ ? d_->file : QString();
}
QByteArray Picture::encodedData() const {
    return d_ ? d_->encoded : QByteArray();
}

namespace {

// Each side within 2% of the other's: a scale at which no pixel is more than one neighbour off.
bool nearlyTheSameSize(QSize a, QSize b) {
    const auto near = [](int x, int y) { return std::abs(x - y) * 50 <= std::max(x, y); };
    return near(a.width(), b.width()) && near(a.height(), b.height());
}

// Draws a scaled image on this thread. Qt's raster engine hands a transformed image of more than
// about a hundred lines to a pool of threads, which it starts on first use: for a picture of a
// window's size that costs more than the drawing (two threads made, the window's thread waiting
// on each part), and it is the start of the menu that pays. Bands of 64 lines stay below that
// line; the transform is the same in every band, so the picture is that of one draw (Qt's filter
// may round a pixel a level or two differently where a band starts).
void drawScaled(QPainter& painter, const QRectF& target, const QImage& image, QSize out) {
    constexpr int kBand = 64;
    for (int y = 0; y < out.height(); y += kBand) {
        painter.setClipRect(QRect(0, y, out.width(), std::min(kBand, out.height() - y)));
        painter.drawImage(target, image);
    }
}

}  // namespace

QImage Picture::render(QSize target, bool stretch, Error* error) const {
    return render(target, stretch, QRect(QPoint(0, 0), stretch ? target : size()), error);
}

QImage Picture::render(QSize target, bool stretch, QRect clip, Error* error) const {
    if (!d_) return QImage();
    auto fail = [&](ErrorKind kind, const QString& message) {
        if (error) *error = errorFor(kind, d_->file, message);
    };
    if (d_->damage && error) *error = *d_->damage;
    if (d_->format == PictureFormat::Ico) return d_->image;

    const QSize shown = stretch ? target : d_->size;
    if (!shown.isValid() || shown.isEmpty()) return QImage();
    const QRect whole(QPoint(0, 0), shown);
    clip &= whole;
    if (clip.isEmpty()) return QImage();
    if (overPixelBudget(clip.width(), clip.height())) {
        fail(ErrorKind::TooLarge,
             budgetMessage(QStringLiteral("drawing the picture"), clip.width(), clip.height()));
        return QImage();
    }
    // The part of an image scaled to `shown`, drawn straight into an image of the part's size.
    const auto part = [&](const QImage& image) {
        if (image.isNull()) return image;
        if (clip == whole) {
            if (image.size() == shown) return image;
            if (!nearlyTheSameSize(image.size(), shown))
                return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // A picture fitted to a box a few pixels off its size (a skin's background, drawn
            // at 610 x 388 for a box of 609 x 385): filtering between neighbours gives what
            // averaging areas gives at such a scale, in a third of the time.
            const bool opaque = !image.hasAlphaChannel();
            QImage out(shown, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            if (out.isNull()) return out;
            if (!opaque) out.fill(Qt::transparent);
            QPainter painter(&out);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            drawScaled(painter, QRectF(QPointF(0, 0), QSizeF(shown)), image, shown);
            return out;
        }
        QImage out(clip.size(), QImage::Format_ARGB32_Premultiplied);
        if (out.isNull()) return out;
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawScaled(painter, QRectF(QPointF(-clip.topLeft()), QSizeF(shown)), image, clip.size());
        return out;
    };

    switch (d_->format) {
        case PictureFormat::Jpeg: {
            const int eighths = stretch ? jpeg::scaleEighthsFor(d_->size, target) : 8;
            jpeg::Decoded decoded = jpeg::decode(d_->encoded, eighths, d_->file);
            if (decoded.error && error) *error = *decoded.error;
            return part(decoded.image);
        }
        case PictureFormat::Wmf:
        case PictureFormat::Emf: {
            QImage image(clip.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) {
                fail(ErrorKind::TooLarge, QStringLiteral("not enough memory to draw the metafile"));
                return image;
            }
            image.fill(Qt::transparent);
            QPainter painter(&image);
            Error problem;
            d_->metafile->play(painter, QRectF(QPointF(-clip.topLeft()), QSizeF(shown)),
                               error ? &problem : nullptr);
            painter.end();
            if (error && !problem.message.isEmpty()) {
                if (problem.file.isEmpty()) problem.file = d_->file;
                *error = problem;
            }
            return image;
        }
        default:
            return part(d_->image);
    }
}

namespace {

// A JPEG inside a metafile's bitmap, through the decoder every JPEG file goes through. Damage
// leaves what could be decoded, as a damaged JPEG file does.
Result<QImage> readEmbeddedJpeg(const QByteArray& data) {
    jpeg::Decoded decoded = jpeg::decode(data, 8, QString());
    if (decoded.image.isNull())
        return decoded.error ? *decoded.error
                             : Error{ErrorKind::Malformed, QString(), 0,
                                     QStringLiteral("the bitmap's JPEG data cannot be decoded")};
    return decoded.image;
}

// Before the first metafile is read, on whichever thread reads it first.
[[maybe_unused]] const bool kEmbeddedJpegInstalled =
    (metafile::setEmbeddedJpegReader(&readEmbeddedJpeg), true);

}  // namespace

Result<Picture> loadPictureFromBytes(const QByteArray& bytes, const QString& extension,
                                     const QString& displayName) {
    const PictureFormat format = pictureFormatForExtension(extension);
    const QString& file = displayName;
    if (format == PictureFormat::None) {
        const QString which =
            extension.isEmpty()
                ? QStringLiteral("a picture file needs an extension")
                : QStringLiteral("unknown picture file extension \".%1\"").arg(extension);
        return errorFor(ErrorKind::Unsupported, file,
                        which + QStringLiteral(" (known: ") + knownExtensions() + QLatin1Char(')'));
    }
    if (bytes.isEmpty()) {
        // An empty JPEG file is an empty picture; every other reader rejects it.
        if (format == PictureFormat::Jpeg) return Picture();
        return errorFor(
            ErrorKind::Truncated, file,
            QStringLiteral("the %1 file is empty").arg(pictureFormatName(format).toUpper()));
    }
    switch (format) {
        case PictureFormat::Jpeg: {
            auto header = jpeg::readHeader(bytes, file);
            if (!header) return header.error();
            auto d = newData(format, header->size, file);
            d->encoded = bytes;
            return Picture(std::move(d));
        }
        case PictureFormat::Wmf:
        case PictureFormat::Emf: {
            auto parsed = metafile::parseMetafile(bytes, file);
            if (!parsed) return parsed.error();
            std::shared_ptr<const metafile::Metafile> mf = std::move(parsed.value());
            auto d = newData(mf->isEmf() ? PictureFormat::Emf : PictureFormat::Wmf,
                             mf->naturalSize(), file);
            d->metafile = std::move(mf);
            return Picture(std::move(d));
        }
        case PictureFormat::Ico: {
            auto image = readIcon(bytes, file);
            if (!image) return image.error();
            return rasterPicture(format, std::move(image.value()), file);
        }
        case PictureFormat::Bmp:
            return loadBmp(bytes, file);
        default:
            return loadPngOrGif(bytes, format, file);
    }
}

Result<Picture> loadPicture(const QString& cataloguePath, FileReading reading) {
    const QString extension = extensionOf(cataloguePath);
    if (pictureFormatForExtension(extension) == PictureFormat::None)
        return loadPictureFromBytes(QByteArray(), extension, cataloguePath);

    platform::FetchedFile fetched =
        reading == FileReading::ByHelper
            ? platform::fetchWholeFile(cataloguePath, Picture::kMaxFileBytes)
            : platform::fetchWholeFileHere(cataloguePath, Picture::kMaxFileBytes);
    const platform::NativeLookup& found = fetched.found;
    if (!found.exists)
        return errorFor(ErrorKind::NotFound, cataloguePath,
                        QStringLiteral("picture file not found (looked for %1)").arg(found.path));
    switch (fetched.status) {
        case platform::ReadStatus::Ok:
            break;
        case platform::ReadStatus::NotFound:
            return errorFor(
                ErrorKind::NotFound, cataloguePath,
                QStringLiteral("picture file not found (looked for %1)").arg(found.path));
        case platform::ReadStatus::NotRegularFile:
            return errorFor(ErrorKind::NotRegularFile, cataloguePath,
                            QStringLiteral("%1 is a folder, device or pipe, not a picture file")
                                .arg(found.path));
        case platform::ReadStatus::TooLarge:
            return errorFor(ErrorKind::TooLarge, cataloguePath,
                            QStringLiteral("picture file is larger than %1 MB")
                                .arg(Picture::kMaxFileBytes >> 20));
        case platform::ReadStatus::IoError:
            return errorFor(ErrorKind::IoError, cataloguePath,
                            readErrorMessage(QStringLiteral("picture file"), found.path,
                                             fetched.failedAt));
    }
    const QByteArray bytes = std::move(fetched.bytes);
    return loadPictureFromBytes(bytes, extension, cataloguePath);
}

}  // namespace dravix
