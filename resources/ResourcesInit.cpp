// The built-in pictures are compiled into the windows' library (dravix_ui), a static library in
// which nothing names them, so a linker would leave them out of the program. This file is
// compiled into every target that links that library and registers them before main() runs.
#include <QtGlobal>

static bool registerBuiltinPictures() {
    Q_INIT_RESOURCE(resources);
    return true;
}

namespace {
[[maybe_unused]] const bool registered = registerBuiltinPictures();
}  // namespace
