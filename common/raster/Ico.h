#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "common/Error.h"

namespace dravix::raster {

// An icon file: the directory, then the entry nearest 32 x 32 (the deepest of those, the
// first of those) that can be read, a bitmap (through the DIB decoder, with its AND mask) or
// PNG data. Errors name the entry and the file.
Result<Decoded<QImage>> decodeIcon(const QByteArray& bytes, const QString& file);

}  // namespace dravix::raster
