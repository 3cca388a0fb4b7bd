// A picture file cut short, in every format the menu reads: the person at the menu sees no
// picture rather than a part of one over grey, and the author tool names the file (the loader's
// error, or the error of drawing it).
#include <gtest/gtest.h>

#include <QImage>

#include "PictureFixtures.h"
#include "common/Picture.h"
#include "ui/PictureControl.h"
#include "unit/metafile/MetafileBuilder.h"

namespace dravix {
namespace {

// Busy enough that every format's data run through most of the file.
QImage noisy(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(int(seed >> 24), (x * 7) & 255, (y * 5) & 255));
        }
    return image;
}

QByteArray emfFile() {
    test::EmfBuilder emf(QRect(0, 0, 200, 100));
    emf.brush(1, 0, qRgb(200, 30, 30)).select(1);
    for (int i = 0; i < 40; ++i) emf.box(test::emfr::RECTANGLE, i, i, 200 - i, 100 - i);
    return emf.bytes();
}

TEST(CutShortPicture, IsLeftOutInEveryFormat) {
    const QImage image = noisy(QSize(120, 90));
    const struct {
        const char* extension;
        QByteArray whole;
    } cases[] = {
        {"jpg", test::encoded(image, "jpg", 90)},
        {"png", test::encoded(image, "png")},
        {"gif", test::gifFrames(QSize(400, 300), {QColor(Qt::red)})},
        {"bmp", test::encoded(image, "bmp")},
        {"ico", test::iconFile({{QSize(48, 48), 32, QColor(Qt::darkCyan)}})},
        {"wmf", test::placeableWmf(Qt::darkGreen)},
        {"emf", emfFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        ASSERT_GT(c.whole.size(), 100);
        // The whole file draws: what follows is about the cut alone.
        const auto whole = loadPictureFromBytes(c.whole, c.extension, "whole");
        ASSERT_TRUE(whole.ok()) << whole.error().describe().toStdString();
        PictureControl control;
        control.resize(265, 193);
        control.setStretch(true);
        control.setPicture(*whole);
        EXPECT_FALSE(control.renderedImage().isNull());
        EXPECT_FALSE(control.drawError().has_value());

        const QByteArray cut = c.whole.left(c.whole.size() * 6 / 10);
        const auto loaded = loadPictureFromBytes(cut, c.extension, "cut");
        if (!loaded.ok()) {
            // Not loaded: the menu has no picture to show, and the tool reports why.
            EXPECT_FALSE(loaded.error().message.isEmpty());
            continue;
        }
        // Loaded because only its header is read at first (JPEG): left out when drawn.
        control.setPicture(*loaded);
        EXPECT_TRUE(control.renderedImage().isNull());
        ASSERT_TRUE(control.drawError().has_value());
        EXPECT_EQ(control.drawError()->kind, ErrorKind::Truncated);
    }
}

}  // namespace
}  // namespace dravix
