// The author tool's --image and --folder, run as an author runs them, on small discs made here:
// what each check stops, what goes onto the disc, and that the same folder gives the same image.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "TestSupport.h"
#include "common/IniFile.h"

namespace dravix {
namespace {

// Builds a small disc folder under a temporary directory, runs the check tool on it and judges the
// exit code, the printed text and the bytes of the image or folder that comes out. The fixture
// lays down a disc that passes; a test then alters it, calls make() and reads the result back.
// Exit code 0 goes with a disc without findings, 1 with errors or warnings whether or not an image
// was written, and 2 with mistaken arguments. The Joliet and mount tests read the finished image
// without the tool, so they do not depend on what it says about itself.
const QByteArray kCatalogue = "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=Upute\nCMDParam=\\Upute.txt\n";

// "Disk" is the disc and "Menu" within it the folder handed to the tool; the image and "bin" lie
// beside "Disk", so nothing made there becomes part of the disc. The members are public because
// the case table's lambdas reach them through a DiscImage&, which protected access from the
// derived test class would not allow.
class DiscImage : public ::testing::Test {
  public:
    // Must stay repeatable: besides googletest's own call, EachCheckStopsTheImage calls it again
    // for each case after emptying the directory.
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        root_ = work_.path() + "/Disk";
        app_ = root_ + "/Menu";
        image_ = work_.path() + "/disk.iso";
        exe_ = test::writeFile(work_.path(), "bin/dravixcd.exe", "MZ stands for a Windows program");
        write("Menu/CDIndex.inf", kCatalogue);
        write("Upute.txt", "upute");
    }
    void write(const QString& rel, const QByteArray& text) {
        test::writeFile(root_, rel, test::crlf(text));
    }
    // The tool on the disc, with the Windows menu given unless the arguments say otherwise.
    test::ToolRun make(QStringList args, bool giveMenu = true) {
        // The folder goes last, after all options. args is a copy, so the caller's list stays as
        // it was.
        if (giveMenu) args << "--windows-program" << exe_;
        return test::runCheckTool(args << app_);
    }
    QByteArray bytes(const QString& path) {
        QFile f(path);
        // A file that cannot be opened gives the same empty array as an empty file, so two missing
        // files compare equal; assert that one side holds something, or exists, before comparing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir work_;
    QString root_, app_, image_, exe_;
};

TEST_F(DiscImage, CleanDiscGivesImageAndSaysWhatItAdded) {
    const test::ToolRun r = make({"--image", image_, "--label", "Upute"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Stops here on short output, since lines[0] and last() below need entries to read.
    ASSERT_GE(lines.size(), 4) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("clean: ")) << r.out.toStdString();
    EXPECT_TRUE(lines.contains("adds Menu/dravixcd.exe, the menu for Windows, from " +
                               QDir::toNativeSeparators(exe_)))
        << r.out.toStdString();
    EXPECT_TRUE(
        lines.contains("adds autorun.inf: starts Menu\\dravixcd.exe, with its icon and "
                       "the label \"Upute\""))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains("volume label \"UPUTE\"")) << r.out.toStdString();
    // The size is taken from the file itself, so the figure the tool prints is checked against
    // what is really on the disk.
    const qint64 size = QFileInfo(image_).size();
    EXPECT_EQ(lines.last(), QStringLiteral("wrote %1: %2 bytes, ISO 9660 with Joliet and Rock "
                                           "Ridge, for a CD (700 MB)")
                                .arg(QDir::toNativeSeparators(image_))
                                .arg(size));
    // ISO 9660 is laid out in 2048-byte sectors, so a whole image is a multiple of that.
    EXPECT_EQ(size % 2048, 0);
#ifndef _WIN32
    EXPECT_TRUE(QFileInfo(image_).permissions() & QFileDevice::ReadOther) << "private to its maker";
#endif
    const QByteArray iso = bytes(image_);
    // The first 16 sectors are the system area, so the first volume descriptor starts at byte
    // 32768: a type byte, then "CD001" at offset 1, and the volume identifier at offset 40.
    EXPECT_EQ(iso.mid(16 * 2048 + 1, 5), "CD001");
    EXPECT_EQ(iso.mid(16 * 2048 + 40, 5), "UPUTE");  // the volume identifier
    EXPECT_TRUE(iso.contains("upute")) << "the document's bytes";
    // Nothing but the image beside the disc: no temporary file left.
    EXPECT_EQ(QDir(work_.path()).entryList(QDir::Files), QStringList{"disk.iso"});
}

// Each mistake stops the image before a byte is written, saying what to change.
TEST_F(DiscImage, EachCheckStopsTheImage) {
    // Each case breaks the good disc in one way. An ASSERT inside a lambda leaves just that
    // lambda, and the case then goes on to run the tool.
    const struct {
        const char* name;
        std::function<void(DiscImage&)> make;
        // "--no-menu" is a mark for the loop below, not an option of the tool: it is taken out
        // before the run and means that --windows-program is not given.
        QStringList args;
        // "WORK" in the text stands for the temporary directory, whose path is known only at run
        // time.
        QString says;
    } cases[] = {
        {"the catalogue check has errors",
         [](DiscImage& t) { t.write("Menu/CDIndex.inf", kCatalogue + "CMDPath=\\Nema.exe\n"); },
         {},
         "Menu: error: the check above found 1 error: the menu would not show the disc as meant"},
        {"a file the catalogue names lies outside the disc",
         [](DiscImage& t) {
             // The file does exist, one level above the disc root, where "\..\Vani.txt" leads; the
             // error is thus about its place and not about a missing file.
             test::writeFile(t.work_.path(), "Vani.txt", "x");
             t.write("Menu/CDIndex.inf", kCatalogue + "CMDPath=\\..\\Vani.txt\n");
         },
         {},
         "error: [I] CMDPath: \"\\..\\Vani.txt\""},
        {"a name longer than Joliet keeps",
         [](DiscImage& t) { t.write(QString(65, 'd') + ".txt", "x"); },
         {},
         "the name has 69 characters, and Joliet (the names Windows reads) keeps 64"},
        {"a path longer than Joliet keeps",
         [](DiscImage& t) {
             // 5 + 4 × 61 + 4 = 253 bytes, while the longest single name is 60 + 4 = 64 characters
             // and still allowed. Only the limit on the whole path is passed.
             t.write(QString(5, 'a') + QString("/" + QString(60, 'b')).repeated(4) + ".txt", "x");
         },
         {},
         "its path on the disc is 253 bytes long (UTF-8), and Joliet allows 240"},
        {"larger than the medium",
         [](DiscImage& t) {
             // 750,000,000 bytes is just above the CD's 737,280,000, so this file alone goes over.
             QFile big(t.root_ + "/Video.bin");
             ASSERT_TRUE(big.open(QIODevice::WriteOnly));
             ASSERT_TRUE(big.resize(750'000'000));  // sparse: no disc space taken
         },
         {},
         "more than a CD (700 MB) holds (737280000 bytes)"},
        {"a DVD is smaller still than what a double-layer one takes",
         [](DiscImage& t) {
             QFile big(t.root_ + "/Video.bin");
             ASSERT_TRUE(big.open(QIODevice::WriteOnly));
             ASSERT_TRUE(big.resize(4'800'000'000));
         },
         {"--medium", "dvd"},
         "more than a DVD (4.7 GB) holds"},
        {"no Windows menu anywhere",
         [](DiscImage&) {},
         {"--no-menu"},
         "error: no dravixcd.exe in Menu, none given (--windows-program PATH) and none beside this "
         "tool: the disc has no menu for Windows"},
        {"the author's autorun.inf names a program that is not there",
         [](DiscImage& t) { t.write("AUTORUN.INF", "[AutoRun]\nopen=Menu\\Start.exe\n"); },
         {},
         "AUTORUN.INF:2: error: [autorun] open: \"Menu\\Start.exe\" is not on the disc"},
#ifndef _WIN32  // names and files Windows itself does not make
        {"two names differ only in letter case",
         [](DiscImage& t) {
             t.write("Slike/a.jpg", "1");
             t.write("Slike/A.JPG", "2");
         },
         {},
         "in one folder differ only in letter case: Windows sees only one of them"},
        {"a name Joliet cannot hold",
         [](DiscImage& t) { t.write("Zašto?.txt", "x"); },
         {},
         "the name holds \"?\", which a Joliet name (what Windows reads) cannot hold"},
        {"a symbolic link out of the disc",
         [](DiscImage& t) {
             // The target lies beside "Disk", so following the link would bring in a file from
             // outside the disc.
             test::writeFile(t.work_.path(), "Vani.txt", "x");
             ASSERT_TRUE(QFile::link(t.work_.path() + "/Vani.txt", t.root_ + "/Veza.txt"));
         },
         {},
         "Veza.txt: error: a symbolic link to " + QString() +
             "WORK/Vani.txt, outside the disc folder"},
        {"a symbolic link to nothing",
         [](DiscImage& t) {
             // Nema.txt is never created; a symbolic link can be made without its target.
             ASSERT_TRUE(QFile::link(t.root_ + "/Nema.txt", t.root_ + "/Veza.txt"));
         },
         {},
         "which does not exist"},
        {"a symbolic link to a folder of the disc",
         [](DiscImage& t) {
             // The target is on the disc, so this case differs from the one above that leads
             // outside: here it is the link to a folder that stops the image.
             t.write("Slike/a.jpg", "1");
             ASSERT_TRUE(QFile::link(t.root_ + "/Slike", t.root_ + "/Menu/Slike"));
         },
         {},
         "a symbolic link to the folder"},
        {"a named pipe",
         [](DiscImage& t) { ASSERT_EQ(mkfifo(qPrintable(t.root_ + "/cijev"), 0644), 0); },
         {},
         "cijev: error: not a file but a pipe, a socket or a device"},
#endif
    };
    // The Windows build's tool finds the menu beside itself.
    const bool menuBesideTool =
        QFileInfo::exists(QStringLiteral(DRAVIX_BINARY_DIR "/dravixcd.exe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a menu beside the tool the message this case waits for would not come.
        if (menuBesideTool && c.args.contains("--no-menu")) continue;
        // googletest prepares the fixture once per test, not per case, so the directory is emptied
        // and made again under the same path. Otherwise one case's mistake would still be on the
        // disc in the next.
        ASSERT_TRUE(QDir(work_.path()).removeRecursively() && QDir().mkpath(work_.path()));
        SetUp();
        c.make(*this);
        QStringList args = c.args;
        // removeOne both strips the mark and tells whether it was there.
        const bool giveMenu = !args.removeOne("--no-menu");
        const test::ToolRun r = make(QStringList{"--image", image_} + args, giveMenu);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        // The canonical path is used because the temporary directory may itself be reached through
        // a symbolic link, while the message gives the resolved target.
        const QString says =
            QString(c.says).replace("WORK", QFileInfo(work_.path()).canonicalFilePath());
        EXPECT_TRUE(r.out.contains(says)) << says.toStdString() << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.split('\n', Qt::SkipEmptyParts).last().startsWith("no image written: "))
            << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(image_));
        // Filtered by hand: the Windows build's Qt has no regular expressions, and so no name
        // filters for folders.
        QStringList leftovers = QDir(work_.path()).entryList(QDir::Files);
        // Looks for ".iso" anywhere in the name, so a temporary name built on "disk.iso" counts,
        // while Vani.txt, which some cases put here, does not.
        leftovers.removeIf([](const QString& f) { return !f.contains(QLatin1String(".iso")); });
        EXPECT_EQ(leftovers, QStringList{}) << "a temporary file";
    }
}

// --force changes whether the image is written, not the verdict: the error is still printed and
// the exit code stays 1. The name has 70 + 4 = 74 characters.
TEST_F(DiscImage, ForceWritesDespiteErrors) {
    write(QString(70, 'd') + ".txt", "1");
    const test::ToolRun r = make({"--image", image_, "--force"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("the name has 74 characters")) << r.out.toStdString();
    // size() is 0 for a missing file too, so this one check covers both existence and content.
    EXPECT_TRUE(QFileInfo(image_).size() > 0) << r.out.toStdString();
}

TEST_F(DiscImage, WarningsStillWrite) {
    write("Stari/a.txt", "aaaa");
    // Together with the 4 bytes above this makes the "2 files" and "6 bytes" of the warning, which
    // are summed up under their common folder Stari/.
    write("Stari/b/c.txt", "cc");
    // The catalogue does not name this file but autorun.inf does, and the warning's count of 2
    // leaves it out.
    write("Menu/zaboravljeno.txt", "z");
    write("autorun.inf", "[autorun]\nopen=Menu\\zaboravljeno.txt\n");
    const test::ToolRun r = make({"--image", image_});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QDir::toNativeSeparators(root_) +
                               ": warning: 2 files on the disc that nothing names (6 bytes in "
                               "all): Stari/ (2 files); name them in the catalogue, or leave "
                               "them out\n"))
        << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains("autorun.inf:2: warning: [autorun] open: starts "
                       "\"Menu\\zaboravljeno.txt\", not the menu (Menu\\dravixcd.exe)"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("keeps the disc's own autorun.inf")) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(image_)) << r.out.toStdString();
}

TEST_F(DiscImage, UsageMistakes) {
    // "ROOT" and "WORK" are replaced in a copy of each argument by the disc folder and the
    // temporary directory.
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {{"--image", "ROOT/disk.iso"}, "is inside the disc it would hold"},
        {{"--image", "WORK/nema/disk.iso"}, "does not exist"},
        {{"--folder", "WORK/bin"}, "is not an empty folder"},
        {{"--image", "WORK/disk.iso", "--medium", "disketa"}, "--medium: cd, dvd, dvd-dl or usb"},
        {{"--label", "X"}, "go with --image or --folder"},
        {{"--image", "WORK/disk.iso", "--json"}, "--image or --folder, with no other"},
        {{"--image", "WORK/disk.iso", "--linux-program", "WORK/nema"}, "is not a file"},
    };
    for (const auto& c : cases) {
        QStringList args;
        for (const QString& a : c.args)
            args << QString(a).replace("ROOT", root_).replace("WORK", work_.path());
        SCOPED_TRACE(args.join(' ').toStdString());
        // No menu is added, so the tool sees just the arguments under test; the label case depends
        // on standing alone.
        const test::ToolRun r = make(args, false);
        // Mistakes in the arguments give 2 and are told on the error stream, unlike findings about
        // the disc, which give 1 and go to standard output.
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // The first case asked for an image inside the disc folder; the refusal must come before the
    // file is created.
    EXPECT_FALSE(QFileInfo::exists(root_ + "/disk.iso"));
}

// Letters lose their marks and become capitals, a run of other characters becomes one "_", and the
// result is cut at 32. In the encyclopedia's title the comma and space after DRUSTVA give the "_"
// that is the 32nd character, so the rest falls away. "***" leaves no letters, and the default
// name is used.
TEST_F(DiscImage, VolumeLabelWithinIsoRules) {
    const struct {
        QString given, label;
    } cases[] = {
        {"PRIMJER_1", "PRIMJER_1"},
        {"Primjer", "PRIMJER"},
        {"DravixCD primjer", "DRAVIXCD_PRIMJER"},
        {"Čitanka i žutokljunac Đuro", "CITANKA_I_ZUTOKLJUNAC_DURO"},
        // A space, a dash and a space: one "_".
        {"Čitanka – 2", "CITANKA_2"},
        {"Enciklopedija prirode i društva, drugo izdanje", "ENCIKLOPEDIJA_PRIRODE_I_DRUSTVA_"},
        {"***", "DRAVIXCD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        // Without this a run that wrote nothing would be judged by the previous label's image.
        QFile::remove(image_);
        const test::ToolRun r = make({"--image", image_, "--label", c.given});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        // The longer message is expected when more than letter case changed: "Primjer" gives the
        // short one, "DravixCD primjer" the long one, because its space became "_".
        const QString said = c.given.toUpper() == c.label
                                 ? QStringLiteral("volume label \"%1\"\n").arg(c.label)
                                 : QStringLiteral("volume label \"%1\": \"%2\" in the letters")
                                       .arg(c.label, c.given);
        EXPECT_TRUE(r.out.contains(said)) << r.out.toStdString();
        // The field is 32 bytes wide and filled up with spaces, which trimmed() removes.
        EXPECT_EQ(bytes(image_).mid(16 * 2048 + 40, 32).trimmed(), c.label.toLatin1());
    }
}

TEST_F(DiscImage, SameFolderSameImage) {
    write("Slike/slika.bmp", "BM");
    write("Dokumenti/Tablica množenja.txt", "1 x 1 = 1");
    const QString second = work_.path() + "/second.iso";
    ASSERT_EQ(make({"--image", image_}).exitCode, 1);  // unnamed files: a warning
    ASSERT_EQ(make({"--image", second}).exitCode, 1);
    // Kept in memory because image_ is written again further down.
    const QByteArray first = bytes(image_);
    ASSERT_FALSE(first.isEmpty());
    // Compared inside EXPECT_TRUE so that a failure prints one line and not two whole images.
    EXPECT_TRUE(first == bytes(second)) << "two runs differ";

    // The files' own times go in: a file touched makes another image ...
    QFile touched(root_ + "/Upute.txt");
    // setFileTime works on an open file, and the file is closed again before the tool reads it.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000),
                                    QFileDevice::FileModificationTime));
    touched.close();
    ASSERT_EQ(make({"--image", second}).exitCode, 1);
    EXPECT_FALSE(first == bytes(second)) << "the file's time is not on the image";

