// The bundled sample disc and the green sample skin: their text files are what a disc author's
// Windows editor writes, every file they name is there in the same letter case, and the pictures
// fit the window they are drawn for.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "ArtChecks.h"
#include "TestSupport.h"
#include "common/IniFile.h"
#include "common/Text.h"

namespace dravix::test::art {
namespace {

// Parses two real INI files and checks what they say against the files beside them. For the disc,
// SetUp walks CDIndex.inf once from [Grupa] down, and the tests then read the collected groups,
// banners and items from walk_ instead of parsing again. For the skin, SetUp only loads
// DravixCD.inf, and each test looks up the values it needs. Paths in both files start with a
// backslash, so existsExactly checks them name by name and nativeBelow turns them into host paths
// before a picture or script is opened. One test uses neither fixture and runs the disc's shell
// script as a child process.
QString sampleDisc() {
    return sourceDir() + QStringLiteral("/examples/sample-disc");
}
QString menuFolder() {
    return sampleDisc() + QStringLiteral("/Menu");
}
QString greenSkin() {
    return sourceDir() + QStringLiteral("/examples/skins/zeleni");
}

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// make a comparison that fails on empty bytes.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A catalogue value ("\Slike\a.jpg") names a file below `base` only if every component is
// there under exactly that name: discs are read on systems that ignore letter case and on
// systems that do not, so the sample must be right for both.
bool existsExactly(const QString& base, const QString& value) {
    // This also turns away the empty string, so callers with optional values skip empty ones
    // first.
    if (!value.startsWith(QLatin1Char('\\'))) return false;
    QDir dir(base);
    // The leading backslash is cut off before splitting, or the first part would be empty:
    // "\Slike\a.jpg" gives "Slike" and "a.jpg".
    const QStringList parts = value.mid(1).split(QLatin1Char('\\'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // The folder's own listing supplies the names as they are stored. Asking whether the path
        // exists would accept the wrong case on a system that ignores it. Folders are accepted for
        // all parts but the last, which must be a file.
        const QStringList names =
            dir.entryList((last ? QDir::Files : QDir::Dirs) | QDir::NoDotAndDotDot);
        // A ".." or an empty part from a doubled backslash fails here too, because neither is in
        // the listing.
        if (!names.contains(parts[i], Qt::CaseSensitive)) return false;
        // Moves down only after the name has matched, so the next round lists the folder just
        // found.
        if (!last) dir.cd(parts[i]);
    }
    return true;
}

// Plain joining is enough because the value's leading backslash becomes the separator after
// `base`. Nothing is looked up on disk here.
QString nativeBelow(const QString& base, const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + v;
}

// Text as a Windows editor saves it: no byte-order mark, Windows-1250, CR LF line ends.
void expectWindowsText(const QByteArray& bytes, const QStringList& mustContain) {
    // ASSERT leaves this helper, not the calling test, and is allowed here because the function
    // returns void.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Visits each line feed and looks at the byte before it. The i > 0 test comes first so that a
    // file starting with a line feed fails without reading at index -1.
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        ASSERT_TRUE(i > 0 && bytes.at(i - 1) == '\r') << "bare line feed at byte " << i;
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const DecodedText decoded = decodeText(bytes);
    EXPECT_EQ(decoded.encoding, TextEncoding::Windows1250);
    EXPECT_FALSE(decoded.looksLikeUtf8);
    for (const QString& s : mustContain)
        EXPECT_TRUE(decoded.text.contains(s)) << "missing " << s.toStdString();
}

// One item with the values of the section named by its key. An empty string stands for a value
// that is not given, which the tests below rely on to tell the kinds of item apart.
struct Item {
    QString key, naslov, opis, ocjena, cmdPath, cmdParam, picPath;
};

// What the walk met, in visiting order. Banners of groups and subgroups share one list, and a
// group listed twice would appear twice.
struct Walk {
    QStringList groups, subgroups, banners;
    std::vector<Item> items;
};

// Reads a section whose keys are items. Apart from ".PicPath", each key names an item's section,
// and "!" has no special meaning here, unlike in walkTree.
void walkGroup(const IniFile& ini, const QString& group, Walk& w) {
    for (const QString& key : ini.readSection(group)) {
        if (key == QLatin1String(".PicPath")) {
            w.banners << ini.readString(group, key);
            continue;
        }
        // Looks in the item's own section, not in the group's.
        const auto value = [&](const char* name) {
            return ini.readString(key, QLatin1String(name));
        };
        w.items.push_back({key, value("Naslov"), value("Opis"), value("Ocjena"), value("CMDPath"),
                           value("CMDParam"), value("PicPath")});
    }
}

// Goes depth first: a subgroup is recorded and its whole content walked before the next key of the
// parent section. This is the order the lists in Walk are compared in.
void walkTree(const IniFile& ini, const QString& section, int depth, Walk& w) {
    // Stops a subgroup that leads back to itself from recursing without end. Depths 0 to 7 are
    // read.
    ASSERT_LT(depth, 8) << "subgroups nest too deep at " << section.toStdString();
    for (const QString& key : ini.readSection(section)) {
        if (key == QLatin1String(".PicPath")) {
            w.banners << ini.readString(section, key);
        } else if (key.startsWith(QLatin1Char('!'))) {
            // The stored name loses the "!", but the recursion below passes the key with it, since
            // the mark is part of the section's name: "!Obrazovanje" is read from [!Obrazovanje].
            w.subgroups << key.mid(1);
            walkTree(ini, key, depth + 1, w);
        } else {
            w.groups << key;
            walkGroup(ini, key, w);
        }
    }
}

class SampleDisc : public ::testing::Test {
  protected:
    // A fatal failure here, including one inside walkTree, makes GoogleTest skip the test body, so
    // the tests can take a complete walk for granted.
    void SetUp() override {
        ini_ = IniFile(catalogueForm(menuFolder() + QStringLiteral("/CDIndex.inf")));
        ASSERT_TRUE(ini_.fileExists());
        walkTree(ini_, QStringLiteral("Grupa"), 0, walk_);
    }
    // Returns the first item with this key, or null, so callers assert before they dereference.
    // The pointer stays valid because nothing is added to walk_ after SetUp.
    const Item* item(const QString& key) const {
        for (const Item& i : walk_.items)
            if (i.key == key) return &i;
        return nullptr;
    }
    IniFile ini_;
    Walk walk_;
};

TEST_F(SampleDisc, CatalogueIsWindows1250WithCrLf) {
    expectWindowsText(fileBytes(menuFolder() + QStringLiteral("/CDIndex.inf")),
                      {QStringLiteral("č"), QStringLiteral("ć"), QStringLiteral("đ"),
                       QStringLiteral("ž"), QStringLiteral("Šah i dama")});
}

TEST_F(SampleDisc, TreeHasNestedGroupsBannersAndItems) {
    EXPECT_EQ(walk_.subgroups, QStringList{QStringLiteral("Obrazovanje")});
    EXPECT_EQ(walk_.groups,
              (QStringList{QStringLiteral("Igre"), QStringLiteral("Hrvatski jezik"),
                           QStringLiteral("Matematika"), QStringLiteral("Dokumenti")}));
    EXPECT_EQ(walk_.banners.size(), 2);
    EXPECT_EQ(walk_.items.size(), 7u);
    // The disc's own data sit in a section the walk never reaches.
    EXPECT_FALSE(ini_.readString(QStringLiteral("Disk"), QStringLiteral("Naziv")).isEmpty());
    for (const Item& i : walk_.items) {
        SCOPED_TRACE(i.key.toStdString());
        EXPECT_FALSE(i.naslov.isEmpty());
        EXPECT_TRUE(i.opis.contains(QLatin1String("<BR>"))) << "a description of several lines";
        // Either value alone will do: "Upute" has only a CMDParam and "Šah i dama" only a CMDPath.
        EXPECT_TRUE(!i.cmdPath.isEmpty() || !i.cmdParam.isEmpty()) << "something to open";
    }
}

TEST_F(SampleDisc, EveryNamedFileExistsInItsExactCase) {
    // Banner paths start at the Menu folder, while the item paths below start at the disc's root.
    for (const QString& banner : walk_.banners)
        EXPECT_TRUE(existsExactly(menuFolder(), banner)) << banner.toStdString();
    int named = 0;
    for (const Item& i : walk_.items) {
        SCOPED_TRACE(i.key.toStdString());
        for (const QString& value : {i.picPath, i.cmdPath, i.cmdParam}) {
            if (value.isEmpty()) continue;
            ++named;
            EXPECT_TRUE(existsExactly(sampleDisc(), value)) << value.toStdString();
        }
    }
    // Seven items with three values each make 21 places, of which 15 are filled. The count keeps
    // the loop from passing merely because values went missing.
    EXPECT_EQ(named, 15);
}

TEST_F(SampleDisc, PicturesCoverEveryRasterFormatTheMenuReads) {
    // Maps a file suffix to the format name Qt reports. The lookup respects case, so a suffix such
    // as "JPG" fails the test.
    const std::map<QString, QByteArray> formatOf = {{QStringLiteral("jpg"), "jpeg"},
                                                    {QStringLiteral("bmp"), "bmp"},
                                                    {QStringLiteral("png"), "png"},
                                                    {QStringLiteral("ico"), "ico"}};
    std::set<QByteArray> seen;
    bool progressive = false;
    QStringList pictures;
    for (const QString& b : walk_.banners) pictures << nativeBelow(menuFolder(), b);
    for (const Item& i : walk_.items)
        if (!i.picPath.isEmpty()) pictures << nativeBelow(sampleDisc(), i.picPath);
    for (const QString& path : pictures) {
        SCOPED_TRACE(path.toStdString());
        QImageReader reader(path);
        const auto expected = formatOf.find(QFileInfo(path).suffix());
        ASSERT_NE(expected, formatOf.end());
        // The format is taken from the file's content and has to be asked for before read(), since
        // Qt may report none once the image has been read.
        const QByteArray format = reader.format();
        EXPECT_EQ(format, expected->second);
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull());
        seen.insert(format);
        // 0xC2 marks the start of a progressive frame in a JPEG. The result is gathered over the
        // whole loop, so one such picture is enough.
        if (format == "jpeg") progressive |= startOfFrameMarker(fileBytes(path)) == 0xC2;
        if (format == "ico") {
            EXPECT_EQ(img.size(), QSize(32, 32));
        }
    }
    // Each format seen was already compared with the map, so equal sizes mean that none of the
    // four is absent.
    EXPECT_EQ(seen.size(), formatOf.size());
    EXPECT_TRUE(progressive) << "one item picture is a progressive JPEG";
}

TEST_F(SampleDisc, ItemsCoverEveryKindOfLaunch) {
    const Item* document = item(QStringLiteral("Upute"));
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->cmdPath.isEmpty());
    EXPECT_FALSE(document->cmdParam.isEmpty());
    EXPECT_TRUE(document->ocjena.isEmpty() && document->picPath.isEmpty());

