// Files read by the helper processes the menu starts when it first reads a picture: the same
// answers as a read on the spot, from another process; a helper that is gone replaced; a read on
// the spot, and said so, when no helper can be had; launch plans made by a helper too.
#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FileFetch.h"

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dravix::platform {
namespace {

#ifdef __linux__

// What one fetch gave, in a line: status, found, case, native path, bytes.
std::string describe(const FetchedFile& f) {
    return std::to_string(int(f.status)) + " " + (f.found.exists ? "found" : "missing") + " " +
           (f.found.caseMismatch ? "case" : "exact") + " " + f.found.path.toStdString() + " " +
           std::to_string(f.bytes.size()) + ":" + f.bytes.toHex().left(64).toStdString();
}

// The processes whose parent this one is.
std::vector<pid_t> children() {
    std::vector<pid_t> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks, so count from its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == ::getpid()) out.push_back(pid);
    }
    return out;
}

TEST(FileFetch, HelpersAnswerAsAReadOnTheSpotWould) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "Slike/Prva.BMP", QByteArray(70000, 'x') + "end");
    test::writeFile(dir.path(), "empty.jpg", "");
    QDir().mkpath(dir.path() + "/folder.bmp");
    const QString root = test::catalogueForm(dir.path());
    const QStringList paths = {root + "\\Slike\\Prva.BMP", root + "\\slike\\prva.bmp",
                               root + "\\empty.jpg",       root + "\\none.jpg",
                               root + "\\folder.bmp",      root + "\\Slike\\Prva.BMP"};
    std::vector<std::string> here;
    for (const QString& p : paths) here.push_back(describe(fetchWholeFileHere(p, 1 << 20)));
    EXPECT_EQ(describe(fetchWholeFileHere(paths[0], 100)).substr(0, 1),
              std::to_string(int(ReadStatus::TooLarge)));

    const int status = test::inChild([&] {
        useFileFetchers(2);
        if (!children().empty()) return false;  // started when first needed
        for (size_t i = 0; i < size_t(paths.size()); ++i)
            if (describe(fetchWholeFile(paths[qsizetype(i)], 1 << 20)) != here[i]) return false;
        // One read at a time: one helper, a process of its own, served them all.
        return fetchWholeFile(paths[0], 100).status == ReadStatus::TooLarge &&
               children().size() == 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(FileFetch, AHelperThatIsGoneIsReplaced) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "a.jpg", "abc");
    const QString path = test::catalogueForm(dir.path()) + "\\a.jpg";
    const std::string expected = describe(fetchWholeFileHere(path, 100));
    const int status = test::inChild([&] {
        if (!useFileFetchers(1)) return false;
        if (describe(fetchWholeFile(path, 100)) != expected) return false;
        const std::vector<pid_t> helpers = children();
        if (helpers.size() != 1) return false;
        ::kill(helpers[0], SIGKILL);
        ::waitpid(helpers[0], nullptr, 0);
        if (describe(fetchWholeFile(path, 100)) != expected) return false;
        // A new one answered, and the reads never fell back on this process.
        const std::vector<pid_t> now = children();
        return now.size() == 1 && now[0] != helpers[0] && !fileFetchersFellBack() &&
               describe(fetchWholeFile(path, 100)) == expected;
    });
    EXPECT_EQ(status, 0);
}

// No helper to be had (here: no descriptors left for its socket): the read is done here all the
// same, and that it was is known.
TEST(FileFetch, WithoutHelpersTheReadIsDoneHereAndSaidSo) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "a.jpg", "abc");
    const QString path = test::catalogueForm(dir.path()) + "\\a.jpg";
    const std::string expected = describe(fetchWholeFileHere(path, 100));
    const int status = test::inChild([&] {
        if (!useFileFetchers(2) || fileFetchersFellBack()) return false;
        // One descriptor left: enough to open the file, not for a socket's two ends.
        const int spare = ::dup(0);
        if (spare < 0) return false;
        for (int fd = 0; fd < spare; ++fd)
            if (::fcntl(fd, F_GETFD) < 0 && ::dup2(spare, fd) < 0) return false;
        rlimit limit{rlim_t(spare + 1), rlim_t(spare + 1)};
        ::close(spare);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
        return describe(fetchWholeFile(path, 100)) == expected && children().empty() &&
               fileFetchersFellBack();
    });
    EXPECT_EQ(status, 0);
}

// The helper's command line is the program's own business: a process given it without the
// socket it names ends at once, running nothing of the program.
TEST(FileFetch, AHelperCommandLineWithoutItsSocketEndsAtOnce) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--dravix-medium-helper"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());  // no test ran
}

// A main() that forgot to offer itself as a helper is refused helpers: they would be copies of it
// run from the top. Its reads are done in place instead.
TEST(FileFetch, AProgramThatDoesNotServeIsRefusedHelpers) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "a.jpg", "abc");
    QProcess p;
    p.start(QStringLiteral(DRAVIX_FETCHERS_WITHOUT_SERVING), {dir.path() + "/a.jpg"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

// An answer refused at one of its counts leaves the rest of it unread: the helper that gave it
// is let go, so that no later read takes those bytes for its answer; the plan is made here.
TEST(FileFetch, AHelperWhoseAnswerIsRefusedIsLetGo) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "a.jpg", "abc");
    QProcess p;
    p.start(QStringLiteral(DRAVIX_OUT_OF_STEP_HELPERS), {dir.path() + "/a.jpg"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

TEST(FileFetch, LaunchPlansComeFromAHelper) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "Programi/run.sh", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(dir.path() + "/Programi/run.sh",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test::writeFile(dir.path(), "Dokumenti/a.txt", "text");
    const QString root = test::catalogueForm(dir.path());
    const QList<ShellRequest> requests = {
        {QStringLiteral("Open"), root + "\\programi\\RUN.sh", "\"" + root + "\\Dokumenti\\a.txt\"",
         root + "\\Programi", 1},
        {QStringLiteral("Open"), root + "\\Dokumenti\\a.txt", QString(), QString(), 1},
        {QStringLiteral("Open"), root + "\\none.exe", QString(), QString(), 1},
    };
    const int status = test::inChild([&] {
        if (!useFileFetchers(1)) return false;
        for (const ShellRequest& r : requests)
            if (fetchLaunchPlan(r) != planLaunch(r)) return false;
        return children().size() == 1 && !fileFetchersFellBack();
    });
    EXPECT_EQ(status, 0);
}

#endif

}  // namespace
}  // namespace dravix::platform
