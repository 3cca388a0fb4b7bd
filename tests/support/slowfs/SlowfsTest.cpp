// slowfs as the benchmarks rely on it: the source's bytes unchanged, nothing writable, the
// waits it promises at least as long as promised, a stalled file holding up nothing else, and
// counters that add up. Each test mounts a fresh source of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "SlowfsMount.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seed fixes the bytes, so a failing run can be repeated exactly. Tests give their files
// different seeds, so one file served in place of another shows up as a mismatch.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// The stream is a temporary: it is flushed and closed at the end of its statement, so the bytes
// are in the source folder before a test goes on to mount it.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whole-file read with plain read(2), the way the menu's loaders read.
std::string readFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // The reason comes back as text in place of the contents, so a comparison in a test fails and
    // prints it.
    if (fd < 0) return "<cannot open: " + std::string(std::strerror(errno)) + ">";
    std::string out;
    char buf[65536];
    // A failed read ends the loop just as the end of the file does, and what came before it is
    // returned. Tests that need to tell the two apart use traceRead.
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    ::close(fd);
    return out;
}

// A test first fills source_, then calls start(), and only then uses mount_, command() or
// counters(): slowfs_ is null until start() has made it.
class Slowfs : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here leaves slowfs_ null and dir_ empty, and TearDown still runs, so it checks
        // both before it touches them.
        if (!slowfs::fuseUsable()) GTEST_SKIP() << "/dev/fuse cannot be opened here; slowfs needs FUSE";
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/slowfs-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        source_ = dir_ / "source";
        mount_ = dir_ / "mnt";
        fs::create_directories(source_);
        fs::create_directories(mount_);
    }

    void TearDown() override {
        // The mount has to go before the folder is removed, or remove_all would descend into the
        // read-only mount and could not delete the mount point.
        if (slowfs_) EXPECT_TRUE(slowfs_->stop()) << "still mounted after slowfs ended";
        if (!dir_.empty()) {
            std::error_code ignored;
            fs::remove_all(dir_, ignored);
        }
    }

    void start(std::vector<std::string> options) {
        // The object is kept even when mounting failed, so that TearDown can still end a slowfs
        // process that started but did not mount in time.
        slowfs_ = std::make_unique<slowfs::Mount>(SLOWFS_BINARY, source_, mount_, dir_,
                                                  std::move(options));
        ASSERT_TRUE(slowfs_->ok()) << slowfs_->error();
    }

    std::map<std::string, long long> counters() const { return slowfs_->counters(); }

    // Sends a command and waits until slowfs has carried it out.
    void command(const std::string& line) {
        // slowfs counts only the commands it recognises, so a misspelt one fails here too, once
        // the wait for the counter has run out.
        ASSERT_TRUE(slowfs_->send(line)) << "slowfs did not take '" << line << "'";
    }

    std::unique_ptr<slowfs::Mount> slowfs_;
    fs::path dir_, source_, mount_;
};

