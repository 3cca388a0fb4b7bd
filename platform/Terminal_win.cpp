#include "platform/Terminal.h"

#include <conio.h>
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

bool consoleClosesAtExit() {
    DWORD ids[2];
    DWORD mode;
    return GetConsoleProcessList(ids, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

void waitForKey(const char* prompt) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    // A key read as two codes (arrows, function keys) is one key.
    const int key = _getch();
    if (key == 0 || key == 0xE0) _getch();
}

}  // namespace dravix::platform
