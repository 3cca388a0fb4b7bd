// The author's preview: the problems window beside the menu, what it lists, what choosing a
// problem does, and where it stands.
#include "PreviewFixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>

#include "ui/ProblemsWindow.h"

namespace dravix::test {
namespace {

TEST(EditorCommand, OpensTheFileAtItsLineWhereTheEditorTakesIt) {
    struct Case {
        const char* command;
        QString program;
        QStringList arguments;
    };
    const QString f = QStringLiteral("/disc/Menu/CDIndex.inf");
    // A directory or ".exe" around the name does not hide the editor, and "xterm -e nano" still
    // gets "+12" although the program started is xterm. Backslashes inside quotes are kept as they
    // are. An empty command gives an empty program and no arguments, not even the file.
    const Case cases[] = {
        {"vim", "vim", {"+12", f}},
        {"/usr/bin/nvim", "/usr/bin/nvim", {"+12", f}},
        {"emacsclient -n", "emacsclient", {"-n", "+12", f}},
        {"xterm -e nano", "xterm", {"-e", "nano", "+12", f}},
        {"gedit", "gedit", {"+12", f}},
        {"\"/opt/My Editor/kate\" --new", "/opt/My Editor/kate", {"--new", "+12", f}},
        {"C:/Tools/vim.exe", "C:/Tools/vim.exe", {"+12", f}},
        {"code --wait", "code", {"--wait", "--goto", f + ":12"}},
        {"\"C:\\Program Files\\Notepad++\\notepad++.exe\"", "C:\\Program Files\\Notepad++\\notepad++.exe",
         {"-n12", f}},
        {"subl -w", "subl", {"-w", f + ":12"}},
        {"notepad", "notepad", {f}},
        {"mousepadx", "mousepadx", {f}},
        {"ed; rm -rf ~", "ed;", {"rm", "-rf", "~", f}},  // no shell: words, not commands
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const EditorCommand got = editorCommand(QString::fromUtf8(c.command), f, 12);
        EXPECT_EQ(got.program, c.program);
        EXPECT_EQ(got.arguments, c.arguments);
    }
    EXPECT_EQ(editorCommand("vim", f, 0).arguments, QStringList({f}));  // no line: the file
    EXPECT_EQ(editorCommand("code", f, 0).arguments, QStringList({f}));
}

TEST(EditorCommand, TheOptionFirstThenVisualThenEditor) {
    // The two variables hold different names, so the answer tells which one was read. They are
    // then unset one at a time to let the next in order show through; with neither set the result
    // is empty, not some default editor.
    qputenv("VISUAL", "gvim");
    qputenv("EDITOR", "nano");
    EXPECT_EQ(chosenEditor("kate"), "kate");
    EXPECT_EQ(chosenEditor(""), "gvim");
    qunsetenv("VISUAL");
    EXPECT_EQ(chosenEditor(""), "nano");
    qunsetenv("EDITOR");
    EXPECT_EQ(chosenEditor(""), "");
}

QString checkProgram() {
    // Adjacent literals are joined at compile time, so DRAVIX_BINARY_DIR has to be defined as a
    // string literal.
    return QStringLiteral(DRAVIX_BINARY_DIR "/dravixcd-check");
}

bool waitForCheck(ProblemsWindow& problems) {
    // Counts on isChecking() being true by the time refresh() returns; otherwise this would end at
    // once and the caller would read the rows of the check before.
    return waitUntil([&] { return !problems.isChecking(); }, 60000);
}

QModelIndex row(const ProblemsWindow& problems, int r) {
    return problems.list()->model()->index(r, 0);
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ProblemsWindowTest : public PreviewFixture {};

TEST_F(ProblemsWindowTest, ListsWhatTheToolPrintsAndChoosingSelectsTheItem) {
    // A line with no "=", and a description whose "<br>" is not the one that breaks lines.
    overwrite(cataloguePath(), crlf(catalogueWith("Druga\nOpis=a<br>b\nsmece")));
    ASSERT_TRUE(waitForReload(0));
    ProblemsWindow problems(checkProgram(), folder.nativePath(), QString());
    // live is the context object, so the connection ends with it. The window itself only reports
    // the choice; this lambda is what turns it into a selection in the menu.
    QObject::connect(&problems, &ProblemsWindow::problemChosen, live.get(),
                     [this](const Problem& p) { live->selectProblem(p.file, p.line, p.section()); });
    problems.show();
    problems.refresh();
    ASSERT_TRUE(waitForCheck(problems));
    // The expected rows come from running the same tool on the same folder, not from fixed texts,
    // so the tool's wording can change without this test changing.
    const ToolRun printed = runCheckTool({folder.nativePath()});
    QStringList toolLines = printed.out.split('\n', Qt::SkipEmptyParts);
    // Reads the last line as the summary and removes it, leaving just the problem lines to compare
    // with the rows.
    const QString summary = toolLines.takeLast();
    EXPECT_EQ(problems.rows(), toolLines);
    EXPECT_EQ(problems.summary(), summary);
    ASSERT_GE(problems.rows().size(), 2);
    // Each problem heard with its severity, file and line.
    const QString heard = row(problems, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(heard.startsWith("warning, CDIndex.inf line ")) << heard.toStdString();

    // The description's problem names [B]: choosing it selects B in the menu, by the keys.
    int at = -1;
    // No break, so the last matching row would win; -1 means none was found.
    for (int i = 0; i < problems.rows().size(); ++i)
        if (problems.rows()[i].contains("[B] Opis")) at = i;
    ASSERT_GE(at, 0) << problems.rows().join('\n').toStdString();
    // Puts the selection on A first, so that finding B selected later can only come from choosing
    // the problem.
    clickItem({"Igre", "A"});
    problems.list()->setFocus();
    problems.list()->setCurrentIndex(row(problems, 0));
    // One Down for each row below the first: from row 0 to row "at".
    for (int i = 0; i < at; ++i) QTest::keyClick(problems.list(), Qt::Key_Down);
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "A"}));  // arrows alone choose nothing
    QTest::keyClick(problems.list(), Qt::Key_Return);
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));

    // And with the mouse.
    clickItem({"Igre", "A"});
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list around it.
    const QRect r = problems.list()->visualRect(row(problems, at));
    QTest::mouseClick(problems.list()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));
}

