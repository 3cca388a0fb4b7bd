#include "platform/FileFetch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace dravix::platform {

namespace {

// How a helper knows it is one: the menu's process id, and its end of the socket on this
// descriptor.
constexpr char kHelperVariable[] = "DRAVIX_MEDIUM_HELPER";
constexpr int kHelperFd = 3;

bool sendAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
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

bool receiveAll(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool sendBytes(int fd, const QByteArray& bytes) {
    const uint64_t n = uint64_t(bytes.size());
    return sendAll(fd, &n, sizeof n) && sendAll(fd, bytes.constData(), size_t(n));
}

bool receiveBytes(int fd, QByteArray* bytes, uint64_t limit) {
    uint64_t n = 0;
    if (!receiveAll(fd, &n, sizeof n) || n > limit) return false;
    bytes->resize(qsizetype(n));
    return receiveAll(fd, bytes->data(), size_t(n));
}

// What a helper answers before the native path and the bytes.
struct ReplyHead {
    int32_t status;
    uint8_t exists;
    uint8_t caseMismatch;
};

constexpr uint64_t kMaxPathBytes = 1 << 20;

// A helper's life: a path and a size limit in, the file out, until the menu goes.
[[noreturn]] void serve(int fd) {
    for (;;) {
        QByteArray path;
        int64_t maxBytes = 0;
        if (!receiveBytes(fd, &path, kMaxPathBytes) || !receiveAll(fd, &maxBytes, sizeof maxBytes))
            ::_exit(0);
        const FetchedFile f = fetchWholeFileHere(QString::fromUtf8(path), maxBytes);
        const ReplyHead head{int32_t(f.status), f.found.exists, f.found.caseMismatch};
        if (!sendAll(fd, &head, sizeof head) || !sendBytes(fd, f.found.path.toUtf8()) ||
            !sendBytes(fd, f.bytes))
            ::_exit(0);
    }
}

struct Helper {
    int fd = -1;  // -1 once it has failed
    bool busy = false;
};

std::mutex gMutex;
int gAllowed = 0;
std::string gProgram;  // this program, as the kernel knows it
std::vector<Helper> gHelpers;

bool askHelper(int fd, const QString& cataloguePath, qint64 maxBytes, FetchedFile* out) {
    const int64_t limit = maxBytes;
    if (!sendBytes(fd, cataloguePath.toUtf8()) || !sendAll(fd, &limit, sizeof limit)) return false;
    ReplyHead head{};
    QByteArray path;
    if (!receiveAll(fd, &head, sizeof head) || !receiveBytes(fd, &path, kMaxPathBytes) ||
        !receiveBytes(fd, &out->bytes, uint64_t(std::max<qint64>(maxBytes, 0))))
        return false;
    out->status = ReadStatus(head.status);
    out->found.exists = head.exists != 0;
    out->found.caseMismatch = head.caseMismatch != 0;
    out->found.path = QString::fromUtf8(path);
    return true;
}

// Starts a helper: this program again, told by its environment to serve the socket. Spawned,
// not forked: only the calling thread waits while the program is started, the menu's memory is
// not copied, and the helper begins from a clean start. Returns the menu's end, or -1.
int spawnHelper(const std::string& program) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kHelperVariable, sizeof kHelperVariable - 1) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(kHelperVariable) + "=" + std::to_string(::getpid()));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = "dravixcd-read";
    char* argv[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kHelperFd);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return -1;
    }
    // Reaped by nobody while the menu runs; a helper ends with it.
    return ends[0];
}

}  // namespace

void serveIfFileFetcher() {
    const char* menu = std::getenv(kHelperVariable);
    if (!menu) return;
    // Started as a helper: ends with the menu (at once, or when a read the medium holds up lets
    // it go) and when the menu closes the socket.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct stat st {};
    if (std::to_string(::getppid()) != menu || ::fstat(kHelperFd, &st) != 0 ||
        !S_ISSOCK(st.st_mode))
        ::_exit(0);
    serve(kHelperFd);
}

void useFileFetchers(int count) {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(gMutex);
    gProgram.assign(path, size_t(n));
    gAllowed = count;
}

FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes) {
    size_t which = 0;
    int fd = -1;
    bool spawn = false;
    std::string program;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (size_t i = 0; i < gHelpers.size() && fd < 0; ++i) {
            if (gHelpers[i].fd >= 0 && !gHelpers[i].busy) {
                gHelpers[i].busy = true;
                fd = gHelpers[i].fd;
                which = i;
            }
        }
        if (fd < 0 && int(gHelpers.size()) < gAllowed) {
            // Its place is taken now; it is filled in below, with the lock let go.
            spawn = true;
            which = gHelpers.size();
            gHelpers.push_back({-1, true});
            program = gProgram;
        }
    }
    if (spawn) {
        fd = spawnHelper(program);
        std::lock_guard<std::mutex> lock(gMutex);
        gHelpers[which].fd = fd;
        if (fd < 0) gHelpers[which].busy = false;
    }
    if (fd < 0) return fetchWholeFileHere(cataloguePath, maxBytes);
    FetchedFile f;
    const bool answered = askHelper(fd, cataloguePath, maxBytes, &f);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gHelpers[which].busy = false;
        if (!answered) {
            // A helper that broke off is not asked again.
            ::close(fd);
            gHelpers[which].fd = -1;
        }
    }
    return answered ? f : fetchWholeFileHere(cataloguePath, maxBytes);
}

}  // namespace dravix::platform
