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

// Finds and reads a file, at most maxBytes of it. Where helper processes run (Linux, once
// startFileFetchers has started them), one of them reads the medium and hands the bytes over:
// a read that the medium holds up keeps that helper, never this process, from ending, since a
// thread waiting inside such a read cannot be ended with its process. Otherwise, and when no
// helper is free, it is read here.
FetchedFile fetchWholeFile(const QString& cataloguePath, qint64 maxBytes);

// The same, always on the calling thread.
FetchedFile fetchWholeFileHere(const QString& cataloguePath, qint64 maxBytes);

// Starts `count` helper processes, each serving one read at a time. Linux forks them, so call it
// first thing in main(), while the process still has one thread and nothing to copy; they end
// with this process. Elsewhere it does nothing: on Windows, ending the process ends its threads
// whatever they wait for.
void startFileFetchers(int count);

}  // namespace dravix::platform
