#include "common/raster/QtReader.h"

#include <QBuffer>
#include <QImageReader>

#include "common/PixelBudget.h"

namespace dravix::raster {
namespace {

// Qt's readers refuse to allocate more than this (in MB): the budget at 32 bits a pixel.
constexpr int kAllocationLimitMb = int((kMaxPicturePixels * 4 + (1 << 20) - 1) >> 20);

Error qtError(ErrorKind kind, const QString& message) {
    return Error{kind, QString(), 0, message};
}

}  // namespace

Result<QImage> readWithQt(const QByteArray& data, const char* format, QImage into) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The format is known: only its own reader is asked. Otherwise Qt asks every image plugin
    // whether it reads that format, loading each one to ask (a library each, before the
    // splash, and the answer is always no but from the format's own).
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    // Qt keeps the limit for the whole process: set once, so that pictures read on several
    // threads never write it at the same time.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    (void)limited;
    const QSize declared = reader.size();
    if (declared.isValid() && overPixelBudget(declared.width(), declared.height()))
        return qtError(ErrorKind::TooLarge,
                       QStringLiteral("the %1 data give %2 x %3 pixels, more than the %4 a "
                                      "picture may have")
                           .arg(QString::fromLatin1(format).toUpper())
                           .arg(declared.width())
                           .arg(declared.height())
                           .arg(kMaxPicturePixels));
    QImage image = std::move(into);
    if (!reader.read(&image) || image.isNull())
        return qtError(ErrorKind::Malformed,
                       QStringLiteral("Qt's %1 reader: %2")
                           .arg(QString::fromLatin1(format).toUpper(), reader.errorString()));
    return image;
}

Result<QImage> readPictureWithQt(const QByteArray& bytes, const char* format, const QString& label,
                                 const QString& file) {
    auto image = readWithQt(bytes, format);
    if (image) return normalised(std::move(image.value()));
    Error e = image.error();
    e.file = file;
    if (e.kind == ErrorKind::Malformed)
        e.message = QStringLiteral("the %1 data cannot be read (%2)").arg(label, e.message);
    return e;
}

QImage normalised(QImage image) {
    const QImage::Format f =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != f) image = std::move(image).convertToFormat(f);
    return image;
}

}  // namespace dravix::raster
