#include "platform/SessionBus.h"

namespace dravix::platform {

// Windows has no session bus to start: accessibility goes through UI Automation.
void withoutBusAutolaunch(const std::function<void()>& connect) {
    connect();
}

}  // namespace dravix::platform
