// slowfs: serves a folder read-only through FUSE as a slow drive would, so that tests and
// benchmarks can see what the menu costs on a CD or a tired USB stick: every open and every
// seek waits, all reads share one transfer rate, a file can be made to hang or to fail as a
// scratched disc or a pulled stick does, on demand, and the files opened and bytes read are
// counted.
//
//   slowfs [OPTIONS] SOURCE MOUNTPOINT [FUSE OPTIONS]
//
// It always stays in the foreground (so a script can start it and stop it by its process id;
// SIGTERM or SIGINT unmounts), mounts read-only, and ends when unmounted (fusermount3 -u).
//
//   --open-delay-ms N       each open waits N ms on the drive
//   --seek-delay-ms N       each seek waits N ms on the drive: the first read of an open file,
//                           and every read that does not start where the one before it ended
//   --bytes-per-second N    transfer rate of the whole drive (k and M suffixes: 1000, 1000000);
//                           0 or absent: no limit
//   --control PATH          a FIFO (made when missing) taking one command a line:
//                             stall RELPATH SECONDS   opens and reads of that file wait until
//                                                     SECONDS from now (0 releases it at once)
//                             stall-reads RELPATH SECONDS   the same for its reads alone: it
//                                                     opens, as a disc with a bad sector does
//                             eio RELPATH OFFSET      a read of that file that covers byte OFFSET
//                                                     fails (EIO), as at a bad sector; the bytes
//                                                     before it read as usual
//                             short RELPATH BYTES     every read of it gives at most BYTES bytes
//                                                     (as a reader must take in its stride)
//                             end RELPATH OFFSET      its data end at OFFSET, although its size
//                                                     says more: reads from there give nothing
//                             vanish RELPATH          it opens, and at the first read it is gone:
//                                                     its reads fail (ESTALE), it is no longer
//                                                     found
//                             clear RELPATH           that file's faults undone
//                             gone                    the whole medium gone, as a pulled stick or
//                                                     an ejected disc: every call fails (EIO)
//                             back                    the medium is back
//                             reset                   counters back to zero, the log emptied
//   A file with a fault when it is opened is read around the system's cache, so that each read
//   of the reader reaches slowfs as it was made.
//   --stats PATH            rewritten after every open, read and command, one "name value" a
//                           line: opens, files (distinct paths opened), reads, seeks, bytes,
//                           commands (commands carried out, so a writer can wait for its own),
//                           held (calls waiting in a stall now), failed (calls a fault failed,
//                           reads an "end" cut short),
//                           so that a test waits for a read to be held or to fail, never guesses
//                           with a sleep
//   --log PATH              one line "open RELPATH" appended for every open
//
// The drive is one head: open delays, seek delays and transfer time of all files queue one after
// another, as on a disc. A stalled file waits outside that queue, so the others keep reading;
// the multi-threaded loop (the default, unless -s) is what lets them.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

struct Settings {
    std::string source;
    nanoseconds openDelay{0};
    nanoseconds seekDelay{0};
    double bytesPerSecond = 0;  // 0: unlimited
    std::string control, stats, log;
} settings;

// The one head of the drive: each piece of work takes the next free slot of time.
class Drive {
  public:
    void occupy(nanoseconds cost) {
        if (cost.count() <= 0) return;
        Clock::time_point end;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const Clock::time_point start = std::max(Clock::now(), busyUntil_);
            end = start + cost;
            busyUntil_ = end;
        }
        std::this_thread::sleep_until(end);
    }

  private:
    std::mutex mutex_;
    Clock::time_point busyUntil_{};
} drive;

nanoseconds transferTime(size_t bytes) {
    if (settings.bytesPerSecond <= 0) return nanoseconds(0);
    return nanoseconds(int64_t(double(bytes) * 1e9 / settings.bytesPerSecond));
}

// Stalls: a file's opens and reads wait while its deadline lies ahead. A new command may move
// the deadline either way, so waiters look again whenever one arrives.
class Stalls {
  public:
    void set(const std::string& rel, double seconds) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            until_[rel] = Clock::now() + nanoseconds(int64_t(seconds * 1e9));
        }
        changed_.notify_all();
    }
    void waitFor(const std::string& rel);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Clock::time_point> until_;
} stalls, readStalls;