    const Item* alone = item(QStringLiteral("Šah i dama"));
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->cmdPath.isEmpty());
    EXPECT_TRUE(alone->cmdParam.isEmpty());
    // The title is compared as it stands in the file, with both ampersands.
    EXPECT_EQ(alone->naslov, QStringLiteral("Šah && dama"));

    const Item* withDocument = item(QStringLiteral("Popis igara"));
    ASSERT_TRUE(withDocument);
    EXPECT_EQ(withDocument->cmdPath, QStringLiteral("\\Programi\\Pregled\\pregled.sh"));
    EXPECT_EQ(withDocument->cmdParam,
              QStringLiteral("\\Dokumenti\\Moji dokumenti\\Popis igara.txt"));
    const QFileInfo script(nativeBelow(sampleDisc(), withDocument->cmdPath));
#ifndef Q_OS_WIN  // Windows has no execute bit; there the shell picks a program by extension
    EXPECT_TRUE(script.isExecutable());
#endif
    // The line feed right after "sh" matters: with CR LF the carriage return would become part of
    // the interpreter's name and the script would not start.
    EXPECT_TRUE(fileBytes(script.filePath()).startsWith("#!/bin/sh\n"));
}

TEST(SampleDiscViewer, WritesItsArgumentsAndFolderToTheLaunchLog) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a POSIX shell script";
#endif
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = sampleDisc() + QStringLiteral("/Programi/Pregled");
    const QString log = tmp.filePath(QStringLiteral("launch.log"));
    // Only text for the script to repeat; the file need not exist. Its space shows that the path
    // arrives as one argument, because a split would change argc.
    const QString document = QStringLiteral("C:\\Disk\\Dokumenti\\Moji dokumenti\\Popis igara.txt");
    QProcess p;
    // The new environment replaces the inherited one entirely, so it starts as a copy of the
    // system's and gains one variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DRAVIX_LAUNCH_LOG"), log);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(folder + QStringLiteral("/pregled.sh"), {document, QStringLiteral("drugi")});
    // Also false when the script could not be started at all.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    // The canonical path has symbolic links resolved, so the comparison holds when the sources lie
    // below a linked folder.
    const QString expected = QStringLiteral("argc=2\narg1=") + document +
                             QStringLiteral("\narg2=drugi\npwd=") + QDir(folder).canonicalPath() +
                             QStringLiteral("\n");
    EXPECT_EQ(QString::fromUtf8(fileBytes(log)), expected);
}