    // ... unless SOURCE_DATE_EPOCH gives every time.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    ASSERT_EQ(make({"--image", image_}).exitCode, 1);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The time changes between the two runs, so equal images show that the variable replaced it.
    ASSERT_TRUE(touched.setFileTime(QDateTime::fromSecsSinceEpoch(1'100'000'000),
                                    QFileDevice::FileModificationTime));
    touched.close();
    ASSERT_EQ(make({"--image", second}).exitCode, 1);
    // Removed so that later tests in this process get the files' own times again.
    qunsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(bytes(image_) == bytes(second));
    // 1700000000 is 2023-11-14 22:13:20 UTC; the volume date is written as digits, ending in two
    // for hundredths of a second.
    EXPECT_NE(bytes(image_).indexOf("2023111422132000"), -1) << "the volume's date";
}

TEST_F(DiscImage, FolderForStick) {
    const QString stick = work_.path() + "/stick";
    const QString linux = test::writeFile(work_.path(), "bin/dravixcd", "#!/bin/sh\necho menu\n");
    const test::ToolRun r = make({"--folder", stick, "--linux-program", linux, "--label", "Upute"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains("Windows no longer starts programs from a USB stick by itself: "
                       "tell the person to open the stick and double-click "
                       "Menu\\dravixcd.exe"))
        << r.out.toStdString();
    for (const char* rel : {"Menu/CDIndex.inf", "Upute.txt", "Menu/dravixcd.exe", "Menu/dravixcd",
                            "autorun.inf", "autorun.sh"})
        EXPECT_TRUE(QFileInfo(stick + "/" + rel).isFile()) << rel;
    // The loop above has shown that the copy exists, so this cannot pass by comparing two empty
    // results.
    EXPECT_EQ(bytes(stick + "/Upute.txt"), bytes(root_ + "/Upute.txt"));
#ifndef _WIN32
    for (const char* rel : {"autorun.sh", "Menu/dravixcd"})
        EXPECT_TRUE(QFileInfo(stick + "/" + rel).permissions() & QFileDevice::ExeOther) << rel;
#endif
    // Compared in whole seconds, so fractions lost in copying do not matter.
    EXPECT_EQ(QFileInfo(stick + "/Upute.txt").lastModified().toSecsSinceEpoch(),
              QFileInfo(root_ + "/Upute.txt").lastModified().toSecsSinceEpoch());
}

// Every path in the image's Joliet tree (what Windows reads), "/"-separated.
QStringList jolietPaths(const QByteArray& iso) {
    // Through quint8, because plain char may be signed and a byte above 127 would turn negative.
    const auto u8 = [&](qint64 at) { return quint8(iso.at(at)); };
    // ISO 9660 stores these numbers twice, low byte first and then high byte first; this reads the
    // first copy. Each byte is widened to 32 unsigned bits before its shift, so the top one does
    // not run into a sign bit.
    const auto le32 = [&](qint64 at) {
        return quint32(u8(at)) | quint32(u8(at + 1)) << 8 | quint32(u8(at + 2)) << 16 |
               quint32(u8(at + 3)) << 24;
    };
    QStringList paths;
    // Descriptors take one sector each from sector 16 on, and type 255 ends the list.
    for (qint64 vd = 16 * 2048; vd + 2048 <= iso.size() && u8(vd) != 255; vd += 2048) {
        if (u8(vd) != 2 || iso.mid(vd + 88, 3) != "%/E") continue;  // Joliet, UCS-2 level 3
        // A stack of folders still to read, each with its path and the offset of its directory
        // record. The root's record sits inside the descriptor at offset 156 and has an empty
        // path.
        std::vector<std::pair<QString, qint64>> todo{{QString(), vd + 156}};
        while (!todo.empty()) {
            // Copied out, not bound by reference, because the next line destroys the entry.
            const auto [prefix, record] = todo.back();
            todo.pop_back();
            // The record gives the folder's first sector at offset 2 and its length in bytes at
            // 10. The sector is widened to 64 bits before multiplying.
            const qint64 start = qint64(le32(record + 2)) * 2048, size = le32(record + 10);
            for (qint64 o = start; o < start + size && o < iso.size();) {
                const int len = u8(o);
                // A record does not cross a sector boundary, so a zero length means the rest of
                // this sector is padding. At sector 20, byte 2000, for example, reading resumes at
                // the start of sector 21.
                if (len == 0) {
                    o = (o / 2048 + 1) * 2048;
                    continue;
                }
                const int nameLength = u8(o + 32);
                // The entries for the folder itself and its parent have one-byte names. Skipping
                // them keeps the walk from going round in circles; real Joliet names take at least
                // two bytes.
                if (nameLength > 1) {
                    QString name;
                    // Two bytes per character, high byte first.
                    for (int i = 0; i + 1 < nameLength; i += 2)
                        name += QChar(char16_t(u8(o + 33 + i) << 8 | u8(o + 34 + i)));
                    const QString path = prefix.isEmpty() ? name : prefix + "/" + name;
                    paths << path;
                    // Flag 2 marks a folder. Its record has the same layout as the root's, so its
                    // offset is all the walk needs.
                    if (u8(o + 25) & 2) todo.emplace_back(path, o);
                }
                o += len;
            }
        }
    }
    paths.sort();
    return paths;
}

TEST_F(DiscImage, JolietNamesAreTheFolderNames) {
    // Exactly at Joliet's limit, and counted in characters: in UTF-8 the same name takes 124
    // bytes.
    const QString longName = QString(60, QChar(0x0161)) + ".txt";  // "š" 60 times: 64 in all
    write("Dokumenti/Tablica množenja.txt", "1");
    write("Dokumenti/" + longName, "2");
    write("Igre/Šah i dama/Pravila.html", "3");
    const test::ToolRun r = make({"--image", image_});
    // Asks for the image and not for exit code 0, since documents that the catalogue does not name
    // bring a warning.
    ASSERT_TRUE(QFileInfo::exists(image_)) << r.out.toStdString();
    QStringList expected{"Dokumenti",
                         "Dokumenti/Tablica množenja.txt",
                         "Dokumenti/" + longName,
                         "Igre",
                         "Igre/Šah i dama",
                         "Igre/Šah i dama/Pravila.html",
                         "Menu",
                         "Menu/CDIndex.inf",
                         "Menu/dravixcd.exe",
                         "Upute.txt",
                         "autorun.inf"};
    // Both lists are sorted the same way, so the order of records in the image plays no part.
    expected.sort();
    EXPECT_EQ(jolietPaths(bytes(image_)), expected);
}

// The image as a person's system reads it: mounted (fuseiso: no kernel ISO 9660 driver is
// needed), every file there in its letter case and with its bytes, autorun.inf as Windows
// reads it, and the modes Linux needs to start the menu.
TEST_F(DiscImage, MountedImageHoldsTheDisc) {
#ifdef _WIN32
    GTEST_SKIP() << "mounted through FUSE on Linux";
#else
    if (QStandardPaths::findExecutable("fuseiso").isEmpty() || !QFileInfo::exists("/dev/fuse"))
        GTEST_SKIP() << "no fuseiso or no /dev/fuse here";
    write("Dokumenti/Moji dokumenti/POPIS Igara.txt", "popis");
    // Replaces the fixture's catalogue with one that names the second document too, by a path with
    // a space and mixed letter case.
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n[G]\nI=\nP=\n[I]\nCMDParam=\\Upute.txt\n"
          "[P]\nCMDParam=\\Dokumenti\\Moji dokumenti\\POPIS Igara.txt\n");
    const QString linux = test::writeFile(work_.path(), "bin/dravixcd", "#!/bin/sh\necho menu\n");
    const test::ToolRun r =
        make({"--image", image_, "--linux-program", linux, "--label", "Popis igara"});
    ASSERT_TRUE(QFileInfo::exists(image_)) << r.out.toStdString();
    const QString mount = work_.path() + "/mnt";
    ASSERT_TRUE(QDir().mkpath(mount));
    ASSERT_EQ(QProcess::execute("fuseiso", {image_, mount}), 0);
    // Unmounts in its destructor, so a failed ASSERT below does so as well, and before the fixture
    // deletes the temporary directory that holds the mount point.
    struct Unmount {
        QString at;
        ~Unmount() { QProcess::execute("fusermount", {"-u", at}); }
    } unmount{mount};

    for (const QString rel :
         {"Upute.txt", "Menu/CDIndex.inf", "Dokumenti/Moji dokumenti/POPIS Igara.txt"})
        EXPECT_EQ(bytes(mount + "/" + rel), bytes(root_ + "/" + rel)) << rel.toStdString();
    EXPECT_EQ(bytes(mount + "/Menu/dravixcd.exe"), bytes(exe_));
    EXPECT_EQ(bytes(mount + "/Menu/dravixcd"), bytes(linux));

    const IniFile autorun(test::catalogueForm(mount + "/autorun.inf"));
    EXPECT_EQ(autorun.readString("autorun", "open"), "Menu\\dravixcd.exe");
    EXPECT_EQ(autorun.readString("autorun", "icon"), "Menu\\dravixcd.exe,0");
    EXPECT_EQ(autorun.readString("autorun", "label"), "Popis igara");
    // Exactly the three keys read above and no others.
    EXPECT_EQ(autorun.readSection("autorun").size(), 3);

    struct stat st {};
    for (const char* rel : {"autorun.sh", "Menu/dravixcd"}) {
        ASSERT_EQ(stat(qPrintable(mount + "/" + rel), &st), 0) << rel;
        // The mask drops the bits for the file's type and leaves the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << rel;
    }
    ASSERT_EQ(stat(qPrintable(mount + "/Upute.txt"), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The desktop runs autorun.sh from the image: it starts the menu there.
    QProcess sh;
    // Replaces the whole environment, so the script's result does not hang on the tester's own
    // settings.
    sh.setEnvironment({"PATH=/usr/bin:/bin", "DISPLAY=:5"});
    sh.start(mount + "/autorun.sh", {});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0);
    EXPECT_EQ(sh.readAllStandardOutput(), "menu\n");
    // What the disc folder holds, and only that, with the three files added.
    QStringList onImage, inFolder;
    // The pairs hold pointers to the two lists, so one loop fills both; paths are made relative to
    // each root to be comparable.
    for (const auto& [dir, list] : {std::pair{mount, &onImage}, std::pair{root_, &inFolder}}) {
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) *list << QDir(dir).relativeFilePath(it.next());
        list->sort();
    }
    // Added by the tool and absent from the source folder; anything else extra or lost makes the
    // lists differ.
    inFolder << "Menu/dravixcd.exe"
             << "Menu/dravixcd"
             << "autorun.inf"
             << "autorun.sh";
    inFolder.sort();
    EXPECT_EQ(onImage, inFolder);
#endif
}

}  // namespace
}  // namespace dravix
