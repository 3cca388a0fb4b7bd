/*
 * Times and measures a program in a process of its own. The child prints name-value pairs to
 * standard output; the parent's run() spawns it with that output on a pipe, gathers the text until
 * the pipe closes, reaps the child, and leaves value() to search the text. Only exit code 0 sets
 * ok.
 */
#include "Child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench::child {

// CLOCK_MONOTONIC is shared by all processes of the machine, so a child's "done" minus the
// parent's startNs is a valid elapsed time.
int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void report(const char* name, int64_t value) {
    std::printf("%s %lld\n", name, static_cast<long long>(value));
    // A pipe makes stdout fully buffered, and a child that leaves through _Exit never flushes it.
    std::fflush(stdout);
}

void reportDone() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    report("cpu_ns", int64_t(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec);
    report("done", monotonicNs());
}

int64_t statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith(prefix)) continue;
        bool ok = false;
        // "VmRSS:   5120 kB" loses its prefix and padding, then splits at the space to give 5120.
        const qint64 kb = line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kb : -1;
    }
    return -1;
}

int64_t Run::value(const char* name) const {
    int64_t v = -1;
    const QByteArray key(name);
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // No early exit: with "done 5" and later "done 9" the result is 9.
        if (parts.size() == 2 && parts[0] == key) v = parts[1].toLongLong();
    }
    return v;
}

Run run(const QString& program, const QStringList& arguments) {
    Run r;
    std::vector<std::string> strings{program.toStdString()};
    for (const QString& a : arguments) strings.push_back(a.toStdString());
    std::vector<char*> argv;
    // Pointers are taken only once strings is complete, as growth could move the characters.
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        r.error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    r.startNs = monotonicNs();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read() never reports end of file.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        r.error = QStringLiteral("cannot start %1: %2")
                      .arg(program, QString::fromLocal8Bit(std::strerror(rc)));
        return r;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            r.output.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    // Waiting comes after draining, since a child blocked on a full pipe would never exit.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = QStringLiteral("%1 ended with status %2").arg(program).arg(status);
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace bench::child
