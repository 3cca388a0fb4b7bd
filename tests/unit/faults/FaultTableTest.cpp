// The author tool on a disc served by a failing drive (slowfs): each fault the medium can make
// (a bad sector part way, data that end before the file's size, a file gone once opened) in each
// file the menu reads (the catalogue, the skin, the skin's picture, an item's JPEG, BMP and
// metafile pictures, the program and the document an item opens). For every cell the tool names
// the file, says "read error at byte N" and what the person at the menu sees, the rest of the
// disc is still read, and nothing on the disc changes. The menu itself on the same cells:
// tests/e2e/test_failing_medium.sh.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "TestSupport.h"
#include "unit/metafile/MetafileBuilder.h"

#ifdef __linux__
#include "support/slowfs/SlowfsMount.h"
#endif

namespace dravix {
namespace {

#ifdef __linux__

constexpr char kSlowfs[] = DRAVIX_BINARY_DIR "/tests/support/slowfs/slowfs";

QByteArray picture(const char* format, QColor color) {
    QImage image(265, 193, QImage::Format_RGB32);
    image.fill(color);
    // Noise, so that a JPEG is more than a few hundred bytes.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x + y) & 255));
    return test::encoded(image, format);
}

QByteArray metafilePicture() {
    test::WmfBuilder wmf(QRect(0, 0, 265, 193));
    for (int i = 0; i < 400; ++i)
        wmf.brush(0, qRgb(i & 255, 80, 160)).select(0).box(0x041B, i % 200, i % 150, i % 200 + 60,
                                                           i % 150 + 40);
    return wmf.bytes();
}

// Something of every size a file on a disc has, padded with comment lines.
QByteArray padded(QByteArray head, int size, const char* comment) {
    while (head.size() < size) head += comment;
    return head;
}

// The disc: one group of four items, three with pictures of each kind, one opening a program
// with a document; a skin with a picture of its own.
void makeDisc(const QString& root) {
    test::writeFile(root, "Menu/CDIndex.inf",
                    test::crlf(padded("[Grupa]\nDisk=\n"
                                      "[Disk]\nJPEG=\nBMP=\nWMF=\nProgram=\n"
                                      "[JPEG]\nNaslov=Prva\nPicPath=\\Slike\\prva.jpg\n"
                                      "[BMP]\nNaslov=Druga\nPicPath=\\Slike\\druga.bmp\n"
                                      "[WMF]\nNaslov=Treca\nPicPath=\\Slike\\treca.wmf\n"
                                      "[Program]\nNaslov=Program\n"
                                      "CMDPath=\\Programi\\pokreni.sh\n"
                                      "CMDParam=\\Dokumenti\\upute.txt\n",
                                      6000, "; opis diska\n")));
    test::writeFile(root, "Menu/DravixCD.inf",
                    test::crlf(padded("[SKIN]\n.Pic=\\pozadina.bmp\n", 3000, "; izgled\n")));
    test::writeFile(root, "Menu/pozadina.bmp", picture("BMP", QColor(20, 120, 40)));
    test::writeFile(root, "Slike/prva.jpg", picture("JPG", Qt::blue));
    test::writeFile(root, "Slike/druga.bmp", picture("BMP", Qt::red));
    test::writeFile(root, "Slike/treca.wmf", metafilePicture());
    test::writeFile(root, "Programi/pokreni.sh",
                    padded("#!/bin/sh\nexit 0\n", 20000, "# ...................\n"));
    QFile::setPermissions(root + "/Programi/pokreni.sh",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test::writeFile(root, "Dokumenti/upute.txt", padded("Upute\n", 30000, "Tekst uputa.\n"));
}

// Every name, size, time, mode and content under a folder.
QString snapshot(const QString& root) {
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString line = QDir(root).relativeFilePath(path) + QLatin1Char(' ') +
                       QString::number(info.size()) + QLatin1Char(' ') +
                       QString::number(info.lastModified().toMSecsSinceEpoch()) +
                       QLatin1Char(' ') + QString::number(int(info.permissions()));
        QFile f(path);
        if (info.isFile() && f.open(QIODevice::ReadOnly))
            line += QLatin1Char(' ') +
                    QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        lines << line;
    }
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

// The items of the tree the tool's JSON shows, by their texts.
QStringList treeItems(const QJsonArray& nodes) {
    QStringList out;
    for (const QJsonValue& v : nodes) {
        const QJsonObject node = v.toObject();
        out << node.value("text").toString();
        out << treeItems(node.value("children").toArray());
    }
    return out;
}

// How many nodes show a picture.
int pictures(const QJsonArray& nodes) {
    int n = 0;
    for (const QJsonValue& v : nodes) {
        const QJsonObject node = v.toObject();
        const QJsonValue record = node.value("record");
        if (record.isObject() && !record.toObject().value("picture").isNull()) ++n;
        n += pictures(node.value("children").toArray());
    }
    return n;
}

struct FileCase {
    const char* rel;    // on the disc
    const char* sees;   // what the tool says the person at the menu sees
    bool treeShown;     // the rest of the disc in the tree
    bool picture;       // an item's picture: that item alone shows none
};

const FileCase kFiles[] = {
    {"Menu/CDIndex.inf", "empty tree", false, false},
    {"Menu/DravixCD.inf", "its own look", true, false},
    // A skin picture that cannot be loaded ends the skin pass; the menu goes on without the rest.
    {"Menu/pozadina.bmp", "stops applying the skin", true, false},
    {"Slike/prva.jpg", "shows no picture", true, true},
    {"Slike/druga.bmp", "shows no picture", true, true},
    {"Slike/treca.wmf", "shows no picture", true, true},
    // What the menu does depends on where: it looks at no more than the first 256 bytes.
    {"Programi/pokreni.sh", nullptr, true, false},
    {"Dokumenti/upute.txt", "cannot read it whole", true, false},
};

struct FaultCase {
    const char* what;
    const char* command;  // %1: the file; %2: the byte half way through it
    bool atTheStart;      // the failure comes at byte 0 whatever the file
};

const FaultCase kFaults[] = {
    {"a bad sector half way", "eio %1 %2", false},
    {"data ending half way", "end %1 %2", false},
    {"gone once opened", "vanish %1", true},
};

class FaultTable : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!slowfs::fuseUsable() || !QFile::exists(QString::fromLatin1(kSlowfs)))
            GTEST_SKIP() << "slowfs needs FUSE and its own build";
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("disc"));
        QDir(dir_.path()).mkpath(QStringLiteral("mnt"));
        makeDisc(dir_.path() + QStringLiteral("/disc"));
    }
    QTemporaryDir dir_;
};

