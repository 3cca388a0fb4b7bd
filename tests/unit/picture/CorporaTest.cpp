/*
 * Runs the picture loader and renderer over sample files kept outside the source, in folders found
 * through test::corporaDir(). A path goes from corpus() to picturesUnder(), which lists the
 * pictures; each one then passes through test::catalogueForm() and loadPicture(), and what loads
 * is rendered. The first test walks all the folders and asks only for sound behaviour, while the
 * later ones make exact demands of smaller sets: good bitmaps, unsupported JPEGs, reference
 * renderings and a pair of twin files. Tests skip when their files are absent and share no
 * changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <iostream>

#include "TestSupport.h"
#include "common/Picture.h"

// A conformance run over the public corpora beside the project: every file loads or fails
// cleanly, and whatever loads draws at the details view's size without trouble.
namespace dravix {
namespace {

// Paths relative to the corpora root. The walk passes over a folder that is not there, so a
// partial set of corpora still runs.
const char* const kFolders[] = {
    "bmpsuite",
    "bmp-image-rs",
    "ico-image-rs",
    "ico-mozilla-reftest",
    "jpeg-image-rs-jpeg-decoder",
    "jpeg-libjpeg-turbo",
    "pillow",
    "dotnet-system-drawing",
    "serenity-libgfx",
    "libgdiplus-tests",
};

const QSize kDetails(265, 193);

// The empty root is caught first because QDir takes an empty path as the current directory, and
// the result would then look like a usable relative path. Callers can test the returned string for
// emptiness instead.
QString corpus(const QString& relative) {
    const QString root = test::corporaDir();
    return root.isEmpty() ? QString() : QDir(root).filePath(relative);
}

// Searches subfolders too. A folder that does not exist gives an empty list rather than an error.
QStringList picturesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Only the suffix after the last dot decides, not the content, so a file with a misleading
        // name stays in the list and puts the loader to the test.
        if (pictureFormatForExtension(QFileInfo(f).suffix()) != PictureFormat::None) files << f;
    }
    // QDirIterator promises no order; sorting keeps the output and the first failure the same from
    // run to run.
    files.sort();
    return files;
}

// What a loaded picture must survive: drawing stretched into the details view and at its own
// size. Returns the draw error, if any.
std::optional<Error> drawChecked(const Picture& p, const QString& what) {
    std::optional<Error> drawError;
    const Decoded<QImage> drawn = p.render(kDetails, true);
    // Damage is optional, so a default Error stands in for none, and an empty message is what
    // tells the two apart below.
    const Error error = drawn.damage.value_or(Error{});
    const QImage stretched = drawn.value;
    if (!error.message.isEmpty()) drawError = error;
    // A picture that draws at its own size ignores the stretch, so its own dimensions are expected
    // instead of 265 x 193.
    const QSize expected = p.drawsAtOwnSize() ? p.size() : kDetails;
    // A null image is no failure here: a damaged file may give no image at all, and only an image
    // that did come has its size checked.
    if (!stretched.isNull()) {
        EXPECT_EQ(stretched.size(), expected) << what.toStdString();
    }
    // Widened to qint64 before multiplying, since the sides a file claims could overflow an int.
    // The limit is 16,777,216 pixels: 4096 x 4096 is still drawn in full, 5000 x 4000 (20,000,000)
    // is not.
    if (qint64(p.size().width()) * p.size().height() <= 4096 * 4096) {
        const Decoded<QImage> atOwnSize = p.render(kDetails, false);
        const Error own = atOwnSize.damage.value_or(Error{});
        const QImage natural = atOwnSize.value;
        if (!natural.isNull()) {
            EXPECT_EQ(natural.size(), p.size()) << what.toStdString();
        }
        // Whether a file counts as damaged must not depend on the size it is drawn at; the two
        // messages themselves may differ.
        EXPECT_EQ(own.message.isEmpty(), error.message.isEmpty()) << what.toStdString();
    }
    return drawError;
}

TEST(Corpora, EveryFileLoadsOrFailsCleanlyAndDraws) {
    if (test::corporaDir().isEmpty()) GTEST_SKIP() << "no corpora beside the project";
    // Being set is enough, even to an empty value. It adds a line for each file to the totals
    // printed per folder.
    const bool verbose = qEnvironmentVariableIsSet("DRAVIX_CORPORA_VERBOSE");
    int total = 0;
    for (const char* folder : kFolders) {
        const QString dir = corpus(QString::fromLatin1(folder));
        if (!QFileInfo(dir).isDir()) continue;
        int loaded = 0, refused = 0, damaged = 0;
        for (const QString& file : picturesUnder(dir)) {
            // Counted before loading, so refused files count towards the total as well.
            ++total;
            const QString name = QDir(test::corporaDir()).relativeFilePath(file);
            const auto p = loadPicture(test::catalogueForm(file));
            if (!p.ok()) {
                ++refused;
                // A refusal has to say why; a failed result with an empty message breaks the test.
                EXPECT_FALSE(p.error().message.isEmpty()) << name.toStdString();
                if (verbose)
                    std::cout << "refused " << name.toStdString() << ": "
                              << p.error().message.toStdString() << "\n";
                continue;
            }
            ++loaded;
            const auto drawError = drawChecked(p.value(), name);
            if (drawError) ++damaged;
            if (verbose)
                std::cout << "loaded  " << name.toStdString() << " "
                          << pictureFormatName(p->format()).toStdString() << " "
                          << p->size().width() << "x" << p->size().height()
                          << (drawError ? " draw: " + drawError->message.toStdString() : "")
                          << "\n";
        }
        std::cout << folder << ": " << loaded << " loaded (" << damaged << " with damage), "
                  << refused << " refused\n";
    }
    // Fails when the corpora directory exists but no pictures were found in it, as the loop would
    // otherwise pass without checking anything.
    EXPECT_GT(total, 0);
}

TEST(Corpora, EveryGoodBmpSuiteFileLoads) {
    const QString dir = corpus(QStringLiteral("bmpsuite/g"));
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) GTEST_SKIP() << "no bmpsuite";
    const QStringList files = picturesUnder(dir);
    // Guards against an incomplete folder. As an EXPECT it still lets the files that are there be
    // checked.
    EXPECT_GE(files.size(), 20);
    for (const QString& file : files) {
        const auto p = loadPicture(test::catalogueForm(file));
        ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
        EXPECT_EQ(p->format(), PictureFormat::Bmp);
        const Decoded<QImage> drawn = p->render(kDetails, true);
        EXPECT_FALSE(drawn.value.isNull()) << file.toStdString();
        // The text after << is evaluated only when the check fails, which is when damage holds a
        // value, so the dereference is valid.
        EXPECT_FALSE(drawn.damage) << drawn.damage->describe().toStdString();
    }
}

TEST(Corpora, JpegsLibjpegCannotDecodeAreRefusedAsUnsupported) {
    if (test::corporaDir().isEmpty()) GTEST_SKIP() << "no corpora beside the project";
    for (const char* name : {
             "jpeg-libjpeg-turbo/monkey12.jpg",
             "serenity-libgfx/jpg/12-bit.jpg",
             "serenity-libgfx/jpg/12-bit-progressive.jpg",
             "jpeg-image-rs-jpeg-decoder/reftest/lossless/1/jpeg_lossless_sel1.jpg",
         }) {
        const QString file = corpus(QString::fromLatin1(name));
        // Each file is optional, since the four come from three different corpora.
        if (!QFileInfo::exists(file)) continue;
        const auto p = loadPicture(test::catalogueForm(file));
        // Must be an ASSERT: the next line reads error(), which has a meaning only for a failed
        // load.
        ASSERT_FALSE(p.ok()) << name;
        EXPECT_EQ(p.error().kind, ErrorKind::Unsupported) << p.error().message.toStdString();
    }
}

// Mean difference per channel (0..255) of two images as premultiplied ARGB; -1 when their
// sizes differ.
double meanDifference(const QImage& a, const QImage& b) {
    // With equal sizes, a null a means b is null too; returning here also keeps the division at
    // the end from being by zero.
    if (a.size() != b.size() || a.isNull()) return -1;
    // One shared 32-bit format lets rows be read as QRgb whatever the decoder produced.
    // Premultiplying turns the colour of fully transparent pixels to 0, so invisible differences
    // do not count.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A pixel can add up to 4 x 255 = 1020, so an int could overflow from about 2.1 million pixels
    // on.
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum +=
                std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
    }
    // Averaged over four channels: if just one channel is off by 4 in every pixel, the result is
    // 1.0.
    return double(sum) / (4.0 * x.width() * x.height());
}

// Files whose reference rendering we do not match, and why.
const QMap<QString, const char*>& knownDifferences() {
    // Built once, on the first call. Keys are paths relative to the corpora root with forward
    // slashes; isKnownDifference() looks only at the keys, and the texts are there for the reader.
    static const QMap<QString, const char*> known = {
        {"ico-image-rs/good/multiple_entries_with_different_bit_depth.ico",
         "the reference shows the 48 x 48 entry; we take the one nearest 32 x 32"},
        {"ico-mozilla-reftest/ico-mixed/mixed-bmp-png.ico",
         "the reference shows the 16 x 16 entry; we take the one nearest 32 x 32"},
        {"jpeg-libjpeg-turbo/testorig.jpg", "the reference is a greyscale decode"},
        {"jpeg-image-rs-jpeg-decoder/reftest/mozilla/jpg-size-6x6.jpg",
         "a PNG file named .jpg: libjpeg refuses it"},
        {"bmp-image-rs/images/V5_A1_R5_G5_B5.bmp",
         "Qt's BMP reader makes a 1-bit alpha field half transparent"},
        {"bmp-image-rs/images/rgba16-1924.bmp", "Qt's BMP reader: odd alpha bit field"},
        {"bmp-image-rs/images/rgba32-61754.bmp", "Qt's BMP reader: odd alpha bit field"},
        {"bmp-image-rs/images/rgb16-231.bmp", "Qt's BMP reader: 2-3-1 bit fields"},
        {"bmp-image-rs/images/rgb32-111110.bmp", "Qt's BMP reader: 11-11-10 bit fields"},
        {"bmp-image-rs/images/pal8os2sp.bmp",
         "Qt's BMP reader takes a full palette where the OS/2 file holds a short one"},
        {"bmp-image-rs/images/pal4rlecut.bmp",
         "pixels a cut RLE stream never reaches take palette colour 0, as in a cleared Windows "
         "bitmap; the reference leaves them transparent"},
        {"bmp-image-rs/images/pal4rletrns.bmp",
         "pixels an RLE stream skips take palette colour 0; the reference leaves them "
         "transparent"},
        {"bmp-image-rs/images/pal2.bmp", "Qt's BMP reader has no 2-bit pixels"},
        {"bmp-image-rs/images/pal2color.bmp", "Qt's BMP reader has no 2-bit pixels"},
        {"bmp-image-rs/images/rgb24rle24.bmp", "Qt's BMP reader has no 24-bit RLE (OS/2)"},
        {"bmp-image-rs/images/rgba32abf.bmp", "Qt's BMP reader has no BI_ALPHABITFIELDS"},
    };
    return known;
}

// Whole families are matched by prefix or folder, single files by exact name. The name must be
// relative to the corpora root, or neither the prefix nor the map keys match.
bool isKnownDifference(const QString& name) {
    // The 56-byte V3 headers of these bit-field files are not among Qt's BMP header sizes.
    if (name.startsWith(QLatin1String("bmp-image-rs/images/V3_"))) return true;
    // SOF3 is outside what libjpeg-turbo 2.x decodes.
    if (name.contains(QLatin1String("/lossless/"))) return true;
    return knownDifferences().contains(name);
}

// Decoded pictures against the reference renderings shipped with the corpora.
TEST(Corpora, DecodesLikeTheReferenceRenderings) {
    if (test::corporaDir().isEmpty()) GTEST_SKIP() << "no corpora beside the project";
    // The tolerance is the largest mean difference per channel accepted, on the 0..255 scale. Both
    // paths may name the same folder, where references lie among the pictures.
    const struct {
        const char* pictures;
        const char* references;
        bool fullName;  // the reference is named picture + ".png", else it replaces the suffix
        double tolerance;
    } sets[] = {
        {"ico-image-rs/good", "ico-image-rs/reference-png", true, 1.0},
        {"ico-mozilla-reftest", "ico-mozilla-reftest", false, 1.0},
        {"bmp-image-rs/images", "bmp-image-rs/reference-png", true, 3.0},
        {"jpeg-image-rs-jpeg-decoder/reftest", "jpeg-image-rs-jpeg-decoder/reftest", false, 2.0},
        {"jpeg-libjpeg-turbo", "jpeg-libjpeg-turbo", false, 2.0},
    };
    int compared = 0;
    for (const auto& set : sets) {
        const QString dir = corpus(QString::fromLatin1(set.pictures));
        for (const QString& file : picturesUnder(dir)) {
            // In the shared folders the PNG files are the references, not pictures to be compared.
            if (QFileInfo(file).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
                continue;
            const QString relative = QDir(dir).relativeFilePath(file);
            // Subfolders are kept, so the reference tree must mirror the pictures: "pal2.bmp"
            // looks for "pal2.bmp.png", while "mozilla/a.jpg" looks for "mozilla/a.png".
            const QString referenceName =
                set.fullName ? relative + QStringLiteral(".png")
                             : relative.left(relative.lastIndexOf(QLatin1Char('.'))) +
                                   QStringLiteral(".png");
            const QString reference =
                QDir(corpus(QString::fromLatin1(set.references))).filePath(referenceName);
            if (!QFileInfo::exists(reference)) continue;
            const QString name = QDir(test::corporaDir()).relativeFilePath(file);
            // Tested before loading, because some of the listed files are refused outright and
            // would stop the test at the ASSERT below.
            if (isKnownDifference(name)) continue;
            SCOPED_TRACE(name.toStdString());
            const auto p = loadPicture(test::catalogueForm(file));
            ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
            // Drawn at natural size without stretching, so that no scaling adds to the difference.
            const Decoded<QImage> drawn = p->render(p->size(), false);
            const Error error = drawn.damage.value_or(Error{});
            const QImage mine = drawn.value;
            const double difference = meanDifference(mine, QImage(reference));
            // meanDifference() gives -1 for a null or differently sized image, which the upper
            // bound alone would let through.
            EXPECT_GE(difference, 0) << "size " << mine.width() << "x" << mine.height();
            EXPECT_LE(difference, set.tolerance);
            ++compared;
        }
    }
    // Pictures without a reference are passed over silently, so this catches a wrong path or
    // naming rule that leaves little to compare.
    EXPECT_GT(compared, 100);
}

// The same picture stored with arithmetic and with Huffman coding decodes alike.
TEST(Corpora, ArithmeticCodedJpegDecodesLikeItsHuffmanTwin) {
    const QString ari = corpus(QStringLiteral("jpeg-libjpeg-turbo/testimgari.jpg"));
    const QString huff = corpus(QStringLiteral("jpeg-libjpeg-turbo/testimgint.jpg"));
    // Both paths come from the same root, so one test for emptiness covers the two.
    if (ari.isEmpty() || !QFileInfo::exists(ari) || !QFileInfo::exists(huff))
        GTEST_SKIP() << "no libjpeg-turbo test images";
    const auto a = loadPicture(test::catalogueForm(ari));
    const auto h = loadPicture(test::catalogueForm(huff));
    ASSERT_TRUE(a.ok() && h.ok());
    const Decoded<QImage> drawn = a->render(kDetails, true);
    const Error error = drawn.damage.value_or(Error{});
    const QImage arithmetic = drawn.value;
    EXPECT_TRUE(error.message.isEmpty()) << error.message.toStdString();
    // Both pictures go through the same stretch, so what remains comes from decoding.
    EXPECT_LE(meanDifference(arithmetic, h->render(kDetails, true).value), 1.0);
}

}  // namespace
}  // namespace dravix
