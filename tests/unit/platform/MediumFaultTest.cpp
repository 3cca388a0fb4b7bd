// Reads of a failing medium (slowfs): a read that fails part way, data that end before the
// file's size and a file gone once opened are each a read error at the byte where it happened,
// never a shorter file; reads cut short are no fault at all. The same through a reading helper.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/FileFetch.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/slowfs/SlowfsMount.h"
#endif

namespace dravix::platform {
namespace {

#ifdef __linux__

constexpr char kSlowfs[] = DRAVIX_BINARY_DIR "/tests/support/slowfs/slowfs";

// A folder served through slowfs; skips the test where FUSE cannot be had.
class FailingMedium : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!slowfs::fuseUsable() || !QFile::exists(QString::fromLatin1(kSlowfs)))
            GTEST_SKIP() << "slowfs needs FUSE and its own build";
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("source"));
        QDir(dir_.path()).mkpath(QStringLiteral("mnt"));
    }
    void mount() {
        const std::string root = dir_.path().toStdString();
        medium_ = std::make_unique<slowfs::Mount>(kSlowfs, root + "/source", root + "/mnt", root);
        ASSERT_TRUE(medium_->ok()) << medium_->error();
    }
    QString source() const { return dir_.path() + QStringLiteral("/source"); }
    QString mounted(const QString& rel) const {
        return dir_.path() + QStringLiteral("/mnt/") + rel;
    }
    void command(const std::string& line) { ASSERT_TRUE(medium_->send(line)) << line; }

    QTemporaryDir dir_;
    std::unique_ptr<slowfs::Mount> medium_;
};

QByteArray pattern(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char(i * 7 + i / 251);
    return b;
}

struct FaultCase {
    const char* what;
    const char* command;  // %s: the file
    ReadStatus status;
    qint64 failedAtMost;  // IoError: the reported byte lies in [failedAtLeast, failedAtMost]
    qint64 failedAtLeast;
};

const FaultCase kFaults[] = {
    {"a bad sector at byte 150000", "eio %s 150000", ReadStatus::IoError, 150'000, 0},
    {"a bad sector at the first byte", "eio %s 0", ReadStatus::IoError, 0, 0},
    {"data ending at byte 70000 of 200000", "end %s 70000", ReadStatus::IoError, 70'000, 70'000},
    {"gone once opened", "vanish %s", ReadStatus::IoError, 0, 0},
    {"reads of 999 bytes at most", "short %s 999", ReadStatus::Ok, -1, -1},
};

std::string withFile(const char* command, const std::string& file) {
    std::string s = command;
    s.replace(s.find("%s"), 2, file);
    return s;
}

TEST_F(FailingMedium, AFailedReadIsAReadErrorAtItsByteNeverAShorterFile) {
    const QByteArray data = pattern(200'000);
    for (size_t i = 0; i < std::size(kFaults); ++i)
        test::writeFile(source(), QStringLiteral("f%1.jpg").arg(i), data);
    test::writeFile(source(), QStringLiteral("whole.jpg"), data);
    mount();
    for (size_t i = 0; i < std::size(kFaults); ++i) {
        const FaultCase& c = kFaults[i];
        SCOPED_TRACE(c.what);
        const std::string file = "f" + std::to_string(i) + ".jpg";
        command(withFile(c.command, file));
        QByteArray bytes = "left over";
        qint64 failedAt = -5;
        const ReadStatus status =
            readWholeFile(mounted(QString::fromStdString(file)), 1 << 20, &bytes, &failedAt);
        EXPECT_EQ(status, c.status);
        if (c.status == ReadStatus::Ok) {
            EXPECT_TRUE(bytes == data);
            EXPECT_EQ(failedAt, -1);
        } else {
            EXPECT_TRUE(bytes.isEmpty()) << bytes.size() << " bytes handed back";
            EXPECT_GE(failedAt, c.failedAtLeast);
            EXPECT_LE(failedAt, c.failedAtMost);
        }
    }
    // The rest of the medium reads as ever.
    QByteArray whole;
    EXPECT_EQ(readWholeFile(mounted(QStringLiteral("whole.jpg")), 1 << 20, &whole),
              ReadStatus::Ok);
    EXPECT_TRUE(whole == data);
    // A medium gone altogether: nothing found, nothing read.
    command("gone");
    const FetchedFile gone =
        fetchWholeFileHere(test::catalogueForm(mounted(QStringLiteral("whole.jpg"))), 1 << 20);
    EXPECT_NE(gone.status, ReadStatus::Ok);
    EXPECT_TRUE(gone.bytes.isEmpty());
    command("back");
}

TEST_F(FailingMedium, AHelperReportsTheReadErrorAndWhere) {
    test::writeFile(source(), QStringLiteral("bad.jpg"), pattern(100'000));
    mount();
    command("eio bad.jpg 0");
    const QString path = test::catalogueForm(mounted(QStringLiteral("bad.jpg")));
    const int status = test::inChild([&] {
        if (!useFileFetchers(1)) return false;
        const FetchedFile f = fetchWholeFile(path, 1 << 20);
        return f.status == ReadStatus::IoError && f.failedAt == 0 && f.bytes.isEmpty() &&
               f.found.exists && !fileFetchersFellBack();
    });
    EXPECT_EQ(status, 0);
}

// Closing while a helper is held in a read ends the program at once: only the helper waits for
// the medium (in a wait no signal ends), and it ends as soon as the medium lets go, its program
// being gone, instead of serving on.
TEST_F(FailingMedium, ClosingWhileAHelperIsHeldEndsTheProgramAtOnce) {
    test::writeFile(source(), QStringLiteral("held.jpg"), pattern(1000));
    mount();
    command("stall-reads held.jpg 120");
    const QString path = test::catalogueForm(mounted(QStringLiteral("held.jpg")));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        useFileFetchers(1);
        std::thread([path] { fetchWholeFile(path, 1 << 20); }).detach();
        while (medium_->counter("held") < 1) ::usleep(5000);
        pid_t helper = 0;
        for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(e));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[1].toInt() == ::getpid()) helper = pid_t(e.toInt());
        }
        (void)!::write(report[1], &helper, sizeof helper);
        ::_exit(0);  // as the menu ends on its close
    }
    ::close(report[1]);
    pid_t helper = 0;
    ASSERT_EQ(::read(report[0], &helper, sizeof helper), ssize_t(sizeof helper));
    ::close(report[0]);
    const auto closed = std::chrono::steady_clock::now();
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(helper, 0);
    EXPECT_EQ(medium_->counter("held"), 1);  // the read is still held

    // Let go, the helper finds nobody to answer and ends (or only waits to be collected).
    command("stall-reads held.jpg 0");
    const auto ended = [helper] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(helper));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray line = stat.readAll();
        const char state = line.mid(line.lastIndexOf(')') + 2, 1).at(0);
        return state == 'Z' || state == 'X';
    };
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ended();
        if (!gone) ::usleep(10'000);
    }
    EXPECT_TRUE(gone) << "helper " << helper << " still runs after its program ended";
    if (!gone) ::kill(helper, SIGKILL);
}

#endif

}  // namespace
}  // namespace dravix::platform
