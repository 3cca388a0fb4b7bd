#pragma once

#include "common/Error.h"
#include "common/IniFile.h"

namespace dravix {

// What the author hears about the catalogue file itself, before anything in it: missing (with a
// file of a near name beside it, such as "CDIndex.inf.txt"), a folder, there but unreadable,
// empty, or read but holding no [Grupa], where the tree begins. Each says what to do; nothing is
// said of a file too large to read (reportHowRead tells that) or of a catalogue with [Grupa].
void reportCatalogueState(const IniFile& catalogue, DiagnosticSink& sink);

}  // namespace dravix
