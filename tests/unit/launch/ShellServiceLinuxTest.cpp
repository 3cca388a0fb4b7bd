// The desktop service on Linux, starting real processes: a script that writes down what it was
// given, and a stand-in for the desktop's opener placed first on PATH.
#include <QtGlobal>
#ifdef Q_OS_LINUX

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>
#include <cerrno>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "catalogue/Launch.h"
#include "common/Paths.h"
#include "platform/ShellService.h"

namespace dravix {
namespace {

using platform::ShellRequest;

// What a recording script wrote: its argument count, its arguments, its working folder.
struct Record {
    int count = -1;
    QStringList arguments;
    QString folder;
};

// A script that records "$#", every argument on its own line, then its physical working folder,
// and renames the result into place so a reader never sees half of it.
QByteArray recordingScript(const QString& outFile) {
    const QByteArray out = QFile::encodeName(outFile);
    return "#!/bin/sh\n"
           "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd -P; } > "
           "'" +
           out + ".part' && mv '" + out + ".part' '" + out + "'\n";
}

QString writeScript(const QString& dir, const QString& relativePath, const QByteArray& text) {
    const QString path = test::writeFile(dir, relativePath, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

// Polls for the file the launched process writes; the launch itself never waits.
std::optional<Record> waitForRecord(const QString& outFile) {
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(outFile)) {
        if (deadline.hasExpired()) return std::nullopt;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    QFile f(outFile);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.size() < 2) return std::nullopt;
    Record r;
    r.count = lines.front().toInt();
    r.folder = lines.back();
    r.arguments = lines.mid(1, lines.size() - 2);
    return r;
}

QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Puts a folder first on PATH for one test.
class PathPrefix {
  public:
    explicit PathPrefix(const QString& dir) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(dir) + ":" + saved_);
    }
    ~PathPrefix() { qputenv("PATH", saved_); }

  private:
    QByteArray saved_;
};

// A disc laid out as the menu sees it: the application folder "app" inside the disc, so the
// content root is "app\..". Folder names have spaces; paths are kept in backslash form.
class DesktopService : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        platform::setShellService(nullptr);
        disc = tmp.path() + QStringLiteral("/my disc");
        QDir().mkpath(disc + QStringLiteral("/app"));
        appPath = test::catalogueForm(disc + QStringLiteral("/app"));
        out = tmp.path() + QStringLiteral("/out.txt");
        script = writeScript(disc, QStringLiteral("my tools/skripta.sh"), recordingScript(out));
        document = test::writeFile(disc, QStringLiteral("docs/read me.txt"), "text\n");
        openerDir = tmp.path() + QStringLiteral("/bin");
        writeScript(openerDir, QStringLiteral("xdg-open"), recordingScript(out));
    }

    // A launch through the real service leaves no child behind for the menu to reap. The
    // launch runs on a thread of its own, which reaps its own intermediate child: this only
    // looks (WNOWAIT), for a while, until there is no child at all.
    static void expectNoChildren() {
        QDeadlineTimer deadline(10000);
        for (;;) {
            siginfo_t info{};
            errno = 0;
            const int r = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == -1 && errno == ECHILD) return;
            if (deadline.hasExpired()) {
                ADD_FAILURE() << "a child is left: pid " << info.si_pid;
                return;
            }
            QThread::msleep(20);
        }
    }

    QTemporaryDir tmp;
    QString disc, appPath, out, script, document, openerDir;
};

TEST_F(DesktopService, StartsAProgramWithTheParameterAsOneUnchangedArgumentInItsFolder) {
    const QString hostile = QStringLiteral(
        "a \"b\" ; touch pwned1 ; $(touch pwned2) `touch pwned3` 'c' && touch pwned4 | x > y");
    const QString root = contentRoot(appPath);
    enum Expect { TheDocument, AsWritten, NoArgument };
    struct Case {
        const char* name;
        QString P;
        QString Q;
        Expect expect;
    } cases[] = {
        {"document path with spaces", root + "\\my tools\\skripta.sh", root + "\\docs\\read me.txt",
         TheDocument},
        {"names in other letter case", root + "\\MY TOOLS\\SKRIPTA.SH",
         root + "\\Docs\\READ ME.TXT", TheDocument},
        {"document that is not there", root + "\\my tools\\skripta.sh",
         root + "\\docs\\no such file.txt", AsWritten},
        {"hostile text", root + "\\my tools\\skripta.sh", hostile, AsWritten},
        {"no document", root + "\\my tools\\skripta.sh", "", NoArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        procPokreni(c.P, c.Q);
        const std::optional<Record> r = waitForRecord(out);
        expectNoChildren();
        ASSERT_TRUE(r) << "the script never ran";
        EXPECT_EQ(r->folder, canonical(disc + "/my tools"));
        if (c.expect == NoArgument) {
            EXPECT_EQ(r->count, 0);
            continue;
        }
        ASSERT_EQ(r->count, 1);
        ASSERT_EQ(r->arguments.size(), 1);
        if (c.expect == TheDocument) {
            EXPECT_TRUE(r->arguments[0].startsWith('/')) << r->arguments[0].toStdString();
            EXPECT_EQ(canonical(r->arguments[0]), canonical(document));
        } else {
            EXPECT_EQ(r->arguments[0], c.Q);
        }
    }
    // Nothing in the hostile text was run: the script's folder holds only the script.
    EXPECT_EQ(QDir(disc + "/my tools").entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"skripta.sh"});
    EXPECT_TRUE(QDir::current().entryList({"pwned*"}).isEmpty());
    EXPECT_TRUE(QDir(tmp.path()).entryList({"pwned*"}).isEmpty());
}

