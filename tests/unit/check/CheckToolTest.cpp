#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "TestSupport.h"
#include "skin/SkinFile.h"

namespace dravix {
namespace {

struct CheckRun : test::ToolRun {
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

CheckRun check(const QStringList& args) {
    return {test::runCheckTool(args)};
}

class CheckTool : public ::testing::Test {
  protected:
    void SetUp() override { app_ = root_.path() + "/Menu"; }
    void write(const QString& rel, const QByteArray& text) {
        test::writeFile(root_.path(), rel, test::crlf(text));
    }
    QTemporaryDir root_;
    QString app_;
};

TEST_F(CheckTool, CleanDiscExitsZeroWithOneSummaryLine) {
    QImage img(265, 193, QImage::Format_RGB32);
    img.fill(Qt::blue);
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=x\nPicPath=\\p.bmp\nCMDParam=\\doc.txt\n");
    write(QStringLiteral("Menu/") + kSkinFileName, "[SKIN]\n.Pic=\\bg.bmp\n");
    ASSERT_TRUE(img.save(root_.path() + "/p.bmp"));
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
    EXPECT_EQ(r.out, QStringLiteral("clean: 1 group, 1 item, 2 pictures; the menu reads %1 bytes "
                                    "before its window shows, %2 bytes in all\n")
                         .arg(before)
                         .arg(all));
    EXPECT_EQ(r.err, "");
}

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
    write("Programi/Pregled.exe", "x");
    ASSERT_TRUE(QDir().mkpath(root_.path() + "/Slike"));
    ASSERT_TRUE(img.save(root_.path() + "/Slike/slika.bmp"));
    write("Menu/DravixCD.inf", "[SKIN]\n.Pic=\\izgled\\nema.jpg\n");
    const CheckRun r = check({app_});
    EXPECT_EQ(r.exitCode, 1);
    // The tool names files in the system's own form.
    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    const QString cat = native(app_ + "/CDIndex.inf:");
    const struct {
        QString start;
        QString message;
    } cases[] = {
        {cat + "5: error: [G] .PicPath: ",
         "picture \"\\Nema.jpg\" (looked for " + native(app_ + "/Nema.jpg") + ") does not exist"},
        {cat + "7: warning: [I] CMDPath: ",
         "\"\\Programi\\pregled.exe\" is found only as " + native(root_.path() + "/Programi/Pregled.exe") +
             ", in another letter case: Windows finds it, but a disc read on "
             "Linux or from a case-sensitive medium needs the exact case; write "
             "\"\\Programi\\Pregled.exe\""},
        {cat + "8: error: [I] CMDParam: ",
         "\"\\Dokumenti\\nema.txt\" (looked for " + native(root_.path() + "/Dokumenti/nema.txt") +
             ") does not exist"},
        {cat + "9: warning: [I] PicPath: ", "\"\\Slike\\SLIKA.BMP\" is found only as " +
                                                native(root_.path() + "/Slike/slika.bmp") +
                                                ", in another letter "
                                                "case: Windows finds it, but a disc read on Linux "
                                                "or from a case-sensitive medium needs "
                                                "the exact case; write \"\\Slike\\slika.bmp\""},
        {native(app_ + "/DravixCD.inf:2: error: [SKIN] .Pic: "),
         "picture \"\\izgled\\nema.jpg\" (looked for " + native(app_ + "/izgled/nema.jpg") +
             ") does not exist"},
    };
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    for (const auto& c : cases)
        EXPECT_TRUE(lines.contains(c.start + c.message))
            << (c.start + c.message).toStdString() << "\n"
            << r.out.toStdString();
    // No path of the mixed form "folder\..\value", no word twice in a row.
    static const QRegularExpression twice(QStringLiteral("\\b(\\w+) \\1\\b"));
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains("\\..")) << l.toStdString();
        EXPECT_FALSE(twice.match(l).hasMatch()) << l.toStdString();
    }
    // In file order, whatever order the checks ran in.
    std::vector<std::pair<QString, int>> places;
    for (const QString& l : lines.mid(0, lines.size() - 1))
        places.emplace_back(l.section(':', 0, 0), l.section(':', 1, 1).toInt());
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << r.out.toStdString();
    EXPECT_TRUE(lines.last().startsWith("3 errors, 3 warnings: ")) << lines.last().toStdString();
}

