#include "platform/Process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace dravix::platform {

// Not ExitProcess: it ends the other threads wherever they are and then runs every DLL's
// detach code, which can wait for a lock a killed thread held (a reader's heap lock, say).
// TerminateProcess runs no code of the process; the system closes its windows and handles,
// and a read still pending on a drive is cancelled with the thread.
void endProcessNow(int status) {
    TerminateProcess(GetCurrentProcess(), UINT(status));
    // TerminateProcess on the own process does not return; should it, this does not either.
    ExitProcess(UINT(status));
}

// Windows does this itself: dravixcd.exe is marked to run from swap (scripts/windows/pe-swaprun),
// so when it is started from a disc or the network the loader copies the whole file into memory
// in one sequential pass before it runs, as the Linux menu's read-through does, and the disc can
// be taken out while the menu is open.
void readOwnProgramAhead() {}
void runFromMemoryIfRemovable(char**, char**) {}
std::string programFolder() {
    return {};
}

// The Windows heap keeps and reuses what is freed by itself.
void keepPictureMemory() {}

}  // namespace dravix::platform
