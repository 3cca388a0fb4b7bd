// The author tool's options as one table: the help, the parsing and the conflicts all come from
// it, so an option cannot be left out of one of them.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "tools/check/CommandLine.h"

namespace dravix::check {
namespace {

// The program is given as a full path, but the usage line must show only its last part. The
// expected words are then built from the same rows that helpText gets, so a new row is tested
// without touching this test.
TEST(ToolOptions, HelpHasOneLinePerRowWithItsWords) {
    const QString help = helpText(QStringLiteral("/somewhere/dravixcd-check"), optionRows());
    EXPECT_TRUE(help.startsWith("Usage: dravixcd-check [options] [APPFOLDER]"))
        << help.toStdString();
    const QStringList lines = help.split('\n');
    for (const OptionRow& row : optionRows()) {
        SCOPED_TRACE(row.name);
        // The left column is built from the long name outwards: the value's word goes behind it,
        // then the short name in front, giving the form "-x, --name VALUE". A row without a value
        // or a short name skips that step.
        QString left = QStringLiteral("--") + QLatin1String(row.name);
        if (row.value) left += QLatin1Char(' ') + QLatin1String(row.value);
        if (row.shortName) left = QStringLiteral("-%1, ").arg(QLatin1String(row.shortName)) + left;
        // The space after the words keeps an option from matching a longer one that begins the
        // same way. As the line is trimmed first, it also requires some help text to follow on
        // that line.
        const auto on = std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.trimmed().startsWith(left + QLatin1Char(' '));
        });
        EXPECT_EQ(on, 1) << help.toStdString();
        // simplified() turns each run of white space into one space, so a help text broken over
        // several lines would not be found here.
        EXPECT_TRUE(help.contains(QString::fromUtf8(row.help).simplified())) << help.toStdString();
    }
    // The one the hand-written list once left out.
    EXPECT_TRUE(help.contains("--search TEXT")) << help.toStdString();
}

// Options are passed by long name without dashes, as they stand in the rows. Whole sentences are
// compared, so a row that joins or leaves one of these groups changes the expected words too.
TEST(ToolOptions, ConflictsAndNeedsAreToldAsBefore) {
    const char* const making =
        "--image or --folder, with no other of --image, --folder, --preview, --json, "
        "--screenshot, --select";
    // The sentence names the whole group, even when only one of its options was given without
    // --image or --folder.
    const char* const needs =
        "--windows-program, --linux-program, --label, --medium and --force "
        "go with --image or --folder";
    const struct {
        QStringList given;
        QString said;  // empty: allowed
    } cases[] = {
        {{}, {}},
        {{"json", "select", "screenshot", "verbose"}, {}},
        {{"search", "screenshot", "json"}, {}},
        {{"preview"}, {}},
        {{"preview", "verbose"}, {}},
        {{"preview", "json"}, "--preview opens the menu; it takes no other option"},
        {{"search", "preview"}, "--preview opens the menu; it takes no other option"},
        {{"preview", "image"}, making},
        {{"image", "folder"}, making},
        {{"folder", "select"}, making},
        {{"image", "search"}, {}},
        {{"image", "label", "medium", "force", "windows-program", "linux-program"}, {}},
        {{"folder", "label"}, {}},
        {{"label"}, needs},
        {{"json", "force"}, needs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.join(' ').toStdString());
        EXPECT_EQ(conflictIn(optionRows(), c.given), c.said);
    }
}

// A rule of the table names its options by the rows it is given: a new option that needs
// another joins the sentence of those that need the same.
TEST(ToolOptions, TheNeedsSentenceIsMadeFromTheRows) {
    // The last field holds the names of the options a row needs, separated by spaces, and any one
    // of them will do: "make other" is told as "--make or --other".
    const std::vector<OptionRow> rows = {
        {"make", nullptr, nullptr, "Make it."},
        {"size", nullptr, "N", "How large.", nullptr, nullptr, "make"},
        {"name", nullptr, "TEXT", "Its name.", nullptr, nullptr, "make"},
        {"alone", nullptr, nullptr, "Alone.", nullptr, nullptr, "make other"},
    };
    // Only "name" is given, yet "size" is told as well and comes first: the sentence follows the
    // rows, not the command line. Two names take "go", the single one below takes "goes".
    EXPECT_EQ(conflictIn(rows, {"name"}), "--size and --name go with --make");
    EXPECT_EQ(conflictIn(rows, {"alone"}), "--alone goes with --make or --other");
    EXPECT_EQ(conflictIn(rows, {"make", "name", "size"}), "");
}

