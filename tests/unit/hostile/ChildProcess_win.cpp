// Windows has no fork: the work runs in this process. A crash then ends the whole binary rather
// than one case (CTest still reports it), and the peak is the process's own working set, which
// only grows, so every case is held to the cap from the start of the binary.
#include "ChildProcess.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>

#include <exception>

namespace dravix::test::hostile {

QByteArray ChildResult::describe() const {
    if (exitedNormally) return "exit " + QByteArray::number(exitCode);
    return "ended abnormally";
}

ChildResult runInChild(const std::function<QByteArray()>& work) {
    ChildResult r;
    r.exitedNormally = true;
    try {
        r.output = work();
        r.exitCode = 0;
    } catch (const std::exception& e) {
        r.output = QByteArray("exception: ") + e.what();
        r.exitCode = 3;
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        r.peakRssKb = long(counters.PeakWorkingSetSize / 1024);
    return r;
}

}  // namespace dravix::test::hostile
