/*
 * Checks stderr through the C runtime, whose environment copy _putenv changes before _tzset reads
 * it.
 */
#include "platform/Terminal.h"

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dravix::platform {

bool stderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

void useUtcAsLocalTime() {
    _putenv("TZ=UTC0");
    _tzset();
}

}  // namespace dravix::platform
