#pragma once

namespace dravix::platform {

// Ends the process at once: no destructors, no exit handlers, and no waiting for the other
// threads, whatever they are doing (one may be inside a read that the medium holds up).
[[noreturn]] void endProcessNow(int status);

// Asks the system to read the whole program file in one go, in the background. Run from a disc,
// the pages start-up touches would otherwise come one at a time as they are first used, each
// costing the drive a seek.
void readOwnProgramAhead();

}  // namespace dravix::platform
