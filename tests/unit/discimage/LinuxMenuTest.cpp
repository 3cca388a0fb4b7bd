// The Linux menu on a disc made by the author tool: which programs it takes (given, or found
// beside the tool), and what the autorun.sh it writes does when a desktop, or a person with sh,
// runs it.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

namespace dravix {
namespace {

class LinuxMenu : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        root_ = work_.path() + "/Disk";
        test::writeFile(root_, "Menu/CDIndex.inf", "[Grupa]\r\nG=\r\n[G]\r\nI=\r\n[I]\r\nNaslov=Upute\r\n");
        exe_ = test::writeFile(work_.path(), "bin/dravixcd.exe", "MZ stands for a Windows program");
    }
    // A real program that needs only the C library: env, renamed, prints its environment.
    QString plainProgram(const QString& where) {
        QDir().mkpath(QFileInfo(where).path());
        QFile::remove(where);
        EXPECT_TRUE(QFile::copy("/usr/bin/env", where));
        return where;
    }
    test::ToolRun folder(const QStringList& linux, const QString& tool = {}) {
        QStringList args{"--folder", work_.path() + "/stick", "--windows-program", exe_};
        args << linux << root_ + "/Menu";
        return tool.isEmpty() ? test::runCheckTool(args) : test::runTool(tool, args);
    }
    QTemporaryDir work_;
    QString root_, exe_;
};

TEST_F(LinuxMenu, GivenProgramIsTakenOnlyIfItStartsWithoutSharedQt) {
    QFile cut(plainProgram(work_.path() + "/full/dravixcd"));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    const QByteArray head = cut.read(200);
    const QString truncated = test::writeFile(work_.path(), "cut/dravixcd", head);
    struct Case {
        QString program;
        int status;
        QString said;
    } cases[] = {
        // Debian's build of the menu, linked against Qt's shared libraries.
        {DRAVIX_BINARY_DIR "/dravixcd", 1, "needs libQt6"},
        {work_.path() + "/full/dravixcd", 0, "adds Menu/dravixcd, the menu for Linux"},
        {truncated, 1, "headers are cut short or damaged"},
        {test::writeFile(work_.path(), "text/dravixcd", "just text"), 1, "not a Linux program"},
    };
    for (const Case& c : cases) {
        QDir(work_.path() + "/stick").removeRecursively();
        const test::ToolRun r = folder({"--linux-program", c.program});
        EXPECT_EQ(r.exitCode, c.status) << c.program.toStdString() << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.said)) << c.program.toStdString() << r.out.toStdString();
        EXPECT_EQ(QFileInfo::exists(work_.path() + "/stick/Menu/dravixcd"), c.status == 0)
            << c.program.toStdString();
        if (c.status != 0)
            EXPECT_TRUE(r.out.contains("scripts/build-portable")) << r.out.toStdString();
    }
}

TEST_F(LinuxMenu, ProgramBesideTheToolGoesOnTheDiscUnlessItNeedsSharedQt) {
    // A copy of the tool in a folder of its own, as an author unpacks it.
    const QString tool = work_.path() + "/tool/dravixcd-check";
    QDir().mkpath(work_.path() + "/tool");
    ASSERT_TRUE(QFile::copy(DRAVIX_BINARY_DIR "/dravixcd-check", tool));
    const QString beside = plainProgram(work_.path() + "/tool/dravixcd");
    test::ToolRun r = folder({}, tool);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("adds Menu/dravixcd, the menu for Linux, from " + beside))
        << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(work_.path() + "/stick/autorun.sh").isFile());

    // Debian's build beside it: left out; the disc is made for Windows alone.
    QDir(work_.path() + "/stick").removeRecursively();
    QFile::remove(beside);
    ASSERT_TRUE(QFile::copy(DRAVIX_BINARY_DIR "/dravixcd", beside));
    r = folder({}, tool);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("menu for Linux")) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work_.path() + "/stick/Menu/dravixcd"));
    EXPECT_FALSE(QFileInfo::exists(work_.path() + "/stick/autorun.sh"));
}

TEST_F(LinuxMenu, AutorunShStartsTheMenuWithItsFolderOrSaysWhyNot) {
    const QString program = plainProgram(work_.path() + "/bin/dravixcd");
    const test::ToolRun made = folder({"--linux-program", program});
    ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
    const QString stick = work_.path() + "/stick";
    struct Case {
        const char* name;
        bool executable;
        QStringList env;
        int status;
        QString said;  // on standard output (the program's environment) or standard error
    } cases[] = {
        {"from the disc", true, {"DISPLAY=:5"}, 0, "DRAVIXCD_APP_FOLDER=" + stick + "/Menu"},
        {"the session asks for Wayland", true, {"DISPLAY=:5", "QT_QPA_PLATFORM=wayland"}, 0,
         "QT_QPA_PLATFORM=xcb"},
        // A FAT stick or a copy without Rock Ridge: no executable bits; the loader runs it.
        {"no executable bit", false, {"DISPLAY=:5"}, 0, "DRAVIXCD_APP_FOLDER=" + stick + "/Menu"},
        {"no display", true, {}, 1, "there is no display to show the menu on"},
        {"Wayland without XWayland", true, {"WAYLAND_DISPLAY=wayland-0"}, 1, "install XWayland"},
    };
    for (const Case& c : cases) {
        QFile::setPermissions(stick + "/Menu/dravixcd",
                              c.executable ? QFile::permissions(program)
                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QProcess sh;
        QStringList env{"PATH=/usr/bin:/bin"};
        sh.setEnvironment(env << c.env);
        sh.setWorkingDirectory("/");
        sh.start("sh", {stick + "/autorun.sh"});
        ASSERT_TRUE(sh.waitForFinished(10000)) << c.name;
        const QString out = QString::fromUtf8(sh.readAllStandardOutput() + sh.readAllStandardError());
        EXPECT_EQ(sh.exitCode(), c.status) << c.name << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(c.said)) << c.name << ": " << out.toStdString();
    }
}

}  // namespace
}  // namespace dravix

#endif
