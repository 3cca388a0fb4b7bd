// dravixcd-check --search: what the menu's search page lists, its controls, its picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TestSupport.h"

namespace dravix {
namespace {

// Each test has its own temporary folder with a small menu in it, and app_ is the path handed to
// the tool last. The word šah stands in one entry's title and in the other's description, which
// gives the search two hits to put in order.
class SearchTool : public ::testing::Test {
  protected:
    void SetUp() override {
        app_ = root_.path() + "/Menu";
        test::writeFile(root_.path(), "Menu/CDIndex.inf",
                        test::crlf("\xEF\xBB\xBF"
                                   "[Grupa]\nIgre=\nŠkola=\n"
                                   "[Igre]\nŠah i dama=\n"
                                   "[Škola]\nTablica=\n"
                                   "[Šah i dama]\nNaslov=Šah && dama\n"
                                   "[Tablica]\nNaslov=Tablica množenja\nOpis=I šah.\n"));
    }
    QTemporaryDir root_;
    QString app_;
};

TEST_F(SearchTool, PrintsWhatTheMenuWouldListInItsOrder) {
    // In the second query "skola" can only come from the group's name and "mnoz" only from the
    // title. The --select paths are made of the entries' names, as in Igre/Šah i dama, not of the
    // titles printed before them.
    const struct {
        const char* query;
        QString printed;
    } cases[] = {
        {"ŠAH",
         "search \"ŠAH\": 2 found\n"
         "  1. Šah & dama (Igre): --select \"Igre/Šah i dama\"\n"
         "  2. Tablica množenja (Škola): --select \"Škola/Tablica\"\n"},
        {"skola mnoz",
         "search \"skola mnoz\": 1 found\n"
         "  1. Tablica množenja (Škola): --select \"Škola/Tablica\"\n"},
        {"nema", "search \"nema\": nothing found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const test::ToolRun r = test::runCheckTool({"--search", QString::fromUtf8(c.query), app_});
        // Finding nothing is no failure: the query "nema" has to exit with 0 as well.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.printed)) << r.out.toStdString();
        // For "ŠAH" the expected text has 3 line ends, so the output must have 4: exactly one line
        // more.
        EXPECT_TRUE(r.out.endsWith("\n") && r.out.count('\n') == c.printed.count('\n') + 1)
            << r.out.toStdString();  // then the summary line
    }
    // --preview opens the menu; it takes nothing else.
    EXPECT_EQ(test::runCheckTool({"--preview", "--search", "x", app_}).exitCode, 2);
}

TEST_F(SearchTool, JsonHasTheSearchPagesControlsAndTheResults) {
    const test::ToolRun r = test::runCheckTool({"--json", "--search", "tablica", app_});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Output that is not JSON gives an empty object and a missing key an empty value, so the
    // assertions below fail without a crash.
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject controls = json["controls"].toObject();
    for (const char* name : {"edtPretrazivanje", "lstRezultati"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(controls.contains(name));
        EXPECT_TRUE(controls[name].toObject()["visible"].toBool());
    }
    EXPECT_EQ(controls["edtPretrazivanje"].toObject()["role"].toString(), "search field");
    EXPECT_EQ(controls["lstRezultati"].toObject()["role"].toString(), "search results");
    const QJsonArray results = json["search"].toObject()["results"].toArray();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].toObject()["select"].toString(), QStringLiteral("Škola/Tablica"));
}

TEST_F(SearchTool, TheScreenshotDrawsTheSearchPage) {
    const QString plain = root_.path() + "/plain.png";
    const QString searched = root_.path() + "/search.png";
    ASSERT_EQ(test::runCheckTool({"--screenshot", plain, app_}).exitCode, 0);
    ASSERT_EQ(test::runCheckTool({"--screenshot", searched, "--search", "sah", app_}).exitCode, 0);
    const QImage a(plain), b(searched);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    // The white field at the top of the panel (panel 223, 32; page 5, 2; field 8, 4).
    const QPoint field(223 + 5 + 8 + 100, 32 + 2 + 4 + 10);
    EXPECT_EQ(QColor(b.pixel(field)), QColor(Qt::white));
    EXPECT_NE(QColor(a.pixel(field)), QColor(Qt::white));
}

}  // namespace
}  // namespace dravix
