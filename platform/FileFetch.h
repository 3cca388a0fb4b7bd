#pragma once

#include <QByteArray>
#include <QString>

#include "platform/NativePath.h"

namespace dravix::platform {

// A file named in the catalogue's form, found (lookupNative) and read whole (readWholeFile).
struct FetchedFile {
    NativeLookup found;
    ReadStatus status = ReadStatus::NotFound;  // NotFound as well when it was not found
    QByteArray bytes;
};

// Finds and reads a file, at most maxBytes of it. Once useFileFetchers has allowed them (Linux),
// a helper process reads the medium and hands the bytes over: a thread waiting inside a read that
// the medium holds up cannot be ended with its process, and so keeps a closed program from
// ending; a helper waiting there keeps only itself. A helper is started the first time it is
// needed, by the thread that needs it; one serves one read at a time. Otherwise, and when no
// helper can be had, the file is read on the calling thread.
FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes);

// The same, always on the calling thread.
FetchedFile fetchWholeFileHere(const QString& cataloguePath, qint64 maxBytes);

// A helper is this same program started again. First thing in main(): a process started as a
// helper serves the program that started it and never returns; any other returns at once.
void serveIfFileFetcher();

// Allows up to `count` helpers, started when first needed (Linux; elsewhere nothing: on
// Windows, ending the process ends its threads whatever they wait for). The program must call
// serveIfFileFetcher first thing in its main().
void useFileFetchers(int count);

}  // namespace dravix::platform
