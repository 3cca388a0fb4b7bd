// A program whose main() forgets to offer itself as a reading helper: asking for helpers must be
// refused, and reads done here, rather than copies of this program started as helpers that would
// run it from the top. Exit 0 when that is so; the file to read is the argument.
#include <sys/wait.h>

#include <QString>
#include <cstdio>

#include "platform/FileFetch.h"

int main(int argc, char** argv) {
    using namespace dravix::platform;
    if (argc != 2) return 2;
    if (useFileFetchers(2)) {
        std::puts("helpers allowed without serving");
        return 1;
    }
    const FetchedFile f = fetchWholeFile(QString::fromLocal8Bit(argv[1]).replace('/', '\\'), 100);
    if (f.status != ReadStatus::Ok || f.bytes != "abc") {
        std::puts("the file was not read here");
        return 1;
    }
    // Nothing was started: there is no child to collect.
    if (::waitpid(-1, nullptr, WNOHANG) != -1) {
        std::puts("a helper was started");
        return 1;
    }
    return 0;
}
