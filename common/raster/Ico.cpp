#include "common/raster/Ico.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/PixelBudget.h"
#include "common/raster/Dib.h"
#include "common/raster/QtReader.h"
#include "common/raster/Sniff.h"

namespace dravix::raster {
namespace {

constexpr int kIconSize = 32;

Error iconError(ErrorKind kind, const QString& file, const QString& message) {
    return Error{kind, file, 0, message};
}

struct IconEntry {
    int index = 0;
    qint64 offset = 0;
    bool png = false;
    Dimensions size;  // as the entry's reader will see it
    int depth = 0;
    Result<void> readable;  // what is wrong with it before decoding
};

bool isIconSide(qint64 n) {
    return n >= 1 && n <= 256;
}

// Reads the directory and what each entry's own header says. A bitmap entry's size is its
// header's, as Windows takes it, where that is a possible icon size; otherwise the
// directory's byte (0 meaning 256).
Result<std::vector<IconEntry>> iconDirectory(ByteReader v, const QString& file) {
    const uint16_t reserved = v.u16(), type = v.u16(), count = v.u16();
    if (!v.ok())
        return iconError(ErrorKind::Truncated, file,
                         QStringLiteral("the icon header is cut short"));
    if (reserved != 0 || (type != 1 && type != 2))
        return iconError(ErrorKind::Malformed, file,
                         QStringLiteral("not an icon file (the header does not start with an "
                                        "icon directory)"));
    if (count == 0)
        return iconError(ErrorKind::Malformed, file, QStringLiteral("the icon holds no images"));
    if (!v.has(qint64(count) * 16))
        return iconError(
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
            e.readable =
                iconError(ErrorKind::Truncated, file,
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
        if (e.readable && overPixelBudget(e.size.width, e.size.height))
            e.readable = iconError(ErrorKind::TooLarge, file,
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
QImage withIconMask(QImage image, ByteReader entry, const DibHeader& h) {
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
        ByteReader mask =
            entry.sub(maskStart + qint64(ht - 1 - y) * maskRow, maskRow);  // bottom-up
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
    if (!e.readable) return e.readable.error();
    if (e.png)
        return readPictureWithQt(bytes.mid(qsizetype(e.offset)), "png", QStringLiteral("PNG"),
                                 file);
    // A bitmap entry is a DIB whose height counts the AND mask too; its data run to the end
    // of the file.
    const ByteReader entry = ByteReader::of(bytes).tail(e.offset);
    const QString which = QStringLiteral("icon entry %1: ").arg(e.index + 1);
    auto header = readDibHeader(entry);
    if (!header) return inFile(header.error(), file, which);
    const qint64 info = std::min(header->infoBytes(), entry.size());
    auto image = decodeDib(entry.sub(0, info), entry.tail(info), {.icon = true});
    if (!image) return inFile(image.error(), file, which);
    return withIconMask(std::move(image->value), entry, header.value());
}

}  // namespace

Result<Decoded<QImage>> decodeIcon(const QByteArray& bytes, const QString& file) {
    auto directory = iconDirectory(ByteReader::of(bytes), file);
    if (!directory) return directory.error();
    const std::vector<IconEntry>& entries = directory.value();
    std::optional<Error> firstProblem;
    for (size_t position : preferenceOrder(entries)) {
        auto image = readIconEntry(bytes, entries[position], file);
        if (image) return Decoded<QImage>{normalised(std::move(image.value())), std::nullopt};
        if (!firstProblem) firstProblem = image.error();
    }
    if (entries.size() == 1) return *firstProblem;
    Error e = *firstProblem;
    e.message = QStringLiteral("none of the %1 icon images can be read; the best one: %2")
                    .arg(entries.size())
                    .arg(e.message);
    return e;
}

}  // namespace dravix::raster
