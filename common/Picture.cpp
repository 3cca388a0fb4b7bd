#include "common/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

#include "common/Paths.h"
#include "common/jpeg/Jpeg.h"
#include "common/metafile/Metafile.h"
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
    qint64 metafileBytes = 0;     // the metafile's file size, which its records keep
};

namespace {

// Qt's readers refuse to allocate more than this (in MB): the pixel budget at 32 bits a pixel.
constexpr int kAllocationLimitMb = int((Picture::kMaxPixels * 4 + (1 << 20) - 1) >> 20);
constexpr int kIconSize = 32;

// Bounds-checked little- and big-endian reads over file bytes; a read outside the data
// gives nullopt.
class ByteView {
  public:
    explicit ByteView(const QByteArray& bytes) : bytes_(bytes) {}
    qint64 size() const { return bytes_.size(); }
    bool has(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    std::optional<quint32> u8(qint64 at) const { return read(at, 1, false); }
    std::optional<quint32> le16(qint64 at) const { return read(at, 2, false); }
    std::optional<quint32> le32(qint64 at) const { return read(at, 4, false); }
    std::optional<quint32> be32(qint64 at) const { return read(at, 4, true); }
    bool startsWith(qint64 at, const char* magic, qint64 length) const {
        return has(at, length) && std::equal(magic, magic + length, bytes_.constData() + at);
    }

  private:
    std::optional<quint32> read(qint64 at, int length, bool bigEndian) const {
        if (!has(at, length)) return std::nullopt;
        quint32 v = 0;
        for (int i = 0; i < length; ++i) {
            const quint32 b = quint8(bytes_[qsizetype(at + (bigEndian ? i : length - 1 - i))]);
            v = (v << 8) | b;
        }
        return v;
    }
    const QByteArray& bytes_;
};

struct Dimensions {
    qint64 width = 0;
    qint64 height = 0;
};

// The sizes the headers claim, read before any reader allocates. nullopt when the header is
// not there: the reader itself then says what is wrong.
struct BmpHeader {
    Dimensions size;
    quint32 headerSize = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    quint32 dataOffset = 0;
    quint32 coloursUsed = 0;
    bool alphaMask = false;
};

std::optional<BmpHeader> bmpHeader(const ByteView& v) {
    if (!v.startsWith(0, "BM", 2)) return std::nullopt;
    BmpHeader h;
    h.dataOffset = v.le32(10).value_or(0);
    h.headerSize = v.le32(14).value_or(0);
    if (h.headerSize == 12) {  // OS/2 BITMAPCOREHEADER: 16-bit sizes
        const auto w = v.le16(18), ht = v.le16(20), bits = v.le16(24);
        if (!w || !ht || !bits) return std::nullopt;
        h.size = {*w, *ht};
        h.bitsPerPixel = *bits;
        return h;
    }
    if (h.headerSize < 16) return std::nullopt;
    const auto w = v.le32(18), ht = v.le32(22), bits = v.le16(28);
    if (!w || !ht || !bits) return std::nullopt;
    // Negative heights mean top-down rows.
    h.size = {std::abs(qint64(qint32(*w))), std::abs(qint64(qint32(*ht)))};
    h.bitsPerPixel = *bits;
    if (h.headerSize >= 20) h.compression = v.le32(30).value_or(0);
    if (h.headerSize >= 36) h.coloursUsed = v.le32(46).value_or(0);
    if (h.headerSize >= 56) h.alphaMask = v.le32(14 + 52).value_or(0) != 0;
    return h;
}

// OS/2 2.x headers (16 to 64 bytes) number their compression methods their own way.
bool isOs2Header(const BmpHeader& h) {
    return h.headerSize >= 16 && h.headerSize <= 64 && h.headerSize != 40 && h.headerSize != 52 &&
           h.headerSize != 56;
}

QString bmpCompressionName(const BmpHeader& h) {
    const bool os2 = isOs2Header(h);
    static const char* const windows[] = {
        "none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};
    static const char* const ibm[] = {"none", "RLE8", "RLE4", "Huffman 1D", "RLE24"};
    if (os2 && h.compression < 5) return QString::fromLatin1(ibm[h.compression]);
    if (!os2 && h.compression < 7) return QString::fromLatin1(windows[h.compression]);
    return QStringLiteral("unknown (%1)").arg(h.compression);
}

QString describe(const BmpHeader& h) {
    return QStringLiteral("%1-byte header, %2 x %3 pixels, %4-bit pixels, compression %5")
        .arg(h.headerSize)
        .arg(h.size.width)
        .arg(h.size.height)
        .arg(h.bitsPerPixel)
        .arg(bmpCompressionName(h));
}

// Qt's BMP reader leaves rows it never reaches (a short file, a cut RLE stream) as they came
// from the allocator; it fills an image of the right size and format handed to it instead, so
// it gets one already cleared.
QImage clearedBmpImage(const BmpHeader& h) {
    QImage::Format f = QImage::Format_Mono;
    if (h.bitsPerPixel >= 16)
        f = h.compression == 3 && h.alphaMask ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    else if (h.bitsPerPixel >= 4)
        f = QImage::Format_Indexed8;
    if (h.size.width <= 0 || h.size.height <= 0) return QImage();
    QImage image(int(h.size.width), int(h.size.height), f);
    if (!image.isNull()) {
        if (f == QImage::Format_ARGB32 || f == QImage::Format_RGB32)
            image.fill(f == QImage::Format_RGB32 ? 0xff000000u : 0u);
        else
            image.fill(0);
    }
    return image;
}

std::optional<Dimensions> pngDimensions(const ByteView& v, qint64 at = 0) {
    if (!v.startsWith(at, "\x89PNG\r\n\x1a\n", 8) || !v.startsWith(at + 12, "IHDR", 4))
        return std::nullopt;
    const auto w = v.be32(at + 16), h = v.be32(at + 20);
    if (!w || !h) return std::nullopt;
    return Dimensions{*w, *h};
}

std::optional<Dimensions> gifDimensions(const ByteView& v) {
    if (!v.startsWith(0, "GIF87a", 6) && !v.startsWith(0, "GIF89a", 6)) return std::nullopt;
    const auto w = v.le16(6), h = v.le16(8);
    if (!w || !h) return std::nullopt;
    return Dimensions{*w, *h};
}

Error errorFor(ErrorKind kind, const QString& file, const QString& message) {
    return Error{kind, file, 0, message};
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

// Reads one image through Qt's reader for qtFormat ("bmp", "png", "gif", "ico"); for GIF that
// is the first frame. into, when given, is the image the reader may fill in place.
Result<QImage> readWithQt(const QByteArray& bytes, const char* qtFormat, const QString& label,
                          const QString& file, QImage into = QImage(),
                          const QString& header = QString()) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize declared = reader.size();
    if (declared.isValid() && Picture::overPixelBudget(declared.width(), declared.height()))
        return errorFor(ErrorKind::TooLarge, file,
                        budgetMessage(QStringLiteral("the ") + label + QStringLiteral(" header"),
                                      declared.width(), declared.height()));
    QImage image = std::move(into);
    if (!reader.read(&image) || image.isNull()) {
        QString message = QStringLiteral("the %1 data cannot be read (Qt's %1 reader: %2)")
                              .arg(label, reader.errorString());
        if (!header.isEmpty()) message += QStringLiteral("; the header: ") + header;
        return errorFor(ErrorKind::Malformed, file, message);
    }
    return normalised(std::move(image));
}

// --- Icons ---

struct IconEntry {
    int index = 0;
    qint64 offset = 0;
    bool png = false;
    Dimensions size;  // as the entry's reader will see it
    int depth = 0;
    qint64 headerSize = 0;         // of a bitmap entry
    std::optional<Error> problem;  // found before decoding
};

int pngDepth(const ByteView& v, qint64 at) {
    const auto bitDepth = v.u8(at + 24), colourType = v.u8(at + 25);
    if (!bitDepth || !colourType) return 0;
    static const int channels[] = {1, 0, 3, 1, 2, 0, 4};  // by PNG colour type
    return *colourType < 7 ? int(*bitDepth) * channels[*colourType] : 0;
}

bool isIconSide(qint64 n) {
    return n >= 1 && n <= 256;
}

// Reads the directory and what each entry's own header says. A bitmap entry's size is its
// header's, as Windows takes it, where that is a possible icon size; otherwise the
// directory's byte (0 meaning 256).
Result<std::vector<IconEntry>> iconDirectory(const ByteView& v, const QString& file) {
    const auto reserved = v.le16(0), type = v.le16(2), count = v.le16(4);
    if (!reserved || !type || !count)
        return errorFor(ErrorKind::Truncated, file, QStringLiteral("the icon header is cut short"));
    if (*reserved != 0 || (*type != 1 && *type != 2))
        return errorFor(ErrorKind::Malformed, file,
                        QStringLiteral("not an icon file (the header does not start with an "
                                       "icon directory)"));
    if (*count == 0)
        return errorFor(ErrorKind::Malformed, file, QStringLiteral("the icon holds no images"));
    if (!v.has(6, qint64(*count) * 16))
        return errorFor(
            ErrorKind::Truncated, file,
            QStringLiteral("the icon directory of %1 entries is cut short").arg(*count));

    std::vector<IconEntry> entries;
    for (int i = 0; i < int(*count); ++i) {
        const qint64 at = 6 + qint64(i) * 16;
        IconEntry e;
        e.index = i;
        e.offset = *v.le32(at + 12);
        const quint32 dirWidth = *v.u8(at), dirHeight = *v.u8(at + 1);
        const quint32 dirDepth = *v.le16(at + 6);
        if (!v.has(e.offset, 40)) {
            e.problem = errorFor(ErrorKind::Truncated, file,
                                 QStringLiteral("icon entry %1 lies outside the file").arg(i + 1));
        } else if (const auto png = pngDimensions(v, e.offset)) {
            e.png = true;
            e.size = *png;
            e.depth = pngDepth(v, e.offset);
        } else {
            e.headerSize = *v.le32(e.offset);
            const qint64 bmpWidth = qint32(*v.le32(e.offset + 4));
            const qint64 bmpHeight = qint32(*v.le32(e.offset + 8)) / 2;  // image and mask
            const quint32 bmpDepth = *v.le16(e.offset + 14);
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

// Qt's icon reader always decodes through a whole file; hand it one holding only the chosen
// bitmap entry, its size as we read it, and its data running to the end of the file.
QByteArray singleEntryIcon(const QByteArray& bytes, const IconEntry& e) {
    const QByteArray data = bytes.mid(qsizetype(e.offset));
    QByteArray out;
    out.reserve(22 + data.size());
    out.append("\0\0\1\0\1\0", 6);
    out.append(char(e.size.width & 0xff));  // 256 is written as 0
    out.append(char(e.size.height & 0xff));
    out.append(bytes.constData() + 6 + 16 * e.index + 2, 6);  // colours, planes, depth
    const quint32 length = quint32(data.size());
    const quint32 newOffset = 22;
    for (int i = 0; i < 4; ++i) out.append(char((length >> (8 * i)) & 0xff));
    for (int i = 0; i < 4; ++i) out.append(char((newOffset >> (8 * i)) & 0xff));
    out.append(data);
    return out;
}

// The AND mask after a bitmap entry's colours says which pixels are transparent; Qt's icon
// reader does not apply it reliably. A 32-bit entry with any alpha uses its alpha instead; one
// whose alpha is all 0 is opaque colour plus mask, and as Qt has multiplied its colours by
// that 0 they are read again here. Rows missing from a short file stay as they are.
QImage withIconMask(QImage image, const ByteView& v, const IconEntry& e) {
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const quint32 compression = v.le32(e.offset + 16).value_or(0);
    const quint32 coloursUsed = v.le32(e.offset + 32).value_or(0);
    qint64 palette = 0;
    if (e.depth <= 8) palette = 4 * qint64(coloursUsed ? coloursUsed : 1u << e.depth);
    if (compression == 3 && e.headerSize == 40) palette = 12;  // BI_BITFIELDS masks
    const qint64 colourStart = e.offset + e.headerSize + palette;
    const qint64 colourRow = (qint64(w) * e.depth + 31) / 32 * 4;
    const qint64 maskStart = colourStart + colourRow * h;
    const qint64 maskRow = (qint64(w) + 31) / 32 * 4;

    if (e.depth == 32) {
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(row[x]) != 0) return image;
        }
        for (int y = 0; y < h; ++y) {
            const qint64 at = colourStart + qint64(h - 1 - y) * colourRow;  // bottom-up
            if (!v.has(at, colourRow)) continue;
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(int(*v.u8(at + 4 * x + 2)), int(*v.u8(at + 4 * x + 1)),
                              int(*v.u8(at + 4 * x)));
        }
    }
    for (int y = 0; y < h; ++y) {
        const qint64 at = maskStart + qint64(h - 1 - y) * maskRow;
        const bool present = v.has(at, maskRow);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const bool transparent = present && ((*v.u8(at + x / 8) >> (7 - x % 8)) & 1);
            row[x] = transparent ? 0 : (row[x] | 0xff000000u);
        }
    }
    return image;
}

Result<QImage> readIconEntry(const QByteArray& bytes, const ByteView& v, const IconEntry& e,
                             const QString& file) {
    if (e.problem) return *e.problem;
    if (e.png)
        return readWithQt(bytes.mid(qsizetype(e.offset)), "png", QStringLiteral("PNG"), file);
    auto image = readWithQt(singleEntryIcon(bytes, e), "ico", QStringLiteral("icon"), file);
    if (!image) return image;
    return withIconMask(std::move(image.value()), v, e);
}

Result<QImage> readIcon(const QByteArray& bytes, const QString& file) {
    const ByteView v(bytes);
    auto directory = iconDirectory(v, file);
    if (!directory) return directory.error();
    const std::vector<IconEntry>& entries = directory.value();
    std::optional<Error> firstProblem;
    for (size_t position : preferenceOrder(entries)) {
        auto image = readIconEntry(bytes, v, entries[position], file);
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

// Walks an RLE8 or RLE4 stream the way the decoders do and names the first thing wrong with
// it. Qt's reader clips such streams silently; the author should still hear of them.
std::optional<QString> rleDamage(const ByteView& v, const BmpHeader& h) {
    const bool rle4 = h.compression == 2;
    const qint64 palette = 4 * qint64(h.coloursUsed ? h.coloursUsed : 1u << h.bitsPerPixel);
    qint64 at = std::max<qint64>(h.dataOffset, 14 + qint64(h.headerSize) + palette);
    const qint64 w = h.size.width, rows = h.size.height;
    qint64 x = 0, y = 0;  // y counts rows from the bottom, as the stream does
    const QString cut = QStringLiteral("the RLE data end before their end-of-bitmap code");
    auto pastRow = [&] {
        return y >= rows ? QStringLiteral("RLE data run on below the last row")
                         : QStringLiteral("an RLE run goes past the end of row %1").arg(rows - y);
    };
    for (;;) {
        const auto count = v.u8(at), code = v.u8(at + 1);
        if (!count || !code) return cut;
        at += 2;
        if (*count > 0) {  // a run of one value (RLE4: two alternating)
            if (y >= rows || x + *count > w) return pastRow();
            x += *count;
            continue;
        }
        switch (*code) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return std::nullopt;
            case 2: {  // delta
                const auto dx = v.u8(at), dy = v.u8(at + 1);
                if (!dx || !dy) return cut;
                at += 2;
                x += *dx;
                y += *dy;
                if (x > w || y >= rows)
                    return QStringLiteral("an RLE delta jumps out of the picture");
                break;
            }
            default: {  // literal pixels, padded to an even number of bytes
                const qint64 n = *code;
                const qint64 length = rle4 ? (n + 1) / 2 : n;
                if (!v.has(at, length)) return cut;
                if (y >= rows || x + n > w) return pastRow();
                x += n;
                at += (length + 1) & ~qint64(1);
            }
        }
    }
}

Result<Picture> loadBmp(const QByteArray& bytes, const QString& file) {
    const ByteView v(bytes);
    const std::optional<BmpHeader> h = bmpHeader(v);
    QImage into;
    QString header;
    if (h) {
        if (Picture::overPixelBudget(h->size.width, h->size.height))
            return errorFor(
                ErrorKind::TooLarge, file,
                budgetMessage(QStringLiteral("the BMP header"), h->size.width, h->size.height));
        // Uncompressed rows must all be there, as Windows expects them to be.
        const bool plain = h->compression == 0 || (h->compression == 3 && !isOs2Header(*h));
        const quint32 bits = h->bitsPerPixel;
        if (plain &&
            (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
            const qint64 row = (h->size.width * h->bitsPerPixel + 31) / 32 * 4;
            const qint64 start = std::max<qint64>(h->dataOffset, 14 + h->headerSize);
            const qint64 needed = start + row * h->size.height;
            if (needed > v.size())
                return errorFor(ErrorKind::Truncated, file,
                                QStringLiteral("the BMP file is cut short: its pixels need %1 "
                                               "bytes, the file has %2")
                                    .arg(needed)
                                    .arg(v.size()));
        }
        into = clearedBmpImage(*h);
        header = describe(*h);
    }
    auto image = readWithQt(bytes, "bmp", QStringLiteral("BMP"), file, std::move(into), header);
    if (!image) return image.error();
    std::optional<Error> damage;
    if (h && ((h->compression == 1 && h->bitsPerPixel == 8) ||
              (h->compression == 2 && h->bitsPerPixel == 4))) {
        if (const auto what = rleDamage(v, *h))
            damage =
                errorFor(ErrorKind::Malformed, file, QStringLiteral("damaged BMP data: ") + *what);
    }
    return rasterPicture(PictureFormat::Bmp, std::move(image.value()), file, std::move(damage));
}

Result<Picture> loadPngOrGif(const QByteArray& bytes, PictureFormat format, const QString& file) {
    const ByteView v(bytes);
    const bool png = format == PictureFormat::Png;
    const QString label = png ? QStringLiteral("PNG") : QStringLiteral("GIF");
    const std::optional<Dimensions> claimed = png ? pngDimensions(v) : gifDimensions(v);
    if (claimed && Picture::overPixelBudget(claimed->width, claimed->height))
        return errorFor(ErrorKind::TooLarge, file,
                        budgetMessage(QStringLiteral("the ") + label + QStringLiteral(" header"),
                                      claimed->width, claimed->height));
    auto image = readWithQt(bytes, png ? "png" : "gif", label, file);
    if (!image) return image.error();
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
    // Parsed records hold their parameters beside the file's bytes: count both.
    return d_->image.sizeInBytes() + d_->encoded.size() + 2 * d_->metafileBytes;
}
QString Picture::sourceFile() const {
    return d_ ? d_->file : QString();
}
QByteArray Picture::encodedData() const {
    return d_ ? d_->encoded : QByteArray();
}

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
        if (clip == whole)
            return image.size() == shown
                       ? image
                       : image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage out(clip.size(), QImage::Format_ARGB32_Premultiplied);
        if (out.isNull()) return out;
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(-clip.topLeft()), QSizeF(shown)), image);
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
            d->metafileBytes = bytes.size();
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

Result<Picture> loadPicture(const QString& cataloguePath) {
    const QString extension = extensionOf(cataloguePath);
    if (pictureFormatForExtension(extension) == PictureFormat::None)
        return loadPictureFromBytes(QByteArray(), extension, cataloguePath);

    const platform::NativeLookup found = platform::lookupNative(cataloguePath);
    if (!found.exists)
        return errorFor(ErrorKind::NotFound, cataloguePath,
                        QStringLiteral("picture file not found (looked for %1)").arg(found.path));
    QByteArray bytes;
    switch (platform::readWholeFile(found.path, Picture::kMaxFileBytes, &bytes)) {
        case platform::ReadStatus::Ok:
            break;
        case platform::ReadStatus::NotFound:
            return errorFor(
                ErrorKind::NotFound, cataloguePath,
                QStringLiteral("picture file not found (looked for %1)").arg(found.path));
        case platform::ReadStatus::NotRegularFile:
            return errorFor(ErrorKind::NotFound, cataloguePath,
                            QStringLiteral("%1 is a folder, device or pipe, not a picture file")
                                .arg(found.path));
        case platform::ReadStatus::TooLarge:
            return errorFor(ErrorKind::TooLarge, cataloguePath,
                            QStringLiteral("picture file is larger than %1 MB")
                                .arg(Picture::kMaxFileBytes >> 20));
        case platform::ReadStatus::IoError:
            return errorFor(ErrorKind::NotFound, cataloguePath,
                            QStringLiteral("picture file %1 cannot be read").arg(found.path));
    }
    return loadPictureFromBytes(bytes, extension, cataloguePath);
}

}  // namespace dravix