class Counters {
  public:
    void held(int change) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ += change;
        writeLocked();
    }
    void failed() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++failed_;
        writeLocked();
    }
    void opened(const std::string& rel) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++opens_;
        paths_.insert(rel);
        if (!settings.log.empty()) {
            if (FILE* f = std::fopen(settings.log.c_str(), "a")) {
                std::fprintf(f, "open %s\n", rel.c_str());
                std::fclose(f);
            }
        }
        writeLocked();
    }
    void read(size_t bytes, bool seek) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++reads_;
        seeks_ += seek ? 1 : 0;
        bytes_ += bytes;
        writeLocked();
    }
    void command(bool reset) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (reset) {
            opens_ = reads_ = seeks_ = bytes_ = failed_ = 0;
            paths_.clear();
            if (!settings.log.empty()) {
                if (FILE* f = std::fopen(settings.log.c_str(), "w")) std::fclose(f);
            }
        }
        ++commands_;
        writeLocked();
    }
    void write() {
        std::lock_guard<std::mutex> lock(mutex_);
        writeLocked();
    }

  private:
    // Written beside and renamed over, so that a reader never sees half a file.
    void writeLocked() {
        if (settings.stats.empty()) return;
        const std::string temp = settings.stats + ".new";
        FILE* f = std::fopen(temp.c_str(), "w");
        if (!f) return;
        std::fprintf(f,
                     "opens %llu\nfiles %zu\nreads %llu\nseeks %llu\nbytes %llu\ncommands %llu\n"
                     "held %lld\nfailed %llu\n",
                     opens_, paths_.size(), reads_, seeks_, bytes_, commands_, held_, failed_);
        std::fclose(f);
        std::rename(temp.c_str(), settings.stats.c_str());
    }

    std::mutex mutex_;
    unsigned long long opens_ = 0, reads_ = 0, seeks_ = 0, bytes_ = 0, commands_ = 0, failed_ = 0;
    long long held_ = 0;
    std::set<std::string> paths_;
} counters;

void Stalls::waitFor(const std::string& rel) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool counted = false;
    for (;;) {
        const auto it = until_.find(rel);
        if (it == until_.end() || Clock::now() >= it->second) break;
        if (!counted) {
            counted = true;
            counters.held(+1);
        }
        changed_.wait_until(lock, it->second);
    }
    if (counted) counters.held(-1);
}

// Faults: what a scratched disc or a pulled stick does to the calls on it.
class Faults {
  public:
    struct File {
        long long eioAt = -1;      // a read covering this byte fails
        long long endAt = -1;      // reads from here give nothing
        long long shortReads = 0;  // at most this much a read; 0: no limit
        bool vanishOnOpen = false;
        bool vanished = false;
    };
    void set(const std::string& rel, const std::function<void(File&)>& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(files_[rel]);
    }
    void clear(const std::string& rel) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.erase(rel);
    }
    void setGone(bool gone) { gone_ = gone; }
    bool gone() const { return gone_; }
    // The file's faults, if it has any.
    bool of(const std::string& rel, File* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(rel);
        if (it == files_.end()) return false;
        *out = it->second;
        return true;
    }
    // A read of a file that vanishes once opened: it is gone from now on.
    void vanish(const std::string& rel) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(rel);
        if (it != files_.end()) it->second.vanished = true;
    }

  private:
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::atomic<bool> gone_{false};
} faults;

// A call that a fault fails, counted.
int failWith(int error) {
    counters.failed();
    return -error;
}

// What the kernel hands us is "/a/b"; commands and counters use "a/b".
std::string relative(const char* path) {
    while (*path == '/') ++path;
    return path;
}

std::string sourcePath(const char* path) {
    return settings.source + "/" + relative(path);
}

struct Handle {
    int fd = -1;
    std::string rel;
    std::mutex mutex;
    off_t next = -1;  // where the last read ended; -1 before the first
    bool vanishes = false;  // opened while a vanish was asked for: gone at its first read
};

void* fsInit(fuse_conn_info* conn, fuse_config* cfg) {
    // One read at a time per file, in order, as a drive delivers them: with reads in flight
    // together the kernel's read-ahead would arrive out of order and count as seeks.
    conn->want &= ~FUSE_CAP_ASYNC_READ;
    // Each open starts cold, as if the drive had just been asked for the file.
    cfg->kernel_cache = 0;
    cfg->direct_io = 0;
    // Names and sizes asked afresh each time: a medium that goes, or a file that vanishes, is
    // seen to at once.
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    return nullptr;
}