TEST_F(DesktopService, StartsInTheFilesOwnFolderWhenTheWorkingFolderIsMissing) {
    platform::nativeShellService().open(
        ShellRequest{"Open", test::catalogueForm(script), "", appPath + "\\no such folder", 1});
    const std::optional<Record> r = waitForRecord(out);
    ASSERT_TRUE(r) << "the script never ran";
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->folder, canonical(disc + "/my tools"));
}

TEST_F(DesktopService, GivesADocumentToTheDesktopsOpenerInItsFolder) {
    const PathPrefix path(openerDir);
    procPokreni(QString(), contentRoot(appPath) + "\\DOCS\\Read Me.TXT");
    const std::optional<Record> r = waitForRecord(out);
    expectNoChildren();
    ASSERT_TRUE(r) << "the opener never ran";
    ASSERT_EQ(r->count, 1);
    ASSERT_EQ(r->arguments.size(), 1);
    EXPECT_TRUE(r->arguments[0].startsWith('/')) << r->arguments[0].toStdString();
    EXPECT_EQ(canonical(r->arguments[0]), canonical(document));
    EXPECT_EQ(r->folder, canonical(disc + "/docs"));
}

// What cannot run here never takes the document with it: a script runs through the interpreter
// its first line names even without the execute bit (a FAT stick mounted with showexec shows
// none); anything else goes to the desktop's opener, which is given the document when there is
// one and the command itself only when there is not.
TEST_F(DesktopService, NeverDropsTheDocumentOfACommandThatCannotRunHere) {
    const PathPrefix path(openerDir);
    const QString root = contentRoot(appPath);
    const QString documentQ = root + "\\docs\\read me.txt";
    enum Ran { Script, OpenerWithDocument, OpenerWithCommand };
    struct Case {
        const char* name;
        QString relativePath;
        QByteArray bytes;
        bool executable;
        QString Q;
        Ran ran;
    } cases[] = {
        {"script without the execute bit, with a document", "setup/skripta.sh",
         recordingScript(out), false, documentQ, Script},
        {"script without the execute bit, alone", "setup/skripta.sh", recordingScript(out), false,
         "", Script},
        {"program for another system, with a document", "setup/SETUP.EXE",
         QByteArray("MZ\x90\0", 4), true, documentQ, OpenerWithDocument},
        {"program for another system, alone", "setup/SETUP.EXE", QByteArray("MZ\x90\0", 4), true,
         "", OpenerWithCommand},
        {"program for another system, its document missing", "setup/SETUP.EXE",
         QByteArray("MZ\x90\0", 4), true, root + "\\docs\\gone.txt", OpenerWithCommand},
        {"executable text without an interpreter line", "setup/run", "touch pwned\n", true,
         documentQ, OpenerWithDocument},
        {"an interpreter named without its path", "setup/rel.sh", "#!sh\ntouch pwned\n", false,
         documentQ, OpenerWithDocument},
        {"an interpreter that is not there", "setup/gone.sh", "#!/no/such/sh\ntouch pwned\n",
         false, "", OpenerWithCommand},
        {"a document as the command", "setup/readme.txt", "read me\n", false, documentQ,
         OpenerWithDocument},
        {"empty executable file", "setup/empty", "", true, "", OpenerWithCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        QFile::remove(disc + "/" + c.relativePath);
        const QString file = c.executable ? writeScript(disc, c.relativePath, c.bytes)
                                          : test::writeFile(disc, c.relativePath, c.bytes);
        procPokreni(test::catalogueForm(file), c.Q);
        const std::optional<Record> r = waitForRecord(out);
        expectNoChildren();
        ASSERT_TRUE(r) << "nothing ran";
        EXPECT_EQ(r->folder, canonical(disc + "/setup"));
        if (c.ran == Script && c.Q.isEmpty()) {
            EXPECT_EQ(r->count, 0);
            continue;
        }
        ASSERT_EQ(r->count, 1);
        ASSERT_EQ(r->arguments.size(), 1);
        EXPECT_EQ(canonical(r->arguments[0]),
                  canonical(c.ran == OpenerWithCommand ? file : document));
    }
    EXPECT_TRUE(QDir(disc + "/setup").entryList({"pwned*"}).isEmpty());
}

// The interpreter line is read as the kernel reads it: its one optional argument comes first,
// then the script, then the document; nothing passes through a shell.
TEST_F(DesktopService, PlansAScriptWithoutTheExecuteBitThroughItsInterpreter) {
    const QString plain = test::writeFile(disc, "s/plain.sh", "#!/bin/sh\necho\n");
    const QString withArgument = test::writeFile(disc, "s/arg.sh", "#! /bin/sh  -e -u \necho\n");
    const QString env = test::writeFile(disc, "s/env.py", "#!/usr/bin/env python3\n");
    const struct {
        const char* name;
        QString file;
        QString program;
        QStringList before;  // what comes before the script
    } cases[] = {
        {"plain", plain, "/bin/sh", {}},
        {"with an argument", withArgument, "/bin/sh", {"-e -u"}},
        {"through env", env, "/usr/bin/env", {"python3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = platform::planLaunch(ShellRequest{
            "Open", test::catalogueForm(c.file), "\"" + test::catalogueForm(document) + "\"", "", 1});
        ASSERT_TRUE(plan);
        EXPECT_FALSE(plan->viaOpener);
        EXPECT_EQ(plan->program, c.program);
        ASSERT_EQ(plan->arguments.size(), c.before.size() + 2);
        EXPECT_EQ(plan->arguments.mid(0, c.before.size()), c.before);
        EXPECT_EQ(canonical(plan->arguments[c.before.size()]), canonical(c.file));
        EXPECT_EQ(canonical(plan->arguments.last()), canonical(document));
    }
}

TEST_F(DesktopService, PlansNothingWhenThereIsNothingToStart) {
    QTemporaryDir emptyBin;
    ASSERT_TRUE(emptyBin.isValid());
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    const struct Case {
        const char* name;
        ShellRequest request;
        bool planned;
    } cases[] = {
        {"no file", ShellRequest{"Open", "", "", appPath, 1}, false},
        {"missing file", ShellRequest{"Open", appPath + "\\..\\nothing.exe", "", appPath, 1},
         false},
        {"document without an opener on PATH",
         ShellRequest{"Open", test::catalogueForm(document), "", "", 1}, false},
        {"program needs no opener", ShellRequest{"Open", test::catalogueForm(script), "", "", 1},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::planLaunch(c.request).has_value(), c.planned) << c.name;
    qputenv("PATH", saved);
}

TEST_F(DesktopService, PlansParametersOutsideQuotesAsOneArgument) {
    const std::optional<platform::ProcessLaunch> plan = platform::planLaunch(
        ShellRequest{"Open", test::catalogueForm(script), "two words \"and\" more", appPath, 1});
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->viaOpener);
    EXPECT_EQ(plan->arguments, QStringList{"two words \"and\" more"});
    EXPECT_EQ(canonical(plan->workingDirectory), canonical(disc + "/app"));
}

// What the author tool tells an author who wrote a web address: a page on the disc (an .html
// file leading to the address, or a .url shortcut) opens through the desktop's opener, which
// hands it to the browser; it is never run, even with the execute bit a disc may show.
TEST_F(DesktopService, PlansAPageOnTheDiscForTheOpener) {
    const PathPrefix path(openerDir);
    const struct {
        const char* name;
        QByteArray text;
    } pages[] = {
        {"stranica.html",
         "<meta http-equiv=\"refresh\" content=\"0; url=https://www.vidi.hr\">\n"},
        {"stranica.url", "[InternetShortcut]\r\nURL=https://www.vidi.hr\r\n"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        const QString file = disc + "/web/" + p.name;
        ASSERT_TRUE(QDir().mkpath(disc + "/web"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.text);
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        const std::optional<platform::ProcessLaunch> plan = platform::planLaunch(ShellRequest{
            "Open", contentRoot(appPath) + "\\Web\\" + p.name, "", "", 1});
        ASSERT_TRUE(plan);
        EXPECT_TRUE(plan->viaOpener);
        EXPECT_EQ(canonical(plan->program), canonical(openerDir + "/xdg-open"));
        ASSERT_EQ(plan->arguments.size(), 1);
        EXPECT_EQ(canonical(plan->arguments[0]), canonical(file));
    }
}

TEST_F(DesktopService, PlansAFolderForTheOpener) {
    const PathPrefix path(openerDir);
    const std::optional<platform::ProcessLaunch> plan =
        platform::planLaunch(ShellRequest{"Open", contentRoot(appPath) + "\\Docs", "", "", 1});
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->viaOpener);
    EXPECT_EQ(canonical(plan->program), canonical(openerDir + "/xdg-open"));
    ASSERT_EQ(plan->arguments.size(), 1);
    EXPECT_EQ(canonical(plan->arguments[0]), canonical(disc + "/docs"));
}

}  // namespace
}  // namespace dravix

#endif  // Q_OS_LINUX
