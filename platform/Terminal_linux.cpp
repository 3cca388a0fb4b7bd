/*
 * Implements the terminal functions with POSIX calls; the console-window ones have nothing to do
 * here.
 */
#include "platform/Terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace dravix::platform {

bool stderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void useUtcAsLocalTime() {
    // The 1 overwrites an inherited TZ; tzset then reads it, so this must come first.
    setenv("TZ", "UTC0", 1);
    tzset();
}

void writeToParentConsole() {}

bool consoleClosesAtExit() {
    return false;
}

void waitForKey(const char*) {}

}  // namespace dravix::platform