// ---- The green skin ----

class GreenSkin : public ::testing::Test {
  protected:
    void SetUp() override {
        ini_ = IniFile(catalogueForm(greenSkin() + QStringLiteral("/DravixCD.inf")));
        ASSERT_TRUE(ini_.fileExists());
    }
    // ASSERT cannot be used in a function that returns a value, so a missing or malformed number
    // is reported by EXPECT and the test carries on with 0.
    int number(const char* section, const char* key) const {
        bool ok = false;
        const int n = ini_.readString(QLatin1String(section), QLatin1String(key)).toInt(&ok);
        EXPECT_TRUE(ok) << section << " " << key;
        return n;
    }
    IniFile ini_;
};

TEST_F(GreenSkin, SkinFileIsWindows1250WithCrLf) {
    expectWindowsText(fileBytes(greenSkin() + QStringLiteral("/DravixCD.inf")),
                      {QStringLiteral("uključen"), QStringLiteral("[cmdPOKRENI]")});
}

TEST_F(GreenSkin, PicturesExistBesideTheSkinFile) {
    const struct {
        const char* section;
        QSize size;
    } cases[] = {{"SKIN", QSize(610, 388)},
                 {"cmdPOKRENI", QSize(97, 33)},
                 {"cmdMINIMIZE", QSize(18, 18)},
                 {"cmdCLOSE", QSize(18, 18)},
                 {"cmdTITLEBAR", QSize(557, 18)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const QString value = ini_.readString(QLatin1String(c.section), QStringLiteral(".Pic"));
        ASSERT_TRUE(existsExactly(greenSkin(), value)) << value.toStdString();
        // An unreadable picture gives an invalid size, which matches no case in the table.
        EXPECT_EQ(QImageReader(nativeBelow(greenSkin(), value)).size(), c.size);
    }
}

TEST_F(GreenSkin, FramesEncloseTheTreeAndPanelWhereTheSkinPutsThem) {
    const QString value = ini_.readString(QStringLiteral("SKIN"), QStringLiteral(".Pic"));
    // One pixel format lets the colour checks ignore how the file stores its pixels. A picture
    // that fails to load stays null and is caught by the size check.
    const QImage pic =
        QImage(nativeBelow(greenSkin(), value)).convertToFormat(QImage::Format_RGB32);
    // Fatal, because the checks below read fixed pixel positions that must lie inside the picture.
    ASSERT_EQ(pic.size(), QSize(kPictureW, kPictureH));
    expectFrameAround(pic,
                      QRect(number("TREE", ".Left"), number("TREE", ".Top"),
                            number("TREE", ".Width"), number("TREE", ".Height")),
                      "tree");
    // The panel keeps its size; the skin only moves it.
    expectFrameAround(pic, QRect(number("PANEL", ".Left"), number("PANEL", ".Top"), 375, 300),
                      "panel");
    // The About button stays painted on the background, under its unmoved hot zone.
    EXPECT_TRUE(ini_.readSection(QStringLiteral("cmdABOUT")).isEmpty());
    EXPECT_TRUE(near(pic.pixel(10, 359), 0, 0, 0, 25));
    EXPECT_TRUE(near(pic.pixel(61, 373), 0, 0, 0, 25));
}

}  // namespace
}  // namespace dravix::test::art
