#pragma once

namespace dravix {

// The layouts name MS Sans Serif, Verdana and Arial. Where a family is missing, Qt is told to
// draw it with a metric-compatible free font instead; an installed family is still drawn with
// itself. Call once, after the application object exists and before any window is built.
void installFontSubstitutions();

}  // namespace dravix
