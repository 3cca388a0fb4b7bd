/*
 * Writes short skin files into a temporary folder, runs checkSkinFile on them and compares the
 * diagnostics it returns by line, severity and text. The first test pins the table of sections and
 * keys, whose order decides where the menu would stop and so where one of the warnings lands. Line
 * numbers in the expectations count from 1 within the written text, so adding or removing a line
 * there shifts them. Most tests also check the total number of diagnostics, which catches
 * unexpected extra ones.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "SkinFixture.h"
#include "skin/SkinFile.h"

namespace dravix {

namespace {

// One diagnostic per line of text. It is handed to SCOPED_TRACE or to a failing assertion, so that
// a mismatch shows the complete list and not just a count.
std::string dump(const std::vector<Diagnostic>& items) {
    std::string s;
    for (const Diagnostic& d : items) s += d.format().toStdString() + "\n";
    return s;
}

// Gives the first diagnostic with this line and this severity, or null. The severity is part of
// the search because one line can carry both an error and a warning. The pointer leads into the
// caller's vector, so it is good only while that vector lives unchanged.
const Diagnostic* find(const std::vector<Diagnostic>& items, int line, Severity severity) {
    for (const Diagnostic& d : items)
        if (d.line == line && d.severity == severity) return &d;
    return nullptr;
}

}  // namespace

TEST(SkinTable, ListsTheSectionsAndKeysInTheOrderOfApplication) {
    QStringList rows;
    // Each section becomes one string, such as "PANEL:.Top .Left", so comparing the two lists
    // checks the names, the keys and the order of both at once.
    for (const SkinSection& s : skinSections()) {
        QStringList keys;
        for (SkinKey k : s.keys) keys << skinKeyName(k);
        rows << s.name + QLatin1Char(':') + keys.join(QLatin1Char(' '));
    }
    // The key set shared by the background and the picture buttons. Its order matters to the pass:
    // .Pic comes before the geometry, and .AutoSize after .Width and .Height.
    const QString eight =
        QStringLiteral(".Pic .Top .Left .Width .Height .AutoSize .Stretch .Visible");
    const QStringList expected = {
        "SKIN:" + eight,
        "cmdABOUT:" + eight,
        "cmdPOKRENI:" + eight,
        "cmdMINIMIZE:" + eight,
        "cmdCLOSE:" + eight,
        "cmdTITLEBAR:" + eight,
        "TREE:.Top .Left .Width .Height",
        "PANEL:.Top .Left",
        "cmdREZERVA:" + eight,
        "SEARCH:.Top .Left .Width .Height .Color .FontColor",
        "RESULTS:.Top .Left .Width .Height .Color .FontColor",
    };
    EXPECT_EQ(rows, expected);
}

TEST(SkinCheck, ReportsEveryProblemWithItsLine) {
    test::SkinFolder folder;
    ASSERT_TRUE(folder.ok());
    // Listed in file order; the pass would meet [SKIN] first although [TREE] comes first here.
    folder.writeSkin(
        "[TREE]\n"              // 1
        ".Top=12px\n"           // 2  error
        ".Width=0x20\n"         // 3
        ".width=5\n"            // 4  repeated
        ".Pic=\\tree.bmp\n"     // 5  not a key of [TREE]
        "[SKIN]\n"              // 6
        ".Pic=\\missing.bmp\n"  // 7  error, and where the menu stops
        ".Left=-2147483649\n"   // 8  error
        ".Visible=yes\n"        // 9  error
        ".Colour=red\n"         // 10 unknown key
        ".Stretch=\n"           // 11 empty: fine
        "[PANEL]\n"             // 12
        ".Left=$1G\n"           // 13 error
        ".Top=\" 8\"\n"         // 14 fine: quotes go, the leading space is allowed
        "[cmdCLOSE]\n"          // 15
        ".AutoSize=0,5\n");     // 16 error here, where the decimal sign is a point
    const std::vector<Diagnostic> items = checkSkinFile(folder.appPath());
    SCOPED_TRACE(dump(items));

    const QString file = skinFilePath(folder.appPath());
    struct Expect {
        int line;
        Severity severity;
        const char* text;
    } expected[] = {
        {2, Severity::Error, "[TREE] .Top: \"12px\" is not an integer"},
        {4, Severity::Warning, "[TREE] .width: written twice, on lines 3 and 4: the menu uses the value on line 3"},
        {5, Severity::Warning, "[TREE] .Pic: not a key of this section"},
        {7, Severity::Error, "[SKIN] .Pic: picture \""},
        {7, Severity::Warning, "[SKIN] .Pic: the menu stops applying the skin here"},
        {8, Severity::Error, "[SKIN] .Left: \"-2147483649\" is not an integer"},
        {9, Severity::Error, "[SKIN] .Visible: \"yes\" is not a boolean"},
        {10, Severity::Warning, "[SKIN] .Colour: not a key of this section"},
        {13, Severity::Error, "[PANEL] .Left: \"$1G\" is not an integer"},
    };
    // Counts the rows that were matched, nine if the loop runs to its end, for the comparison of
    // totals below.
    size_t checked = 0;
    for (const auto& e : expected) {
        const Diagnostic* d = find(items, e.line, e.severity);
        // Fatal, because the pointer is dereferenced in the next lines.
        ASSERT_NE(d, nullptr) << "line " << e.line;
        EXPECT_EQ(d->file, file);
        EXPECT_TRUE(d->message.startsWith(QString::fromUtf8(e.text))) << d->message.toStdString();
        ++checked;
    }
    // The picture message names the file as written, then where the menu would open it.
    EXPECT_TRUE(find(items, 7, Severity::Error)
                    ->message.contains("\"\\missing.bmp\" (looked for " +
                                       QDir::toNativeSeparators(folder.nativePath() +
                                                                "/missing.bmp") +
                                       ")"))
        << find(items, 7, Severity::Error)->message.toStdString();
    // [cmdCLOSE] 0,5 depends on the user's locale; everything else is listed above.
    const size_t localeDependent = find(items, 16, Severity::Error) ? 1 : 0;
    // Allows nine diagnostics, or ten where "0,5" is refused. A complaint about a line meant to be
    // fine, such as 3, 11 or 14, would make the total too large.
    EXPECT_EQ(items.size(), checked + localeDependent);
    // File order.
    for (size_t i = 1; i < items.size(); ++i) EXPECT_LE(items[i - 1].line, items[i].line);
}

TEST(SkinCheck, AcceptsAGoodFileAndAMissingOne) {
    test::SkinFolder folder;
    ASSERT_TRUE(folder.ok());
    // Nothing has been written to the folder yet, so this is the case of a disc without a skin.
    EXPECT_TRUE(checkSkinFile(folder.appPath()).empty()) << "no skin file: nothing to say";

    // Gathers forms that must pass without remark: a comment line, names in other letter case,
    // blanks before a number, and $FFFFFFFF, which is above 2147483647 but still fits in 32 bits.
    folder.writeSkin(
        "; a comment\n"
        "[skin]\n"
        ".TOP=0\n"
        ".Visible=True\n"
        "[cmdTitleBar]\n"
        ".AutoSize=false\n"
        ".Width=$FFFFFFFF\n"
        "[Tree]\n"
        ".Width=  0x20\n"
        "[Other]\n"
        ".Pic=\\not-a-skin-section.bmp\n");
    const auto items = checkSkinFile(folder.appPath());
    // Only the section that names no control, which the menu ignores.
    ASSERT_EQ(items.size(), 1u) << dump(items);
    EXPECT_EQ(items[0].line, 10);
    EXPECT_TRUE(items[0].message.startsWith("[Other]: names no control")) << dump(items);
}

TEST(SkinCheck, WarnsAboutAValueCutAtTheLengthLimit) {
    test::SkinFolder folder;
    ASSERT_TRUE(folder.ok());
    // The final 7 is the only digit that is not zero and stands at position 3001, so losing the
    // tail changes the number from 7 to 0 without making it invalid. That is why a warning is
    // expected and not an error.
    folder.writeSkin("[PANEL]\n.Top=" + QByteArray(3000, '0') + "7\n");
    const auto items = checkSkinFile(folder.appPath());
    SCOPED_TRACE(dump(items));
    // Cut to 2047 zeros, the value reads as 0: valid, but not what the author wrote.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].severity, Severity::Warning);
    EXPECT_EQ(items[0].line, 2);
    EXPECT_TRUE(items[0].message.contains("cut"));
}

TEST(SkinCheck, LoadsPicturesAsTheMenuDoes) {
    test::SkinFolder folder;
    ASSERT_TRUE(folder.ok());
    folder.writeBmp("Skin/bg.bmp", {8, 6}, Qt::red, Qt::blue);
    folder.write("Skin/broken.bmp", "BM not really a bitmap");
    folder.write("Skin/note.txt", "text");
    folder.writeSkin(
        "[SKIN]\n"
        ".Pic=\\Skin\\bg.bmp\n"  // 2 fine
        "[cmdABOUT]\n"
        ".Pic=\\SKIN\\BG.BMP\n"  // 4 loads, but only because letter case is ignored
        "[cmdPOKRENI]\n"
        ".Pic=\\Skin\\broken.bmp\n"  // 6 the reader rejects it
        "[cmdCLOSE]\n"
        ".Pic=\\Skin\\note.txt\n");  // 8 no reader for the extension
    const auto items = checkSkinFile(folder.appPath());
    SCOPED_TRACE(dump(items));
    EXPECT_EQ(find(items, 2, Severity::Error), nullptr);
    EXPECT_EQ(find(items, 2, Severity::Warning), nullptr);
    // The picture does load, so the difference in letter case must be a warning alone.
    EXPECT_EQ(find(items, 4, Severity::Error), nullptr);
    const Diagnostic* caseWarning = find(items, 4, Severity::Warning);
    ASSERT_NE(caseWarning, nullptr);
    EXPECT_TRUE(caseWarning->message.contains("letter case"));
    ASSERT_NE(find(items, 6, Severity::Error), nullptr);
    EXPECT_NE(find(items, 6, Severity::Warning), nullptr) << "the pass stops at the first error";
    ASSERT_NE(find(items, 8, Severity::Error), nullptr);
    EXPECT_TRUE(find(items, 8, Severity::Error)->message.contains("note.txt"));
    EXPECT_EQ(items.size(), 4u);
}

}  // namespace dravix

namespace dravix {

TEST(SkinCheck, FindsNothingWrongWithTheBundledSkin) {
    const QString folder = test::sourceDir() + QStringLiteral("/examples/skins/zeleni");
    // Without the skin file the check would return an empty list and the test would pass having
    // looked at nothing, so it is skipped instead.
    if (!QFileInfo::exists(folder + QStringLiteral("/DravixCD.inf")))
        GTEST_SKIP() << "no bundled skin";
    // The path goes through catalogueForm, as the fixture does with its temporary folder.
    const auto items = checkSkinFile(test::catalogueForm(folder));
    EXPECT_TRUE(items.empty()) << dump(items);
}

}  // namespace dravix

namespace dravix {

// A misspelt section changes nothing at all, however right its keys: the author hears of it,
// with the names there are and the nearest one.
TEST(SkinCheck, ASectionNamingNoControlIsWarnedWithTheNearest) {
    // The first name has two letters swapped and the last has one N too many, both near enough to
    // a real name for a suggestion. "Izgled" resembles none and gets general advice. The two with
    // empty advice are real names in another letter case.
    const struct {
        const char* section;
        QString advice;  // empty: the section is a control's
    } cases[] = {
        {"cmdPOKERNI", "did you mean [cmdPOKRENI]?"},
        {"Tree", ""},
        {"cmdPokreni", ""},
        {"Izgled", "rename it to the control it is meant for"},
        {"PANNEL", "did you mean [PANEL]?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        test::SkinFolder folder;
        ASSERT_TRUE(folder.ok());
        folder.writeSkin(QByteArray("[SKIN]\n.Visible=1\n[") + c.section + "]\n.Top=5\n");
        const std::vector<Diagnostic> items = checkSkinFile(folder.appPath());
        SCOPED_TRACE(dump(items));
        const Diagnostic* found = find(items, 3, Severity::Warning);
        if (c.advice.isEmpty()) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->message.startsWith(QStringLiteral("[%1]: names no control, so the "
                                                             "menu ignores the whole section; ")
                                                  .arg(QLatin1String(c.section))));
        EXPECT_TRUE(found->message.contains(c.advice));
        // Two neighbours from the table, joined by a comma, show that the list of valid names is
        // given even when a nearest name was found.
        EXPECT_TRUE(found->message.contains("[cmdPOKRENI], [cmdMINIMIZE]"));
    }
}

}  // namespace dravix
