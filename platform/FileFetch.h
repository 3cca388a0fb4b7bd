#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/NativePath.h"
#include "platform/ShellService.h"

namespace dravix::platform {

// A file named in the catalogue's form, found (lookupNative) and read whole (readWholeFile).
struct FetchedFile {
    NativeLookup found;
    ReadStatus status = ReadStatus::NotFound;  // NotFound as well when it was not found
    QByteArray bytes;
    qint64 failedAt = -1;  // IoError: the first byte that could not be read; -1 when unknown
};

// Finds and reads a file, at most maxBytes of it. Once useFileFetchers has allowed them (Linux),
// a helper process reads the medium and hands the bytes over: a thread waiting inside a read that
// the medium holds up cannot be ended with its process, and so keeps a closed program from
// ending; a helper waiting there keeps only itself. A helper is started the first time it is
// needed, by the thread that needs it; one serves one read at a time, and one that has died is
// replaced. When no helper can be had the file is read on the calling thread, and
// fileFetchersFellBack() says so from then on.
FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes);

// The same, always on the calling thread.
FetchedFile fetchWholeFileHere(const QString& cataloguePath, qint64 maxBytes);

#ifndef _WIN32
// What opening a file would start (planLaunch), worked out by a helper as fetchWholeFile reads:
// finding the command and the document and looking at the command's first bytes all read the
// medium. The calling thread waits for the helper's answer, never for the medium itself.
std::optional<ProcessLaunch> fetchLaunchPlan(const ShellRequest& request);
#endif

// A helper is this same program started again with a command line of its own. First thing in
// main(), before anything else runs: a process started as a helper serves the program that
// started it and never returns; any other returns at once.
void serveIfFileFetcher(int argc, char** argv);

// Allows up to `count` helpers, started when first needed (Linux; elsewhere nothing: on
// Windows, ending the process ends its threads whatever they wait for). Refused (false, and no
// helper ever started) unless serveIfFileFetcher ran first: a program that would not serve would
// start copies of itself as its helpers.
bool useFileFetchers(int count);

// Whether a read meant for a helper was done on the calling thread because no helper could be
// had (none could be started, or each one died): the author tool tells of it.
bool fileFetchersFellBack();

}  // namespace dravix::platform
