#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>
#include <ostream>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "skin/SkinFile.h"

namespace dravix::test {

// A disc's application folder in a temporary directory, with a skin file and pictures made here.
class SkinFolder {
  public:
    SkinFolder() : appPath_(catalogueForm(dir_.path())) {}

    bool ok() const { return dir_.isValid(); }
    QString nativePath() const { return dir_.path(); }
    const QString& appPath() const { return appPath_; }

    void writeSkin(const QByteArray& text) const {
        write(QString::fromLatin1(kSkinFileName), crlf(text));
    }
    void write(const QString& relative, const QByteArray& bytes) const {
        writeFile(dir_.path(), relative, bytes);
    }

    // A BMP whose left half is `left` and right half `right`.
    void writeBmp(const QString& relative, QSize size, QColor left, QColor right) const {
        write(relative, bmpBytes(size, left, right));
    }

    static QByteArray bmpBytes(QSize size, QColor left, QColor right) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(right);
        QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), left);
        return encoded(image, "BMP");
    }

  private:
    QTemporaryDir dir_;
    QString appPath_;
};

}  // namespace dravix::test
