/*
 * Looks the path up, then reads the file found; a failed lookup leaves the status at NotFound.
 */
#include "platform/FileFetch.h"

namespace dravix::platform {

FetchedFile fetchWholeFileHere(const QString& cataloguePath, qint64 maxBytes) {
    FetchedFile f;
    f.found = lookupNative(cataloguePath);
    if (f.found.exists) f.status = readWholeFile(f.found.path, maxBytes, &f.bytes, &f.failedAt);
    return f;
}

}  // namespace dravix::platform
