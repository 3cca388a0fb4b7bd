#pragma once

#include <QByteArray>
#include <QImage>

#include "common/Error.h"

namespace dravix::raster {

// Qt's reader for format ("bmp", "png", "gif", "jpeg") over data, held to the pixel budget: it
// may fill `into` in place. Its refusal in its own words.
Result<QImage> readWithQt(const QByteArray& data, const char* format, QImage into = QImage());

// The same for a picture file or an icon's PNG entry, its refusal told as being about file:
// "the LABEL data cannot be read (Qt's words)".
Result<QImage> readPictureWithQt(const QByteArray& bytes, const char* format, const QString& label,
                                 const QString& file);

// One pixel layout for every picture kept: cheap to paint and to scale.
QImage normalised(QImage image);

}  // namespace dravix::raster
