#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

#include "platform/SessionBus.h"

namespace dravix::platform {

namespace {

constexpr char kAddress[] = "DBUS_SESSION_BUS_ADDRESS";

// Where the D-Bus library looks before it starts a bus of its own: the address in the
// environment, then the user's bus socket in the runtime folder.
bool sessionBusExists() {
    if (!qEnvironmentVariableIsEmpty(kAddress)) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    struct stat st {};
    return ::stat((runtime + "/bus").constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void withoutBusAutolaunch(const std::function<void()>& connect) {
    if (sessionBusExists()) {
        connect();
        return;
    }
    const bool wasSet = qEnvironmentVariableIsSet(kAddress);
    const QByteArray was = qgetenv(kAddress);
    // An address where no bus can answer: the library tries it, fails at once and, having an
    // address, never autolaunches. It keeps the address it read for the rest of the process.
    qputenv(kAddress, "unix:path=/dev/null");
    connect();
    if (wasSet)
        qputenv(kAddress, was);
    else
        qunsetenv(kAddress);
}

}  // namespace dravix::platform
