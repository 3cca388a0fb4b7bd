#include "platform/FileFetch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace dravix::platform {

namespace {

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

}  // namespace

void startFileFetchers(int count) {
    std::lock_guard<std::mutex> lock(gMutex);
    const pid_t menu = ::getpid();
    for (int i = 0; i < count; ++i) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        if (pid == 0) {
            // Killed when the menu ends; one waiting inside a read dies as soon as the medium
            // lets it go.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != menu) ::_exit(0);
            ::prctl(PR_SET_NAME, "dravixcd-read");
            ::close(ends[0]);
            for (const Helper& h : gHelpers) ::close(h.fd);
            serve(ends[1]);
        }
        ::close(ends[1]);
        gHelpers.push_back({ends[0], false});
    }
}

FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes) {
    size_t which = 0;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        for (size_t i = 0; i < gHelpers.size() && fd < 0; ++i) {
            if (gHelpers[i].fd >= 0 && !gHelpers[i].busy) {
                gHelpers[i].busy = true;
                fd = gHelpers[i].fd;
                which = i;
            }
        }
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
