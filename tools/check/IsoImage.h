#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "common/Error.h"

class QFile;

namespace dravix::check {

// One file or folder of a disc as it goes onto the medium.
struct DiscEntry {
    QString path;  // on the disc, "/"-separated, no leading "/": "Menu/CDIndex.inf"
    bool folder = false;
    QString source;      // native file to copy; empty for a file made here (`content`)
    QByteArray content;  // a file made here: autorun.inf, autorun.sh
    qint64 size = 0;
    qint64 mtime = 0;  // seconds since 1970, UTC
    int mode = 0644;   // what Rock Ridge records
};

struct IsoSettings {
    QString volumeId;     // already within ISO 9660's rules
    qint64 time = 0;      // the volume's own dates and the root folder's
    bool level3 = false;  // a file of 4 GiB or more: it is written in several extents
};

// Where the writing is: `stage` 0 while the files are read in, 1 while the image is written
// out. Return false to stop.
using IsoProgress = std::function<bool(int stage, qint64 done)>;

// Writes an ISO 9660 image with Joliet and Rock Ridge into `out` (open for reading and
// writing, empty), the entries in the order given (folders before what they hold). The
// image depends only on the entries and the settings: the writer's own clock is put out of it.
// Returns the image's size. The C library's character set is the process's own again after.
Result<qint64> writeIso(QFile& out, const std::vector<DiscEntry>& entries,
                        const IsoSettings& settings, const IsoProgress& progress);

// A rough size of the image before it is written, for the medium check.
qint64 estimateIsoSize(const std::vector<DiscEntry>& entries);

// The dates the writer takes from its clock (the volume's, and the root folder's, which no
// file gives) set to `time` instead, in an image written by writeIso. Exposed for the tests.
// Returns how many folder records it set; a record that does not hold what it says is an error.
Result<int> settleIsoTimes(QFile& image, qint64 time);

}  // namespace dravix::check
