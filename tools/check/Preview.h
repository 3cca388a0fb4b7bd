#pragma once

#include <QString>

namespace dravix::check {

// --preview: the real menu on the application folder, reloading in place whenever the author
// saves one of its files, with the problems dravixcd-check finds in a window beside it.
// editor: --editor's value (empty: VISUAL, then EDITOR).
int runPreview(char** argv, const QString& appFolder, const QString& editor);

}  // namespace dravix::check
