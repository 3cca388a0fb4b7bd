#include "common/Picture.h"

#include "common/Paths.h"

namespace dravix {

struct Picture::Data {
    PictureFormat format = PictureFormat::None;
    QSize size;
    QString file;
    QImage image;
};

QString pictureFormatName(PictureFormat f) {
    switch (f) {
        case PictureFormat::Bmp: return QStringLiteral("bmp");
        case PictureFormat::Ico: return QStringLiteral("ico");
        case PictureFormat::Wmf: return QStringLiteral("wmf");
        case PictureFormat::Emf: return QStringLiteral("emf");
        case PictureFormat::Jpeg: return QStringLiteral("jpeg");
        case PictureFormat::Png: return QStringLiteral("png");
        case PictureFormat::Gif: return QStringLiteral("gif");
        case PictureFormat::None: break;
    }
    return QString();
}

PictureFormat Picture::format() const { return d_ ? d_->format : PictureFormat::None; }
QSize Picture::size() const { return d_ ? d_->size : QSize(); }
bool Picture::drawsAtOwnSize() const { return d_ && d_->format == PictureFormat::Ico; }
QString Picture::sourceFile() const { return d_ ? d_->file : QString(); }

QImage Picture::render(QSize, bool, Error*) const { return d_ ? d_->image : QImage(); }

Result<Picture> loadPicture(const QString& cataloguePath) {
    return Error{ErrorKind::Unsupported, cataloguePath, 0, QStringLiteral("not implemented")};
}

Result<Picture> loadPictureFromBytes(const QByteArray&, const QString&, const QString& displayName) {
    return Error{ErrorKind::Unsupported, displayName, 0, QStringLiteral("not implemented")};
}

}  // namespace dravix
