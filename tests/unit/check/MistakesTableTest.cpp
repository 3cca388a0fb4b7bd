// What a new author meets in the first hour, one row each: the disc the row makes, what the tool
// must say about it (file, line, what is wrong, what to write) and must not say, the words
// docs/authoring.md's table of common mistakes gives for it, and the advice applied: the same
// disc changed as the message says is clean. Advice that does not work fails its row.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>

#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Launch.h"
#include "ui/MenuStart.h"

namespace dravix {
namespace {

// What one run of the tool gave: the raw result, the folder names in native form for comparing
// with messages, and the output cut into lines. Both runs of a row, on the mistaken disc and on
// the corrected one, yield one of these.
struct Outcome {
    test::ToolRun run;
    QString root;  // the disc's root, native
    QString app;   // its application folder, native
    // Standard output's lines first, then standard error's, empty ones dropped, so the last entry
    // comes from standard error whenever the tool wrote any text there.
    QStringList lines;
};

// One mistake and its correction. The rows name their fields in designated initializers, which C++
// requires in declaration order, so a new field's place here matters. An empty text, list or
// function switches its check off. The status stays 1 unless a row sets it, and that holds for
// rows whose message is only a warning.
struct Row {
    const char* name = {};
    QByteArray catalogue = {};            // Menu/CDIndex.inf
    QByteArray skin = {};                 // Menu/DravixCD.inf; empty: none
    std::vector<const char*> files = {};  // from the root: "a.jpg" a picture, "a.txt" a text,
                                          // "empty:a.jpg" 0 bytes, "dir:Igre" a folder
    QStringList args = {};                // before the folder
    QString at = {};          // the line's start after "Menu/": "CDIndex.inf:6: warning: "
    // Looked for in the order given: each phrase is searched from where the one before it was
    // found, so swapping two entries can fail a row whose message is right.
    QStringList said = {};    // in that line (or anywhere, when `at` is empty)
    // Checked against standard output and standard error together, even when `at` picks out one
    // line.
    QStringList unsaid = {};  // nowhere in the output
    // Compared as written, without putting folders in, and with the table's backquotes already
    // removed, so it must hold no backquotes and no %ROOT% or %APP%.
    QString doc = {};         // in docs/authoring.md's table of common mistakes
    // The advice applied: this catalogue (or skin) and these files more, and the disc is clean.
    QByteArray fixedCatalogue = {};
    QByteArray fixedSkin = {};
    std::vector<const char*> fixedFiles = {};
    // Looked for in standard output alone. It proves more than the exit status does: "1 picture",
    // for instance, shows that the corrected path was followed and the file counted.
    QString fixedSays = {};                         // in the fixed disc's summary
    // Called with the outcome of the mistaken disc, before any correction is written. An ASSERT
    // inside it leaves only this function, and the row's remaining checks still run.
    std::function<void(const Outcome&)> also = {};  // what else the row checks
    // Expected of the first run only. The run on the corrected disc must give 0 whatever stands
    // here.
    int status = 1;
};

// A plain one-colour image encoded in the format its file name asks for, so that the contents
// agree with the extension. "jpg" is passed by name, any other suffix as it stands in lower case.
QByteArray picture(const QString& path) {
    QImage image(265, 193, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 150));
    const QString ext = QFileInfo(path).suffix().toLower();
    return test::encoded(image, ext == QLatin1String("jpg") ? "jpg" : qPrintable(ext));
}

// Turns the short specs of a row into files and folders under the root. A prefix decides the kind;
// without one, the extension decides between a real picture and a small text.
void makeFiles(const QString& root, const std::vector<const char*>& files) {
    for (const char* spec : files) {
        const QString s = QString::fromUtf8(spec);
        if (s.startsWith(QLatin1String("dir:"))) {
            // mkpath makes the parents too, so "dir:Slike/Igre" gives both Slike and Igre inside
            // it.
            QDir().mkpath(root + QLatin1Char('/') + s.mid(4));
        } else if (s.startsWith(QLatin1String("empty:"))) {
            test::writeFile(root, s.mid(6), QByteArray());
        } else if (s.startsWith(QLatin1String("text:"))) {
            // The first bar parts the path from the contents: in "text:Setup/pokreni.bat|setup.exe
            // /S" it is at 22, so the path is the 17 characters from 5. Later bars would belong to
            // the contents. These are written as given, so a spec spells out its own line ends.
            const qsizetype bar = s.indexOf(QLatin1Char('|'));
            test::writeFile(root, s.mid(5, bar - 5), s.mid(bar + 1).toUtf8());
        } else {
            const QString ext = QFileInfo(s).suffix().toLower();
            const bool image = ext == QLatin1String("jpg") || ext == QLatin1String("png") ||
                               ext == QLatin1String("bmp");
            // A ".exe" or ".html" spec without a prefix lands here as three bytes of text. That is
            // enough for rows that only need the file to exist.
            test::writeFile(root, s, image ? picture(s) : QByteArray("x\r\n"));
        }
    }
}

// Runs the tool on the disc's Menu folder, with the row's arguments before it. The folder is
// passed with forward slashes, while the names kept in the outcome are native, for matching
// against what is printed.
Outcome runOn(const QString& root, const QStringList& args) {
    Outcome o;
    o.root = QDir::toNativeSeparators(root);
    o.app = QDir::toNativeSeparators(root + QStringLiteral("/Menu"));
    o.run = test::runCheckTool(args + QStringList{root + QStringLiteral("/Menu")}, root);
    o.lines = (o.run.out + o.run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return o;
}

// The row's words with the disc's folders put in, each path after them in the system's form.
QString withPlaces(const QString& text, const Outcome& o) {
    // Walks the text once, copying it until a placeholder begins. Backslashes of catalogue paths
    // such as "\Slike\igra.jpg" pass through untouched, since only the path joined to a
    // placeholder takes the system's separators.
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const bool root = text.mid(i).startsWith(QLatin1String("%ROOT%"));
        const bool app = text.mid(i).startsWith(QLatin1String("%APP%"));
        if (!root && !app) {
            out += text[i++];
            continue;
        }
        out += root ? o.root : o.app;
        // The lengths of "%ROOT%" and "%APP%"; they must change if the placeholders do.
        i += root ? 6 : 5;
        // The path ends at a space, quote, colon or comma. In "%ROOT%/Slike holds no such file"
        // only "/Slike" is converted, and in "%APP%/CDIndex.inf:6: error: " the conversion stops
        // before ":6". A path with a space in it would be converted only up to that space.
        for (; i < text.size() && !QStringLiteral(" \":,").contains(text[i]); ++i)
            out += text[i] == QLatin1Char('/') ? QDir::separator() : text[i];
    }
    return out;
}

// The table of common mistakes, its backquotes taken out, as the author reads it.
QString docTable() {
    // Returns an empty string when the document can't be opened or the heading row isn't found.
    // The test asserts on that before the first row, so a renamed heading gives one clear failure
    // and not one for each documented row.
    QFile f(test::sourceDir() + QStringLiteral("/docs/authoring.md"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype start = text.indexOf(QLatin1String("| you wrote | the tool says |"));
    if (start < 0) return QString();
    // A blank line ends the table, which keeps words found elsewhere in the document from
    // satisfying a row.
    const qsizetype end = text.indexOf(QLatin1String("\n\n"), start);
    return text.mid(start, end - start).remove(QLatin1Char('`'));
}

const QByteArray kHead = "[Grupa]\nG=\n[G]\nI=\n[I]\n";  // the item's keys from line 6

// Builds the whole table anew on each call. The functions in `also` run after this one has
// returned, so those needing a local value capture it by copy.
std::vector<Row> rows() {
    std::vector<Row> r;
    // 1. Wrong results.
    r.push_back({.name = "a picture of 0 bytes",
                 .catalogue = kHead + "PicPath=\\Slike\\igra.jpg\n",
                 .files = {"empty:Slike/igra.jpg"},
                 .at = "CDIndex.inf:6: error: [I] PicPath: ",
                 .said = {"picture \"\\Slike\\igra.jpg\"", "the file is empty (0 bytes)",
                          "the menu shows no picture for it", "copy the picture onto the disc"},
                 .doc = "the file is empty (0 bytes), so the menu shows no picture for it",
                 .fixedFiles = {"Slike/igra.jpg"}});
    // The same catalogue is run with both choices: --select takes the item's place, "G/I", and
    // --search a word of its title, "igra".
    for (const char* choice : {"--select", "--search"}) {
        const QByteArray catalogue = kHead + "Naslov=Igra\nPicPath=\\Slike\\igra.jpg\n";
        r.push_back(
            {.name = choice,
             .catalogue = catalogue,
             .files = {"Slike/igra.jpg"},
             .args = {QString::fromLatin1(choice),
                      QString::fromLatin1(std::strcmp(choice, "--select") == 0 ? "G/I" : "igra")},
             .also =
                 [catalogue](const Outcome& o) {
                     // Start-up reads the catalogue alone: the item's picture comes after.
                     const QString before = QStringLiteral(
                                                "the menu reads %1 bytes before its "
                                                "window shows")
                                                .arg(test::crlf(catalogue).size());
                     // The expected count is the size of the catalogue as written to the disc. The
                     // row has no skin file, and the picture does exist, so a count that took in
                     // the picture's bytes would differ.
                     EXPECT_TRUE(o.lines.last().contains(before)) << o.lines.last().toStdString();
                 },
             .status = 0});
    }
    // Both spellings of the JPEG extension are tried beside PNG, as the name alone tells the tool
    // which format to write.
    for (const char* name : {"shot.jpg", "shot.jpeg", "shot.png"}) {
        r.push_back(
            {.name = name,
             .catalogue = kHead + "Naslov=Igra\n",
             .args = {"--screenshot", QStringLiteral("%ROOT%/") + QLatin1String(name)},
             .also =
                 [name](const Outcome& o) {
                     QFile f(o.root + QLatin1Char('/') + QLatin1String(name));
                     ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                     const QByteArray head = f.read(8);
                     const bool png = QByteArray(name).endsWith(".png");
                     // Looks at the first bytes, because QImage recognises a format by content and
                     // would load a PNG named .jpg without complaint. PNG files begin with 0x89
                     // and "PNG", JPEG files with FF D8 FF.
                     EXPECT_TRUE(png ? head.startsWith("\x89PNG") : head.startsWith("\xFF\xD8\xFF"))
                         << name;
                     EXPECT_EQ(QImage(f.fileName()).size(), QSize(611, 388));
                 },
             .status = 0});
    }
    // A refused argument gives status 2, unlike the 1 of a problem on the disc, and must leave no
    // file behind. With no correction to apply, the row ends after its own checks.
    r.push_back(
        {.name = "a screenshot named for no format",
         .catalogue = kHead,
         .args = {"--screenshot", "%ROOT%/shot.gif"},
         .said = {"--screenshot", "shot.gif", "must end in .png or .jpg"},
         .doc = "the name must end in .png or .jpg (or .jpeg)",
         .also = [](const Outcome& o) { EXPECT_FALSE(QFile::exists(o.root + "/shot.gif")); },
         .status = 2});
    // 2. Wrong advice.
    r.push_back({.name = "a web address without its scheme",
                 .catalogue = kHead + "CMDPath=www.primjer.hr\n",
                 .at = "CDIndex.inf:6: error: [I] CMDPath: ",
                 .said = {"\"www.primjer.hr\" is a web address", "url=https://www.primjer.hr"},
                 .unsaid = {"looked for", "does not exist", "url=www."},
                 .doc = "is a web address, but the catalogue opens files on the disc",
                 .fixedCatalogue = kHead + "CMDPath=\\Web\\stranica.html\n",
                 .fixedFiles = {"text:Web/stranica.html|<meta http-equiv=\"refresh\" "
                                "content=\"0; url=https://www.primjer.hr\">"}});
    r.push_back({.name = "a bare domain",
                 .catalogue = kHead + "CMDPath=primjer.hr/igre\n",
                 .at = "CDIndex.inf:6: error: [I] CMDPath: ",
                 .said = {"is a web address", "url=https://primjer.hr/igre"},
                 .unsaid = {"begins with a backslash", "looked for"},
                 .fixedCatalogue = kHead + "CMDPath=\\Web\\igre.html\n",
                 .fixedFiles = {"Web/igre.html"}});
    // The folder Slike/Igre is a decoy: its name is one letter from "igra", but the file itself
    // lies under Menu, and the message must point there and not at the similar name.
    r.push_back({.name = "an item's picture under the application folder",
                 .catalogue = kHead + "PicPath=\\Slike\\igra.jpg\n",
                 .files = {"Menu/Slike/igra.jpg", "dir:Slike/Igre"},
                 .at = "CDIndex.inf:6: error: [I] PicPath: ",
                 .said = {"it is in the application folder, as %APP%/Slike/igra.jpg",
                          "named from the disc's root", "write \"\\Menu\\Slike\\igra.jpg\""},
                 .unsaid = {"\"Igre\""},
                 .doc = "it is in the application folder, as ..., but this path is named from "
                        "the disc's root",
                 .fixedCatalogue = kHead + "PicPath=\\Menu\\Slike\\igra.jpg\n",
                 .fixedSays = "clean: 1 group, 1 item, 1 picture"});
    r.push_back({.name = "the two roots explained once",
                 .catalogue = "[Grupa]\nG=\n[G]\nI=\nJ=\n.PicPath=\\Slike\\banner.jpg\n"
                              "[I]\nPicPath=\\Slike\\igra.jpg\n[J]\nPicPath=\\Slike\\igra.jpg\n",
                 .files = {"Menu/Slike/igra.jpg", "Slike/banner.jpg"},
                 .also =
                     [](const Outcome& o) {
                         const QString aside = "named from the disc's root, the folder above";
                         EXPECT_EQ(o.run.out.count(aside), 1) << o.run.out.toStdString();
                         EXPECT_EQ(o.run.out.count("but this path is named from"), 3)
                             << o.run.out.toStdString();
                     }});
    // The reverse of an item's picture: a banner's path starts at the application folder.
    // "\Slike\banner.jpg" therefore means Menu/Slike, and reaching the root's Slike takes "\..\".
    r.push_back({.name = "a banner under the disc's root",
                 .catalogue = "[Grupa]\nG=\n[G]\n.PicPath=\\Slike\\banner.jpg\n",
                 .files = {"Slike/banner.jpg"},
                 .at = "CDIndex.inf:4: error: [G] .PicPath: ",
                 .said = {"it is in the disc's root, as %ROOT%/Slike/banner.jpg",
                          "named from the application folder", "write \"\\..\\Slike\\banner.jpg\"",
                          "or move the file into the application folder"},
                 .doc = "it is in the disc's root, as ..., but this path is named from the "
                        "application folder",
                 .fixedCatalogue = "[Grupa]\nG=\n[G]\n.PicPath=\\..\\Slike\\banner.jpg\n",
                 // Written so, the banner is found and read.
                 .fixedSays = "clean: 1 group, 0 items, 1 picture"});
    // "Igre" is one letter from "Igra" but is a folder, so it must not be offered as the nearest
    // name for a missing file.
    r.push_back({.name = "a folder's name near a missing file's",
                 .catalogue = kHead + "PicPath=\\Slike\\Igra.jpg\n",
                 .files = {"dir:Slike/Igre"},
                 .at = "CDIndex.inf:6: error: [I] PicPath: ",
                 .said = {"holds no such file: put the file there, or correct the path"},
                 .unsaid = {"\"Igre\"", "nearest"},
                 .doc = "holds no such file: put the file there, or correct the path",
                 .fixedFiles = {"Slike/Igra.jpg"}});
    // Here the folder is missing, not just the file, and the message must name the folder. Making
    // Dokumenti/upute.txt corrects both at once, so the catalogue stays as it was.
    r.push_back(
        {.name = "a missing folder",
         .catalogue = kHead + "CMDParam=\\Dokumenti\\upute.txt\n",
         .at = "CDIndex.inf:6: error: [I] CMDParam: ",
         .said = {"there is no folder %ROOT%/Dokumenti",
                  "copy the folder onto the disc, or correct the path"},
         .doc = "there is no folder ...: copy the folder onto the disc, or correct the path",
         .fixedFiles = {"Dokumenti/upute.txt"}});
    // The switch moves into a batch file beside the program, and the catalogue names that file.
    // The row also checks that the batch file would be started where its bare "setup.exe" can be
    // found.
    r.push_back({.name = "a program with its switches",
                 .catalogue = kHead + "CMDPath=\\Setup\\setup.exe /S\n",
                 .files = {"Setup/setup.exe"},
                 .at = "CDIndex.inf:6: error: [I] CMDPath: ",
                 .said = {"the menu passes no switches to a program", "CMDParam one document",
                          "\"\\Setup\\pokreni.bat\" holding the line setup.exe /S",
                          "write CMDPath=\\Setup\\pokreni.bat"},
                 .doc = "the menu passes no switches to a program",
                 .fixedCatalogue = kHead + "CMDPath=\\Setup\\pokreni.bat\n",
                 .fixedFiles = {"text:Setup/pokreni.bat|setup.exe /S\r\n"},
                 .also = [](const Outcome& o) {
                     // The batch file runs in its own folder, where setup.exe is.
                     TMyRec rec;
                     // Only the launch request is built here; nothing is started. At this point
                     // the batch file isn't on the disc yet, as corrections are written after
                     // `also` has run.
                     rec.CMDPath = QStringLiteral("\\Setup\\pokreni.bat");
                     const QString app = test::catalogueForm(o.app);
                     const LaunchTarget t = launchTargetOf(app, &rec);
                     const auto request = buildLaunchRequest(t.P, t.Q);
                     ASSERT_TRUE(request);
                     EXPECT_TRUE(request->parameters.isEmpty());
                     // The comparison is of text: the ".." stays in the path unresolved, and the
                     // separators are backslashes on every system.
                     EXPECT_EQ(request->directory, app + QStringLiteral("\\..\\Setup"));
                 }});
    // The second word is a document on the disc, not a switch, so the advice splits the line into
    // two keys and needs no batch file.
    r.push_back({.name = "a program with its document",
                 .catalogue = kHead + "CMDPath=\\Programi\\pregled.exe \\Dokumenti\\upute.txt\n",
                 .files = {"Programi/pregled.exe", "Dokumenti/upute.txt"},
                 .at = "CDIndex.inf:6: error: [I] CMDPath: ",
                 .said = {"write CMDPath=\\Programi\\pregled.exe and "
                          "CMDParam=\\Dokumenti\\upute.txt"},
                 .doc = "write CMDPath=... and CMDParam=...: the menu gives the program that "
                        "document",
                 .fixedCatalogue = kHead + "CMDPath=\\Programi\\pregled.exe\n"
                                           "CMDParam=\\Dokumenti\\upute.txt\n"});
    r.push_back({.name = "switches in CMDParam",
                 .catalogue = kHead + "CMDPath=\\Setup\\setup.exe\nCMDParam=/S\n",
                 .files = {"Setup/setup.exe"},
                 .at = "CDIndex.inf:7: error: [I] CMDParam: ",
                 .said = {"\"/S\" is no document", "the menu passes no switches",
                          "write CMDPath=\\Setup\\pokreni.bat"},
                 .unsaid = {"begins with a backslash"},
                 .doc = "\"/S\" is no document: the menu passes no switches to a program",
                 .fixedCatalogue = kHead + "CMDPath=\\Setup\\pokreni.bat\n",
                 .fixedFiles = {"text:Setup/pokreni.bat|setup.exe /S\r\n"}});
    // 3. Silence where a word is needed.
    r.push_back({.name = "an & in a title",
                 .catalogue = kHead + "Naslov=Tom & Jerry\n",
                 .at = "CDIndex.inf:6: warning: [I] Naslov: ",
                 .said = {"\"Tom & Jerry\"", "underlines the character after it",
                          "write \"Tom && Jerry\" for one \"&\""},
                 .doc = "write \"&&\" for one \"&\"",
                 .fixedCatalogue = kHead + "Naslov=Tom && Jerry\n"});
    r.push_back({.name = "an & in a rating",
                 .catalogue = kHead + "Ocjena=5&6\n",
                 .at = "CDIndex.inf:6: warning: [I] Ocjena: ",
                 .said = {"write \"5&&6\" for one \"&\""},
                 .fixedCatalogue = kHead + "Ocjena=5&&6\n"});
    // The first value wins, so the line reported is the second, 7, the one that has no effect. The
    // correction keeps "Drugi" and drops the other.
    r.push_back({.name = "a key written twice",
                 .catalogue = kHead + "Naslov=Prvi\nNaslov=Drugi\n",
                 .at = "CDIndex.inf:7: warning: [I] Naslov: ",
                 .said = {"written twice, on lines 6 and 7",
                          "the menu uses the value on line 6 and ignores this one"},
                 .doc = "written twice, on lines 6 and 7: the menu uses the value on line 6",
                 .fixedCatalogue = kHead + "Naslov=Drugi\n"});
    r.push_back({.name = "an item key misspelt",
                 .catalogue = kHead + "Nasolv=Igra\n",
                 .at = "CDIndex.inf:6: warning: [I] Nasolv: ",
                 .said = {"not a key of an item, so the menu ignores it; did you mean Naslov?"},
                 .doc = "not a key of an item, so the menu ignores it; did you mean Naslov?",
                 .fixedCatalogue = kHead + "Naslov=Igra\n"});
    // A key without the leading dot in a group's section is taken as the name of an item, which is
    // why the message speaks of a missing section [PicPath]. The file lies under Menu because a
    // banner is named from the application folder.
    r.push_back({.name = "a banner written as an item's PicPath",
                 .catalogue = "[Grupa]\nG=\n[G]\nPicPath=\\Slike\\banner.jpg\n",
                 .files = {"Menu/Slike/banner.jpg"},
                 .at = "CDIndex.inf:4: warning: [G] PicPath: ",
                 .said = {"item section [PicPath] does not exist",
                          "if you meant the group's banner, write .PicPath, exactly so"},
                 .doc = "if you meant the group's banner, write .PicPath, exactly so",
                 .fixedCatalogue = "[Grupa]\nG=\n[G]\n.PicPath=\\Slike\\banner.jpg\n",
                 .fixedSays = "clean: 1 group, 0 items, 1 picture"});
    r.push_back({.name = "an item's key in its group's section",
                 .catalogue = "[Grupa]\nG=\n[G]\nNaslov=Igre\n",
                 .at = "CDIndex.inf:4: warning: [G] Naslov: ",
                 .said = {"Naslov is a key of an item: write it in the item's own section"},
                 .fixedCatalogue = kHead + "Naslov=Igre\n"});
    // The skin rows use a catalogue with nothing wrong in it, so the skin's line is the one cause
    // of status 1, and only the skin is rewritten for the second run.
    r.push_back({.name = "a skin key misspelt",
                 .catalogue = kHead,
                 .skin = "[TREE]\n.Lfet=10\n",
                 .at = "DravixCD.inf:2: warning: [TREE] .Lfet: ",
                 .said = {"not a key of this section, ignored; did you mean .Left?"},
                 .doc = "did you mean .Left?",
                 .fixedSkin = "[TREE]\n.Left=10\n"});
    r.push_back({.name = "a unit after a number",
                 .catalogue = kHead,
                 .skin = "[TREE]\n.Top=10px\n",
                 .at = "DravixCD.inf:2: error: [TREE] .Top: ",
                 .said = {"\"10px\" is not an integer: write 10"},
                 .doc = "\"10px\" is not an integer: write 10",
                 .fixedSkin = "[TREE]\n.Top=10\n"});
    // The advice keeps the leading zero, "04", and the second run proves that the skin accepts a
    // number written so.
    r.push_back({.name = "the letter O for a zero",
                 .catalogue = kHead,
                 .skin = "[TREE]\n.Left=O4\n",
                 .at = "DravixCD.inf:2: error: [TREE] .Left: ",
                 .said = {"\"O4\" is not an integer: write 04"},
                 .doc = "\"O4\" is not an integer: write 04",
                 .fixedSkin = "[TREE]\n.Left=04\n"});
    r.push_back({.name = "a colour without its #",
                 .catalogue = kHead,
                 .skin = "[SEARCH]\n.Color=FFFF00\n",
                 .at = "DravixCD.inf:2: error: [SEARCH] .Color: ",
                 .said = {"write #FFFF00"},
                 .fixedSkin = "[SEARCH]\n.Color=#FFFF00\n"});
    // Slike exists but is empty. There is no similar name to offer, so the message gives the
    // general advice only.
    r.push_back(
        {.name = "a missing picture",
         .catalogue = kHead + "PicPath=\\Slike\\nema.jpg\n",
         .files = {"dir:Slike"},
         .at = "CDIndex.inf:6: error: [I] PicPath: ",
         .said = {"%ROOT%/Slike holds no such file: put the file there, or correct the path"},
         .fixedFiles = {"Slike/nema.jpg"}});
    // Two letters changed places: "igar" for "igra". The document's example has .png where this
    // row has .jpg, so `doc` and `said` differ on purpose and are matched separately.
    r.push_back({.name = "a missing picture a letter off",
                 .catalogue = kHead + "PicPath=\\Slike\\igar.jpg\n",
                 .files = {"Slike/igra.jpg"},
                 .at = "CDIndex.inf:6: error: [I] PicPath: ",
                 .said = {"the nearest name there is \"igra.jpg\": write \"\\Slike\\igra.jpg\""},
                 .doc = "the nearest name there is \"igra.png\": write \"\\Slike\\igra.png\"",
                 .fixedCatalogue = kHead + "PicPath=\\Slike\\igra.jpg\n"});
    // Opening a folder is something the menu does, so this is a warning and not an error, yet the
    // status is still 1.
    r.push_back({.name = "CMDPath naming a folder",
                 .catalogue = kHead + "CMDPath=\\Igre\n",
                 .files = {"Igre/igra.exe"},
                 .at = "CDIndex.inf:6: warning: [I] CMDPath: ",
                 .said = {"\"\\Igre\" is a folder: the menu opens it in the file manager"},
                 .doc = "is a folder: the menu opens it in the file manager",
                 .fixedCatalogue = kHead + "CMDPath=\\Igre\\igra.exe\n"});
    // 5. What is printed.
    r.push_back({.name = "a problem of the whole file",
                 .catalogue = "[Disk]\nNaziv=x\n",
                 .at = "CDIndex.inf: error: not a catalogue",
                 .unsaid = {"CDIndex.inf:0:"},
                 .fixedCatalogue = kHead});
    {
        // Thirty items, Igra0 to Igra29, each titled "Igra" and its number, so a search for "igra"
        // finds them all. The short list stops at 20 and counts the other 10.
        QByteArray many = "[Grupa]\nG=\n[G]\n";
        for (int i = 0; i < 30; ++i) many += "Igra" + QByteArray::number(i) + "=\n";
        for (int i = 0; i < 30; ++i)
            many +=
                "[Igra" + QByteArray::number(i) + "]\nNaslov=Igra " + QByteArray::number(i) + "\n";
        r.push_back({.name = "a search of many hits",
                     .catalogue = many,
                     .args = {"--search", "igra"},
                     .said = {"search \"igra\": 30 found", "  20. ",
                              "  and 10 more (--verbose or --json lists every one)"},
                     .unsaid = {"  21. "},
                     .also =
                         [](const Outcome& o) {
                             // A second run on the same disc, now with --verbose. Entries are
                             // numbered from 1 and titles from 0, so the last entry reads "30.
                             // Igra 29".
                             const test::ToolRun all =
                                 test::runCheckTool({"--verbose", "--search", "igra", o.app});
                             EXPECT_TRUE(all.out.contains("  30. Igra 29"))
                                 << all.out.toStdString();
                             EXPECT_FALSE(all.out.contains("more (")) << all.out.toStdString();
                         },
                     .status = 0});
    }
    r.push_back({.name = "groups and subgroups",
                 .catalogue = "[Grupa]\n!Sub=\nG=\n[!Sub]\nH=\n[G]\nI=\n[H]\nJ=\n[I]\n[J]\n",
                 .said = {"clean: 2 groups, 1 subgroup, 2 items"},
                 .status = 0});
    // The mistakes are spread over several catalogue lines and the skin, to give the order
    // something to get wrong.
    r.push_back(
        {.name = "--verbose in file and line order",
         .catalogue = kHead + "Naslov=Zvijezde i planeti nasega Suncevog sustava i jos ponesto\n"
                              "Opis=a<BR>b<BR>c<BR>d<BR>e<BR>f<BR>g<BR>h\nPicPath=\\nema.jpg\n"
                              "Ocjena=vrlo dobar & koristan za sve\n",
         .skin = "[TREE]\n.Top=x\n",
         .args = {"--verbose"},
         .also = [](const Outcome& o) {
             std::vector<std::pair<QString, int>> places;
             for (const QString& l : o.lines) {
                 const QStringList m = test::firstMatch(l, "^(.*\\.inf):(\\d+): ");
                 if (!m.isEmpty()) places.emplace_back(m[1], m[2].toInt());
             }
             // Guards the order check, which an empty or very short list would pass without
             // proving anything.
             EXPECT_GE(places.size(), 5u) << o.run.out.toStdString();
             EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << o.run.out.toStdString();
             EXPECT_TRUE(o.run.out.contains(": note: ")) << o.run.out.toStdString();
         }});
    return r;
}

// Makes a disc for each row, runs the tool, compares its words, then writes the correction over
// the same disc and runs again. The EXPECT checks let the rest of the table go on; an ASSERT here
// ends the whole test at that row.
TEST(MistakesTable, EachMistakeIsToldWhereItIsWithWhatToWriteAndTheAdviceWorks) {
    const QString table = docTable();
    ASSERT_FALSE(table.isEmpty()) << "docs/authoring.md has no table of common mistakes";
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, removed at the end of its pass, so no row sees another's
        // files.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString root = dir.path();
        test::writeFile(root, "Menu/CDIndex.inf", test::crlf(row.catalogue));
        if (!row.skin.isEmpty()) test::writeFile(root, "Menu/DravixCD.inf", test::crlf(row.skin));
        makeFiles(root, row.files);
        QStringList args;
        // Arguments get the plain root, not the native form that withPlaces puts into expected
        // messages.
        for (const QString& a : row.args) args << QString(a).replace("%ROOT%", root);
        const Outcome o = runOn(root, args);
        const QString printed = o.run.out + o.run.err;
        EXPECT_EQ(o.run.exitCode, row.status) << printed.toStdString();
        QString line = printed;
        if (!row.at.isEmpty()) {
            // The whole start is matched, folder included, so a message that has the right words
            // but names another file or line fails.
            const QString start =
                withPlaces(QStringLiteral("%APP%") + QDir::separator() + row.at, o);
            const auto it = std::find_if(o.lines.begin(), o.lines.end(),
                                         [&](const QString& l) { return l.startsWith(start); });
            ASSERT_NE(it, o.lines.end()) << start.toStdString() << "\n" << printed.toStdString();
            line = *it;
        }
        qsizetype from = 0;
        for (const QString& words : row.said) {
            const qsizetype at = line.indexOf(withPlaces(words, o), from);
            EXPECT_GE(at, 0) << words.toStdString() << "\n" << line.toStdString();
            // The search goes on from the start of the phrase just found, not its end, so
            // neighbouring phrases may overlap. After a miss the position stays, and later phrases
            // are still tried.
            if (at >= 0) from = at;
        }
        for (const QString& words : row.unsaid)
            EXPECT_FALSE(printed.contains(withPlaces(words, o))) << words.toStdString() << "\n"
                                                                 << printed.toStdString();
        if (!row.doc.isEmpty()) {
            EXPECT_TRUE(table.contains(row.doc))
                << "docs/authoring.md's table lacks: " << row.doc.toStdString();
        }
        if (row.also) row.also(o);
        // Rows that show correct behaviour, or have nothing to correct, end here.
        if (row.fixedCatalogue.isEmpty() && row.fixedSkin.isEmpty() && row.fixedFiles.empty())
            continue;
        // The advice applied.
        if (!row.fixedCatalogue.isEmpty())
            test::writeFile(root, "Menu/CDIndex.inf", test::crlf(row.fixedCatalogue));
        if (!row.fixedSkin.isEmpty())
            test::writeFile(root, "Menu/DravixCD.inf", test::crlf(row.fixedSkin));
        // Clears the old file first, so that a 0-byte picture gives way to a real one of the same
        // name. A spec with a "text:" prefix names no existing path here, and the failed removal
        // does no harm.
        for (const char* f : row.fixedFiles)
            if (!QString::fromUtf8(f).startsWith("empty:")) QFile::remove(root + "/" + f);
        makeFiles(root, row.fixedFiles);
        // The arguments are the same as before; only the disc has changed.
        const Outcome fixed = runOn(root, args);
        EXPECT_EQ(fixed.run.exitCode, 0) << "the advice applied:\n"
                                         << (fixed.run.out + fixed.run.err).toStdString();
        if (!row.fixedSays.isEmpty()) {
            EXPECT_TRUE(fixed.run.out.contains(row.fixedSays)) << fixed.run.out.toStdString();
        }
    }
}

// The menu itself takes no arguments: it says so in one line and goes on.
TEST(MistakesTable, TheMenuGivenArgumentsSaysItTakesNone) {
    EXPECT_TRUE(ignoredArgumentsNote({}).isEmpty());
    const QString note = ignoredArgumentsNote({"--help"});
    EXPECT_TRUE(note.startsWith("dravixcd: the menu takes no arguments (given: --help)"));
    EXPECT_FALSE(note.contains('\n'));
#ifdef __linux__
    QTemporaryDir dir;
    const QString menu = dir.path() + "/dravixcd";
    ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVIX_BINARY_DIR "/dravixcd"), menu));
    test::writeFile(dir.path(), "CDIndex.inf", test::crlf("[Grupa]\nG=\n"));
    // An option and an existing folder are both tried: neither may be taken as an instruction, not
    // even a path that the menu could open.
    for (const QStringList& args : {QStringList{"--help"}, QStringList{dir.path()}}) {
        QProcess p;
        // waitForReadyRead watches the current read channel, which is standard output by default;
        // without this line, text on standard error would not wake the loop below.
        p.setReadChannel(QProcess::StandardError);
        p.start(menu, args);
        ASSERT_TRUE(p.waitForStarted());
        QByteArray said;
        while (!said.contains('\n') && p.waitForReadyRead(10000)) said += p.readAllStandardError();
        // Still running: it went on to show the disc.
        EXPECT_EQ(p.state(), QProcess::Running);
        // The menu doesn't end by itself, so it is stopped here and waited for before the process
        // object goes and the next pass starts the same copy.
        p.kill();
        p.waitForFinished();
        EXPECT_TRUE(said.startsWith(
            "dravixcd: the menu takes no arguments (given: " + args.first().toLocal8Bit() + ")"))
            << said.toStdString();
        // Also catches silence: if ten seconds pass without output the loop gives up, and the text
        // then holds no line end.
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    }
#endif
}

}  // namespace
}  // namespace dravix
