#include <gtest/gtest.h>

#include <QDir>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

namespace dravix {
namespace {

struct CheckRun {
    int exitCode = -1;
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

CheckRun check(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(DRAVIX_BINARY_DIR "/dravixcd-check"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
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

TEST_F(CheckTool, CleanDiscExitsZeroAndSaysNothing) {
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::blue);
    write("Menu/CDIndex.inf",
          "[Grupa]\nG=\n[G]\nI=\n[I]\nNaslov=x\nPicPath=\\p.bmp\nCMDParam=\\doc.txt\n");
    ASSERT_TRUE(img.save(root_.path() + "/p.bmp"));
    write("doc.txt", "hello");
    const CheckRun r = check({app_});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(r.out, "");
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

    const QJsonObject tree = j["controls"].toObject()["TreeView1"].toObject();
    EXPECT_EQ(tree["width"].toInt(), 32);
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
