/*
 * These tests drive the picture loader and the drawing of what it returns. Fixtures build picture
 * bytes in memory; a test either writes them into its own QTemporaryDir and loads them by path, or
 * hands them to loadPictureFromBytes with an extension and a name that errors carry as their file.
 * A refusal at load comes back as the error of the result, while damage met in drawing comes
 * beside the image from render(), so a picture can load well and still report a fault later. The
 * tests are mostly tables of cases run in a loop, where SCOPED_TRACE names the failing row. No
 * test relies on another's files or order.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <tuple>
#include <vector>

#include "PictureFixtures.h"
#include "TestSupport.h"
#include "common/Picture.h"

// After our headers: windows.h defines the metafile record names (META_...) as macros.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef near  // windows.h's old pointer words; the fixtures have a near()
#undef far
#endif

namespace dravix {
namespace {

using test::kQuadrantColours;

// Goes through a real file, so the extension in name picks the reader just as it does for a
// picture on disk. The file lives only as long as dir does.
Result<Picture> loadWritten(const QTemporaryDir& dir, const QString& name,
                            const QByteArray& bytes) {
    return loadPicture(test::catalogueForm(test::writeFile(dir.path(), name, bytes)));
}

// Metafiles are missing from this table because their format comes from the content and they have
// a test of their own below.
TEST(PictureLoad, ReadsEveryFormatByItsExtensionInAnyLetterCase) {
    QTemporaryDir dir;
    const QSize size(40, 30);
    const QImage image = test::quadrants(size);
    const QColor red = kQuadrantColours[0], white = kQuadrantColours[3];
    const QColor blue(0, 0, 255), amber(250, 190, 0);
    struct Case {
        const char* name;
        QByteArray bytes;
        PictureFormat format;
        QSize size;
        QColor topLeft, bottomRight;  // at (5, 5) and 5 pixels in from the far corner
    } cases[] = {
        {"a.bmp", test::encoded(image, "bmp"), PictureFormat::Bmp, size, red, white},
        {"b.BMP", test::encoded(image, "bmp"), PictureFormat::Bmp, size, red, white},
        {"c.Png", test::encoded(image, "png"), PictureFormat::Png, size, red, white},
        // Only the first frame counts: the second is blue.
        {"d.GIF", test::gifFrames(size, {amber, blue}), PictureFormat::Gif, size, amber, amber},
        {"e.jpg", test::encoded(image, "jpg"), PictureFormat::Jpeg, size, red, white},
        {"f.JPEG", test::encoded(image, "jpg", 95, true), PictureFormat::Jpeg, size, red, white},
        {"g.jPg", test::encoded(image, "jpg"), PictureFormat::Jpeg, size, red, white},
        {"h.ICO", test::iconFile({{QSize(32, 32), 32, amber}}), PictureFormat::Ico, QSize(32, 32),
         amber, amber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops at a fixture that could not be encoded, before it looks like a loader fault. An
        // empty .jpg would even load, as an empty picture.
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = test::writeFile(dir.path(), c.name, c.bytes);
        const auto loaded = loadPicture(test::catalogueForm(path));
        ASSERT_TRUE(loaded.ok()) << loaded.error().describe().toStdString();
        const Picture& p = loaded.value();
        EXPECT_FALSE(p.isEmpty());
        EXPECT_EQ(p.format(), c.format);
        EXPECT_EQ(p.size(), c.size);
        // Of the formats in this table only the icon keeps its own size; the others can be
        // stretched by render().
        EXPECT_EQ(p.drawsAtOwnSize(), c.format == PictureFormat::Ico);
        EXPECT_EQ(p.sourceFile(), test::catalogueForm(path));

        // The target is larger than the pictures, but with stretching off the result must keep the
        // picture's own size, such as 40 x 30.
        const Decoded<QImage> drawn = p.render(QSize(265, 193), false);
        // No damage becomes a default Error with an empty message, so one check on the message
        // covers both outcomes and prints the reason when there is one.
        const Error error = drawn.damage.value_or(Error{});
        const QImage shown = drawn.value;
        EXPECT_TRUE(error.message.isEmpty()) << error.message.toStdString();
        // This has to stop the test on a wrong size, since the pixel reads below are only valid
        // inside the image.
        ASSERT_EQ(shown.size(), c.size);
        // JPEG is lossy, so colours are compared with near() and sampled away from the edges
        // between quadrants. For 40 x 30 the two points are (5, 5) and (34, 24).
        EXPECT_TRUE(test::near(shown.pixel(5, 5), c.topLeft));
        EXPECT_TRUE(
            test::near(shown.pixel(c.size.width() - 6, c.size.height() - 6), c.bottomRight));
    }
}

// Stretching fills the target exactly and does not keep the proportions: 40 x 30 drawn at 200 x
// 120 grows five times across but four times down.
TEST(PictureRender, StretchesRasterPicturesButNeverIcons) {
    const QImage image = test::quadrants(QSize(40, 30));
    struct Case {
        const char* extension;
        QByteArray bytes;
    } cases[] = {
        {"bmp", test::encoded(image, "bmp")},
        {"png", test::encoded(image, "png")},
        {"jpg", test::encoded(image, "jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const auto p = loadPictureFromBytes(c.bytes, c.extension, "mem");
        ASSERT_TRUE(p.ok());
        const QImage big = p->render(QSize(200, 120), true).value;
        ASSERT_EQ(big.size(), QSize(200, 120));
        // With q from 0 to 3 the points are (50, 30), (150, 30), (50, 90) and (150, 90), in the
        // same order as kQuadrantColours: top row first, left before right.
        for (int q = 0; q < 4; ++q)  // each quadrant's centre
            EXPECT_TRUE(
                test::near(big.pixel(50 + 100 * (q % 2), 30 + 60 * (q / 2)), kQuadrantColours[q]))
                << "quadrant " << q;
        // A target with no width yields a null image and not a picture at its own size.
        EXPECT_TRUE(p->render(QSize(0, 120), true).value.isNull());
    }

    // The icon stays 16 x 16 whether stretching is asked for or not, and whether the target is
    // larger or smaller than it is.
    const auto icon =
        loadPictureFromBytes(test::iconFile({{QSize(16, 16), 32, Qt::red}}), "ico", "mem");
    ASSERT_TRUE(icon.ok());
    EXPECT_TRUE(icon->drawsAtOwnSize());
    EXPECT_EQ(icon->render(QSize(265, 193), true).value.size(), QSize(16, 16));
    EXPECT_EQ(icon->render(QSize(8, 8), false).value.size(), QSize(16, 16));
}

TEST(PictureLoad, RefusesExtensionsNoReaderTakes) {
    // The bytes are a valid PNG in each file written, so only the extension can be the reason for
    // the refusal.
    const QByteArray png = test::encoded(test::quadrants(QSize(4, 4)), "png");
    QTemporaryDir dir;
    const struct {
        const char* name;
        // The extension is quoted in lower case whatever the file name has (x.TXT gives ".txt"),
        // and only the part after the last dot counts (x.jpg.bak gives ".bak").
        const char* named;  // what the message must quote
    } cases[] = {
        {"x.tif", "\".tif\""},
        {"x.TXT", "\".txt\""},
        {"x.jpg.bak", "\".bak\""},
        {"x.pcx", "\".pcx\""},
        {"noextension", "needs an extension"},
        {"missing.tiff", "\".tiff\""},  // not there either: the extension is judged first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // The row for the missing file only gets its path built; nothing is written. Its error
        // must still be Unsupported and not NotFound, which pins the order of the two checks.
        const QString path = name.startsWith(QLatin1String("missing"))
                                 ? QDir(dir.path()).filePath(name)
                                 : test::writeFile(dir.path(), name, png);
        const auto loaded = loadPicture(test::catalogueForm(path));
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, ErrorKind::Unsupported);
        EXPECT_TRUE(loaded.error().message.contains(QLatin1String(c.named)))
            << loaded.error().message.toStdString();
        EXPECT_EQ(loaded.error().file, test::catalogueForm(path));
    }
}

TEST(PictureLoad, MissingFilesAreNotFound) {
    QTemporaryDir dir;
    // These extensions are all supported, so the loader gets as far as looking for the file. A
    // missing folder on the way is reported like a missing file.
    for (const char* name : {"nothere.bmp", "no/such/folder/x.jpg", "gone.ico"}) {
        SCOPED_TRACE(name);
        const QString path = test::catalogueForm(QDir(dir.path()).filePath(name));
        const auto loaded = loadPicture(path);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, ErrorKind::NotFound);
        // The error carries the path just as it was passed in, so the caller can show it
        // unchanged.
        EXPECT_EQ(loaded.error().file, path);
        EXPECT_TRUE(loaded.error().message.contains(QLatin1String("not found")));
    }
}

// Paths are resolved as Windows resolves them: any letter case, "." and ".." by the text alone
// (the folder before ".." need not exist), doubled backslashes counting once.
TEST(PictureLoad, FindsTheFileAsWindowsWouldResolveItsPath) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "Pics/Photo.jpg", test::encoded(test::quadrants({8, 8}), "jpg"));
    // No folder nema or nista is ever made. In the third path "." drops out and the two ".."
    // cancel nista and then nema, which leaves \Pics\PHOTO.jpg, and that matches Photo.jpg when
    // case is ignored.
    for (const char* written :
         {"\\PICS\\photo.JPG", "\\nema\\..\\Pics\\Photo.jpg",
          "\\Pics\\.\\nema\\nista\\..\\..\\PHOTO.jpg", "\\Pics\\\\Photo.jpg"}) {
        SCOPED_TRACE(written);
        const auto loaded = loadPicture(test::catalogueForm(dir.path()) + written);
        ASSERT_TRUE(loaded.ok()) << loaded.error().describe().toStdString();
        EXPECT_EQ(loaded->size(), QSize(8, 8));
    }
    // The counter-check: this resolves to \Photo.jpg directly in the temporary folder, where there
    // is no such file. A resolver that simply skipped ".." would find the one in Pics and fail
    // here.
    EXPECT_FALSE(loadPicture(test::catalogueForm(dir.path()) + "\\Pics\\..\\Photo.jpg").ok());
}

// A disc copied deep into a folder tree: past Windows' 260 characters, and named through "..".
TEST(PictureLoad, FindsAFileDeeperThanTwoHundredSixtyCharacters) {
    QTemporaryDir dir;
    // Each turn adds 16 characters, so the loop ends with at least 300 before the file name is
    // added. The length comes from many short folder names, as a single name may not be that long,
    // and the letters outside ASCII test the conversion of the name as well.
    QString deep = QStringLiteral("Slike");
    while (dir.path().size() + deep.size() < 300) deep += QStringLiteral("/duboka mapa čćž");
    test::writeFile(dir.path(), deep + "/bmp.bmp", test::encoded(test::quadrants({8, 6}), "bmp"));
    const QString written = QString(deep).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The second form adds a folder that does not exist, a ".." and a "." to the long path, so the
    // resolving by text has to work beyond the length limit too.
    for (const QString& path : {"\\" + written + "\\bmp.bmp",
                                "\\nema\\..\\" + written + "\\.\\bmp.bmp"}) {
        SCOPED_TRACE(path.toStdString());
        const auto loaded = loadPicture(test::catalogueForm(dir.path()) + path);
        ASSERT_TRUE(loaded.ok()) << loaded.error().describe().toStdString();
        EXPECT_EQ(loaded->size(), QSize(8, 6));
    }
}

// A picture path may name anything; none of these may block or be read as a picture.
TEST(PictureLoad, FoldersPipesAndDevicesFailWithoutBlocking) {
    QTemporaryDir dir;
    // The folder's name ends in .jpg so that it passes the check of the extension and is refused
    // for what it is.
    const QString folder = QDir(dir.path()).filePath("folder.jpg");
    ASSERT_TRUE(QDir().mkpath(folder));
    // What each path is, as the loader tells the author: there but no file (the author moves it
    // rather than looks for a missing one), or not there at all.
    const QLatin1String notAFile("not a picture file");
    std::vector<std::tuple<QString, ErrorKind, QLatin1String>> paths{
        {test::catalogueForm(folder), ErrorKind::NotRegularFile, notAFile}};
#ifdef _WIN32
    // A named pipe whose server never writes: a read would wait for ever. The system lists no
    // file by that name, so it is not found.
    const QString pipe = QStringLiteral("\\\\.\\pipe\\dravix-picture-%1.bmp")
                             .arg(GetCurrentProcessId());
    // The process id in the name keeps test runs side by side apart. The handle must stay open
    // until the loop is done, because a pipe's name vanishes with its last handle.
    const HANDLE server = CreateNamedPipeW(reinterpret_cast<LPCWSTR>(pipe.utf16()),
                                           PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    paths.emplace_back(pipe, ErrorKind::NotFound, QLatin1String("not found"));
#else
    const QString pipe = QDir(dir.path()).filePath("pipe.bmp");
    // Opening a FIFO for reading normally waits until some writer opens it, and none does here, so
    // a loader that just opened the path would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = QDir(dir.path()).filePath("zero.png");
    // The link gives the device a name with a supported extension. The loader has to judge what
    // the link leads to: /dev/zero never reaches an end, so reading it whole would not finish.
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    for (const QString& path : {pipe, device})
        paths.emplace_back(test::catalogueForm(path), ErrorKind::NotRegularFile, notAFile);
#endif
    for (const auto& [path, kind, what] : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto loaded = loadPicture(path);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, kind);
        EXPECT_TRUE(loaded.error().message.contains(what)) << loaded.error().message.toStdString();
    }
#ifdef _WIN32
    CloseHandle(server);
#endif
}

// An empty file is accepted for both JPEG extensions only. It loads as a picture without size or
// pixels, and drawing it gives a null image even for a good target.
TEST(PictureLoad, ZeroLengthJpegIsAnEmptyPictureAndOtherEmptyFilesFail) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool loads;
    } cases[] = {
        {"empty.jpg", true},  {"empty.JPEG", true}, {"empty.bmp", false}, {"empty.png", false},
        {"empty.gif", false}, {"empty.ico", false}, {"empty.wmf", false}, {"empty.emf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = loadWritten(dir, c.name, QByteArray());
        ASSERT_EQ(loaded.ok(), c.loads);
        if (c.loads) {
            EXPECT_TRUE(loaded->isEmpty());
            EXPECT_TRUE(loaded->size().isEmpty());
            EXPECT_TRUE(loaded->render(QSize(265, 193), true).value.isNull());
        } else {
            EXPECT_FALSE(loaded.error().message.isEmpty());
        }
    }
    // The table only asks that the other formats give some message; for a bitmap the kind is fixed
    // too, as Truncated.
    const auto bmp = loadWritten(dir, "again.bmp", QByteArray());
    EXPECT_EQ(bmp.error().kind, ErrorKind::Truncated);
}

// The size claimed in the header must be enough for the refusal, as the fixtures have little or no
// pixel data behind it; the GIF has no frames at all.
TEST(PictureLoad, HeadersClaimingMorePixelsThanTheBudgetAreRefused) {
    // Several sizes also probe the arithmetic. 60000 x 60000 is 3,600,000,000 pixels, more than a
    // signed 32-bit int holds; the largest PNG claim overflows a signed 64-bit product; and a
    // width of -2147483648 cannot be negated in 32 bits. 10001 x 10000 is one column too many,
    // while 65535 x 16 is only 1,048,560 pixels and is refused for its width alone.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* extension;
        ErrorKind kind;
    } cases[] = {
        {"bmp 60000 x 60000", test::bmpClaiming(60000, 60000), "bmp", ErrorKind::TooLarge},
        {"top-down bmp", test::bmpClaiming(60000, -60000), "bmp", ErrorKind::TooLarge},
        {"bmp wider than int", test::bmpClaiming(-2147483647 - 1, 2), "bmp", ErrorKind::TooLarge},
        {"png 60000 x 60000", test::pngClaiming(60000, 60000), "png", ErrorKind::TooLarge},
        {"png 4G x 4G", test::pngClaiming(0xffffffffu, 0xffffffffu), "png", ErrorKind::TooLarge},
        {"gif 65535 x 65535", test::gifFrames(QSize(65535, 65535), {}), "gif", ErrorKind::TooLarge},
        {"jpeg 60000 x 60000", test::jpegClaiming(60000, 60000), "jpg", ErrorKind::TooLarge},
        {"jpeg one pixel over", test::jpegClaiming(10001, 10000), "jpg", ErrorKind::TooLarge},
        {"jpeg wider than libjpeg allows", test::jpegClaiming(65535, 16), "jpeg",
         ErrorKind::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto loaded = loadPictureFromBytes(c.bytes, c.extension, "mem");
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, c.kind) << loaded.error().message.toStdString();
    }
    // At the budget a JPEG still loads: its pixels are not decoded at load.
    const auto atBudget = loadPictureFromBytes(test::jpegClaiming(10000, 10000), "jpg", "mem");
    ASSERT_TRUE(atBudget.ok()) << atBudget.error().describe().toStdString();
    // 10000 x 10000 is 100,000,000 pixels and is still accepted, so the limit itself is inclusive.
    // The size is known from the header alone.
    EXPECT_EQ(atBudget->size(), QSize(10000, 10000));
}

TEST(PictureLoad, DamagedHeadersSayWhichReaderRefusedWhat) {
    const QByteArray jpeg = test::encoded(test::quadrants({16, 16}), "jpg");
    QByteArray badDepth = test::bmpClaiming(4, 4);
    // The file header takes 14 bytes and the bit count lies 14 bytes into the info header after
    // it, hence offset 28.
    badDepth[28] = 3;  // bits per pixel
    const struct {
        const char* what;
        // Rows with zero bytes inside give their length explicitly, since the constructor would
        // otherwise stop at the first zero. The cut icon directory announces 4 images, whose
        // entries of 16 bytes would need 64 bytes, but only 8 follow the 6-byte header.
        QByteArray bytes;
        const char* extension;
        // Wrong content is Malformed and content that ends too early is Truncated: bytes that are
        // no JPEG fall under the first, a real JPEG cut after 100 bytes under the second.
        ErrorKind kind;
        const char* says;
    } cases[] = {
        {"bmp of 3 bits a pixel", badDepth, "bmp", ErrorKind::Malformed, "Qt's BMP reader"},
        {"png garbage", QByteArray("\x89PNG\r\n\x1a\nnonsense", 16), "png", ErrorKind::Malformed,
         "Qt's PNG reader"},
        {"gif garbage", QByteArray("GIF89a"), "gif", ErrorKind::Malformed, "Qt's GIF reader"},
        {"not a jpeg", QByteArray("PK\3\4 zip file"), "jpg", ErrorKind::Malformed,
         "libjpeg: Not a JPEG file"},
        {"jpeg cut in its header", jpeg.left(100), "jpg", ErrorKind::Truncated, "libjpeg"},
        {"not an icon", QByteArray("\1\0\7\0\1\0", 6), "ico", ErrorKind::Malformed, "not an icon"},
        {"icon directory cut", QByteArray("\0\0\1\0\4\0abcdefgh", 14), "ico", ErrorKind::Truncated,
         "cut short"},
        {"icon with no images", QByteArray("\0\0\1\0\0\0", 6), "ico", ErrorKind::Malformed,
         "no images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto loaded = loadPictureFromBytes(c.bytes, c.extension, "pic");
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, c.kind) << loaded.error().message.toStdString();
        // The name handed in with the bytes comes back as the error's file, although no such file
        // exists.
        EXPECT_EQ(loaded.error().file, "pic");
        EXPECT_TRUE(loaded.error().message.contains(QLatin1String(c.says)))
            << loaded.error().message.toStdString();
    }
}

// A 4 x 4 RLE bitmap (8 or 4 bits a pixel) with palette blue, red and the given stream.
QByteArray rleBitmap(int bits, const QByteArray& stream) {
    // Keeps the 14-byte file header and the 40-byte info header, and drops the data behind them.
    // The height is positive, so rows are stored bottom-up and the stream's first row is the
    // lowest one in the picture.
    QByteArray b = test::bmpClaiming(4, 4).left(54);
    const QByteArray palette("\xff\0\0\0\0\0\xff\0", 8);  // blue, red (B G R 0)
    // The fields are little-endian and each value fits in one byte, so only the low byte is set
    // here and below; the upper bytes stay as bmpClaiming() wrote them. The pixels start at 54 + 8
    // = 62, right after the palette of two colours.
    b[10] = char(54 + 8);                                 // pixel data offset
    b[28] = char(bits);
    b[30] = char(bits == 8 ? 1 : 2);  // BI_RLE8, BI_RLE4
    b[46] = 2;                        // colours used
    return b + palette + stream;
}

TEST(PictureLoad, BitmapsMustHoldAllTheirRowsButACutRleStreamLeavesColourZero) {
    // An uncompressed bitmap has a fixed number of bytes for its rows, so missing ones can be
    // found at load. An RLE stream has no such fixed length, which is why the cut one further down
    // loads and reports its damage when drawn.
    const QByteArray whole = test::encoded(test::quadrants({40, 30}), "bmp");
    const auto cut = loadPictureFromBytes(whole.left(whole.size() - 100), "bmp", "cut.bmp");
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().kind, ErrorKind::Truncated);
    EXPECT_TRUE(cut.error().message.contains(QLatin1String("cut short")));

    // Paints the bottom row red, then stops without its end-of-bitmap code.
    const auto rle =
        loadPictureFromBytes(rleBitmap(8, QByteArray("\4\1\0\0", 4)), "bmp", "rle.bmp");
    ASSERT_TRUE(rle.ok()) << rle.error().describe().toStdString();
    // Drawn twice, because the damage must be reported with each drawing and not just with the
    // first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Without stretching, an invalid target size is no obstacle: the picture comes out at its
        // own 4 x 4.
        const Decoded<QImage> drawn = rle->render(QSize(), false);
        const Error error = drawn.damage.value_or(Error{});
        const QImage shown = drawn.value;
        ASSERT_EQ(shown.size(), QSize(4, 4));
        // The stream is a run of four pixels of colour 1 and an end of line. That fills the bottom
        // row, y == 3, with red, and the rows it never reached keep colour 0, blue.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(shown.pixel(x, y), y == 3 ? qRgb(255, 0, 0) : qRgb(0, 0, 255))
                    << x << "," << y;
        EXPECT_EQ(error.kind, ErrorKind::Malformed);
        EXPECT_EQ(error.file, "rle.bmp");
        EXPECT_TRUE(error.message.contains(QLatin1String("end-of-bitmap")))
            << error.message.toStdString();
    }
}

// Streams Qt's reader clips silently load, and drawing them tells what was wrong.
TEST(PictureLoad, DamagedRleStreamsShowWhatFitsAndSayWhy) {
    // A pair with a first byte above zero is a run: count, then colour. After a zero byte, 0 ends
    // the line, 1 ends the bitmap, 2 is a delta of columns and rows, and 3 or more starts that
    // many literal pixels, padded to an even number of bytes. So "\0\3\1\0\1\0" is red, blue, red
    // and one byte of padding.
    const struct {
        const char* what;
        int bits;
        QByteArray stream;
        // Rows are counted from 1 at the top, so the first row in the stream is row 4. Four ends
        // of line use up all rows, and the run after them falls outside. The cut RLE4 literal
        // promises 16 pixels, which take 8 bytes, but has only one.
        const char* says;  // nullptr: nothing wrong
    } cases[] = {
        {"whole RLE8", 8, QByteArray("\4\1\0\0\0\3\1\0\1\0\0\0\0\1", 14), nullptr},
        {"RLE8 delta inside", 8, QByteArray("\0\2\1\2\2\1\0\1", 8), nullptr},
        {"whole RLE4", 4, QByteArray("\4\x11\0\0\0\3\x10\0\0\1", 10), nullptr},
        {"RLE8 run past the row", 8, QByteArray("\6\1\0\1", 4), "past the end of row 4"},
        {"RLE4 run past the row", 4, QByteArray("\xff\x11\0\1", 4), "past the end of row 4"},
        {"RLE8 literal past the row", 8, QByteArray("\0\5\1\1\1\1\1\0\0\1", 10),
         "past the end of row"},
        {"RLE8 delta out", 8, QByteArray("\0\2\xff\xff\0\1", 6), "delta jumps out"},
        {"RLE8 below the last row", 8, QByteArray("\0\0\0\0\0\0\0\0\1\1\0\1", 12),
         "below the last row"},
        {"RLE4 literal cut", 4, QByteArray("\0\x10\x11", 3), "end before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = loadPictureFromBytes(rleBitmap(c.bits, c.stream), "bmp", "r.bmp");
        ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
        const Decoded<QImage> drawn = p->render(QSize(40, 40), true);
        const Error error = drawn.damage.value_or(Error{});
        // Damaged or not, the drawing must have the full size asked for, so the parts that could
        // be read are still shown.
        EXPECT_EQ(drawn.value.size(), QSize(40, 40));
        if (!c.says) {
            EXPECT_TRUE(error.message.isEmpty()) << error.message.toStdString();
        } else {
            EXPECT_EQ(error.kind, ErrorKind::Malformed);
            EXPECT_TRUE(error.message.contains(QLatin1String(c.says)))
                << error.message.toStdString();
        }
    }
}

// The metafile reader tells WMF from EMF by content; either extension reaches it.
TEST(PictureLoad, MetafilesAreKnownByContentAndDrawnAtAnySize) {
    const QColor colour(30, 160, 90);
    for (const char* extension : {"wmf", "EMF"}) {
        SCOPED_TRACE(extension);
        // The same WMF bytes go in under both extensions, and both times the format must come out
        // as Wmf, even for "EMF".
        const auto p = loadPictureFromBytes(test::placeableWmf(colour), extension, "m");
        ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
        EXPECT_EQ(p->format(), PictureFormat::Wmf);
        EXPECT_EQ(p->size(), QSize(96, 48));
        EXPECT_FALSE(p->drawsAtOwnSize());
        const QImage stretched = p->render(QSize(265, 193), true).value;
        ASSERT_EQ(stretched.size(), QSize(265, 193));
        // (132, 96) is the centre of 265 x 193. The alpha check after it makes sure the area was
        // really painted opaque, not just given the right colour values.
        EXPECT_TRUE(test::near(stretched.pixel(132, 96), colour));
        EXPECT_EQ(qAlpha(stretched.pixel(132, 96)), 255);
        const QImage natural = p->render(QSize(265, 193), false).value;
        ASSERT_EQ(natural.size(), QSize(96, 48));
        EXPECT_TRUE(test::near(natural.pixel(48, 24), colour));
    }
    // Bytes that are no metafile must already fail at load, with a message, and not only when
    // drawn.
    const auto junk = loadPictureFromBytes(QByteArray(64, 'x'), "wmf", "junk.wmf");
    ASSERT_FALSE(junk.ok());
    EXPECT_FALSE(junk.error().message.isEmpty());
}

// Drawing allocates only within the pixel budget, whatever size a control asks for.
TEST(PictureRender, TargetsBeyondThePixelBudgetAreRefused) {
    // The sources are tiny, so only the target can go over the budget: 20000 x 20000 is
    // 400,000,000 pixels, four times the 10000 x 10000 accepted at load above.
    const QByteArray png = test::encoded(test::quadrants({8, 8}), "png");
    for (const auto& [bytes, extension] :
         {std::pair{png, "png"}, std::pair{test::encoded(test::quadrants({8, 8}), "jpg"), "jpg"},
          std::pair{test::placeableWmf(Qt::red), "wmf"}}) {
        SCOPED_TRACE(extension);
        const auto p = loadPictureFromBytes(bytes, extension, "p");
        ASSERT_TRUE(p.ok());
        const Decoded<QImage> drawn = p->render(QSize(20000, 20000), true);
        EXPECT_TRUE(drawn.value.isNull());
        // Loading went well, so the refusal arrives as damage next to a null image. This check
        // must stop the test, as the next lines read through the optional.
        ASSERT_TRUE(drawn.damage);
        EXPECT_EQ(drawn.damage->kind, ErrorKind::TooLarge);
        EXPECT_FALSE(drawn.damage->message.isEmpty());
    }
}

TEST(PictureValue, CopiesShareOneDataAndAJpegKeepsTheBytesItWasGiven) {
    const QByteArray bytes = test::encoded(test::quadrants({64, 48}), "jpg");
    const auto loaded = loadPictureFromBytes(bytes, "JPG", "mem");
    ASSERT_TRUE(loaded.ok());
    const Picture copy = loaded.value();
    EXPECT_EQ(copy.data(), loaded->data());
    // Compares the addresses, not the contents: QByteArray shares its buffer between copies until
    // one is changed, so equal pointers prove that the JPEG bytes were not duplicated on the way
    // into the picture or its copy.
    EXPECT_EQ(copy.encodedData().constData(), bytes.constData());
    EXPECT_EQ(copy.size(), QSize(64, 48));
    EXPECT_EQ(pictureFormatName(copy.format()), "jpeg");

    const auto bmp = loadPictureFromBytes(test::encoded(test::quadrants({4, 4}), "bmp"), "bmp", "");
    ASSERT_TRUE(bmp.ok());
    // Unlike a JPEG, a bitmap hands out no encoded bytes after loading.
    EXPECT_TRUE(bmp->encodedData().isEmpty());
    // A default-made Picture can be drawn without a check beforehand; it gives a null image.
    EXPECT_TRUE(Picture().render(QSize(10, 10), true).value.isNull());
}

// The extension comes without its dot, and unknown or empty ones give None. This mapping looks at
// the text alone: "eMF" is Emf here, although a loaded metafile takes its format from the content.
TEST(PictureFormatForExtension, MapsEveryKnownExtensionInAnyCase) {
    const struct {
        const char* extension;
        PictureFormat format;
    } cases[] = {
        {"bmp", PictureFormat::Bmp},   {"BMP", PictureFormat::Bmp},   {"ico", PictureFormat::Ico},
        {"Wmf", PictureFormat::Wmf},   {"eMF", PictureFormat::Emf},   {"jpg", PictureFormat::Jpeg},
        {"JPEG", PictureFormat::Jpeg}, {"png", PictureFormat::Png},   {"GIF", PictureFormat::Gif},
        {"jpe", PictureFormat::None},  {"tiff", PictureFormat::None}, {"", PictureFormat::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureFormatForExtension(QString::fromLatin1(c.extension)), c.format)
            << c.extension;
}

}  // namespace
}  // namespace dravix
