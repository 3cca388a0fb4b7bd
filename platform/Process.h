#pragma once

namespace dravix::platform {

// Ends the process at once: no destructors, no exit handlers, and no waiting for the other
// threads, whatever they are doing (one may be inside a read that the medium holds up).
[[noreturn]] void endProcessNow(int status);

}  // namespace dravix::platform
