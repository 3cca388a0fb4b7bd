/*
 * Forks, has the child send the work's bytes through a pipe, and builds the result from those
 * bytes and the wait status. The parent drains the pipe before it reaps the child: waiting first
 * would leave both stuck once the output filled the pipe.
 */
#include "ChildProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#define DRAVIX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVIX_UNDER_ASAN 1
#endif
#endif

namespace dravix::test::hostile {

namespace {

// A pipe may take only part of the bytes, so this goes on from where the last write stopped; an
// error other than EINTR drops the rest.
void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

}  // namespace

QByteArray ChildResult::describe() const {
    if (exitedNormally) return "exit " + QByteArray::number(exitCode);
    return "killed by signal " + QByteArray::number(signal) + " (" + ::strsignal(signal) + ")";
}

ChildResult runInChild(const std::function<QByteArray()>& work) {
    ChildResult r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::close(fds[0]);
#ifndef DRAVIX_UNDER_ASAN
        // 3 * 2097152 KB * 1024 is 6 GiB, above the 2 GiB cap because address space also counts
        // mapped pages never touched.
        const rlim_t limit = rlim_t(3) * kPeakRssCapKb * 1024;
        const rlimit as{limit, limit};
        ::setrlimit(RLIMIT_AS, &as);
#endif
        int code = 0;
        try {
            writeAll(fds[1], work());
        } catch (const std::exception& e) {
            // The message takes the output's place; exit code 3 marks it.
            writeAll(fds[1], QByteArray("exception: ") + e.what());
            code = 3;
        }
        ::close(fds[1]);
        ::_exit(code);  // no atexit handlers, no leak report, nothing of the parent's
    }
    ::close(fds[1]);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own usage, not a total over all children.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.exitedNormally = WIFEXITED(status);
    r.exitCode = r.exitedNormally ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.peakRssKb = usage.ru_maxrss;
    return r;
}

}  // namespace dravix::test::hostile
