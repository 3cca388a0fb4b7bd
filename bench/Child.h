#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Measurements that need a process of their own: the child reports on its standard output,
// one "name value" pair a line; the parent starts it and reads the pairs.
namespace bench::child {

int64_t monotonicNs();

// Child side.
void report(const char* name, int64_t value);
// The moment being measured: "cpu_ns" (processor time used so far, exec and loading
// included) and "done" (the monotonic clock).
void reportDone();
int64_t statusKb(const char* field);  // a "VmRSS"-style field of /proc/self/status; -1 if none

// Parent side.
struct Run {
    bool ok = false;
    QString error;        // why it failed: could not start, exit status, missing output
    int64_t startNs = 0;  // monotonic time just before the process was started
    QByteArray output;
    int64_t value(const char* name) const;  // the last reported value; -1 if none
};
// Starts program with arguments, waits for it to end, collects its output.
Run run(const QString& program, const QStringList& arguments);

}  // namespace bench::child
