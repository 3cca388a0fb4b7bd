#pragma once

namespace dravix::platform {

// Ends the process at once: no destructors, no exit handlers, and no waiting for the other
// threads, whatever they are doing (one may be inside a read that the medium holds up).
[[noreturn]] void endProcessNow(int status);

// Asks the system to read the whole program file in one go, in the background. Run from a disc,
// the pages start-up touches would otherwise come one at a time as they are first used, each
// costing the drive a seek.
void readOwnProgramAhead();

// Lets the memory of pictures the menu has let go serve the next ones. The menu decodes a few
// pictures of a window's size at start and one picture after another as the person moves
// through the tree; the C library would otherwise map each block of a picture's size afresh and
// hand it back when freed, so the next one faults its pages in again.
void keepPictureMemory();

}  // namespace dravix::platform
