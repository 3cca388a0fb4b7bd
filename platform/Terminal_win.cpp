#include "platform/Terminal.h"

#include <io.h>
#include <windows.h>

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

void writeToParentConsole() {
    // A handle given by the parent (a pipe, a file) is kept.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) std::freopen("CONOUT$", "w", stdout);
}

}  // namespace dravix::platform