// Whether a fault fails a call on this path before anything else: the medium gone, or the file
// vanished.
bool failsNow(const char* path, int* error) {
    if (faults.gone()) {
        *error = EIO;
        return true;
    }
    Faults::File f;
    if (faults.of(relative(path), &f) && f.vanished) {
        *error = ENOENT;
        return true;
    }
    return false;
}

int fsGetattr(const char* path, struct stat* st, fuse_file_info*) {
    if (int e = 0; failsNow(path, &e)) return failWith(e);
    return ::lstat(sourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

int fsReadlink(const char* path, char* buf, size_t size) {
    if (int e = 0; failsNow(path, &e)) return failWith(e);
    const ssize_t n = ::readlink(sourcePath(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

int fsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    if (faults.gone()) return failWith(EIO);
    DIR* dir = ::opendir(sourcePath(path).c_str());
    if (!dir) return -errno;
    while (dirent* e = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = DTTOIF(e->d_type);
        if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
    }
    ::closedir(dir);
    return 0;
}

int fsOpen(const char* path, fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY || (fi->flags & (O_TRUNC | O_CREAT | O_APPEND)))
        return -EROFS;
    const std::string rel = relative(path);
    if (int e = 0; failsNow(path, &e)) return failWith(e);
    stalls.waitFor(rel);
    const int fd = ::open(sourcePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    drive.occupy(settings.openDelay);
    auto* h = new Handle;
    h->fd = fd;
    h->rel = rel;
    fi->fh = reinterpret_cast<uint64_t>(h);
    fi->keep_cache = 0;
    // Each read as the reader made it, so that a fault lands where it was put.
    Faults::File f;
    if (faults.of(rel, &f)) {
        fi->direct_io = 1;
        h->vanishes = f.vanishOnOpen;
    }
    counters.opened(rel);
    return 0;
}

int fsRead(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    auto* h = reinterpret_cast<Handle*>(fi->fh);
    stalls.waitFor(h->rel);
    readStalls.waitFor(h->rel);
    if (faults.gone()) return failWith(EIO);
    Faults::File f;
    if (faults.of(h->rel, &f)) {
        if (h->vanishes) faults.vanish(h->rel);
        if (h->vanishes || f.vanished) return failWith(ESTALE);
        if (f.eioAt >= 0 && offset <= f.eioAt && f.eioAt < offset + (long long)size)
            return failWith(EIO);
        if (f.endAt >= 0) {
            if (offset >= f.endAt) {
                counters.failed();  // an end before the size: a fault met all the same
                return 0;
            }
            size = std::min<size_t>(size, size_t(f.endAt - offset));
        }
        if (f.shortReads > 0) size = std::min<size_t>(size, size_t(f.shortReads));
    }
    bool seek;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        seek = h->next != offset;
    }
    const ssize_t n = ::pread(h->fd, buf, size, offset);
    if (n < 0) return -errno;
    drive.occupy((seek ? settings.seekDelay : nanoseconds(0)) + transferTime(size_t(n)));
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->next = offset + n;
    }
    counters.read(size_t(n), seek);
    return int(n);
}

int fsRelease(const char*, fuse_file_info* fi) {
    auto* h = reinterpret_cast<Handle*>(fi->fh);
    ::close(h->fd);
    delete h;
    return 0;
}

int fsStatfs(const char* path, struct statvfs* st) {
    if (faults.gone()) return failWith(EIO);
    return ::statvfs(sourcePath(path).c_str(), st) == 0 ? 0 : -errno;
}

int fsAccess(const char* path, int mask) {
    if (int e = 0; failsNow(path, &e)) return failWith(e);
    if (mask & W_OK) return -EROFS;
    return ::access(sourcePath(path).c_str(), mask) == 0 ? 0 : -errno;
}

// Reads commands for as long as the file system is mounted. Opened for reading and writing,
// so that the last writer closing it is no end of file.
void controlLoop(std::string path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "slowfs: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    std::string pending;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(chunk, size_t(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            char rel[4096];
            double seconds = 0;
            long long number = 0;
            if (line == "reset") {
                counters.command(true);
            } else if (line == "gone" || line == "back") {
                faults.setGone(line == "gone");
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "eio %4095s %lld", rel, &number) == 2) {
                faults.set(relative(rel), [&](Faults::File& f) { f.eioAt = number; });
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "end %4095s %lld", rel, &number) == 2) {
                faults.set(relative(rel), [&](Faults::File& f) { f.endAt = number; });
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "short %4095s %lld", rel, &number) == 2 &&
                       number > 0) {
                faults.set(relative(rel), [&](Faults::File& f) { f.shortReads = number; });
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "vanish %4095s", rel) == 1) {
                faults.set(relative(rel), [](Faults::File& f) { f.vanishOnOpen = true; });
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "clear %4095s", rel) == 1) {
                faults.clear(relative(rel));
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "stall-reads %4095s %lf", rel, &seconds) == 2) {
                readStalls.set(relative(rel), seconds);
                counters.command(false);
            } else if (std::sscanf(line.c_str(), "stall %4095s %lf", rel, &seconds) == 2) {
                stalls.set(relative(rel), seconds);
                counters.command(false);
            } else if (!line.empty()) {
                std::fprintf(stderr, "slowfs: unknown command: %s\n", line.c_str());
            }
        }
    }
    ::close(fd);
}

