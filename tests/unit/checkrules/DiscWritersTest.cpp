// The writers the plan hands its entries to: the ISO image (through libarchive, then its dates
// settled) and the folder for a stick; and the date settler on images it did not write.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <clocale>
#include <cstring>
#include <string>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "tools/check/FolderWriter.h"
#include "tools/check/IsoImage.h"

namespace dravix::check {
namespace {

constexpr int kSector = 2048;

#ifdef _WIN32
// Windows' C library has no UTF-8 character set to give the writer: names there stay in the
// system's code page.
const QString kMadeName = QStringLiteral("Citanka.txt");
#else
const QString kMadeName = QString::fromUtf8("Čitanka.txt");
#endif

std::vector<DiscEntry> smallDisc(const QString& source) {
    return {{"Menu", true, {}, {}, 0, 1'000'000'000, 0755},
            {"Menu/CDIndex.inf", false, source, {}, QFileInfo(source).size(), 1'000'000'000, 0644},
            {"Menu/" + kMadeName, false, {}, "made here", 9, 1'000'000'000, 0755}};
}

TEST(DiscWriters, TheImageWriterLeavesTheCharacterSetAsItWas) {
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.path(), "CDIndex.inf", "[Grupa]\r\n");
    // Whatever the process had before, it has after: here the plain C one.
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
    QFile out(dir.path() + "/disk.iso");
    ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Truncate));
    const Result<qint64> size =
        writeIso(out, smallDisc(source), {"UPUTE", 1'000'000'000, false}, {});
    ASSERT_TRUE(size.ok()) << size.error().message.toStdString();
    EXPECT_EQ(*size % kSector, 0);
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C");
    // The name outside ASCII went in whole, in Joliet (UTF-16, big-endian) and in Rock Ridge.
    out.seek(0);
    const QByteArray iso = out.readAll();
    const QString name = kMadeName;
    QByteArray utf16;
    for (const QChar c : name) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
    EXPECT_TRUE(iso.contains(utf16));
    EXPECT_TRUE(iso.contains(name.toUtf8()));
}

// A volume whose root folder holds, after `at` bytes of file records, one record of its own (a
// record the settler sets) with the name length given.
QByteArray imageWithRecord(int recordLength, int nameLength, int at) {
    QByteArray iso(19 * kSector, '\0');
    char* pvd = iso.data() + 16 * kSector;
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    char* root = pvd + 156;  // the root folder's record: extent 18, one sector
    root[0] = 34;
    root[2] = 18;
    root[10] = char(kSector & 0xFF);
    root[11] = char(kSector >> 8);
    root[25] = 2;
    char* end = iso.data() + 17 * kSector;
    end[0] = char(255);
    std::memcpy(end + 1, "CD001", 5);
    char* folder = iso.data() + 18 * kSector;
    for (int o = 0; o < at; o += 240) {  // files of one-letter names
        folder[o] = char(240);
        folder[o + 2] = 40;
        folder[o + 32] = 1;
        folder[o + 33] = 'F';
    }
    char* record = folder + at;
    record[0] = char(recordLength);
    record[2] = 18;  // the root itself: a record the settler sets
    record[32] = char(nameLength);
    return iso;
}

TEST(DiscWriters, TheDateSettlerRefusesARecordWhoseNameRunsPastIt) {
    const struct {
        const char* name;
        int recordLength, nameLength;
        int at;
        bool ok;
    } cases[] = {
        {"a name that fits", 34, 1, 0, true},
        {"a name that fits at the folder's end", 128, 95, 8 * 240, true},
        {"a name past its record", 34, 200, 0, false},
        {"a name past the folder's end", 128, 255, 8 * 240, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile f(dir.path() + "/x.iso");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(imageWithRecord(c.recordLength, c.nameLength, c.at));
        ASSERT_TRUE(f.flush());
        const Result<int> settled = settleIsoTimes(f, 1'000'000'000);
        EXPECT_EQ(settled.ok(), c.ok) << (settled ? "" : settled.error().message.toStdString());
        if (!settled) {
            EXPECT_EQ(settled.error().message, "a damaged folder record");
        }
        if (settled) {
            EXPECT_EQ(*settled, 1);
        }
    }
}

TEST(DiscWriters, TheFolderWriterCopiesWithDatesAndModes) {
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.path(), "CDIndex.inf", "[Grupa]\r\n");
    const QString base = dir.path() + "/stick";
    std::vector<qint64> seen;
    const Result<qint64> copied = writeFolder(base, smallDisc(source), [&](int stage, qint64 done) {
        seen.push_back(stage * 1000 + done);
        return true;
    });
    ASSERT_TRUE(copied.ok()) << copied.error().message.toStdString();
    EXPECT_EQ(*copied, QFileInfo(source).size());
    EXPECT_EQ(seen, std::vector<qint64>{QFileInfo(source).size()});
    const QFileInfo made(base + "/Menu/" + kMadeName);
    EXPECT_EQ(made.size(), 9);
    EXPECT_EQ(made.lastModified().toSecsSinceEpoch(), 1'000'000'000);
#ifndef _WIN32
    EXPECT_TRUE(made.permissions() & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo(base + "/Menu/CDIndex.inf").permissions() & QFileDevice::ExeOwner);
#endif
    // Stopped, it says where.
    QDir(base).removeRecursively();
    const Result<qint64> stopped =
        writeFolder(base, smallDisc(source), [](int, qint64) { return false; });
    ASSERT_FALSE(stopped.ok());
    EXPECT_TRUE(stopped.error().message.endsWith("CDIndex.inf: interrupted"))
        << stopped.error().message.toStdString();
}

}  // namespace
}  // namespace dravix::check
