#include "common/Picture.h"

#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

#include "common/Paths.h"
#include "common/jpeg/Jpeg.h"
#include "common/metafile/Metafile.h"
#include "common/raster/Sniff.h"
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
    std::optional<Error> damage;  // found while loading (Decoded): the picture shows what was read
};

namespace {

Error errorFor(ErrorKind kind, const QString& file, const QString& message) {
    return Error{kind, file, 0, message};
}

// --- Loading ---

std::shared_ptr<Picture::Data> newData(PictureFormat format, QSize size, const QString& file) {
    auto d = std::make_shared<Picture::Data>();
    d->format = format;
    d->size = size;
    d->file = file;
    return d;
}

// A picture holding a decoded image.
Picture rasterPicture(PictureFormat format, Decoded<QImage> decoded, const QString& file) {
    auto d = newData(format, decoded.value.size(), file);
    d->image = std::move(decoded.value);
    d->damage = std::move(decoded.damage);
    return Picture(std::move(d));
}

}  // namespace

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

Picture Picture::withNaturalSize(QSize size) const {
    if (!d_ || !size.isValid() || !nearlyTheSameSize(size, d_->size)) return *this;
    auto d = std::make_shared<Data>(*d_);
    d->size = size;
    return Picture(std::move(d));
}

Decoded<QImage> Picture::render(QSize target, bool stretch) const {
    return render(target, stretch, QRect(QPoint(0, 0), stretch ? target : size()));
}

Decoded<QImage> Picture::render(QSize target, bool stretch, QRect clip) const {
    if (!d_) return {};
    // Damage the loader read past goes with every drawing; damage found now takes its place.
    Decoded<QImage> out{QImage(), d_->damage};
    const auto fail = [&](ErrorKind kind, const QString& message) {
        out.damage = errorFor(kind, d_->file, message);
        return out;
    };
    if (d_->format == PictureFormat::Ico) {
        out.value = d_->image;
        return out;
    }

    const QSize shown = stretch ? target : d_->size;
    if (!shown.isValid() || shown.isEmpty()) return out;
    const QRect whole(QPoint(0, 0), shown);
    clip &= whole;
    if (clip.isEmpty()) return out;
    if (overPixelBudget(clip.width(), clip.height()))
        return fail(ErrorKind::TooLarge,
                    raster::budgetMessage(QStringLiteral("drawing the picture"), clip.width(),
                                          clip.height()));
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
            QImage scaled(shown,
                          opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            if (scaled.isNull()) return scaled;
            if (!opaque) scaled.fill(Qt::transparent);
            QPainter painter(&scaled);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            drawScaled(painter, QRectF(QPointF(0, 0), QSizeF(shown)), image, shown);
            return scaled;
        }
        QImage cut(clip.size(), QImage::Format_ARGB32_Premultiplied);
        if (cut.isNull()) return cut;
        cut.fill(Qt::transparent);
        QPainter painter(&cut);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawScaled(painter, QRectF(QPointF(-clip.topLeft()), QSizeF(shown)), image, clip.size());
        return cut;
    };

    switch (d_->format) {
        case PictureFormat::Jpeg: {
            const int eighths = stretch ? jpeg::scaleEighthsFor(d_->size, target) : 8;
            Decoded<QImage> decoded = jpeg::decode(d_->encoded, eighths, d_->file);
            if (decoded.damage) out.damage = std::move(decoded.damage);
            out.value = part(decoded.value);
            return out;
        }
        case PictureFormat::Wmf:
        case PictureFormat::Emf: {
            QImage image(clip.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull())
                return fail(ErrorKind::TooLarge,
                            QStringLiteral("not enough memory to draw the metafile"));
            image.fill(Qt::transparent);
            QPainter painter(&image);
            Decoded<void> played =
                d_->metafile->play(painter, QRectF(QPointF(-clip.topLeft()), QSizeF(shown)));
            painter.end();
            if (played.damage) {
                out.damage = std::move(played.damage);
                if (out.damage->file.isEmpty()) out.damage->file = d_->file;
                // The parse found every record inside the file: a record too short for its
                // fields is damage the rest of the picture plays around, not a file cut short
                // (which a picture control leaves out).
                if (out.damage->kind == ErrorKind::Truncated)
                    out.damage->kind = ErrorKind::Malformed;
            }
            out.value = std::move(image);
            return out;
        }
        default:
            out.value = part(d_->image);
            return out;
    }
}

namespace {

// A JPEG inside a metafile's bitmap, through the decoder every JPEG file goes through. Damage
// leaves what could be decoded, as a damaged JPEG file does.
Result<QImage> readEmbeddedJpeg(const QByteArray& data) {
    Decoded<QImage> decoded = jpeg::decode(data, 8, QString());
    if (decoded.value.isNull())
        return decoded.damage ? *decoded.damage
                              : Error{ErrorKind::Malformed, QString(), 0,
                                      QStringLiteral("the bitmap's JPEG data cannot be decoded")};
    return decoded.value;
}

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
                        which + QStringLiteral(" (known: ") + raster::knownExtensions() +
                            QLatin1Char(')'));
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
            auto parsed = metafile::parseMetafile(bytes, file, {.jpeg = &readEmbeddedJpeg});
            if (!parsed) return parsed.error();
            std::shared_ptr<const metafile::Metafile> mf = std::move(parsed.value());
            auto d = newData(mf->isEmf() ? PictureFormat::Emf : PictureFormat::Wmf,
                             mf->naturalSize(), file);
            d->metafile = std::move(mf);
            return Picture(std::move(d));
        }
        default: {
            auto decoded = raster::formatEntry(format)->decode(bytes, file);
            if (!decoded) return decoded.error();
            return rasterPicture(format, std::move(decoded.value()), file);
        }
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
