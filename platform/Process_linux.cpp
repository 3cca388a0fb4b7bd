#include "platform/Process.h"

#include <unistd.h>

namespace dravix::platform {

// _exit ends every thread of the process; one waiting in a read on a FUSE or network file
// system is woken by it, as by any fatal signal.
void endProcessNow(int status) {
    ::_exit(status);
}

}  // namespace dravix::platform
