// The rules that make the disc's plan, each on its own, through tables of cases: the names
// Joliet holds, the autorun files, the Linux menu, where the image may go, what nothing names.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "common/Text.h"
#include "tools/check/DiscPlan.h"

namespace dravix::check {
namespace {

// Flattens the plan's diagnostics, in their order, to "severity: message" lines. Tests that
// compare the whole list check severity, wording and order at once; the file and line of a
// diagnostic are dropped here, so tests that care about them read plan.diagnostics directly.
QStringList messages(const DiscPlan& plan) {
    QStringList out;
    for (const Diagnostic& d : plan.diagnostics)
        out << severityName(d.severity) + QStringLiteral(": ") + d.message;
    return out;
}

// Runs the two Joliet rules apart: characters are judged on the last part of the path alone,
// lengths on both the name and the whole path. The pairs sit on the limits: 64 characters pass and
// 65 do not, while four 60-character names joined by three slashes make 243 bytes, over the 240
// allowed although no single name is too long.
TEST(DiscRules, JolietNames) {
    const struct {
        QString rel;
        QString characterProblem;  // the start of it; empty: none
        // The start of each message, in the order the rule gives them: the name's own length comes
        // before the path's. The last case breaks both limits, with a name of 65 and a path of 60
        // + 60 + 60 + 65 and three slashes, 248 bytes.
        QStringList lengthProblems;
    } cases[] = {
        {"Slike/igra.jpg", {}, {}},
        {QString::fromUtf8("Čitanka/šuma.txt"), {}, {}},
        {"a:b.txt", "the name holds \":\"", {}},
        {"Upute?.txt", "the name holds \"?\"", {}},
        {QStringLiteral("tab\there"), "the name holds a control character", {}},
        {QString("bad") + QChar::ReplacementCharacter, "the name is not valid UTF-8", {}},
        {QString::fromUtf8("emoji\U0001F600"),
         "the name holds a character beyond the 16-bit range",
         {}},
        {QString(64, 'n'), {}, {}},
        {QString(65, 'n'), {}, {"the name has 65 characters, and Joliet"}},
        {QString(60, 'a') + "/" + QString(60, 'b') + "/" + QString(60, 'c') + "/" +
             QString(60, 'd'),
         {},
         {"its path on the disc is 243 bytes long (UTF-8), and Joliet allows 240"}},
        {QString(60, 'a') + "/" + QString(60, 'b') + "/" + QString(60, 'c') + "/" +
             QString(65, 'd'),
         {},
         {"the name has 65 characters", "its path on the disc is 248 bytes long"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel.toStdString());
        // The part after the last slash, or the whole string where there is none, so "a:b.txt" is
        // judged as it stands.
        const QString name = c.rel.section('/', -1);
        const std::optional<QString> problem = jolietCharacterProblem(name);
        // An empty expectation must mean no problem at all. The check on the text below cannot
        // show that, since every string starts with an empty one.
        EXPECT_EQ(problem.has_value(), !c.characterProblem.isEmpty());
        if (problem) {
            EXPECT_TRUE(problem->startsWith(c.characterProblem)) << problem->toStdString();
        }
        const QStringList lengths = jolietLengthProblems(c.rel, name);
        // Stops the test on a mismatch, because the loop below indexes both lists by the same i
        // and would run past the end of the shorter one.
        ASSERT_EQ(lengths.size(), c.lengthProblems.size()) << lengths.join('\n').toStdString();
        for (qsizetype i = 0; i < lengths.size(); ++i)
            EXPECT_TRUE(lengths[i].startsWith(c.lengthProblems[i])) << lengths[i].toStdString();
    }
}

// An image holds Joliet's names; a folder for a stick FAT32's and exFAT's, which are longer and
// refuse other characters: there a name only a CD would refuse is a warning.
TEST(DiscRules, NamesByWhatTheyGoOnto) {
    // 4 × 60 characters and 3 slashes are 243 bytes. Each name stays under 64, so the path's
    // length is the only thing to object to.
    const QString deep =
        QString(60, 'a') + "/" + QString(60, 'b') + "/" + QString(60, 'c') + "/" + QString(60, 'd');
    const struct {
        QString rel;
        // Both lists are in the order nameProblems reports. An empty list means the name is taken
        // without a word: ";" and the emoji trouble only the image, "|" and the double quote only
        // the stick, ":" both. At 255 characters a stick still holds the name, hence a warning; at
        // 256 the name becomes an error there, while the path's length stays a warning.
        QStringList image, folder;  // "severity: " and the start of each message
    } cases[] = {
        {"Slike/igra.jpg", {}, {}},
        {QString(70, 'n'),
         {"error: the name has 70 characters, and Joliet"},
         {"warning: the name has 70 characters: a stick holds it (FAT32 and exFAT keep 255), but "
          "a CD's Joliet names (what Windows reads) keep 64, and --image refuses it"}},
        // A name this long is a path longer than Joliet allows too.
        {QString(255, 'n'),
         {"error: the name has 255 characters, and Joliet", "error: its path on the disc is 255"},
         {"warning: the name has 255 characters: a stick holds it",
          "warning: its path on the disc is 255 bytes long (UTF-8): a stick holds it"}},
        {QString(256, 'n'),
         {"error: the name has 256 characters, and Joliet", "error: its path on the disc is 256"},
         {"error: the name has 256 characters, and a stick formatted FAT32 or exFAT holds 255",
          "warning: its path on the disc is 256"}},
        {deep,
         {"error: its path on the disc is 243 bytes long (UTF-8), and Joliet allows 240"},
         {"warning: its path on the disc is 243 bytes long (UTF-8): a stick holds it, but a CD's "
          "Joliet names allow 240"}},
        {"Upute;1.txt", {"error: the name holds \";\", which a Joliet name"}, {}},
        {"a|b.txt", {}, {"error: the name holds \"|\", which a stick formatted FAT32 or exFAT"}},
        {"\"Igre\".txt", {}, {"error: the name holds \"\"\", which a stick"}},
        {"a:b.txt", {"error: the name holds \":\""}, {"error: the name holds \":\""}},
        {QString::fromUtf8("emoji\U0001F600"), {"error: the name holds a character beyond"}, {}},
        {QString("bad") + QChar::ReplacementCharacter,
         {"error: the name is not valid UTF-8"},
         {"error: the name is not valid UTF-8"}},
    };
    for (const auto& c : cases) {
        // Every name is judged twice, as part of an image and as part of a folder, so a change to
        // one set of rules that leaks into the other shows up here.
        for (const bool image : {true, false}) {
            SCOPED_TRACE(c.rel.toStdString() + (image ? " (image)" : " (folder)"));
            const QStringList& expected = image ? c.image : c.folder;
            QStringList said;
            for (const NameProblem& p : nameProblems(c.rel, c.rel.section('/', -1), image))
                said << severityName(p.severity) + QStringLiteral(": ") + p.message;
            // The sizes must agree before the loop compares line by line. It also catches a
            // surplus message, which a check on prefixes alone would let through.
            ASSERT_EQ(said.size(), expected.size()) << said.join('\n').toStdString();
            for (qsizetype i = 0; i < said.size(); ++i)
                EXPECT_TRUE(said[i].startsWith(expected[i])) << said[i].toStdString();
        }
    }
}

// The label is upper case, letters lose their marks, and a run of spaces, dashes and underscores
// becomes one underscore: "Čitanka – 2" gives CITANKA_2 and "Moj _ disk" gives MOJ_DISK. When
// nothing usable is left, as with dashes alone, the label falls back to DRAVIXCD.
TEST(DiscRules, TheVolumeLabel) {
    const struct {
        QString wanted, label;
        // Turning letters to upper case does not count as a change: "Primjer" to PRIMJER is false.
        // Replacing or dropping a character does, so even plain spaces turned into underscores
        // give true.
        bool changed;
    } cases[] = {
        {"Primjer", "PRIMJER", false},
        {QString::fromUtf8("Čitanka – 2"), "CITANKA_2", true},
        {"Igre  i   zabava", "IGRE_I_ZABAVA", true},
        {"Moj_disk", "MOJ_DISK", false},
        {"Moj _ disk", "MOJ_DISK", true},
        {QString::fromUtf8("– – –"), "DRAVIXCD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        const VolumeLabel v = volumeLabel(c.wanted);
        EXPECT_EQ(v.label, c.label);
        EXPECT_EQ(v.changed, c.changed);
    }
}

// The label decides the encoding of the whole file: code page 1250 as long as it can hold every
// letter, otherwise UTF-16. Each case checks the first bytes and then decodes the file, so both
// the choice of encoding and the text itself are covered.
TEST(DiscRules, AutorunInfInTheCodePageWindowsReads) {
    const struct {
        QString label;
        QByteArray starts;  // the file's first bytes
        QString text;       // as Windows reads it back
    } cases[] = {
        {"Upute", "[autorun]\r\nopen=Menu\\dravixcd.exe\r\n",
         "[autorun]\r\nopen=Menu\\dravixcd.exe\r\nicon=Menu\\dravixcd.exe,0\r\nlabel=Upute\r\n"},
        // Croatian letters are in code page 1250: one byte each.
        {QString::fromUtf8("Čitanka"), "[autorun]",
         QString::fromUtf8("[autorun]\r\nopen=Menu\\dravixcd.exe\r\nicon=Menu\\dravixcd.exe,0\r\n"
                           "label=Čitanka\r\n")},
        // Greek is not: UTF-16 with its mark.
        {QString::fromUtf8("Ωμέγα"), "\xFF\xFE[\0a\0",
         QString::fromUtf8("[autorun]\r\nopen=Menu\\dravixcd.exe\r\nicon=Menu\\dravixcd.exe,0\r\n"
                           "label=Ωμέγα\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const QByteArray bytes = autorunInf("Menu\\dravixcd.exe", c.label);
        EXPECT_TRUE(bytes.startsWith(c.starts)) << bytes.toHex().toStdString();
        // Picks the decoder by the mark FF FE, as a reader of the file would. The mark is skipped
        // and the remaining bytes are halved to count 16-bit units; with no mark in its input,
        // fromUtf16 reads in the machine's own byte order, which matches FF FE on a little-endian
        // one.
        const QString read =
            bytes.startsWith("\xFF\xFE")
                ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                     (bytes.size() - 2) / 2)
                : fromWindows1250(bytes);
        EXPECT_EQ(read, c.text);
    }
}

#ifndef _WIN32  // Linux programs to try: this system's own, and Debian's build of the menu
// Uses /usr/bin/env as a real program that needs nothing beyond the C library, so the test depends
// on the system having a 64-bit one there. The other inputs are made from it or written by hand.
TEST(DiscRules, LinuxProgram) {
    QTemporaryDir dir;
    QFile env("/usr/bin/env");
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    const QByteArray elf = env.readAll();
    const struct {
        const char* name;
        QByteArray bytes;
        QString said;  // empty: taken
    } cases[] = {
        {"a script", "#!/bin/sh\nexec true\n", {}},
        {"a program needing the C library alone", elf, {}},
        {"a program cut short", elf.left(200), "not a whole 64-bit Linux program"},
        {"text", "just text", "not a Linux program: give the portable build's dravixcd"},
        {"nothing", "", "not a Linux program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = test::writeFile(dir.path(), c.name, c.bytes);
        const std::optional<QString> problem = linuxProgramProblem(path);
        EXPECT_EQ(problem.has_value(), !c.said.isEmpty());
        if (problem) {
            EXPECT_TRUE(problem->startsWith(c.said)) << problem->toStdString();
            // Whatever the reason, a refusal must also tell the user where a usable program comes
            // from.
            EXPECT_TRUE(problem->contains("scripts/build-portable")) << problem->toStdString();
        }
    }
    // The dravixcd of this build is linked to Qt's shared libraries, so it would not start on a
    // machine without them and has to be refused. It must have been built before this test runs.
    const std::optional<QString> shared = linuxProgramProblem(DRAVIX_BINARY_DIR "/dravixcd");
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->contains("one of Qt's shared libraries")) << shared->toStdString();
}
#endif

// Gives each test its own temporary folder work_, with the disc folder Disk inside it holding only
// Menu/CDIndex.inf. Whatever a test writes to work_ beside Disk therefore lies outside the disc.
// GoogleTest makes a new fixture for each test, but the cases in one test's table share the folder
// and see each other's files.
class PlanOnDisc : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        // Resolves links in the temporary folder's own path. Tests compare paths built from root_
        // with sources and link targets the scan reports, and these would differ if the temporary
        // folder were itself reached through a link.
        root_ = QFileInfo(work_.path()).canonicalFilePath() + "/Disk";
        test::writeFile(root_, "Menu/CDIndex.inf", "[Grupa]\r\n");
    }
    // Callers fill one of image and folder and leave the other empty, which chooses between an
    // image and a folder for a stick. The disc folder is not given: it follows from appFolder,
    // whose parent it is.
    DiscOptions options(const QString& image = {}, const QString& folder = {}) const {
        DiscOptions o;
        o.appFolder = root_ + "/Menu";
        o.image = image;
        o.folder = folder;
        return o;
    }
    // Plans and scans for an image, the stricter case for long names; tests that need a folder for
    // a stick call startPlan themselves. The scan reads the files as they are now, so a test must
    // write them first. ASSERT_TRUE cannot be used here, because it returns without a value.
    DiscPlan scanned() {
        Result<DiscPlan> plan = startPlan(options(work_.path() + "/disk.iso"));
        EXPECT_TRUE(plan.ok());
        scanDisc(*plan);
        return *plan;
    }
    QTemporaryDir work_;
    QString root_;
};

// startPlan settles these questions before any scan. An output inside the disc folder is refused,
// and so is a stick folder that contains the disc folder: work_ itself fails because Disk lies in
// it.
TEST_F(PlanOnDisc, WhereTheImageOrFolderMayGo) {
    // Makes "full" a folder with something in it. The "stick" of the case before it does not exist
    // yet, and that is allowed.
    test::writeFile(work_.path(), "full/x", "x");
    const QString w = work_.path();
    const struct {
        QString image, folder, windowsProgram;
        QString said;  // empty: allowed
    } cases[] = {
        {w + "/disk.iso", {}, {}, {}},
        {root_ + "/disk.iso", {}, {}, "--image: "},
        {w + "/nema/disk.iso", {}, {}, "--image: the folder "},
        {w, {}, {}, " is a folder; give the image's file name"},
        {{}, w + "/stick", {}, {}},
        {{}, w + "/full", {}, " is not an empty folder; give a new or empty one"},
        {{}, root_ + "/Menu/stick", {}, " and the disc folder lie one inside the other"},
        {{}, w, {}, " and the disc folder lie one inside the other"},
        {w + "/disk.iso", {}, w + "/nema.exe", "--windows-program: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.image + c.folder).toStdString());
        DiscOptions o = options(c.image, c.folder);
        // Only the last case sets this. Its program does not exist, and startPlan must say so
        // itself rather than leave it to addMenus.
        o.windowsProgram = c.windowsProgram;
        const Result<DiscPlan> plan = startPlan(o);
        EXPECT_EQ(plan.ok(), c.said.isEmpty()) << (plan ? "" : plan.error().message.toStdString());
        if (!plan) {
            // Looks anywhere in the message, since several of them begin with the path they
            // complain about, which differs from run to run.
            EXPECT_TRUE(plan.error().message.contains(c.said))
                << plan.error().message.toStdString();
        }
        if (plan) {
            // The app folder's path as seen from the disc's root, which proves that the root was
            // taken to be its parent.
            EXPECT_EQ(plan->appRel, "Menu");
        }
    }
}

#ifndef _WIN32  // names and links Windows itself does not make
// Covers the four kinds of symbolic link (to a file on the disc, to one outside it, to nothing, to
// a folder) and two names that differ only in letter case.
TEST_F(PlanOnDisc, TheScanTakesFilesAndRefusesWhatADiscCannotHold) {
    test::writeFile(root_, "Slike/a.jpg", "a");
    // Needs a file system that tells letter cases apart. On one that does not, this would write
    // over a.jpg and there would be no pair to report.
    test::writeFile(root_, "Slike/A.JPG", "A");
    test::writeFile(work_.path(), "Vani.txt", "outside");
    // QFile::link takes the target first and the link's own name second.
    ASSERT_TRUE(QFile::link(root_ + "/Slike/a.jpg", root_ + "/veza.jpg"));
    ASSERT_TRUE(QFile::link(work_.path() + "/Vani.txt", root_ + "/vani.txt"));
    ASSERT_TRUE(QFile::link(root_ + "/nema", root_ + "/prazna"));
    ASSERT_TRUE(QFile::link(root_ + "/Slike", root_ + "/mapa"));
    const DiscPlan plan = scanned();
    const QStringList said = messages(plan);
    const struct {
        QString rel;
        // Whether the plan holds the file after the scan. Being complained of is not the same as
        // being left out: a.jpg stays in the plan despite the error about its letter case, while
        // the three refused links do not enter it.
        bool onDisc;
        QString said;  // empty: nothing said of it
    } cases[] = {
        {"Menu/CDIndex.inf", true, {}},
        {"Slike/A.JPG", true, {}},
        {"Slike/a.jpg", true,
         "error: \"A.JPG\" and \"a.jpg\" in one folder differ only in letter case"},
        {"veza.jpg", true, {}},
        {"vani.txt", false,
         "error: a symbolic link to " + QFileInfo(work_.path() + "/Vani.txt").canonicalFilePath() +
             ", outside the disc folder"},
        {"prazna", false, "error: a symbolic link to " + root_ + "/nema, which does not exist"},
        {"mapa", false, "error: a symbolic link to the folder "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel.toStdString());
        EXPECT_EQ(plan.find(c.rel) >= 0, c.onDisc);
        if (!c.said.isEmpty()) {
            // Searches all messages, so the order in which the scan meets the files does not
            // matter here.
            EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const QString& s) {
                return s.startsWith(c.said);
            })) << said.join('\n').toStdString();
        }
    }
    // A link on the disc is the file it reads: the disc holds a copy.
    EXPECT_EQ(plan.entries[size_t(plan.find("veza.jpg"))].source, root_ + "/Slike/a.jpg");
    // One for the letter case and one for each of the three refused links. The count shows that
    // the cases with an empty text drew no message, which the loop does not check.
    EXPECT_EQ(said.size(), 4) << said.join('\n').toStdString();
}
#endif

// Runs checkOwnAutorun alone on files the author might have written. A program that is not there
// is an error because the disc would start nothing; an absent open=, a program other than the menu
// or an absent icon only warns. The section's letter case, quotes, arguments after the program and
// the ",0" after an icon must not disturb the lookup.
TEST_F(PlanOnDisc, TheAuthorsOwnAutorunIsChecked) {
    test::writeFile(root_, "Menu/dravixcd.exe", "MZ");
    test::writeFile(root_, "Menu/pomoc.txt", "x");
    test::writeFile(root_, "ikona.ico", "x");
    const struct {
        QByteArray text;
        QStringList said;
    } cases[] = {
        {"[autorun]\r\nopen=Menu\\dravixcd.exe\r\nicon=ikona.ico,0\r\n", {}},
        {"[AutoRun]\r\nopen=\"Menu\\dravixcd.exe\" /x\r\n", {}},
        {"[autorun]\r\nshellexecute=Menu\\pomoc.txt\r\n",
         {"warning: [autorun] shellexecute: starts \"Menu\\pomoc.txt\", not the menu "
          "(Menu\\dravixcd.exe)"}},
        {"[autorun]\r\nopen=Menu\\Start.exe\r\n",
         {"error: [autorun] open: \"Menu\\Start.exe\" is not on the disc: inserting it would start "
          "nothing; name Menu\\dravixcd.exe"}},
        {"[autorun]\r\nlabel=x\r\n",
         {"warning: [autorun] names no program (open=): AutoPlay offers nothing to start; add "
          "open=Menu\\dravixcd.exe"}},
        {"[autorun]\r\nopen=Menu\\dravixcd.exe\r\nicon=nema.ico\r\n",
         {"warning: [autorun] icon: \"nema.ico\" is not on the disc: the disc shows no icon of "
          "its own"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Replaces the file of the case before, and has to come before the scan so that the plan
        // knows it.
        test::writeFile(root_, "autorun.inf", c.text);
        DiscPlan plan = scanned();
        // Set by hand, because this test does not run addMenus. The check compares the program in
        // autorun.inf with this path and names it in its advice.
        plan.menuRel = "Menu/dravixcd.exe";
        checkOwnAutorun(plan, "autorun.inf");
        EXPECT_EQ(messages(plan), c.said);
        // The file counts as named whatever was found in it, so listUnnamed would not list it as a
        // leftover.
        EXPECT_TRUE(plan.named.contains("autorun.inf"));
        EXPECT_EQ(plan.done, QStringList{"keeps the disc's own autorun.inf"});
    }
}

// Which menus go on the disc, and from where: kept where the disc holds them, else the one
// given, else the one beside the tool; with autorun.inf (and autorun.sh) written to start them.
TEST_F(PlanOnDisc, TheMenusAndTheirAutorunFiles) {
    const QString given = test::writeFile(work_.path(), "given/dravixcd.exe", "MZ given");
    // Lacks the "MZ" with which a Windows program begins, so it is refused by its content although
    // its name is right.
    const QString notWindows = test::writeFile(work_.path(), "bad/dravixcd.exe", "no");
    const QString script = test::writeFile(work_.path(), "linux/dravixcd", "#!/bin/sh\n");
    const QString tool = work_.path() + "/tool";
    const struct {
        const char* name;
        bool onDisc;  // Menu/dravixcd.exe there already
        QString windowsProgram, linuxProgram;
        bool besideTool;
        QStringList done;
        // Having no menu for Windows is an error when the disc would then have no menu at all, but
        // only a warning when a Linux menu goes on it.
        QStringList said;
    } cases[] = {
        {"on the disc",
         true,
         {},
         {},
         false,
         {"adds autorun.inf: starts Menu\\dravixcd.exe, with its icon and the label \"Disk\""},
         {}},
        {"on the disc and given",
         true,
         given,
         {},
         false,
         {"keeps Menu/dravixcd.exe, which is on the disc already (--windows-program is not used)",
          "adds autorun.inf: starts Menu\\dravixcd.exe, with its icon and the label \"Disk\""},
         {}},
        {"given",
         false,
         given,
         {},
         false,
         {"adds Menu/dravixcd.exe, the menu for Windows, from " + QDir::toNativeSeparators(given),
          "adds autorun.inf: starts Menu\\dravixcd.exe, with its icon and the label \"Disk\""},
         {}},
        {"beside the tool",
         false,
         {},
         {},
         true,
         {"adds Menu/dravixcd.exe, the menu for Windows, from " +
              QDir::toNativeSeparators(tool + "/dravixcd.exe"),
          "adds autorun.inf: starts Menu\\dravixcd.exe, with its icon and the label \"Disk\""},
         {}},
        {"not a Windows program",
         false,
         notWindows,
         {},
         false,
         {},
         {"error: not a Windows program: give dravixcd.exe from the Windows build"}},
        {"none",
         false,
         {},
         {},
         false,
         {},
         {"error: no dravixcd.exe in Menu, none given (--windows-program PATH) and none beside "
          "this tool: the disc has no menu for Windows"}},
        {"a Linux menu alone",
         false,
         {},
         script,
         false,
         {"adds Menu/dravixcd, the menu for Linux, from " + QDir::toNativeSeparators(script),
          "adds autorun.sh, which starts Menu/dravixcd (GNOME and Xfce offer to run it when the "
          "disc is inserted)"},
         {"warning: no dravixcd.exe in Menu, none given (--windows-program PATH) and none beside "
          "this tool: the disc has no menu for Windows"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind, so that this case's own settings alone decide
        // where a menu can come from.
        QFile::remove(root_ + "/Menu/dravixcd.exe");
        QDir(tool).removeRecursively();
        if (c.onDisc) test::writeFile(root_, "Menu/dravixcd.exe", "MZ on the disc");
        if (c.besideTool) test::writeFile(tool, "dravixcd.exe", "MZ beside");
        DiscPlan plan = scanned();
        DiscOptions o = options(work_.path() + "/disk.iso");
        o.windowsProgram = c.windowsProgram;
        o.linuxProgram = c.linuxProgram;
        // Given explicitly so the result does not depend on what lies beside the test program.
        // Unless besideTool is set, the folder does not exist.
        o.toolFolder = tool;
        // addMenus goes first, since the autorun files name the menus that it settles.
        addMenus(plan, o);
        addAutorun(plan, o);
        EXPECT_EQ(plan.done, c.done);
        EXPECT_EQ(messages(plan), c.said);
        // Derived from the case instead of being one more column: something was done, the program
        // given was not the bad one, and no Linux program was given. "none" fails on its empty
        // done list, the Linux case on its linuxProgram. A new case with both menus would need
        // this changed.
        const bool windows =
            !c.done.isEmpty() && c.windowsProgram != notWindows && c.linuxProgram.isEmpty();
        EXPECT_EQ(plan.menuRel, windows ? "Menu/dravixcd.exe" : "");
        EXPECT_EQ(plan.find("autorun.inf") >= 0, windows);
        const int sh = plan.find("autorun.sh");
        EXPECT_EQ(sh >= 0, !c.linuxProgram.isEmpty());
        if (sh >= 0) {
            // autorun.sh must be executable to be run from the disc, so the plan carries the mode
            // along with the text, which exists only in the plan's content.
            EXPECT_EQ(plan.entries[size_t(sh)].mode, 0755);
            EXPECT_EQ(plan.entries[size_t(sh)].content, autorunSh("Menu", "dravixcd"));
        }
    }
}

// The disc, made here, scanned for an image and for a stick: a long name stops only the image.
TEST_F(PlanOnDisc, TheScanJudgesNamesByWhatTheyGoOnto) {
    // 66 letters and ".txt" are 70 characters: over Joliet's 64, far below a stick's 255. With
    // "Dokumenti/" the path is only 80 bytes, so the path rule stays silent and one diagnostic is
    // expected.
    const QString name = QString(66, 'u') + ".txt";
    test::writeFile(root_, "Dokumenti/" + name, "x");
    for (const bool image : {true, false}) {
        SCOPED_TRACE(image ? "image" : "folder");
        Result<DiscPlan> plan = startPlan(image ? options(work_.path() + "/disk.iso")
                                                : options({}, work_.path() + "/stick"));
        ASSERT_TRUE(plan.ok());
        scanDisc(*plan);
        ASSERT_EQ(plan->diagnostics.size(), 1u) << messages(*plan).join('\n').toStdString();
        // The diagnostic carries the full path of the file on this machine, not its path on the
        // disc.
        EXPECT_EQ(plan->diagnostics[0].file, root_ + "/Dokumenti/" + name);
        EXPECT_EQ(plan->diagnostics[0].severity, image ? Severity::Error : Severity::Warning);
        // Warnings are not counted, so for the stick the count stays 0 although there is a
        // diagnostic.
        EXPECT_EQ(plan->errorCount(), image ? 1 : 0);
    }
}

// The author's own autorun.inf beside the options: a Windows menu it starts that the disc lacks
// is an error naming --windows-program; --label is said not to be what Windows shows.
TEST_F(PlanOnDisc, TheAuthorsAutorunBesideTheOptions) {
    const QString script = test::writeFile(work_.path(), "linux/dravixcd", "#!/bin/sh\n");
    // Comes first in the expected lists because addMenus reports it before addAutorun looks at the
    // author's file.
    const QString noMenu =
        "warning: no dravixcd.exe in Menu, none given (--windows-program PATH) and none beside "
        "this tool: the disc has no menu for Windows";
    const struct {
        const char* name;
        QByteArray autorun;
        bool windowsOnDisc;
        bool image;
        QString label;
        // The whole list, in order. An absent program that is the Windows menu, recognised in any
        // letter case and with a leading backslash, brings advice about --windows-program; any
        // other absent program, such as Start.exe, brings advice to name one on the disc. Either
        // way the message quotes the path as the author wrote it.
        QStringList said;
        QString labelSaid;  // the line said of --label; empty: none
    } cases[] = {
        {"the Linux menu alone, autorun.inf starting the Windows one",
         "[autorun]\r\nopen=Menu\\dravixcd.exe\r\n",
         false,
         true,
         {},
         {noMenu,
          "error: [autorun] open: \"Menu\\dravixcd.exe\", the menu for Windows, is not on the "
          "disc: inserted into a Windows PC, the disc would start nothing; add it with "
          "--windows-program PATH (dravixcd.exe from the Windows build)"},
         {}},
        {"the same in other letter case, for a stick",
         "[autorun]\r\nopen=\\MENU\\DravixCD.EXE\r\n",
         false,
         false,
         {},
         {noMenu,
          "error: [autorun] open: \"\\MENU\\DravixCD.EXE\", the menu for Windows, is not on "
          "the disc: inserted into a Windows PC, the disc would start nothing; add it with "
          "--windows-program PATH (dravixcd.exe from the Windows build)"},
         {}},
        {"the Linux menu alone, autorun.inf starting another program",
         "[autorun]\r\nopen=Menu\\Start.exe\r\n",
         false,
         true,
         {},
         {noMenu,
          "error: [autorun] open: \"Menu\\Start.exe\" is not on the disc: inserting it would "
          "start nothing; name a program on the disc"},
         {}},
        {"--label for an image, autorun.inf with its own label",
         "[autorun]\r\nopen=Menu\\dravixcd.exe\r\nlabel=Moj disk\r\n",
         true,
         true,
         QString::fromUtf8("Čitanka – 2"),
         {},
         "--label names the volume alone (\"CITANKA_2\"): Windows shows the disc by the label= "
         "of its own autorun.inf, kept as written, \"Moj disk\"; write the name there"},
        {"--label for an image, autorun.inf without a label",
         "[autorun]\r\nopen=Menu\\dravixcd.exe\r\n",
         true,
         true,
         "Primjer",
         {},
         "--label names the volume alone (\"PRIMJER\"): the disc's own autorun.inf, kept as "
         "written, has no label=, so Windows shows that; add label=Primjer to it for the name as "
         "written"},
        {"--label for a stick",
         "[autorun]\r\nopen=Menu\\dravixcd.exe\r\nlabel=Moj disk\r\n",
         true,
         false,
         "Primjer",
         {},
         "--label is not used: a stick has no volume label of the tool's, and Windows shows it by "
         "the label= of the disc's own autorun.inf, kept as written; write the name there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(root_ + "/Menu/dravixcd.exe");
        if (c.windowsOnDisc) test::writeFile(root_, "Menu/dravixcd.exe", "MZ");
        test::writeFile(root_, "autorun.inf", c.autorun);
        DiscOptions o =
            c.image ? options(work_.path() + "/disk.iso") : options({}, work_.path() + "/stick");
        // Exactly one menu in each case: the Windows one already on the disc, or else the Linux
        // one given. With neither, the absent Windows menu would be an error instead of the
        // warning in noMenu.
        o.linuxProgram = c.windowsOnDisc ? QString() : script;
        o.label = c.label;
        // This folder is never made, so no dravixcd.exe can be found beside the tool.
        o.toolFolder = work_.path() + "/tool";
        Result<DiscPlan> plan = startPlan(o);
        ASSERT_TRUE(plan.ok());
        scanDisc(*plan);
        addMenus(*plan, o);
        addAutorun(*plan, o);
        EXPECT_EQ(messages(*plan), c.said);
        // Only asks that the line is there, because done also tells of the menu added in the Linux
        // cases.
        EXPECT_TRUE(plan->done.contains("keeps the disc's own autorun.inf"))
            << plan->done.join('\n').toStdString();
        // Counts every line about --label, so that an unexpected one is caught too: none when no
        // label was given, and no second one when it was.
        const auto labelLines =
            std::count_if(plan->done.begin(), plan->done.end(),
                          [](const QString& l) { return l.startsWith("--label"); });
        EXPECT_EQ(labelLines, c.labelSaid.isEmpty() ? 0 : 1) << plan->done.join('\n').toStdString();
        if (!c.labelSaid.isEmpty()) {
            EXPECT_TRUE(plan->done.contains(c.labelSaid)) << plan->done.join('\n').toStdString();
        }
    }
}

// The files' sizes are chosen so that the total shows which were counted. In the second case
// pomoc.txt, b.jpg and the two in Stari give 4 + 3 + 1 + 1 = 9 bytes. Stari is folded into one
// item because nothing in it is named; b.jpg is listed by itself because a.jpg beside it is named.
TEST_F(PlanOnDisc, WhatNothingNamesIsListedOnce) {
    test::writeFile(root_, "Slike/a.jpg", "aa");
    test::writeFile(root_, "Slike/b.jpg", "bbb");
    test::writeFile(root_, "Stari/1.txt", "1");
    test::writeFile(root_, "Stari/2.txt", "2");
    test::writeFile(root_, "Menu/pomoc.txt", "4444");
    const struct {
        QStringList named;
        QString said;  // empty: nothing
    } cases[] = {
        {{"Menu/CDIndex.inf", "Slike/a.jpg", "Slike/b.jpg", "Stari/1.txt", "Stari/2.txt",
          "Menu/pomoc.txt"},
         {}},
        {{"Menu/CDIndex.inf", "Slike/a.jpg"},
         "warning: 4 files on the disc that nothing names (9 bytes in all): Menu/pomoc.txt, "
         "Slike/b.jpg, Stari/ (2 files); name them in the catalogue, or leave them out"},
        {{"Menu/CDIndex.inf", "Slike/a.jpg", "Slike/b.jpg", "Stari/1.txt", "Stari/2.txt"},
         "warning: 1 file on the disc that nothing names (4 bytes in all): Menu/pomoc.txt; name "
         "it in the catalogue, or leave it out"},
    };
    for (const auto& c : cases) {
        // A new plan for each case, since both the names and the diagnostics pile up in the plan.
        DiscPlan plan = scanned();
        for (const QString& n : c.named) plan.named.insert(n);
        listUnnamed(plan);
        EXPECT_EQ(messages(plan), c.said.isEmpty() ? QStringList() : QStringList{c.said});
    }
}

// Feeds markNamed the paths a check of the catalogue would hand over: one on the disc, one outside
// it and one that does not exist.
TEST_F(PlanOnDisc, PathsTheCheckFoundNamedMarkTheirFiles) {
    test::writeFile(root_, "Slike/a.jpg", "a");
    test::writeFile(work_.path(), "Vani.txt", "x");
    const QString app = test::catalogueForm(root_ + "/Menu");
    const QString cat = QDir::toNativeSeparators(root_ + "/Menu/CDIndex.inf");
    DiscOptions o = options(work_.path() + "/disk.iso");
    // Each entry holds the catalogue file, the line, the key, the path as written and the path in
    // full. From Menu, one "\.." leads to the disc's root, so the first is Slike/a.jpg; two lead
    // to work_, so Vani.txt lies outside the disc.
    o.named = {{cat, 7, "picture", "\\Slike\\a.jpg", app + "\\..\\Slike\\a.jpg"},
               {cat, 9, "[I] CMDPath", "\\..\\Vani.txt", app + "\\..\\..\\Vani.txt"},
               {cat, 11, "[I] CMDParam", "\\Nema.txt", app + "\\..\\Nema.txt"}};
    o.namedFrom = app;
    DiscPlan plan = scanned();
    markNamed(plan, o);
    EXPECT_TRUE(plan.named.contains("Slike/a.jpg"));
    // Marked although none of the paths above points to it: the catalogue itself must not end up
    // among the files nothing names.
    EXPECT_TRUE(plan.named.contains("Menu/CDIndex.inf"));
    // Only Vani.txt is reported. Nema.txt would lie on the disc but does not exist, and markNamed
    // says nothing about it.
    ASSERT_EQ(plan.diagnostics.size(), 1u) << messages(plan).join('\n').toStdString();
    EXPECT_EQ(plan.diagnostics[0].line, 9);
    EXPECT_TRUE(
        plan.diagnostics[0].message.startsWith("[I] CMDPath: \"\\..\\Vani.txt\" (looked for "))
        << plan.diagnostics[0].message.toStdString();
    EXPECT_TRUE(plan.diagnostics[0].message.contains("lies outside the disc folder"));
}

// 800,000,000 bytes are too much for a CD but not for a DVD. A file of exactly 4 GiB,
// 4,294,967,296 bytes, must already warn, which fixes the limit as "4 GiB or more"; the reason
// given differs between an image and a stick.
TEST_F(PlanOnDisc, SizesAgainstTheMedium) {
    const struct {
        qint64 size;
        Medium medium;
        bool image;
        QStringList said;
    } cases[] = {
        {1000, Medium::Cd, true, {}},
        {800'000'000, Medium::Cd, true, {"error: the disc takes about 800"}},
        {800'000'000, Medium::Dvd, true, {}},
        {kFourGiB,
         Medium::Dvd,
         true,
         {"warning: 4294967296 bytes: a file of 4 GiB or more needs ISO 9660 level 3"}},
        {kFourGiB,
         Medium::Usb,
         false,
         {"warning: 4294967296 bytes: a stick formatted FAT32 holds no file of 4 GiB or more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The plan is put together by hand with a single entry. checkSizes goes by the size noted
        // there, so no file of 4 GiB has to be written and the source can be a path that does not
        // exist.
        DiscPlan plan;
        plan.root = root_;
        plan.appRel = "Menu";
        plan.add({"Video.bin", false, "/nowhere", {}, c.size, 0, 0644});
        // These names never go through startPlan, so they need not be places where something could
        // be written.
        DiscOptions o = options(c.image ? "disk.iso" : QString(), c.image ? QString() : "stick");
        o.medium = c.medium;
        checkSizes(plan, o);
        const QStringList said = messages(plan);
        ASSERT_EQ(said.size(), c.said.size()) << said.join('\n').toStdString();
        for (qsizetype i = 0; i < said.size(); ++i)
            EXPECT_TRUE(said[i].startsWith(c.said[i])) << said[i].toStdString();
    }
}

}  // namespace
}  // namespace dravix::check
