#include "ui/ErrorGuard.h"

namespace dravix {

namespace {
CaughtErrorHook& hook() {
    static CaughtErrorHook h;
    return h;
}
}  // namespace

void setCaughtErrorHook(CaughtErrorHook h) {
    hook() = std::move(h);
}

namespace detail {

CaughtError reportCaught(QString handler, QString message, std::optional<Error> error) noexcept {
    CaughtError caught{std::move(handler), std::move(message), std::move(error)};
    if (hook()) {
        // A failing hook must not break the promise that nothing reaches the event loop.
        try {
            hook()(caught);
        } catch (...) {
        }
    }
    return caught;
}

}  // namespace detail
}  // namespace dravix
