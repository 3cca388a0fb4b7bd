#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "common/Error.h"

// The libjpeg boundary. A JPEG picture is kept compressed: loading reads only its header, and
// the pixels are decoded when it is drawn, at the smallest DCT scale that still covers the
// target.
namespace dravix::jpeg {

enum class ColourModel { Grey, YCbCr, Rgb, Cmyk, Ycck };

struct HeaderInfo {
    QSize size;
    int components = 0;
    ColourModel model = ColourModel::YCbCr;
    bool progressive = false;
    bool adobe = false;  // an Adobe APP14 marker: CMYK data are stored inverted
};

// Reads the markers up to the first scan. Refuses what libjpeg cannot decode (12-bit,
// lossless, odd component counts) and sizes beyond the picture budget.
Result<HeaderInfo> readHeader(const QByteArray& bytes, const QString& displayName);

// The output size libjpeg gives at scale eighths/8 (rounding up, as libjpeg does).
QSize scaledSize(QSize natural, int eighths);

// The smallest scale M/8 (M = 1..8) whose output still covers target in both directions;
// 8 when even the full size does not.
int scaleEighthsFor(QSize natural, QSize target);

// Decodes the whole picture at scale eighths/8 into RGB (Format_RGB32). Damaged data give
// what was decoded (the rest black) with its damage; the image is null when nothing could be
// decoded.
Decoded<QImage> decode(const QByteArray& bytes, int eighths, const QString& displayName);

}  // namespace dravix::jpeg
