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

// The Windows program holds all of Qt (about 21 MB) of which start-up touches a small part:
// reading all of it from a CD would cost more than the seeks it saves.
void readOwnProgramAhead() {}

}  // namespace dravix::platform
