#pragma once

#include <QString>
#include <vector>

#include "common/Error.h"
#include "tools/check/IsoImage.h"

namespace dravix::check {

// Writes the entries into the folder `base` (made if need be), as a USB stick holds them: the
// files' dates and executable bits kept. Returns the bytes copied; the error names the file.
// `progress` is called with stage 0 as the files are copied; false stops it, and what the
// writer made is taken away again (an empty `base` that was there stays).
Result<qint64> writeFolder(const QString& base, const std::vector<DiscEntry>& entries,
                           const IsoProgress& progress);

}  // namespace dravix::check