// Only Menu holds CDIndex.inf, so the folder above it can stand for a wrong choice one level up.
// The other two files are there to be given by mistake in place of the folder.
TEST(ToolOptions, CommandLineIsReadByTheTableAlone) {
    QTemporaryDir root;
    const QString app = root.path() + "/Menu";
    test::writeFile(root.path(), "Menu/CDIndex.inf", "[Grupa]\r\n");
    test::writeFile(root.path(), "Menu/DravixCD.inf", "[frmMain]\r\n");
    test::writeFile(root.path(), "Menu/pomoc.txt", "x");
    const struct {
        QStringList args;
        QString said;    // the words for a bad use; empty: read
        QString search;  // the value read for --search (null: not given)
    } cases[] = {
        // Values that look like Qt's own options are ours.
        {{"--search", "-reverse", app}, {}, "-reverse"},
        {{"--search", "-platform", app}, {}, "-platform"},
        {{"--search", "", app}, {}, QStringLiteral("")},
        {{app}, {}, QString()},
        {{"--nonsense", app}, "Unknown option 'nonsense'. (--help lists the options)", {}},
        {{app, app}, "give at most one APPFOLDER\n\nUsage: dravixcd-check", {}},
        {{"--image", "x.iso", "--medium", "floppy", app},
         "--medium: cd, dvd, dvd-dl or usb, not \"floppy\"",
         {}},
        {{root.path() + "/nema"}, "is not a folder", {}},
        {{root.path()}, " does: that is the application folder. Run:\n  dravixcd-check ", {}},
        // The folder taken for the text: --search's value, and no folder after it.
        {{"--search", app},
         "--search: the text to search for is missing: " + QDir::toNativeSeparators(app) +
             " is the application folder, taken as the text",
         {}},
        {{"--search", app, app}, {}, app},
        {{app + "/CDIndex.inf"},
         QDir::toNativeSeparators(app + "/CDIndex.inf") +
             " is the catalogue itself, not its folder; give the folder that holds it: " +
             QDir::toNativeSeparators(app),
         {}},
        {{app + "/DravixCD.inf"}, " is the skin itself, not its folder", {}},
        {{app + "/pomoc.txt"},
         " is a file, not a folder; give the application folder, where CDIndex.inf is",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The program's name goes first, as in a real argument list; the cases hold only what
        // follows it.
        const Result<CommandLine> line =
            readCommandLine(QStringList{QStringLiteral("dravixcd-check")} + c.args);
        // Part of the message is enough, since the full one may also hold paths or the usage text.
        // A failed result has no value to read, so the loop moves on before the checks below.
        if (!c.said.isEmpty()) {
            ASSERT_FALSE(line.ok());
            EXPECT_TRUE(line.error().message.contains(c.said))
                << line.error().message.toStdString();
            continue;
        }
        ASSERT_TRUE(line.ok()) << line.error().message.toStdString();
        // Each case that is read ends with the application folder. With "--search" and the folder
        // given twice, the first is the text and the second is the folder.
        EXPECT_EQ(line->folder, QDir(app).absolutePath());
        EXPECT_TRUE(line->folderGiven);
        // A text that was given but is empty still counts as set, hence isNull() and not
        // isEmpty(). The comparison of values below cannot tell the two apart, because QString
        // treats null and empty as equal.
        EXPECT_EQ(line->isSet("search"), !c.search.isNull());
        EXPECT_EQ(line->value("search"), c.search.isNull() ? QString() : c.search);
    }
}

// Two folders alone would be refused, and neither exists here. The result must still be good and
// carry the help as its answer, so the help option has to win before the folders are judged, even
// with --json ahead of it.
TEST(ToolOptions, AnAnsweringOptionAnswersAlone) {
    for (const char* help : {"--help", "-h"}) {
        const Result<CommandLine> line =
            readCommandLine({"dravixcd-check", "--json", help, "two", "folders"});
        ASSERT_TRUE(line.ok()) << help;
        EXPECT_EQ(line->answer, helpText("dravixcd-check", optionRows())) << help;
    }
}

}  // namespace
}  // namespace dravix::check