TEST_F(ProblemsWindowTest, SaysNoProblemsAndNotesComeUnderTheSwitch) {
    // A title too wide for its label is a note: listed only under the switch.
    overwrite(cataloguePath(),
              crlf(catalogueWith("Jako jako jako jako jako jako jako jako jako jako jako jako jako jako jako dugacak naslov")));
    ASSERT_TRUE(waitForReload(0));
    ProblemsWindow problems(checkProgram(), folder.nativePath(), QString());
    problems.refresh();
    ASSERT_TRUE(waitForCheck(problems));
    // An empty result is shown as one row of text, not as an empty list.
    EXPECT_EQ(problems.rows(), QStringList({"No problems"}));
    EXPECT_TRUE(problems.summary().contains("--verbose lists them")) << problems.summary().toStdString();
    // The click itself has to start another check, as the test does not call refresh() again.
    QTest::mouseClick(problems.notesSwitch(), Qt::LeftButton, {},
                      problems.notesSwitch()->rect().center());
    ASSERT_TRUE(waitForCheck(problems));
    // The "No problems" row would also make a size of 1; it is the text tested next that shows the
    // note has replaced it.
    ASSERT_EQ(problems.rows().size(), 1);
    EXPECT_TRUE(problems.rows()[0].contains(": note: [B] Naslov"))
        << problems.rows()[0].toStdString();
}