TEST_F(Slowfs, ServesTheSourceUnchanged) {
    // The sizes matter to readFile's buffer of 65536 bytes: an empty file, one far larger than the
    // buffer, and one of 70001 bytes that leaves a second read of 4465. One name has spaces and a
    // letter outside ASCII.
    const std::map<std::string, std::string> files{
        {"empty", ""},
        {"Menu/CDIndex.inf", "[Disk]\r\nNaziv=Proba\r\n"},
        {"Slike/p000001.jpg", randomBytes(3'000'000, 1)},
        {"Slike/razmak i \xc5\xa1kolska slika.bmp", randomBytes(70'001, 2)},
    };
    for (const auto& [rel, bytes] : files) writeFile(source_ / rel, bytes);
    start({});

    for (const auto& [rel, bytes] : files) {
        SCOPED_TRACE(rel);
        const std::string got = readFile(mount_ / rel);
        EXPECT_EQ(got.size(), bytes.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of random bytes;
        // the sizes were compared just above.
        EXPECT_TRUE(got == bytes);
        EXPECT_EQ(fs::file_size(mount_ / rel), bytes.size());
    }
    // Reads that jump about land on the same bytes as well.
    const std::string& big = files.at("Slike/p000001.jpg");
    const int fd = ::open((mount_ / "Slike/p000001.jpg").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The jumps go backwards and forwards. 1048575 is one byte short of 1 MiB, so that read
    // crosses the boundary, and 2999990 leaves only 10 bytes, so the expected count there is 10
    // and not 5000.
    for (off_t offset : {2'500'000, 17, 1'048'575, 2'999'990, 0}) {
        char buf[5000];
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        const size_t expected = std::min(sizeof buf, big.size() - size_t(offset));
        // This must stop the test on a failed read: -1 turned into a size below would ask for an
        // enormous string.
        ASSERT_EQ(n, ssize_t(expected)) << "at " << offset;
        EXPECT_EQ(std::string(buf, size_t(n)), big.substr(size_t(offset), expected))
            << "at " << offset;
    }
    ::close(fd);

    std::set<std::string> listed, expected;
    for (const auto& e : fs::recursive_directory_iterator(mount_))
        listed.insert(fs::relative(e.path(), mount_).string());
    for (const auto& e : fs::recursive_directory_iterator(source_))
        expected.insert(fs::relative(e.path(), source_).string());
    // Sets, because the two folders may list their entries in different orders.
    EXPECT_EQ(listed, expected);
}

TEST_F(Slowfs, RefusesEveryChange) {
    writeFile(source_ / "a.txt", "original");
    fs::create_directories(source_ / "folder");
    start({});
    const std::string a = (mount_ / "a.txt").string();
    const std::string fresh = (mount_ / "fresh.txt").string();
    const std::string folder = (mount_ / "folder").string();
    const std::string newFolder = (mount_ / "new").string();
    const std::string renamed = (mount_ / "b.txt").string();
    struct Case {
        const char* what;
        std::function<int()> attempt;  // -1 and errno on failure, as the system calls
    };
    // The targets are chosen so that nothing but the read-only mount explains a refusal: what is
    // to be changed or removed exists, and what is to be made does not.
    const Case cases[] = {
        {"open for writing", [&] { return ::open(a.c_str(), O_WRONLY); }},
        {"open for reading and writing", [&] { return ::open(a.c_str(), O_RDWR); }},
        {"open to append", [&] { return ::open(a.c_str(), O_WRONLY | O_APPEND); }},
        {"create", [&] { return ::open(fresh.c_str(), O_WRONLY | O_CREAT, 0644); }},
        {"truncate", [&] { return ::truncate(a.c_str(), 0); }},
        {"remove", [&] { return ::unlink(a.c_str()); }},
        {"rename", [&] { return ::rename(a.c_str(), renamed.c_str()); }},
        {"make a folder", [&] { return ::mkdir(newFolder.c_str(), 0755); }},
        {"remove a folder", [&] { return ::rmdir(folder.c_str()); }},
        {"change mode", [&] { return ::chmod(a.c_str(), 0777); }},
        {"symlink", [&] { return ::symlink("a.txt", fresh.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that EROFS left by the case before cannot pass for this one's.
        errno = 0;
        const int result = c.attempt();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, EROFS) << std::strerror(errno);
    }
    // Looked up in the source and not through the mount, so that a change which slipped through
    // would be seen where it landed.
    EXPECT_EQ(readFile(source_ / "a.txt"), "original");
    EXPECT_EQ(fs::status(source_ / "a.txt").permissions(),
              fs::status(mount_ / "a.txt").permissions());
    EXPECT_FALSE(fs::exists(source_ / "fresh.txt"));
    EXPECT_FALSE(fs::exists(source_ / "new"));
    EXPECT_TRUE(fs::exists(source_ / "folder"));
}

// At least the configured waits; how much longer a busy machine makes them is no fault.
TEST_F(Slowfs, OpensAndSeeksWait) {
    // In seconds, and the same wait as the 150 ms given to both options below; change them
    // together.
    constexpr double kDelay = 0.15;
    for (int i = 0; i < 3; ++i) writeFile(source_ / ("f" + std::to_string(i)), "small");
    writeFile(source_ / "big", randomBytes(8 << 20, 3));
    start({"--open-delay-ms", "150", "--seek-delay-ms", "150"});

    auto t = Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(mount_ / ("f" + std::to_string(i))), "small");
    // Each file: one open and its first read, which is a seek.
    EXPECT_GE(secondsSince(t), 3 * (kDelay + kDelay));
    // Reading on after the 5 bytes of "small" starts where the first read ended, so it is no
    // further seek: one a file.
    EXPECT_EQ(counters()["seeks"], 3);

    // Far enough apart that read-ahead of one never covers the next.
    command("reset");
    // The reset comes before the clock starts and clears the three seeks of the small files, so
    // the count below belongs to this file alone.
    const int fd = ::open((mount_ / "big").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    t = Clock::now();
    // At 6, 2 and 4 MiB of an 8 MiB file, no read starts where another ended, and the first read
    // of an open file is a seek anyway.
    for (off_t offset : {6 << 20, 2 << 20, 4 << 20}) {
        char buf[4096];
        ASSERT_EQ(::pread(fd, buf, sizeof buf, offset), ssize_t(sizeof buf));
    }
    const double elapsed = secondsSince(t);
    ::close(fd);
    const long long seeks = counters()["seeks"];
    // At least, because the kernel may split or extend a read into more requests. The time is
    // therefore held against the seeks counted, not against three.
    EXPECT_GE(seeks, 3);
    EXPECT_GE(elapsed, double(seeks) * kDelay);
}

TEST_F(Slowfs, ReadsShareOneTransferRate) {
    // The same rate as "2M" below, where M stands for 1000000. One file of 600000 bytes needs 0.3
    // s and two need 0.6 s; if each file had a rate of its own, two at once would also end after
    // 0.3 s and fail the check.
    constexpr double kRate = 2'000'000;  // bytes a second
    const std::string a = randomBytes(600'000, 4), b = randomBytes(600'000, 5);
    writeFile(source_ / "a", a);
    writeFile(source_ / "b", b);
    start({"--bytes-per-second", "2M"});
    struct Case {
        const char* what;
        std::vector<std::string> files;  // read at the same time, one thread each
    };
    const Case cases[] = {{"one file", {"a"}}, {"two files at once", {"a", "b"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        command("reset");
        std::vector<std::thread> readers;
        // Sized before the threads start, so each writes an element of its own without a lock, and
        // they are read only after the joins.
        std::vector<size_t> sizes(c.files.size());
        const auto t = Clock::now();
        for (size_t i = 0; i < c.files.size(); ++i)
            readers.emplace_back([&, i] { sizes[i] = readFile(mount_ / c.files[i]).size(); });
        for (std::thread& r : readers) r.join();
        const double elapsed = secondsSince(t);
        double bytes = 0;
        for (size_t s : sizes) bytes += double(s);
        EXPECT_EQ(bytes, 600'000.0 * double(c.files.size()));
        // The second case reads "a" again, and its bytes count again because an open does not keep
        // what the kernel had cached of the file.
        EXPECT_EQ(counters()["bytes"], (long long)bytes);
        EXPECT_GE(elapsed, bytes / kRate);
    }
}

TEST_F(Slowfs, StallHoldsOnlyThatFile) {
    constexpr double kStall = 1.5;
    writeFile(source_ / "Slike/held.jpg", "held");
    writeFile(source_ / "Slike/free.jpg", "free");
    start({});
    // A stall catches a file whether it is yet to be opened or already open and yet to be read.
    for (const bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst ? "already open" : "yet to be opened");
        // Stays -1 when the file is yet to be opened; the reader thread goes by this to choose
        // between reading the open descriptor and opening the file itself.
        int fd = -1;
        if (openFirst) {
            fd = ::open((mount_ / "Slike/held.jpg").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
        }
        const auto t = Clock::now();  // the stall's deadline lies at least kStall after this
        command("stall Slike/held.jpg " + std::to_string(kStall));
        // Atomic because it is looked at while the thread runs. The elapsed time and the bytes are
        // plain, as they are read only after the join.
        std::atomic<bool> heldDone{false};
        double heldElapsed = 0;
        std::string heldBytes;
        std::thread held([&] {
            if (fd >= 0) {
                char buf[16];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                // A failed read gives -1, which is taken as no bytes, so the comparison below
                // fails instead of a huge length being copied.
                heldBytes.assign(buf, size_t(std::max<ssize_t>(n, 0)));
            } else {
                heldBytes = readFile(mount_ / "Slike/held.jpg");
            }
            heldElapsed = secondsSince(t);
            heldDone = true;
        });
        const std::string freeBytes = readFile(mount_ / "Slike/free.jpg");
        // Taken before the join, after which the held read would be done in any case.
        const bool freeFirst = !heldDone;
        held.join();
        if (fd >= 0) ::close(fd);

        EXPECT_EQ(freeBytes, "free");
        EXPECT_TRUE(freeFirst) << "the other file waited for the stalled one";
        EXPECT_EQ(heldBytes, "held");
        EXPECT_GE(heldElapsed, kStall);
    }
}

// "stall-reads" is a bad sector: the file opens at once, its first read waits.
TEST_F(Slowfs, StallReadsOpensAtOnceAndHoldsTheRead) {
    constexpr double kStall = 1.5;
    writeFile(source_ / "Slike/held.jpg", "held");
    start({});
    const auto t = Clock::now();
    command("stall-reads Slike/held.jpg " + std::to_string(kStall));
    // An open waits only for "stall" deadlines, while a read waits for those of "stall-reads" as
    // well, so this returns before the deadline and the read below does not.
    const int fd = ::open((mount_ / "Slike/held.jpg").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const double opened = secondsSince(t);
    char buf[16];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    const double read = secondsSince(t);
    ::close(fd);
    EXPECT_LT(opened, kStall);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "held");
    EXPECT_GE(read, kStall);
}

TEST_F(Slowfs, CountsOpensFilesAndBytes) {
    const std::string a = randomBytes(300'000, 6), b = randomBytes(12'345, 7);
    writeFile(source_ / "a", a);
    writeFile(source_ / "sub/b", b);
    start({});
    const auto expectCounters = [&](long long opens, long long files, long long bytes) {
        // at() throws for a counter missing from the stats file, where [] would quietly give 0 and
        // let the zero checks pass.
        const auto c = counters();
        EXPECT_EQ(c.at("opens"), opens);
        EXPECT_EQ(c.at("files"), files);
        EXPECT_EQ(c.at("bytes"), bytes);
    };
    // slowfs writes its stats once before it mounts, so the zeros can be read before any file was
    // opened.
    expectCounters(0, 0, 0);
    // Looking at a file is no open; reading one again reads it again.
    EXPECT_TRUE(fs::exists(mount_ / "a"));
    EXPECT_EQ(readFile(mount_ / "a"), a);
    EXPECT_EQ(readFile(mount_ / "sub/b"), b);
    EXPECT_EQ(readFile(mount_ / "a"), a);
    // Three opens of two distinct paths, and 612345 bytes, since "a" counts twice.
    expectCounters(3, 2, 2 * 300'000 + 12'345);

    command("reset");
    expectCounters(0, 0, 0);
    EXPECT_EQ(readFile(mount_ / "sub/b"), b);
    // The reset also forgot which paths had been opened, so "sub/b" counts as a new file again.
    expectCounters(1, 1, 12'345);
}


// What a read loop sees of a file: each read(2)'s count (or -errno), until an end or a failure.
struct ReadTrace {
    std::string bytes;
    // The 0 that marks the end is kept as the last entry; a failed read adds none.
    std::vector<long long> counts;
    int error = 0;  // errno of the failed read; 0 when it ended
};

ReadTrace traceRead(const fs::path& path, size_t chunk) {
    ReadTrace t;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        t.error = errno;
        return t;
    }
    std::string buf(chunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), chunk);
        if (n < 0) {
            // Saved before the close, which may set errno itself.
            t.error = errno;
            break;
        }
        t.counts.push_back(n);
        if (n == 0) break;
        t.bytes.append(buf.data(), size_t(n));
    }
    ::close(fd);
    return t;
}

// Each fault as the reader meets it: a read that fails where the bad sector is, with the bytes
// before it delivered; reads cut short; data that end before the size; a file gone once opened;
// the whole medium gone and back. Every failure is counted.
TEST_F(Slowfs, FaultsFailReadsAsAFailingMediumDoes) {
    const std::string data = randomBytes(300'000, 8);
    const char* const names[] = {"eio.jpg", "short.jpg", "end.jpg", "vanish.jpg", "free.jpg"};
    for (const char* name : names) writeFile(source_ / "Slike" / name, data);
    start({});
    // The faults are set before the files are opened: slowfs decides at the open whether reads go
    // around the cache, and only then does each read arrive with the size the reader asked for.
    command("eio Slike/eio.jpg 200000");
    command("short Slike/short.jpg 1000");
    command("end Slike/end.jpg 70000");
    command("vanish Slike/vanish.jpg");

    long long failed = counters()["failed"];
    {
        SCOPED_TRACE("a bad sector at byte 200000");
        // Four reads of 50000 bytes deliver the first 200000. The fifth would cover bytes 200000
        // to 249999, so it fails as a whole, and that is the single failure counted below.
        const ReadTrace t = traceRead(mount_ / "Slike/eio.jpg", 50'000);
        EXPECT_EQ(t.error, EIO);
        EXPECT_EQ(t.bytes, data.substr(0, 200'000));
        EXPECT_EQ(counters()["failed"], ++failed);
    }
    {
        SCOPED_TRACE("reads of 1000 bytes at most");
        const ReadTrace t = traceRead(mount_ / "Slike/short.jpg", 50'000);
        EXPECT_EQ(t.error, 0);
        EXPECT_TRUE(t.bytes == data);
        // 300000 bytes at 1000 a read make 300 reads, and the closing 0 comes on top. It must hold
        // before front() is used.
        ASSERT_GE(t.counts.size(), 300u);
        EXPECT_EQ(t.counts.front(), 1000);
    }
    {
        SCOPED_TRACE("data ending at byte 70000 of 300000");
        EXPECT_EQ(fs::file_size(mount_ / "Slike/end.jpg"), data.size());
        // The second read is cut from 50000 to 20000 bytes, and the third, at 70000, gives 0,
        // which a reader takes for an ordinary end.
        const ReadTrace t = traceRead(mount_ / "Slike/end.jpg", 50'000);
        EXPECT_EQ(t.error, 0);
        EXPECT_EQ(t.bytes, data.substr(0, 70'000));
    }
    {
        SCOPED_TRACE("a file gone once opened");
        // Looking at the file does not make it vanish; the first read through a handle opened
        // under the fault does, and from then on its name is not found either.
        EXPECT_TRUE(fs::exists(mount_ / "Slike/vanish.jpg"));
        const ReadTrace t = traceRead(mount_ / "Slike/vanish.jpg", 50'000);
        EXPECT_EQ(t.error, ESTALE);
        EXPECT_TRUE(t.bytes.empty());
        std::error_code e;
        EXPECT_FALSE(fs::exists(mount_ / "Slike/vanish.jpg", e));
        EXPECT_GT(counters()["failed"], failed);
        // The source file was never touched, so dropping the fault brings it back whole.
        command("clear Slike/vanish.jpg");
        EXPECT_TRUE(readFile(mount_ / "Slike/vanish.jpg") == data);
    }
    EXPECT_TRUE(readFile(mount_ / "Slike/free.jpg") == data);  // the others untouched
    {
        SCOPED_TRACE("the medium gone, then back");
        // Opened while the medium is still there, to show that a descriptor already open fails as
        // well as a new open.
        const int open = ::open((mount_ / "Slike/free.jpg").c_str(), O_RDONLY);
        ASSERT_GE(open, 0);
        command("gone");
        // Taken once the medium is gone, so that only the calls below add to it.
        failed = counters()["failed"];
        char buf[16];
        errno = 0;
        EXPECT_EQ(::read(open, buf, sizeof buf), -1);
        EXPECT_EQ(errno, EIO);
        ::close(open);
        EXPECT_EQ(traceRead(mount_ / "Slike/free.jpg", 50'000).error, EIO);
        std::error_code e;
        fs::directory_iterator(mount_ / "Slike", e);
        EXPECT_TRUE(e) << "the folder could still be listed";
        // More than one failure: the read on the open descriptor and the new open each count.
        EXPECT_GT(counters()["failed"], failed + 1);
        command("back");
        EXPECT_TRUE(readFile(mount_ / "Slike/free.jpg") == data);
    }
}

// A test waits for a read to be held by the counter, not by a sleep; let go, it is counted out.
TEST_F(Slowfs, HeldReadsAreCountedWhileTheyWait) {
    writeFile(source_ / "held.jpg", "held");
    start({});
    EXPECT_EQ(counters()["held"], 0);
    // Far longer than waitFor's patience, so the reader can finish in good time only through the
    // release below.
    command("stall-reads held.jpg 60");
    std::string got;
    std::thread reader([&] { got = readFile(mount_ / "held.jpg"); });
    ASSERT_TRUE(slowfs_->waitFor("held", [](long long n) { return n == 1; }));
    EXPECT_TRUE(got.empty());
    // Zero seconds moves the deadline to now and wakes the waiting read, which looks at it again
    // and goes on.
    command("stall-reads held.jpg 0");
    reader.join();
    EXPECT_EQ(got, "held");
    EXPECT_TRUE(slowfs_->waitFor("held", [](long long n) { return n == 0; }));
}

}  // namespace
