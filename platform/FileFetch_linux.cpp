#include "platform/FileFetch.h"

#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace dravix::platform {

namespace {

// A helper's command line: this program's name, then the role and the descriptor of its end of
// the socket. Nothing a person would type; nothing else is read from it.
constexpr char kHelperRole[] = "--dravix-medium-helper";
constexpr int kHelperFd = 3;

// ---- the protocol: every field written on its own, integers as 64-bit little-endian ----------

enum class Ask : uint8_t { File = 1, Launch = 2 };

constexpr uint64_t kMaxTextBytes = 1 << 20;

class Message {
  public:
    void u8(uint8_t v) { bytes_.append(char(v)); }
    void i64(int64_t v) {
        char le[8];
        qToLittleEndian<qint64>(v, le);
        bytes_.append(le, 8);
    }
    void text(const QString& s) { data(s.toUtf8()); }
    void data(const QByteArray& b) {
        i64(b.size());
        bytes_.append(b);
    }
    const QByteArray& bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
};

bool sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // No SIGPIPE when the other end has gone: that is an answer like any other.
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        p += sent;
        n -= size_t(sent);
    }
    return true;
}

bool send(int fd, const Message& m) {
    return sendAll(fd, m.bytes().constData(), size_t(m.bytes().size()));
}

// Reads fields as Message wrote them; once a field fails, every later one fails too. A field
// refused for its value (a count beyond its bound) fails the same way: the rest of the message
// is left unread, so the stream is out of step, and a helper whose answer failed is let go.
class Receiver {
  public:
    explicit Receiver(int fd) : fd_(fd) {}
    bool ok() const { return ok_; }
    void refuse() { ok_ = false; }
    uint8_t u8() {
        char c = 0;
        take(&c, 1);
        return uint8_t(c);
    }
    int64_t i64() {
        char le[8] = {};
        take(le, 8);
        return ok_ ? qFromLittleEndian<qint64>(le) : 0;
    }
    QByteArray data(uint64_t limit) {
        const int64_t n = i64();
        QByteArray out;
        if (!ok_ || n < 0 || uint64_t(n) > limit) {
            refuse();
            return out;
        }
        out.resize(qsizetype(n));
        take(out.data(), size_t(n));
        return ok_ ? out : QByteArray();
    }
    QString text() { return QString::fromUtf8(data(kMaxTextBytes)); }

