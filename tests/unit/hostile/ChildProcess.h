#pragma once

#include <QByteArray>
#include <functional>

namespace dravix::test::hostile {

// How a piece of work ended in a child process of its own: a crash there fails one case, not
// the whole binary, and the child's peak memory is its own.
struct ChildResult {
    bool exitedNormally = false;
    int exitCode = -1;
    int signal = 0;
    long peakRssKb = 0;
    QByteArray output;  // what the work returned

    QByteArray describe() const;  // "exit 0", "killed by signal 6 (Aborted)"
};

// Peak memory every hostile input must stay under, reader and all.
constexpr long kPeakRssCapKb = 2L * 1024 * 1024;

// Runs work in a forked child and waits for it, however long it takes: a hang is caught by
// the test's own timeout. Outside the address sanitizer the child's address space is also
// limited, so that a runaway allocation fails there instead of taking the machine's memory.
ChildResult runInChild(const std::function<QByteArray()>& work);

}  // namespace dravix::test::hostile