TEST_F(FaultTable, TheToolNamesEveryReadErrorAndTheRestOfTheDiscIsRead) {
    const QString disc = dir_.path() + QStringLiteral("/disc");
    const QString mnt = dir_.path() + QStringLiteral("/mnt");
    const QString before = snapshot(disc);
    slowfs::Mount medium(kSlowfs, disc.toStdString(), mnt.toStdString(),
                         dir_.path().toStdString());
    ASSERT_TRUE(medium.ok()) << medium.error();

    // The disc as it is: clean but for nothing the faults below cause.
    const test::ToolRun clean = test::runCheckTool({QStringLiteral("--json"), mnt + "/Menu"});
    ASSERT_FALSE(clean.err.contains(QLatin1String("read error"))) << clean.err.toStdString();
    const QJsonArray cleanTree =
        QJsonDocument::fromJson(clean.out.toUtf8()).object().value("tree").toArray();
    const QStringList whole = treeItems(cleanTree);
    ASSERT_EQ(whole, QStringList({"Disk", "JPEG", "BMP", "WMF", "Program"}));
    ASSERT_EQ(pictures(cleanTree), 3);

    const char* const readError = "read error at byte (\\d+)";
    for (const FaultCase& fault : kFaults) {
        for (const FileCase& file : kFiles) {
            SCOPED_TRACE(std::string(fault.what) + " in " + file.rel);
            const qint64 half = QFileInfo(disc + "/" + file.rel).size() / 2;
            ASSERT_TRUE(medium.send(QString::fromLatin1(fault.command)
                                        .arg(QLatin1String(file.rel))
                                        .arg(half)
                                        .toStdString()));
            const long long failedBefore = medium.counter("failed");
            const test::ToolRun run = test::runCheckTool({QStringLiteral("--json"), mnt + "/Menu"});
            ASSERT_TRUE(medium.send(std::string("clear ") + file.rel));

            EXPECT_GT(medium.counter("failed"), failedBefore) << "the fault was never met";
            EXPECT_EQ(run.exitCode, 1);
            // With --json the problems go to the error stream. One line names the file, the
            // kind and the byte, and what the person sees.
            const QString native = mnt + QLatin1Char('/') + QLatin1String(file.rel);
            QString line;
            for (const QString& l : run.err.split(QLatin1Char('\n')))
                if (!test::firstMatch(l, readError).isEmpty() && l.contains(native)) line = l;
            ASSERT_FALSE(line.isEmpty()) << run.err.toStdString();
            EXPECT_TRUE(line.contains(QLatin1String(": error: "))) << line.toStdString();
            // What the person sees, on that line or another of the same place.
            const QString place = line.left(line.indexOf(QLatin1String(": error: ")));
            const qint64 at = test::firstMatch(line, readError).value(1).toLongLong();
            const QString sees = QLatin1String(file.sees ? file.sees
                                               : at < 256 ? "opens nothing"
                                                          : "starts but cannot be read whole");
            bool told = false;
            for (const QString& l : run.err.split(QLatin1Char('\n')))
                told = told || (l.startsWith(place + QLatin1String(": ")) && l.contains(sees));
            EXPECT_TRUE(told) << run.err.toStdString();
            if (fault.atTheStart) {
                EXPECT_EQ(at, 0) << line.toStdString();
            } else {
                EXPECT_LE(at, half) << line.toStdString();
            }
            // Nothing of the failed file is taken for the whole: no other complaint about its
            // content (a catalogue cut short, a picture's damaged data).
            for (const QString& l : run.err.split(QLatin1Char('\n')))
                if (l.contains(QFileInfo(native).fileName()) && l != line) {
                    EXPECT_FALSE(l.contains(QLatin1String("cut short")) ||
                                 l.contains(QLatin1String("damaged")))
                        << l.toStdString();
                }

            const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
            const QStringList shown = treeItems(json.value("tree").toArray());
            if (file.treeShown) {
                EXPECT_EQ(shown, whole);
                EXPECT_EQ(pictures(json.value("tree").toArray()), file.picture ? 2 : 3);
            } else
                EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
        }
    }
    ASSERT_TRUE(medium.stop());
    EXPECT_EQ(snapshot(disc), before) << "the disc changed";
}

#endif

}  // namespace
}  // namespace dravix