TEST_F(ProblemsWindowTest, ShowsTheFaultAndUpdatesOnReload) {
    ProblemsWindow problems(checkProgram(), folder.nativePath(), QString());
    // The window is the context object here, so a reload after it is gone cannot reach the
    // lambda's reference to it. Each reload starts a check, which is why the waits below come in
    // pairs: first the reload, then the check.
    QObject::connect(live.get(), &LivePreview::reloaded, &problems,
                     [&](const QString& fault) { problems.refresh(fault); });
    problems.refresh();
    ASSERT_TRUE(waitForCheck(problems));
    EXPECT_EQ(problems.rows(), QStringList({"No problems"}));
    overwrite(cataloguePath(), "");
    ASSERT_TRUE(waitForReload(0));
    ASSERT_TRUE(waitForCheck(problems));
    EXPECT_TRUE(problems.faultText().contains("is empty")) << problems.faultText().toStdString();
    overwrite(cataloguePath(), crlf(catalogueWith("Druga\nsmece")));
    ASSERT_TRUE(waitForReload(1));
    ASSERT_TRUE(waitForCheck(problems));
    // A reload that succeeds has to clear the fault left by the one before it.
    EXPECT_EQ(problems.faultText(), QString());
    EXPECT_EQ(problems.rows().size(), 1);
    EXPECT_TRUE(problems.rows()[0].contains(": warning: ")) << problems.rows().join('\n').toStdString();
}

TEST_F(ProblemsWindowTest, ChoosingAProblemOpensItsFileAtItsLineInTheEditor) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the editor here is a shell script; tests/windows/e2e_preview.sh starts a "
                    "Windows program as the editor";
#endif
    // An editor named vim that writes down how it was started.
    const QString log = folder.contentPath() + "/editor.log";
    // The script is named vim so that the line is passed as "+line". It writes one argument to a
    // line, so splitting the log at line breaks gives back the argument list.
    const QString editor = writeFile(folder.contentPath(), "bin/vim",
                                     "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                         QFile::encodeName(log) + "\"\n");
    // Without the owner's execute permission the script could not be started.
    QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
    overwrite(cataloguePath(), crlf(catalogueWith("Druga\nsmece")));
    ASSERT_TRUE(waitForReload(0));
    // The quotes keep the path one word even if the folder's name has a space in it.
    ProblemsWindow problems(checkProgram(), folder.nativePath(), "\"" + editor + "\"");
    problems.show();
    problems.refresh();
    ASSERT_TRUE(waitForCheck(problems));
    // Exactly one problem, so front() and row 0 are the same one.
    ASSERT_EQ(problems.problems().size(), 1u);
    const Problem p = problems.problems().front();
    problems.list()->setCurrentIndex(row(problems, 0));
    QTest::keyClick(problems.list(), Qt::Key_Enter);
    // The editor is a process of its own and writes in its own time. QFileInfo gives size 0 for a
    // file that does not exist yet, so the wait covers that too.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(log).size() > 0; }, 10000));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({QStringLiteral("+%1").arg(p.line), p.file}));
    // Canonical paths are compared because the tool and the fixture may spell the same file
    // differently, for example through a link.
    EXPECT_EQ(QFileInfo(p.file).canonicalFilePath(), QFileInfo(cataloguePath()).canonicalFilePath());
}

TEST(ProblemsWindowPlace, BesideTheMenuNeverOverIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget menu(nullptr, Qt::Window | Qt::FramelessWindowHint);
    ProblemsWindow problems(checkProgram(), "/nowhere", QString());
    struct Case {
        const char* name;
        int menuWidth;
        int menuLeft;  // from the screen's left
        bool right;
    };
    // On a screen 800 wide, the third case puts the menu at 20 to 419, leaving 380 on the right
    // and 20 on the left; the fourth puts it at 380 to 779, the other way round. The problems
    // window goes to the roomier side, even where it has to be narrower to fit.
    const Case cases[] = {
        {"room on the right", 200, 20, true},
        {"at the right edge", 200, screen.width() - 200, false},
        {"room for less on the right", 400, 20, true},
        {"room for less on the left", 400, screen.width() - 420, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu.setGeometry(screen.left() + c.menuLeft, screen.top() + 20, c.menuWidth, 300);
        problems.placeBeside(menu);
        const QRect m = menu.frameGeometry();
        const QRect p = problems.frameGeometry();
        EXPECT_FALSE(m.intersects(p));
        // QRect::right() is the last column inside the rectangle, so a window that just touches
        // the menu still counts as being to its right.
        EXPECT_EQ(p.left() > m.right(), c.right);
        EXPECT_TRUE(screen.contains(p));
        EXPECT_GE(p.height(), m.height());
    }
}

}  // namespace
}  // namespace dravix::test