  private:
    void take(char* p, size_t n) {
        while (ok_ && n > 0) {
            const ssize_t got = ::recv(fd_, p, n, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok_ = false;
            else {
                p += got;
                n -= size_t(got);
            }
        }
    }
    int fd_;
    bool ok_ = true;
};

void putRequest(Message& m, const ShellRequest& r) {
    m.text(r.verb);
    m.text(r.file);
    m.text(r.parameters);
    m.text(r.directory);
    m.i64(r.showCommand);
}

ShellRequest takeRequest(Receiver& in) {
    ShellRequest r;
    r.verb = in.text();
    r.file = in.text();
    r.parameters = in.text();
    r.directory = in.text();
    r.showCommand = int(in.i64());
    return r;
}

constexpr int64_t kMaxArguments = 64;

void putLaunch(Message& m, const std::optional<ProcessLaunch>& launch) {
    m.u8(launch ? 1 : 0);
    if (!launch) return;
    m.text(launch->program);
    m.i64(launch->arguments.size());
    for (const QString& a : launch->arguments) m.text(a);
    m.text(launch->workingDirectory);
    m.u8(launch->viaOpener ? 1 : 0);
}

std::optional<ProcessLaunch> takeLaunch(Receiver& in) {
    if (in.u8() == 0) return std::nullopt;
    ProcessLaunch launch;
    launch.program = in.text();
    const int64_t n = in.i64();
    if (n < 0 || n > kMaxArguments) {
        in.refuse();
        return std::nullopt;
    }
    for (int64_t i = 0; i < n; ++i) launch.arguments << in.text();
    launch.workingDirectory = in.text();
    launch.viaOpener = in.u8() != 0;
    return launch;
}

void putFile(Message& m, const FetchedFile& f) {
    m.i64(int64_t(f.status));
    m.u8(f.found.exists ? 1 : 0);
    m.u8(f.found.caseMismatch ? 1 : 0);
    m.i64(f.failedAt);
    m.text(f.found.path);
    m.data(f.bytes);
}

FetchedFile takeFile(Receiver& in, qint64 maxBytes) {
    FetchedFile f;
    const int64_t status = in.i64();
    f.found.exists = in.u8() != 0;
    f.found.caseMismatch = in.u8() != 0;
    f.failedAt = in.i64();
    f.found.path = in.text();
    f.bytes = in.data(uint64_t(std::max<qint64>(maxBytes, 0)));
    f.status = status >= int64_t(ReadStatus::Ok) && status <= int64_t(ReadStatus::IoError)
                   ? ReadStatus(status)
                   : ReadStatus::IoError;
    return f;
}

// ---- the helper's side -------------------------------------------------------------------

// The menu gone (closed, ended, killed) closes its end of the socket; a helper learns of it here
// even while its reading thread waits for the medium, and ends. Tied to the socket rather than
// to a parent's signal, which the system sends when the thread that started the helper ends,
// not the menu.
void watchForTheEnd(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    for (;;) {
        const int n = ::poll(&p, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) ::_exit(0);
    }
}

[[noreturn]] void serve(int fd) {
    try {
        std::thread(watchForTheEnd, fd).detach();
    } catch (const std::system_error&) {
        ::_exit(1);  // no watcher, no helper: the menu reads for itself
    }
    for (;;) {
        Receiver in(fd);
        const Ask ask = Ask(in.u8());
        Message out;
        if (ask == Ask::File) {
            const QString path = in.text();
            const int64_t maxBytes = in.i64();
            if (!in.ok()) break;
            putFile(out, fetchWholeFileHere(path, maxBytes));
        } else if (ask == Ask::Launch) {
            const ShellRequest request = takeRequest(in);
            if (!in.ok()) break;
            putLaunch(out, planLaunch(request));
        } else {
            break;
        }
        if (!send(fd, out)) break;
    }
    ::_exit(0);
}

// ---- the menu's side ---------------------------------------------------------------------

struct Helper {
    int fd = -1;  // -1: an empty place, filled when next needed
    pid_t pid = -1;
    bool busy = false;
};

// Helpers that died or broke off, at most this many, before the reads stay on the caller's
// threads for good: one that cannot live is not started again and again.
constexpr int kMaxFailures = 8;

std::mutex gMutex;
std::condition_variable gFreed;  // a helper is no longer busy
std::atomic<bool> gServeChecked{false};
std::atomic<bool> gFellBack{false};
int gAllowed = 0;
int gFailures = 0;
std::vector<Helper> gHelpers;
std::vector<pid_t> gUnreaped;  // ended, but not yet collected

// Collects whatever helpers have ended. A killed helper may still be inside a read the medium
// holds up; it is collected on a later call, never waited for.
void reapLocked() {
    gUnreaped.erase(std::remove_if(gUnreaped.begin(), gUnreaped.end(),
                                   [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
                    gUnreaped.end());
}

// Starts a helper: this program again, from its own file (even if that has gone from the
// medium meanwhile), with the helper's command line. Spawned, not forked: only the calling thread
// waits while the program is started, the menu's memory is not copied, and the helper begins
// from a clean start.
Helper spawnHelper() {
    Helper h;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return h;
    std::string name = "dravixcd-read", role = kHelperRole, fd = std::to_string(kHelperFd);
    char* argv[] = {name.data(), role.data(), fd.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kHelperFd);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return h;
    }
    h.fd = ends[0];
    h.pid = pid;
    return h;
}

// Takes an idle helper, or the place for a new one; while every allowed helper is busy, waits
// for one (a wait on the others' answers, which ending the process cuts short, never a read of
// the medium on this thread). -1 when none is allowed or too many have failed.
int claim() {
    std::unique_lock<std::mutex> lock(gMutex);
    for (;;) {
        reapLocked();
        if (gFailures >= kMaxFailures || gAllowed <= 0) return -1;
        for (size_t i = 0; i < gHelpers.size(); ++i) {
            if (!gHelpers[i].busy) {
                gHelpers[i].busy = true;
                return int(i);
            }
        }
        if (int(gHelpers.size()) < gAllowed) {
            gHelpers.push_back({-1, -1, true});
            return int(gHelpers.size()) - 1;
        }
        gFreed.wait(lock);
    }
}

// A helper that broke off is ended and its place emptied for a new one.
void dropLocked(Helper& h) {
    if (h.fd >= 0) ::close(h.fd);
    if (h.pid > 0) {
        ::kill(h.pid, SIGKILL);
        gUnreaped.push_back(h.pid);
    }
    h.fd = -1;
    h.pid = -1;
    ++gFailures;
    reapLocked();
}

// Sends a question to a helper and takes its answer with `take`; false when no helper could
// answer, after one that broke off was replaced once.
template <class Take>
bool askHelper(const Message& question, Take take) {
    const int which = claim();
    if (which < 0) return false;
    bool answered = false;
    for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
        Helper h;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            h = gHelpers[size_t(which)];
        }
        // Started with the lock let go: the other threads keep asking their own helpers.
        if (h.fd < 0) h = spawnHelper();
        if (h.fd >= 0) {
            Receiver in(h.fd);
            answered = send(h.fd, question) && (take(in), in.ok());
        }
        std::lock_guard<std::mutex> lock(gMutex);
        Helper& place = gHelpers[size_t(which)];
        place.fd = h.fd;
        place.pid = h.pid;
        if (!answered) {
            if (h.fd >= 0) dropLocked(place);
            else ++gFailures;  // could not even be started
            if (gFailures >= kMaxFailures) break;
        }
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gHelpers[size_t(which)].busy = false;
    gFreed.notify_all();
    return answered;
}

bool helpersAllowed() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gAllowed > 0;
}

}  // namespace

void serveIfFileFetcher(int argc, char** argv) {
    gServeChecked = true;
    if (argc != 3 || std::strcmp(argv[1], kHelperRole) != 0) return;
    // Started as a helper: only ever on the socket the menu handed over.
    const int fd = std::atoi(argv[2]);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) ::_exit(2);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    serve(fd);
}

bool useFileFetchers(int count) {
    if (!gServeChecked) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    gAllowed = std::max(0, count);
    return true;
}

bool fileFetchersFellBack() {
    return gFellBack;
}

FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes) {
    if (helpersAllowed()) {
        Message question;
        question.u8(uint8_t(Ask::File));
        question.text(cataloguePath);
        question.i64(maxBytes);
        FetchedFile f;
        if (askHelper(question, [&](Receiver& in) { f = takeFile(in, maxBytes); })) return f;
        gFellBack = true;
    }
    return fetchWholeFileHere(cataloguePath, maxBytes);
}

std::optional<ProcessLaunch> fetchLaunchPlan(const ShellRequest& request) {
    if (helpersAllowed()) {
        Message question;
        question.u8(uint8_t(Ask::Launch));
        putRequest(question, request);
        std::optional<ProcessLaunch> launch;
        if (askHelper(question, [&](Receiver& in) { launch = takeLaunch(in); })) return launch;
        gFellBack = true;
    }
    return planLaunch(request);
}

}  // namespace dravix::platform
