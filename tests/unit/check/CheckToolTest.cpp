/*
 * Runs the checking tool on small discs built in temporary folders and compares its exit status,
 * standard output and standard error with what an author should be told. A test writes a
 * catalogue, and where needed a skin, pictures and other files, and only then starts the tool,
 * which sees the folder as it is at that moment. Plain output is split into lines: the findings
 * come first, in file order, and the summary last. With --json the same run gives the tree, the
 * controls and the diagnostics as data. Status 0 means clean or notes alone, 1 means errors or
 * warnings, and 2 a command line the tool cannot act on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "TestSupport.h"
#include "skin/SkinFile.h"

namespace dravix {
namespace {

// Output that is not a JSON object parses to an empty one, and lookups in it give false, 0 or an
// empty string without complaint. An expected false or empty value therefore proves something only
// beside an expectation that needs real output.
struct CheckRun : test::ToolRun {
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// The braces put the returned ToolRun into the base part of CheckRun. That works while CheckRun is
// an aggregate; a constructor declared in it would end it. No working folder is passed here, so
// tests that depend on one call test::runCheckTool themselves.
CheckRun check(const QStringList& args) {
    return {test::runCheckTool(args)};
}

// GoogleTest makes a new fixture for each test, so no test sees the files of another. Inside one
// test the folder is shared: loops over cases overwrite the catalogue and have to clear away
// whatever the next case must not find.
class CheckTool : public ::testing::Test {
  protected:
    // Only the path is set. The folder itself comes into being with the first file written below
    // it, so a test that writes nothing has no application folder at all.
    void SetUp() override { app_ = root_.path() + "/Menu"; }
    // Paths are relative to the disc's root, not to the application folder, hence the "Menu/" in
    // front of the catalogue's name. The text goes through test::crlf, so binary data, such as the
    // JPEG cut in half further down, must go to test::writeFile directly.
    void write(const QString& rel, const QByteArray& text) {
        test::writeFile(root_.path(), rel, test::crlf(text));
    }
    // Stands for the root of the disc; app_ is the folder one level below it. It is deleted with
    // its contents when the fixture is destroyed.
    QTemporaryDir root_;
    QString app_;
};

TEST_F(CheckTool, CleanDiscExitsZeroWithOneSummaryLine) {
    // Exactly the size of the picture box, so the item's picture gives no warning about its shape
    // or size.
    QImage img(265, 193, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The same leading backslash has two bases. An item's \p.bmp and \doc.txt are looked for at
    // the disc's root, one level above Menu, while the skin's \bg.bmp is looked for inside Menu.
    // The pictures below are saved accordingly.
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=x\nPicPath=\\p.bmp\nCMDParam=\\doc.txt\n");
    write(QStringLiteral("Menu/") + kSkinFileName, "[SKIN]\n.Pic=\\bg.bmp\n");
    ASSERT_TRUE(img.save(root_.path() + "/p.bmp"));
    // QImage::save makes no folders. It succeeds here because the two writes above have already
    // created app_.
    ASSERT_TRUE(img.scaled(609, 385).save(app_ + "/bg.bmp"));
    write("doc.txt", "hello");
    const CheckRun r = check({app_});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Before the window shows: the two INI files and the skin's picture. The item's picture
    // comes after, in the background; the document is never read.
    const qint64 before = QFileInfo(app_ + "/CDIndex.inf").size() +
                          QFileInfo(app_ + "/" + kSkinFileName).size() +
                          QFileInfo(app_ + "/bg.bmp").size();
    const qint64 all = before + QFileInfo(root_.path() + "/p.bmp").size();
    // The whole of the output is compared, not a part of it, so one extra finding or a second
    // summary line would fail the test.
    EXPECT_EQ(r.out, QStringLiteral("clean: 1 group, 1 item, 2 pictures; the menu reads %1 bytes "
                                    "before its window shows, %2 bytes in all\n")
                         .arg(before)
                         .arg(all));
    EXPECT_EQ(r.err, "");
}

#ifdef DRAVIX_HELPERS_THAT_DIE
// The tool reads the pictures through helpers, as the menu does. Where none will live it reads
// them itself, and says so: a drive that held a read up would then hold the tool up too.
TEST_F(CheckTool, WithoutReadingHelpersTheSummarySaysTheToolReadTheDiscItself) {
    QImage img(265, 193, QImage::Format_RGB32);
    img.fill(Qt::blue);
    write("Menu/CDIndex.inf", "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=x\nPicPath=\\p.bmp\n");
    ASSERT_TRUE(img.save(root_.path() + "/p.bmp"));
    // A run with working helpers comes first and serves as the measure. Were the word "helper" in
    // it already, the comparison below would prove nothing.
    const CheckRun usual = check({app_});
    EXPECT_EQ(usual.exitCode, 0) << usual.out.toStdString();
    EXPECT_FALSE(usual.out.contains(QLatin1String("helper"))) << usual.out.toStdString();

    // Set in the test's own environment for the tool, and whatever the tool starts, to inherit.
    // The running test program is not affected, because the loader reads the variable only when a
    // program starts.
    qputenv("LD_PRELOAD", DRAVIX_HELPERS_THAT_DIE);
    // A sanitized build wants its own runtime first; the preloaded fixture comes before it.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    // Options are separated by colons, and the separator is added only when something stands
    // before it: an empty value becomes "verify_asan_link_order=0", and "a=1" becomes
    // "a=1:verify_asan_link_order=0".
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
    const CheckRun alone = check({app_});
    // Both variables are put back before the results are looked at, so programs started by later
    // tests do not inherit the fixture.
    qunsetenv("LD_PRELOAD");
    qputenv("ASAN_OPTIONS", asan);
    // Below, chopped(1) takes the newline off the usual summary so that the extra clause can
    // follow on the same line. Counts and byte totals must therefore be equal in both runs.
    EXPECT_EQ(alone.exitCode, 0) << alone.out.toStdString() << alone.err.toStdString();
    // The same findings, and the one more word.
    EXPECT_EQ(alone.out,
              usual.out.chopped(1) + QStringLiteral("; no reading helper could be started, so "
                                                    "the tool read the disc itself\n"));
}
#endif

// Paths as the author wrote them, then where they were looked for here; never the two mixed.
TEST_F(CheckTool, PathsAreShownAsWrittenThenWhereLookedFor) {
    QImage img(265, 193, QImage::Format_RGB32);
    img.fill(Qt::blue);
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n"                      // 1-2
          "[G]\nI=\n.PicPath=\\Nema.jpg\n"     // 3-5
          "[I]\n"                              // 6
          "CMDPath=\\Programi\\pregled.exe\n"  // 7: there as Pregled.exe
          "CMDParam=\\Dokumenti\\nema.txt\n"   // 8: not there
          "PicPath=\\Slike\\SLIKA.BMP\n");     // 9: there as slika.bmp
    // Created in another letter case than the catalogue uses. On a file system that ignores case,
    // opening the file would succeed and hide the difference, so the finding has to rest on the
    // name as the folder holds it.
    write("Programi/Pregled.exe", "x");
    ASSERT_TRUE(QDir().mkpath(root_.path() + "/Slike"));
    ASSERT_TRUE(img.save(root_.path() + "/Slike/slika.bmp"));
    write("Menu/DravixCD.inf", "[SKIN]\n.Pic=\\izgled\\nema.jpg\n");
    const CheckRun r = check({app_});
    EXPECT_EQ(r.exitCode, 1);
    // The tool names files in the system's own form.
    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    const QString cat = native(app_ + "/CDIndex.inf:");
    // The two parts are joined and must equal a whole line of the output. They are split only to
    // keep the place and the wording apart in the table.
    const struct {
        QString start;
        QString message;
    } cases[] = {
        {cat + "5: error: [G] .PicPath: ",
         "picture \"\\Nema.jpg\" (looked for " + native(app_ + "/Nema.jpg") +
             ") does not exist; " + native(app_) +
             " holds no such file: put the file there, or correct the path"},
        {cat + "7: warning: [I] CMDPath: ",
         "\"\\Programi\\pregled.exe\" is found only as " + native(root_.path() + "/Programi/Pregled.exe") +
             ", in another letter case: Windows finds it, but a disc read on "
             "Linux or from a case-sensitive medium needs the exact case; write "
             "\"\\Programi\\Pregled.exe\""},
        {cat + "8: error: [I] CMDParam: ",
         "\"\\Dokumenti\\nema.txt\" (looked for " + native(root_.path() + "/Dokumenti/nema.txt") +
             ") does not exist; there is no folder " + native(root_.path() + "/Dokumenti") +
             ": copy the folder onto the disc, or correct the path"},
        {cat + "9: warning: [I] PicPath: ", "\"\\Slike\\SLIKA.BMP\" is found only as " +
                                                native(root_.path() + "/Slike/slika.bmp") +
                                                ", in another letter "
                                                "case: Windows finds it, but a disc read on Linux "
                                                "or from a case-sensitive medium needs "
                                                "the exact case; write \"\\Slike\\slika.bmp\""},
        {native(app_ + "/DravixCD.inf:2: error: [SKIN] .Pic: "),
         "picture \"\\izgled\\nema.jpg\" (looked for " + native(app_ + "/izgled/nema.jpg") +
             ") does not exist; there is no folder " + native(app_ + "/izgled") +
             ": copy the folder onto the disc, or correct the path"},
    };
    // Without SkipEmptyParts the newline at the end would give an empty last entry, and
    // lines.last() would no longer be the summary.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    for (const auto& c : cases)
        EXPECT_TRUE(lines.contains(c.start + c.message))
            << (c.start + c.message).toStdString() << "\n"
            << r.out.toStdString();
    // No path of the mixed form "folder\..\value", no word twice in a row.
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains("\\..")) << l.toStdString();
        // The pattern catches a doubled word, as in "the the", which is easily produced when a
        // message is put together from pieces.
        EXPECT_TRUE(test::firstMatch(l, "\\b(\\w+) \\1\\b").isEmpty()) << l.toStdString();
    }
    // In file order, whatever order the checks ran in.
    std::vector<std::pair<QString, int>> places;
    // The summary has no place of its own, so it is left out. A line "/x/CDIndex.inf:5: error:
    // ..." gives the pair ("/x/CDIndex.inf", 5). The line is compared as a number, so that 10
    // sorts after 9, and the catalogue comes before DravixCD.inf by name.
    for (const QString& l : lines.mid(0, lines.size() - 1))
        places.emplace_back(l.section(':', 0, 0), l.section(':', 1, 1).toInt());
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << r.out.toStdString();
    EXPECT_TRUE(lines.last().startsWith("3 errors, 3 warnings: ")) << lines.last().toStdString();
}

// What the person at the menu would see, measured with the labels' own fonts and sizes. What
// the author most likely meant (a title ending in "…", a description that scrolls) is a note:
// counted in the summary, listed with --verbose, and no reason to fail.
TEST_F(CheckTool, WhatWouldBeCutOffOrDistortedIsToldAtItsValue) {
    // The last two fields choose one of three outcomes. An empty said means a clean run; said with
    // a note means status 0 and a line shown only with --verbose; said without a note means a
    // warning and status 1. A new case needs no other switch.
    const struct {
        const char* name;
        // Some literals are broken right after a hex escape because such an escape takes in every
        // hex digit that follows: in "\x9A" followed by "eg", the e would otherwise become part of
        // the number.
        QByteArray item;  // lines 4.. of the catalogue
        // The box is 265 × 193, a ratio of 1.373. A picture of 600 × 150 has the ratio 4, and 4 /
        // 1.373 = 2.91, which is 191 % too wide. At 265 × 210 the ratio is 1.262, about 9 % off,
        // and passes. 530 × 386 is exactly double. 80 × 58 has nearly the right shape, so only its
        // size is reported.
        QSize picture;    // made as \p.jpg when not empty
        QString said;     // expected at line 6, the value's, empty for nothing
        QString note;     // the note's count in the summary; empty for a warning
    } cases[] = {
        {"short title", "Naslov=Igre\n", {}, "", ""},
        {"long title",
         "Naslov=Zvijezde i planeti na\x9A"
         "eg Sun\xE8"
         "evog sustava\n",
         {},
         "[I] Naslov: the title is",
         "1 title ends in \"…\""},
        {"long rating",
         "Ocjena=odli\xE8"
         "an\n",
         {},
         "[I] Ocjena: the rating is",
         "1 rating ends in \"…\""},
        {"tall description",
         "Opis=a<BR>b<BR>c<BR>d<BR>e<BR>f\n",
         {},
         "[I] Opis: the description takes 6 lines, but its box shows",
         "1 description scrolls"},
        {"four lines fit", "Opis=a<BR>b<BR>c<BR>d\n", {}, "", ""},
        {"box shape", "PicPath=\\p.jpg\n", {265, 193}, "", ""},
        {"same shape, larger", "PicPath=\\p.jpg\n", {530, 386}, "", ""},
        {"9 % off", "PicPath=\\p.jpg\n", {265, 210}, "", ""},
        {"wide", "PicPath=\\p.jpg\n", {600, 150}, "changing its shape by 191 %", ""},
        {"tiny", "PicPath=\\p.jpg\n", {80, 58}, "much smaller than the 265 × 193 picture box", ""},
    };
    const QString at = QDir::toNativeSeparators(app_ + "/CDIndex.inf") + ":6: ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("Menu/CDIndex.inf", "[Grupa]\nG=\n[G]\nI=\n[I]\n" + c.item);
        // The cases share one folder, and a picture left from the case before would still be
        // there. The result is not checked because there is often nothing to remove.
        QFile::remove(root_.path() + "/p.jpg");
        if (!c.picture.isEmpty()) {
            QImage img(c.picture, QImage::Format_RGB32);
            img.fill(Qt::darkGreen);
            ASSERT_TRUE(img.save(root_.path() + "/p.jpg"));
        }
        const CheckRun r = check({app_});
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        if (c.said.isEmpty()) {
            EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
            EXPECT_TRUE(lines.last().startsWith("clean: 1 group, 1 item, ")) << r.out.toStdString();
            continue;
        }
        // A note is checked in two runs. The plain one must print only the summary, which counts
        // the note and points to --verbose; the verbose one must print the note at its line, and
        // its summary then says "listed above" instead. Status 0 is expected of both.
        if (!c.note.isEmpty()) {
            EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
            ASSERT_EQ(lines.size(), 1) << r.out.toStdString();  // the summary alone
            // "0 pictures" holds because none of the cases with a note names a picture. One that
            // did would need another count here.
            EXPECT_TRUE(lines[0].startsWith("clean: 1 group, 1 item, 0 pictures; " + c.note +
                                            " (notes: --verbose lists them); the menu reads "))
                << lines[0].toStdString();
            const CheckRun verbose = check({"--verbose", app_});
            EXPECT_EQ(verbose.exitCode, 0);
            const QStringList listed = verbose.out.split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(listed.size(), 2) << verbose.out.toStdString();
            EXPECT_TRUE(listed[0].startsWith(at + "note: " + c.said)) << listed[0].toStdString();
            EXPECT_TRUE(listed[1].contains(c.note + " (notes, listed above)"));
            continue;
        }
        // A warning alone, without any error, is enough for status 1.
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(at + "warning: [I] ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.said)) << lines[0].toStdString();
    }
}

// A disc of thousands of items gives no thousands of lines: a few of a kind, then how many more.
TEST_F(CheckTool, AFewOfEachKindThenHowManyMore) {
    // Two kinds of finding are mixed. The 30 Nema items have no section of their own and give a
    // warning each; the 12 Dugi items have sections whose descriptions run to seven lines and give
    // a note each. Together they are the 42 items of the summary.
    QByteArray cat = "[Grupa]\nG=\n[G]\n";  // lines 1-3
    for (int i = 0; i < 30; ++i) cat += "Nema" + QByteArray::number(i) + "=\n";  // lines 4-33
    for (int i = 0; i < 12; ++i) cat += "Dugi" + QByteArray::number(i) + "=\n";  // lines 34-45
    for (int i = 0; i < 12; ++i)
        cat += "[Dugi" + QByteArray::number(i) + "]\nOpis=a<BR>b<BR>c<BR>d<BR>e<BR>f<BR>g\n";
    write("Menu/CDIndex.inf", cat);
    const QString file = QDir::toNativeSeparators(app_ + "/CDIndex.inf");
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        const CheckRun r = check(verbose ? QStringList{"--verbose", app_} : QStringList{app_});
        EXPECT_EQ(r.exitCode, 1);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        const auto count = [&](const QString& word) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.contains(word); });
        };
        EXPECT_EQ(count("item section"), 5) << r.out.toStdString();
        EXPECT_TRUE(lines.contains(file + ":9: warning: 25 more like the 5 above, up to line 33 "
                                          "(--json lists every one)"))
            << r.out.toStdString();
        EXPECT_EQ(count(": note: "), verbose ? 6 : 0) << r.out.toStdString();  // 5, then the rest
        EXPECT_TRUE(lines.last().startsWith(
            "0 errors, 30 warnings: 1 group, 42 items, 0 pictures; 12 descriptions scroll"))
            << lines.last().toStdString();
        // Five warnings and their "more" line make 6. With --verbose the notes add 5 and 1 in the
        // same way, then comes the summary: 13 lines, or 7 without the notes.
        EXPECT_EQ(lines.size(), verbose ? 6 + 6 + 1 : 6 + 1) << r.out.toStdString();
    }
    // JSON is not shortened: all 30 warnings and all 12 notes are there, the notes even without
    // --verbose.
    const QJsonArray all = check({"--json", app_}).json()["diagnostics"].toArray();
    EXPECT_EQ(all.size(), 30 + 12);
}

// The mistakes authors make most, each with what to write instead; the value as written first,
// then where it was looked for.
TEST_F(CheckTool, CommonMistakesSayWhatToDo) {
    QImage img(265, 193, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(root_.path() + "/Slike"));
    // The format given as an argument overrides the one the extension suggests, which is how a PNG
    // comes to be inside a file named .jpg.
    ASSERT_TRUE(img.save(root_.path() + "/Slike/png.jpg", "PNG"));
    ASSERT_TRUE(img.save(root_.path() + "/Slike/igra.png", "PNG"));
    // These files are there to be suggested. "uptue.txt" differs from "upute.txt" by two swapped
    // letters, and without the real file the tool would have no nearest name to offer.
    write("Programi/pregled.exe", "x");
    write("Dokumenti/upute.txt", "x");
    // A JPEG cut short: its header loads, the rest is missing when drawn.
    QImage busy(265, 193, QImage::Format_RGB32);
    // Neighbouring pixels differ strongly, so the compressed picture data far outweighs the
    // header, and half the file still holds a whole header. The pixel at x = 10, y = 3, for
    // example, is (114, 159, 9). A plain fill would compress to almost nothing but header.
    for (int y = 0; y < busy.height(); ++y)
        for (int x = 0; x < busy.width(); ++x) busy.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x ^ y) & 255));
    const QByteArray jpeg = test::encoded(busy, "jpg", 90);
    test::writeFile(root_.path(), "Slike/pola.jpg", jpeg.left(jpeg.size() / 2));
    // The menu keeps 2047 characters of a value, so 2500 lose the last 2500 - 2047 = 453, the
    // number expected below.
    const QByteArray tooLong(2500, 'a');
    const struct {
        const char* name;
        QByteArray line;  // line 6 of the catalogue
        // The first phrase must follow a ": ", so it pins the start of the message after the
        // severity. The others may stand anywhere in the line, in any order.
        QStringList said;
        const char* unsaid = nullptr;  // what would mislead
    } cases[] = {
        {"no leading backslash", "CMDPath=Programi\\pregled.exe",
         {"[I] CMDPath: \"Programi\\pregled.exe\" (looked for ",
          "a path on the disc begins with a backslash", "write \"\\Programi\\pregled.exe\""}},
        // Where a web address was looked for on the disc is no help: only what to do instead.
        {"web address", "CMDPath=https://www.vidi.hr",
         {"[I] CMDPath: \"https://www.vidi.hr\" is a web address, but the catalogue opens files "
          "on the disc", ".html", "url=https://www.vidi.hr"},
         "looked for"},
        {"web address of a picture", "PicPath=http://www.vidi.hr/slika.jpg",
         {"[I] PicPath: picture \"http://www.vidi.hr/slika.jpg\" is a web address, but the menu "
          "shows pictures from the disc only"},
         "looked for"},
        {"drive letter", "CMDPath=D:\\Programi\\pregled.exe",
         {"[I] CMDPath: \"D:\\Programi\\pregled.exe\" (looked for ", "drive letter",
          "\"\\Programi\\pregled.exe\""}},
        {"a letter off", "CMDParam=\\Dokumenti\\uptue.txt",
         {"[I] CMDParam: \"\\Dokumenti\\uptue.txt\" (looked for ",
          "the nearest name there is \"upute.txt\": write \"\\Dokumenti\\upute.txt\""}},
        {"another extension", "PicPath=\\Slike\\igra.jpg",
         {"[I] PicPath: picture \"\\Slike\\igra.jpg\" (looked for ",
          "the nearest name there is \"igra.png\": write \"\\Slike\\igra.png\""}},
        {"another format inside", "PicPath=\\Slike\\png.jpg",
         {"[I] PicPath: picture \"\\Slike\\png.jpg\" (looked for ",
          "holds a PNG picture, but its name ends in .jpg",
          "rename the file to \"png.png\" and write \"\\Slike\\png.png\""}},
        {"a picture cut short", "PicPath=\\Slike\\pola.jpg",
         {"[I] PicPath: picture \"\\Slike\\pola.jpg\" (looked for ", "cannot be drawn whole",
          "the file is cut short, and the menu leaves the picture out"}},
        {"line break in lower case", "Opis=jedan<br>dva",
         {"[I] Opis: \"<br>\" shows as written", "write \"<BR>\""}},
        {"value cut", "Opis=" + tooLong,
         {"[I] Opis: the value is 2500 characters long, and the menu cuts it after the "
          "first 2047",
          "the last 453 characters"}},
    };
    const QString at = QDir::toNativeSeparators(app_ + "/CDIndex.inf") + ":6: ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("Menu/CDIndex.inf", "[Grupa]\nG=\n[G]\nI=\n[I]\n" + c.line + "\n");
        const CheckRun r = check({app_});
        EXPECT_EQ(r.exitCode, 1);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // One finding and the summary. A mistake must not set off a second complaint about the
        // same value, such as a web address also reported as a missing file.
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        ASSERT_TRUE(lines[0].startsWith(at)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(": " + c.said.first())) << lines[0].toStdString();
        for (const QString& words : c.said)
            EXPECT_TRUE(lines[0].contains(words)) << words.toStdString() << "\n"
                                                  << lines[0].toStdString();
        // Only the two web addresses set this. The other cases leave it null, and a null pointer
        // must not reach contains().
        if (c.unsaid) {
            EXPECT_FALSE(lines[0].contains(c.unsaid)) << lines[0].toStdString();
        }
    }
}

// Missing, a folder, unreadable, empty, or something else than a catalogue: each its own
// message; what was not read is neither "opened" nor counted in bytes.
TEST_F(CheckTool, CatalogueStatesAreToldApart) {
    // Names what is put at the catalogue's path before the run. OtherName leaves that path empty
    // and puts a file with a longer name beside it.
    enum Make { Nothing, OtherName, Folder, Pipe, Empty, NoRoot, NearRoot };
    const struct {
        const char* name;
        Make make;
        QString said;
        // Expected in two places: as catalogueOpened in the JSON, and in the byte count, which
        // stays 0 for a catalogue that was not opened. The empty file tells the two apart, being
        // opened and still 0 bytes.
        bool opened;
    } cases[] = {
        {"missing", Nothing, ": error: the catalogue file does not exist: the menu shows an empty "
                             "tree; write CDIndex.inf beside the menu program", false},
        {"hidden extension", OtherName, "the folder holds \"CDIndex.inf.txt\": rename it to "
                                        "CDIndex.inf", false},
        {"a folder", Folder, ": error: CDIndex.inf is a folder, not a file", false},
        {"a pipe", Pipe, "CDIndex.inf is there but cannot be read (it is a device or pipe", false},
        {"empty", Empty, ": error: the catalogue is empty (0 bytes, no sections)", true},
        {"not a catalogue", NoRoot, ": error: not a catalogue: it holds no section [Grupa], where "
                                    "the tree begins (its sections: [Disk])", true},
        {"root misspelt", NearRoot, ":1: error: [Grupe]: no section [Grupa], where the tree "
                                    "begins: the menu shows an empty tree; this looks like it, so "
                                    "rename it to [Grupa]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, not the fixture's: a folder or pipe left at the catalogue's
        // path would stand in the way of the next case's file.
        QTemporaryDir root;
        const QString app = root.path() + "/Menu";
        ASSERT_TRUE(QDir().mkpath(app));
        const QString cat = app + "/CDIndex.inf";
        switch (c.make) {
            case Nothing: break;
            case OtherName: test::writeFile(root.path(), "Menu/CDIndex.inf.txt", "[Grupa]\r\n"); break;
            case Folder: ASSERT_TRUE(QDir().mkpath(cat)); break;
            case Pipe:
#ifdef _WIN32
                // Inside a switch, continue belongs to the loop around it, so the whole case is
                // skipped on Windows and the checks below are not run for it.
                continue;  // no named pipes in a folder there
#else
                // Nobody writes to this pipe. An ordinary open for reading would wait for a
                // writer, so the tool has to find out what kind of file it is before opening it,
                // or this run would not end.
                ASSERT_EQ(::mkfifo(QFile::encodeName(cat).constData(), 0644), 0);
                break;
#endif
            case Empty: test::writeFile(root.path(), "Menu/CDIndex.inf", ""); break;
            case NoRoot: test::writeFile(root.path(), "Menu/CDIndex.inf", "[Disk]\r\nNaziv=x\r\n"); break;
            case NearRoot: test::writeFile(root.path(), "Menu/CDIndex.inf", "[Grupe]\r\nIgre=\r\n"); break;
        }
        const CheckRun r = check({app});
        EXPECT_EQ(r.exitCode, 1);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QDir::toNativeSeparators(cat))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.said)) << lines[0].toStdString();
        // The size on disk counts only when the file was opened. A folder can report a size of its
        // own, which must not turn up as bytes read.
        const qint64 bytes = c.opened ? QFileInfo(cat).size() : 0;
        // One arg() call fills both places, as it replaces every occurrence of %1. The two totals
        // are equal because these discs hold neither a skin file nor pictures.
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("the menu reads %1 bytes before its window "
                                                     "shows, %1 bytes in all")
                                          .arg(bytes)))
            << lines[1].toStdString();
        const QJsonObject j = check({"--json", app}).json();
        EXPECT_EQ(j["startup"].toObject()["catalogueOpened"].toBool(), c.opened);
    }
}

TEST_F(CheckTool, HelpNamesTheProgramAndGivesOneLinePerOption) {
    const CheckRun r = check({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: dravixcd-check")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("executable_name"));
    const QStringList lines = r.out.split('\n');
    for (const char* option : {"--json", "--screenshot FILE", "--select PATH", "--search TEXT",
                               "--verbose", "--preview", "--image OUT.iso", "--folder OUT",
                               "--windows-program PATH", "--linux-program PATH", "--label TEXT",
                               "--medium MEDIUM", "--force", "--help"}) {
        // An option must begin exactly one line, after any indent. The second form is for an
        // option listed behind its short one, as in "-h, --help".
        const auto on = std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.trimmed().startsWith(QLatin1String(option)) ||
                   l.trimmed().startsWith(QStringLiteral("-h, ") + option);
        });
        EXPECT_EQ(on, 1) << option;
        for (const QString& l : lines) {
            if (l.trimmed().startsWith(QLatin1String(option))) {
                // At least eleven characters beyond the option itself, so that a bare option
                // without an explanation fails. A line that starts with "-h, " does not reach this
                // check.
                EXPECT_GT(l.trimmed().size(), qsizetype(strlen(option)) + 10) << l.toStdString();
            }
        }
    }
}

// The command line is the tool's alone: a value that reads like one of Qt's own options
// ("-platform", "-reverse") is searched for, and Qt never sees it.
TEST_F(CheckTool, ValuesThatLookLikeQtOptionsAreTheTools) {
    write("Menu/CDIndex.inf", "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=-platform i -reverse\n");
    // The measure for the loop below: the same title is found by a word that is no Qt option, so
    // the controls must come out equal. Had Qt taken "-reverse" for itself, they would be laid out
    // from right to left.
    const CheckRun plain = check({"--json", "--search", "platform", app_});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    for (const char* value : {"-platform", "-reverse"}) {
        SCOPED_TRACE(value);
        const CheckRun r = check({"--json", "--search", value, app_});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The count of finds goes to standard error, which leaves standard output as pure JSON for
        // r.json().
        EXPECT_TRUE(r.err.contains(QStringLiteral("search \"%1\": 1 found").arg(value)))
            << r.err.toStdString();
        // Laid out as the menu lays it out, not mirrored.
        EXPECT_EQ(r.json()["controls"], plain.json()["controls"]);
    }
}

// As the tree follows a person's selection: the selected node is in view, however deep.
TEST_F(CheckTool, SelectScrollsTheTreeToTheNode) {
    QByteArray cat = "[Grupa]\nG=\n[G]\n";
    for (int i = 0; i < 150; ++i) cat += "I" + QByteArray::number(i) + "=\n";
    write("Menu/CDIndex.inf", cat);
    // The first item is the easy case. I140, with 140 items before it in its group, is the one
    // that needs the tree to scroll.
    for (const char* node : {"G/I0", "G/I140"}) {
        SCOPED_TRACE(node);
        const QJsonObject j = check({"--json", "--select", node, app_}).json();
        EXPECT_TRUE(j["details"].toObject()["selectedShown"].toBool());
    }
}

TEST_F(CheckTool, BadSelectListsTheNamesThereAndDrawsNothing) {
    // Igre has two children and Dokumenti has no section, which gives the three answers below: the
    // names under a node, the names at the top, and a node that holds nothing. "igre" fails
    // against "Igre" because the letter case counts here.
    write("Menu/CDIndex.inf", "[Grupa]\nIgre=\nDokumenti=\n[Igre]\nSlagalica=\nMemorija=\n");
    const QString shot = root_.path() + "/shot.png";
    const struct {
        QString select;
        QString said;
    } cases[] = {
        {"Igre/Sah",
         "--select: no node \"Sah\" under \"Igre\"; there are: \"Slagalica\", \"Memorija\""},
        {"igre",
         "--select: no node \"igre\" at the top of the tree; there are: \"Igre\", \"Dokumenti\""},
        {"Dokumenti/Upute", "--select: no node \"Upute\" under \"Dokumenti\", which holds nothing"},
    };
    for (const auto& c : cases) {
        const CheckRun r = check({"--select", c.select, "--screenshot", shot, app_});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("dravixcd-check: " + c.said)) << r.err.toStdString();
        // The selection is settled before anything is drawn. A picture of the wrong state would be
        // taken for the one asked for, so no file may be left behind.
        EXPECT_FALSE(QFile::exists(shot));
    }
}

TEST_F(CheckTool, TheDiscRootNamesTheApplicationFolder) {
    write("Menu/CDIndex.inf", "[Grupa]\n");
    // Run with and without --preview because the command suggested must repeat the option the
    // author gave. Below, two arguments mean the --preview form.
    for (const QStringList& args :
         {QStringList{root_.path()}, QStringList{"--preview", root_.path()}}) {
        const CheckRun r = check(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(root_.path()) +
                                   " holds no CDIndex.inf, but " +
                                   QDir::toNativeSeparators(app_) + " does"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("dravixcd-check " +
                                   QString(args.size() == 2 ? "--preview " : "") +
                                   QDir::toNativeSeparators(app_)))
            << r.err.toStdString();
    }
}

// What an author types wrong first, run where the author would run it: the folder left out
// after --search, the catalogue given for its folder, no folder at all where there is no
// catalogue. Each names the mistake and what to type.
TEST_F(CheckTool, MistakesOnTheCommandLineAreNamed) {
    write("Menu/CDIndex.inf", "[Grupa]\n");
    const QString empty = root_.path() + "/Prazna";
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString native = QDir::toNativeSeparators(app_);
    // Relative arguments are read from the working folder, and that decides what "--search Menu"
    // means. At the root, Menu is the application folder, so the search text is missing. Inside
    // app_ there is no such folder, so Menu is the text and the current folder is the one checked,
    // with status 0.
    const struct {
        QStringList args;
        QString in;  // the working folder
        int status;
        QString said;  // on standard error; empty: nothing
    } cases[] = {
        {{"--search", "Menu"},
         root_.path(),
         2,
         "dravixcd-check: --search: the text to search for is missing: Menu is the application "
         "folder, taken as the text. Run:\n  dravixcd-check --search \"TEXT\" Menu\n"},
        {{"--search", "Menu", "Menu"}, root_.path(), 0, {}},
        {{"--search", "Menu"}, app_, 0, {}},
        {{"Menu/CDIndex.inf"},
         root_.path(),
         2,
         "dravixcd-check: " + QDir::toNativeSeparators(app_ + "/CDIndex.inf") +
             " is the catalogue itself, not its folder; give the folder that holds it: " + native +
             "\n"},
        {{app_ + "/CDIndex.inf", "--preview"},
         empty,
         2,
         " is the catalogue itself, not its folder; give the folder that holds it: " + native},
        {{},
         empty,
         1,
         "dravixcd-check: no APPFOLDER was given, so the current folder " +
             QDir::toNativeSeparators(empty) +
             " was read, and it holds no CDIndex.inf; give the application folder, where "
             "CDIndex.inf is: dravixcd-check APPFOLDER\n"},
        {{}, app_, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " in " + c.in).toStdString());
        // Called directly because check() has no way to pass the working folder.
        const test::ToolRun r = test::runCheckTool(c.args, c.in);
        EXPECT_EQ(r.exitCode, c.status) << r.out.toStdString() << r.err.toStdString();
        if (c.said.isEmpty()) {
            EXPECT_EQ(r.err, "");
        } else if (c.said.startsWith("dravixcd-check: ")) {
            // An expectation that begins with the program's name must open standard error. The one
            // without it, for the catalogue given with an absolute path, may stand anywhere.
            EXPECT_TRUE(r.err.startsWith(c.said)) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        }
    }
}

TEST_F(CheckTool, EveryProblemIsOneLineWithFileAndLine) {
    // The numbers expected below count these lines: PicPath is on 7 and CMDPath on 8, and on 10
    // the section !Loop lists itself, which the walk of the tree must report instead of following
    // it for ever.
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n!Loop=\n"
          "[G]\nI=\n"
          "[I]\nPicPath=\\pic.xyz\nCMDPath=\\setup.exe\n"
          "[!Loop]\n!Loop=\n");
    write("Menu/DravixCD.inf", "[TREE]\n.Top=12px\n.Width=abc\n");
    const CheckRun r = check({app_});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    const QString cat = QDir::toNativeSeparators(app_ + "/CDIndex.inf");
    const QString skin = QDir::toNativeSeparators(app_ + "/DravixCD.inf");
    // The place and the word must be on the same line. Looked for separately, they could be met by
    // two different findings.
    auto has = [&](const QString& prefix, const QString& word) {
        for (const QString& l : lines)
            if (l.startsWith(prefix) && l.contains(word)) return true;
        return false;
    };
    EXPECT_TRUE(has(cat + ":7: error:", "pic.xyz")) << r.out.toStdString();
    EXPECT_TRUE(has(cat + ":8: error:", "does not exist")) << r.out.toStdString();
    EXPECT_TRUE(has(cat + ":10: error:", "contains itself")) << r.out.toStdString();
    EXPECT_TRUE(has(skin + ":2: error:", "12px")) << r.out.toStdString();
    EXPECT_TRUE(has(skin + ":3: error:", "abc"))
        << r.out.toStdString();  // past the first broken key
}

TEST_F(CheckTool, JsonHasTreeControlsDetailsAndStartup) {
    // Each value checks a conversion further down: the & must reach the label as written, <BR>
    // becomes a carriage return and line feed, and there is no PicPath, so the record's picture is
    // null.
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=Na&slov\nOcjena=4\nOpis=a<BR>b\nCMDParam=\\d.txt\n");
    // Width is written in hexadecimal, and 0x20 must come out as 32. The broken .Top is in another
    // section, which shows that one bad value does not keep the rest of the skin from being
    // applied.
    write("Menu/DravixCD.inf", "[TREE]\n.Width=0x20\n[PANEL]\n.Top=bad\n");
    const QString shot = root_.path() + "/shot.png";
    const CheckRun r = check({"--json", "--select", "G/I", "--screenshot", shot, app_});
    EXPECT_EQ(r.exitCode, 1);  // d.txt is missing, the skin value is broken
    const QJsonObject j = r.json();
    // The first node at the top is G, and its first child is I, the item the run selects.
    const QJsonObject item = j["tree"].toArray()[0].toObject()["children"].toArray()[0].toObject();
    EXPECT_EQ(item["text"].toString(), "I");
    EXPECT_EQ(item["selectedImage"].toInt(), 1);
    EXPECT_EQ(item["record"].toObject()["Opis"].toString(), "a\r\nb");
    EXPECT_TRUE(item["record"].toObject()["picture"].isNull());

    EXPECT_EQ(j["appFolder"].toString(), QDir::toNativeSeparators(app_));  // the system's own form
    const QJsonObject tree = j["controls"].toObject()["TreeView1"].toObject();
    EXPECT_EQ(tree["width"].toInt(), 32);
    // Roles, so that a tool need not know the layout's names.
    const QJsonObject controls = j["controls"].toObject();
    for (const auto& [name, role] :
         std::initializer_list<std::pair<const char*, const char*>>{{"TreeView1", "tree"},
                                                                    {"cmdPokreni", "button"},
                                                                    {"cmdClose", "button"},
                                                                    {"cmdAbout", "button"},
                                                                    {"cmdMinimize", "button"},
                                                                    {"cmdTitleBar", "title bar"},
                                                                    {"imgSkin", "picture"},
                                                                    {"imgPicture", "picture"},
                                                                    {"lblNaslov", "label"},
                                                                    {"lblOpis", "label"}})
        EXPECT_EQ(controls[name].toObject()["role"].toString(), role) << name;
    // The skin sets only the tree's width, so its left edge keeps the position it has without a
    // skin.
    EXPECT_EQ(tree["left"].toInt(), 7);
    const QJsonObject close = j["controls"].toObject()["cmdClose"].toObject();
    EXPECT_TRUE(close["autoSize"].toBool());
    EXPECT_EQ(close["picture"].toObject()["width"].toInt(), 18);
    EXPECT_FALSE(j["controls"].toObject()["lblDEBUG"].toObject()["visible"].toBool());

    const QJsonObject d = j["details"].toObject();
    EXPECT_EQ(d["lblNaslov"].toObject()["text"].toString(), "Na&slov");
    EXPECT_TRUE(d["lblTitleOcjena"].toObject()["visible"].toBool());
    // The parameter is the application folder, "\.." and the value, joined and not resolved. The
    // diagnostics never show this form; there the path is resolved first.
    EXPECT_EQ(d["lblParam"].toObject()["text"].toString(),
              test::catalogueForm(app_) + "\\..\\d.txt");
    EXPECT_EQ(d["lblCMDPath"].toObject()["text"].toString(), "");
    // d is const, so a missing key would come back as undefined, for which isNull() is false. The
    // key has to be there and hold null.
    EXPECT_TRUE(d["imgPicture"].isNull());

    EXPECT_TRUE(j["startup"].toObject()["catalogueOpened"].toBool());
    EXPECT_TRUE(j["startup"].toObject()["error"].toString().contains("bad"));
    // An image that could not be loaded has the size 0 × 0, so this also proves that the
    // screenshot was written, although the run ended with status 1.
    EXPECT_EQ(QImage(shot).size(), QSize(611, 388));
}

TEST_F(CheckTool, UsageErrorsExitTwo) {
    // A good catalogue, so that the arguments alone can be the reason for status 2: two folders, a
    // folder that is not there, an unknown node and an unknown option.
    write("Menu/CDIndex.inf", "[Grupa]\nG=\n");
    EXPECT_EQ(check({"a", "b"}).exitCode, 2);
    EXPECT_EQ(check({root_.path() + "/nowhere"}).exitCode, 2);
    EXPECT_EQ(check({"--select", "No/Such", app_}).exitCode, 2);
    EXPECT_EQ(check({"--bogus", app_}).exitCode, 2);
}

TEST_F(CheckTool, MissingCatalogueIsReported) {
    // Nothing has been written, so there is no Menu folder with a catalogue to point to. The
    // missing file is then a finding with status 1, not the status 2 given when the root is named
    // in place of the application folder.
    const CheckRun r = check({"--json", root_.path()});
    EXPECT_EQ(r.exitCode, 1);
    const QJsonArray diags = r.json()["diagnostics"].toArray();
    ASSERT_EQ(diags.size(), 1);
    EXPECT_TRUE(diags[0].toObject()["message"].toString().contains("does not exist"));
    EXPECT_EQ(diags[0].toObject()["severity"].toString(), "error");
}

}  // namespace
}  // namespace dravix
