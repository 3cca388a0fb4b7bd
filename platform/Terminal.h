#pragma once

namespace dravix::platform {

// Whether the standard error stream is a terminal a person watches (not a file or a pipe).
bool stderrIsTerminal();

// Local time becomes UTC for the rest of the process: what the C library writes as local
// time (the disc image's file dates) is then the same on every machine.
void useUtcAsLocalTime();

}  // namespace dravix::platform