// What the person at the menu would see, measured with the labels' own fonts and sizes.
TEST_F(CheckTool, WhatWouldBeCutOffOrDistortedIsWarnedAtItsValue) {
    const struct {
        const char* name;
        QByteArray item;  // lines 4.. of the catalogue
        QSize picture;    // made as \p.jpg when not empty
        QString warning;  // expected at line 6, the value's, empty for none
    } cases[] = {
        {"short title", "Naslov=Igre\n", {}, ""},
        {"long title",
         "Naslov=Zvijezde i planeti na\x9A"
         "eg Sun\xE8"
         "evog sustava\n",
         {},
         "[I] Naslov: the title is"},
        {"long rating",
         "Ocjena=odli\xE8"
         "an\n",
         {},
         "[I] Ocjena: the rating is"},
        {"tall description",
         "Opis=a<BR>b<BR>c<BR>d<BR>e<BR>f\n",
         {},
         "[I] Opis: the description takes 6 lines, but its box shows"},
        {"four lines fit", "Opis=a<BR>b<BR>c<BR>d\n", {}, ""},
        {"box shape", "PicPath=\\p.jpg\n", {265, 193}, ""},
        {"same shape, larger", "PicPath=\\p.jpg\n", {530, 386}, ""},
        {"9 % off", "PicPath=\\p.jpg\n", {265, 210}, ""},
        {"wide", "PicPath=\\p.jpg\n", {600, 150}, "changing its shape by 191 %"},
        {"tiny", "PicPath=\\p.jpg\n", {80, 58}, "much smaller than the 265 × 193 picture box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("Menu/CDIndex.inf", "[Grupa]\nG=\n[G]\nI=\n[I]\n" + c.item);
        QFile::remove(root_.path() + "/p.jpg");
        if (!c.picture.isEmpty()) {
            QImage img(c.picture, QImage::Format_RGB32);
            img.fill(Qt::darkGreen);
            ASSERT_TRUE(img.save(root_.path() + "/p.jpg"));
        }
        const CheckRun r = check({app_});
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        if (c.warning.isEmpty()) {
            EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QDir::toNativeSeparators(app_ + "/CDIndex.inf") + ":6: warning: [I] "))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.warning)) << lines[0].toStdString();
    }
}

TEST_F(CheckTool, BadSelectListsTheNamesThereAndDrawsNothing) {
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
        EXPECT_FALSE(QFile::exists(shot));
    }
}

TEST_F(CheckTool, TheDiscRootNamesTheApplicationFolder) {
    write("Menu/CDIndex.inf", "[Grupa]\n");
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

TEST_F(CheckTool, EveryProblemIsOneLineWithFileAndLine) {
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
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=Na&slov\nOcjena=4\nOpis=a<BR>b\nCMDParam=\\d.txt\n");
    write("Menu/DravixCD.inf", "[TREE]\n.Width=0x20\n[PANEL]\n.Top=bad\n");
    const QString shot = root_.path() + "/shot.png";
    const CheckRun r = check({"--json", "--select", "G/I", "--screenshot", shot, app_});
    EXPECT_EQ(r.exitCode, 1);  // d.txt is missing, the skin value is broken
    const QJsonObject j = r.json();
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
    EXPECT_EQ(tree["left"].toInt(), 7);
    const QJsonObject close = j["controls"].toObject()["cmdClose"].toObject();
    EXPECT_TRUE(close["autoSize"].toBool());
    EXPECT_EQ(close["picture"].toObject()["width"].toInt(), 18);
    EXPECT_FALSE(j["controls"].toObject()["lblDEBUG"].toObject()["visible"].toBool());

    const QJsonObject d = j["details"].toObject();
    EXPECT_EQ(d["lblNaslov"].toObject()["text"].toString(), "Na&slov");
    EXPECT_TRUE(d["lblTitleOcjena"].toObject()["visible"].toBool());
    EXPECT_EQ(d["lblParam"].toObject()["text"].toString(),
              test::catalogueForm(app_) + "\\..\\d.txt");
    EXPECT_EQ(d["lblCMDPath"].toObject()["text"].toString(), "");
    EXPECT_TRUE(d["imgPicture"].isNull());

    EXPECT_TRUE(j["startup"].toObject()["catalogueOpened"].toBool());
    EXPECT_TRUE(j["startup"].toObject()["error"].toString().contains("bad"));
    EXPECT_EQ(QImage(shot).size(), QSize(611, 388));
}

TEST_F(CheckTool, UsageErrorsExitTwo) {
    write("Menu/CDIndex.inf", "[Grupa]\nG=\n");
    EXPECT_EQ(check({"a", "b"}).exitCode, 2);
    EXPECT_EQ(check({root_.path() + "/nowhere"}).exitCode, 2);
    EXPECT_EQ(check({"--select", "No/Such", app_}).exitCode, 2);
    EXPECT_EQ(check({"--bogus", app_}).exitCode, 2);
}

TEST_F(CheckTool, MissingCatalogueIsReported) {
    const CheckRun r = check({"--json", root_.path()});
    EXPECT_EQ(r.exitCode, 1);
    const QJsonArray diags = r.json()["diagnostics"].toArray();
    ASSERT_EQ(diags.size(), 1);
    EXPECT_TRUE(diags[0].toObject()["message"].toString().contains("does not exist"));
    EXPECT_EQ(diags[0].toObject()["severity"].toString(), "error");
}

}  // namespace
}  // namespace dravix
