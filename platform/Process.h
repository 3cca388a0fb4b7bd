#pragma once

#include <string>

namespace dravix::platform {

// Ends the process at once: no destructors, no exit handlers, and no waiting for the other
// threads, whatever they are doing (one may be inside a read that the medium holds up).
[[noreturn]] void endProcessNow(int status);

// Reads the program's loadable part through once, in order, on the calling thread, before it
// is needed. Run from a disc, the pages start-up touches would otherwise come one at a time as
// they are first used, each costing the drive a seek.
void readOwnProgramAhead();

// Started from a medium that can go away while the program runs (a disc, a stick, a network
// share), or through the system's program loader, the program goes on from a copy of itself in
// memory: otherwise a page it has to read again after the medium went kills it. The copy is
// read in one pass, in order, and started in this process's place with the same command line;
// this returns only when the program goes on from where it is (a local disk, the copy itself,
// or a copy that could not be made). `envp` is the environment the system gave the process
// (null: the C library's, once it is set up). Only the first call does anything;
// DRAVIX_FIRST_THING makes it before the program's static constructors run. The disc's Linux
// menu comes as a launcher that starts the program from a memory file already
// (app/linux-launcher): this is for the program started as it is.
void runFromMemoryIfRemovable(char** argv, char** envp = nullptr);

#ifdef __linux__
// The program's own static constructors (a static Qt has hundreds, all over the file) would
// each bring in a page of the program from the disc, a seek each, before main(): the copy is
// made first, from the list of functions the system runs before any constructor.
#define DRAVIX_FIRST_THING                                                                \
    [[gnu::used, gnu::section(".preinit_array")]] static void (*const dravixFirstThing)( \
        int, char**, char**) = [](int, char** argv, char** envp) {                       \
        dravix::platform::runFromMemoryIfRemovable(argv, envp);                          \
    };
#else
#define DRAVIX_FIRST_THING  // Windows copies the program itself (run-from-swap)
#endif

// The application folder: the one the program was told at start (by autorun.sh, or by the
// program itself for its copy in memory), or else the folder of its own file, however it was
// started. Empty where the system says nothing of it (Windows: Qt's own answer holds there).
std::string programFolder();

// Lets the memory of pictures the menu has let go serve the next ones. The menu decodes a few
// pictures of a window's size at start and one picture after another as the person moves
// through the tree; the C library would otherwise map each block of a picture's size afresh and
// hand it back when freed, so the next one faults its pages in again.
void keepPictureMemory();

}  // namespace dravix::platform
