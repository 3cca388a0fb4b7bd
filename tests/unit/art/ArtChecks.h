#pragma once

// Pixel checks shared by the built-in pictures' tests and the sample skin's tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <cmath>
#include <ostream>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "ui/UnitMain.h"

namespace dravix::test::art {

// A skin's background is drawn at 610 x 388, as authors draw theirs, and the main window
// stretches it into its background control (imgSkin, 609 x 385) at 0, 0. The built-in one is
// drawn at the control's own size.
constexpr int kPictureW = 610, kPictureH = 388;
inline QSize backgroundControl() {
    return specNamed(TfrmMain::layout(), "imgSkin").geometry.size();
}

inline int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

inline bool near(QRgb c, int r, int g, int b, int tolerance) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

inline int luma(QRgb c) {
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

// The picture pixels (along one axis) that can colour window pixel w after a stretch from
// `from` to `to` pixels: those its footprint covers, and the two a bilinear sample at its centre
// reads. Whatever filter the control uses, it reads no others.
struct SourceSpan {
    int first, last;
};
inline SourceSpan sourceSpan(int w, int from, int to) {
    const double scale = double(from) / to;
    const int footFirst = int(std::floor(w * scale));
    const int footLast = int(std::ceil((w + 1) * scale)) - 1;
    const double centre = (w + 0.5) * scale - 0.5;
    const int sampleFirst = int(std::floor(centre));
    SourceSpan s{std::min(footFirst, sampleFirst), std::max(footLast, sampleFirst + 1)};
    s.first = std::max(s.first, 0);
    s.last = std::min(s.last, from - 1);
    return s;
}

// Window x, y that picture column or row c lands on: [c * to / from, (c + 1) * to / from).
inline double windowStart(int c, int from, int to) {
    return double(c) * to / from;
}
inline double windowEnd(int c, int from, int to) {
    return double(c + 1) * to / from;
}

// The background's frame encloses a control (window coordinates): scanning outwards from the
// control's middle, the first bright picture line on each side lands wholly outside the control,
// and no line crosses the control's middle row and column.
inline void expectFrameAround(const QImage& pic, const QRect& control, const char* what) {
    SCOPED_TRACE(what);
    const QRgb ground = pic.pixel(pic.width() / 2, pic.height() / 2);
    const auto isLine = [&](int x, int y) { return luma(pic.pixel(x, y)) > luma(ground) + 60; };
    const int kControlW = backgroundControl().width(), kControlH = backgroundControl().height();
    const int pictureW = pic.width(), pictureH = pic.height();
    const int midX = int((control.center().x() + 0.5) * pictureW / kControlW);
    const int midY = int((control.center().y() + 0.5) * pictureH / kControlH);

    int left = midX, right = midX, top = midY, bottom = midY;
    while (left >= 0 && !isLine(left, midY)) --left;
    while (right < pictureW && !isLine(right, midY)) ++right;
    while (top >= 0 && !isLine(midX, top)) --top;
    while (bottom < pictureH && !isLine(midX, bottom)) ++bottom;
    ASSERT_GE(left, 0) << "no frame line left of " << ::testing::PrintToString(control);
    ASSERT_LT(right, pictureW) << "no frame line right of the control";
    ASSERT_GE(top, 0) << "no frame line above the control";
    ASSERT_LT(bottom, pictureH) << "no frame line below the control";

    EXPECT_LE(windowEnd(left, pictureW, kControlW), control.left()) << "left line at " << left;
    EXPECT_GE(windowStart(right, pictureW, kControlW), control.right() + 1)
        << "right line at " << right;
    EXPECT_LE(windowEnd(top, pictureH, kControlH), control.top()) << "top line at " << top;
    EXPECT_GE(windowStart(bottom, pictureH, kControlH), control.bottom() + 1)
        << "bottom line at " << bottom;
}

// The first start-of-frame marker of a JPEG file (0xC0 baseline, 0xC2 progressive, ...), found
// by walking the marker segments from the start of the file; 0 when there is none.
inline int startOfFrameMarker(const QByteArray& jpeg) {
    const auto byte = [&](qsizetype i) { return quint8(jpeg.at(i)); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return 0;
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        if (byte(i) != 0xFF) return 0;
        const int marker = byte(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) return marker;
        if (marker == 0xDA || marker == 0xD9) return 0;  // scan data before any frame header
        i += 2 + ((qsizetype(byte(i + 2)) << 8) | byte(i + 3));
    }
    return 0;
}

}  // namespace dravix::test::art
