#include "platform/FileFetch.h"

namespace dravix::platform {

// No helpers here: TerminateProcess ends the menu with its reading threads, and the system
// cancels a read a thread of it still had pending.
FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes) {
    return fetchWholeFileHere(cataloguePath, maxBytes);
}

void serveIfFileFetcher(int, char**) {}

bool useFileFetchers(int) {
    return true;
}

bool fileFetchersFellBack() {
    return false;
}

}  // namespace dravix::platform
