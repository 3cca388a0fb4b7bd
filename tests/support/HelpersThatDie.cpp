// Preloaded into the author tool by a test: a reading helper (the tool started again with the
// helper's command line) ends before it serves a single read, as one the system kills at once
// would. The tool itself runs as it always does.
#include <unistd.h>
#include <cstdio>
#include <cstring>

__attribute__((constructor)) static void endIfReadingHelper(void) {
    char line[4096];
    FILE* f = fopen("/proc/self/cmdline", "rb");
    if (!f) return;
    const size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = '\0';
    const size_t first = strlen(line) + 1;  // the arguments are separated by NULs
    if (first < n && strcmp(line + first, "--dravix-medium-helper") == 0) _exit(3);
}
