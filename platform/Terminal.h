#pragma once

namespace dravix::platform {

// Whether the standard error stream is a terminal a person watches (not a file or a pipe).
bool stderrIsTerminal();

// Local time becomes UTC for the rest of the process: what the C library writes as local
// time (the disc image's file dates) is then the same on every machine.
void useUtcAsLocalTime();

// A windowed program's standard output, where it was given none (started at a prompt, not
// redirected), goes to the console of the program that started it: what it prints there
// (--version) is read at the prompt. Nothing on Linux, where it is there already.
void writeToParentConsole();

// Whether the console the program writes to is its own and closes when it ends: a console
// program started from Explorer (a double-click, or a folder dropped on it) gets a window
// that would vanish before its words can be read. Never when it was started from a prompt
// (the console has other programs too) or with its input or output redirected; never on Linux.
bool consoleClosesAtExit();

// Writes the prompt on standard output and waits for a key on the console.
void waitForKey(const char* prompt);

}  // namespace dravix::platform
