#pragma once

#include <functional>

namespace dravix::platform {

// Runs `connect`, in which the accessibility layer reaches for the desktop's session bus, so
// that no bus is started for the menu where the desktop has none. The D-Bus library would
// otherwise start one itself (autolaunch), which outlives the menu and writes into the home
// folder; a menu on a disc leaves nothing behind. With a session bus, accessibility works as
// ever; without one it is skipped without a word. What the menu starts later (the programs and
// documents of the disc) sees the environment as it was.
void withoutBusAutolaunch(const std::function<void()>& connect);

}  // namespace dravix::platform