bool parseCount(const char* text, double& out) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || v < 0) return false;
    if (*end == 'k') v *= 1e3, ++end;
    else if (*end == 'M') v *= 1e6, ++end;
    if (*end) return false;
    out = v;
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: slowfs [--open-delay-ms N] [--seek-delay-ms N] [--bytes-per-second N]\n"
                 "              [--control FIFO] [--stats FILE] [--log FILE]\n"
                 "              SOURCE MOUNTPOINT [FUSE OPTIONS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> fuseArgs{argv[0]};
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const auto take = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        double number = 0;
        if (arg == "--open-delay-ms" || arg == "--seek-delay-ms" || arg == "--bytes-per-second") {
            if (!take() || !parseCount(value.c_str(), number)) return usage();
            if (arg == "--open-delay-ms")
                settings.openDelay = nanoseconds(int64_t(number * 1e6));
            else if (arg == "--seek-delay-ms")
                settings.seekDelay = nanoseconds(int64_t(number * 1e6));
            else
                settings.bytesPerSecond = number;
        } else if (arg == "--control" || arg == "--stats" || arg == "--log") {
            if (!take()) return usage();
            (arg == "--control" ? settings.control : arg == "--stats" ? settings.stats
                                                                      : settings.log) = value;
        } else if (arg == "-o" && i + 1 < argc) {
            fuseArgs.push_back(arg);
            fuseArgs.push_back(argv[++i]);
        } else if (arg[0] == '-') {
            fuseArgs.push_back(argv[i]);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usage();
    char* real = ::realpath(positional[0].c_str(), nullptr);
    if (!real) {
        std::fprintf(stderr, "slowfs: %s: %s\n", positional[0].c_str(), std::strerror(errno));
        return 1;
    }
    settings.source = real;
    std::free(real);
    if (settings.source == "/") settings.source.clear();
    fuseArgs.push_back(positional[1]);
    fuseArgs.push_back("-f");  // the control thread would not survive going into the background
    fuseArgs.push_back("-o");
    fuseArgs.push_back("ro,fsname=slowfs,subtype=slowfs");

    if (!settings.control.empty()) {
        struct stat st {};
        if (::stat(settings.control.c_str(), &st) != 0 &&
            ::mkfifo(settings.control.c_str(), 0600) != 0) {
            std::fprintf(stderr, "slowfs: cannot make %s: %s\n", settings.control.c_str(),
                         std::strerror(errno));
            return 1;
        }
        std::thread(controlLoop, settings.control).detach();
    }
    if (!settings.log.empty()) {
        if (FILE* f = std::fopen(settings.log.c_str(), "w")) std::fclose(f);
    }
    counters.write();

    fuse_operations ops{};
    ops.init = fsInit;
    ops.getattr = fsGetattr;
    ops.readlink = fsReadlink;
    ops.readdir = fsReaddir;
    ops.open = fsOpen;
    ops.read = fsRead;
    ops.release = fsRelease;
    ops.statfs = fsStatfs;
    ops.access = fsAccess;

    std::vector<char*> cargs;
    for (std::string& a : fuseArgs) cargs.push_back(a.data());
    return fuse_main(int(cargs.size()), cargs.data(), &ops, nullptr);
}
