#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "MetafileBuilder.h"
#include "TestSupport.h"

using namespace dravix;
using namespace dravix::test;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files of the public corpora that are damaged on purpose: a record runs past the end.
const char* const kDamaged[] = {"61338.wmf", "61294.emf"};

}  // namespace

// Every WMF and EMF of the corpora loads and draws into a picture control's size, or is one
// of the known damaged files and fails to load with an error.
TEST(MetafileCorpus, LoadsAndDraws) {
    const QString root = corporaDir();
    if (root.isEmpty()) GTEST_SKIP() << "corpora not present";
    int files = 0, drawn = 0, inked = 0;
    for (const char* folder : {"wmf-libwmf", "wmf-emf-apache-poi", "pillow",
                               "dotnet-system-drawing", "libgdiplus-tests"}) {
        // Filtered by hand: the Windows build's Qt has no regular expressions, and so no name
        // filters for folders.
        QDirIterator it(QDir(root).filePath(QString::fromLatin1(folder)), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive) &&
                !path.endsWith(QLatin1String(".emf"), Qt::CaseInsensitive))
                continue;
            SCOPED_TRACE(path.toStdString());
            ++files;
            const QString name = QFileInfo(path).fileName();
            const bool damaged =
                std::any_of(std::begin(kDamaged), std::end(kDamaged),
                            [&](const char* d) { return name == QLatin1String(d); });
            auto mf = metafile::parseMetafile(readFile(path), name);
            EXPECT_EQ(mf.ok(), !damaged) << (mf.ok() ? "" : qPrintable(mf.error().describe()));
            if (!mf) continue;
            EXPECT_EQ((*mf)->isEmf(), name.endsWith(QLatin1String(".emf"), Qt::CaseInsensitive));
            EXPECT_GT((*mf)->naturalSize().width(), 0);
            QImage image(265, 193, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                QPainter p(&image);
                (*mf)->play(p, QRectF(image.rect()));
            }
            ++drawn;
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; ++y)
                for (int x = 0; x < image.width() && !ink; ++x) ink = !isWhite(image, x, y);
            inked += ink;
        }
    }
    EXPECT_GE(files, 38);
    // Nearly every picture draws something; one draws white polygons on white.
    EXPECT_GE(inked, drawn - 1);
}

// The one corpus WMF that comes with a rendering by GDI+: ours must be close to it.
TEST(MetafileCorpus, MatchesReferenceRendering) {
    const QString root = corporaDir();
    if (root.isEmpty()) GTEST_SKIP() << "corpora not present";
    const QString dir = QDir(root).filePath("dotnet-system-drawing/System.Drawing.Common.TestData");
    const QImage reference = QImage(dir + "/gdiwmfboundariesbug-output.png");
    auto mf = metafile::parseMetafile(readFile(dir + "/gdiwmfboundariesbug.wmf"),
                                      "gdiwmfboundariesbug.wmf");
    if (reference.isNull() || !mf) GTEST_SKIP() << "reference files not present";
    EXPECT_EQ((*mf)->naturalSize(), reference.size());

    QImage ours(reference.size(), QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::white);
    QImage theirs = ours;
    {
        QPainter p(&ours);
        (*mf)->play(p, QRectF(ours.rect()));
        QPainter q(&theirs);
        q.drawImage(0, 0, reference);
    }
    double sum = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = sum / (3.0 * ours.width() * ours.height());
    EXPECT_LT(mean, 6.0);
}
