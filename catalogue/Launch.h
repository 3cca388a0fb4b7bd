#pragma once

#include <QString>
#include <optional>

#include "platform/ShellService.h"

namespace dravix {

struct TMyRec;

// What launching an entry opens: its command and its document, resolved against the content
// root; each empty when the entry names none.
struct LaunchTarget {
    QString P;  // command
    QString Q;  // document
};
LaunchTarget launchTargetOf(const QString& appPath, const TMyRec* record);

// The one shell request a launch target asks for: P is the command path, Q the parameter
// path (a document), both already resolved. Nothing when both are empty.
std::optional<platform::ShellRequest> buildLaunchRequest(const QString& P, const QString& Q);

// Hands the launch target's request to the shell. The result is not examined and nothing is
// shown, whatever the shell does.
void procPokreni(const QString& P, const QString& Q);

}  // namespace dravix
