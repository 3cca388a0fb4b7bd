#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <vector>

#include "TestSupport.h"  // encoded()

// Small picture files made on the spot for the picture loader's tests.
namespace dravix::test {

// Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
QImage quadrants(QSize size);
extern const QColor kQuadrantColours[4];

// A GIF with one frame per colour, each frame filling the whole picture in its colour.
QByteArray gifFrames(QSize size, const std::vector<QColor>& frameColours);

struct IconImage {
    QSize size;
    int depth = 32;             // 24 or 32 bits per pixel, or 0 for a PNG entry
    QColor colour;              // the whole entry is filled with it
    int alpha = 255;            // of a 32-bit entry's pixels
    bool maskLeftHalf = false;  // the AND mask marks the left half transparent
};
// An icon file with the entries in the order given; bitmap entries carry an all-opaque mask.
QByteArray iconFile(const std::vector<IconImage>& images);

// Headers that claim width x height with a few bytes of data after them.
QByteArray bmpClaiming(qint32 width, qint32 height);
QByteArray pngClaiming(quint32 width, quint32 height);
// A real JPEG whose frame header is then rewritten to claim width x height.
QByteArray jpegClaiming(quint16 width, quint16 height);

// A CMYK JPEG (or YCCK when ycck is set) written by libjpeg with an Adobe marker, so the ink
// values are stored inverted; the quadrants have the colours of quadrants().
QByteArray cmykJpeg(QSize size, bool ycck);

// A placeable WMF whose frame is 1000 x 500 units at 1000 units an inch (96 x 48 pixels),
// filled by one rectangle in colour.
QByteArray placeableWmf(QColor colour);

// Offset of the segment with marker code among a JPEG's headers (up to the first scan), or -1.
qsizetype jpegMarker(const QByteArray& jpeg, quint8 code);

}  // namespace dravix::test
