#pragma once

#include <QString>
#include <optional>

#include "platform/ShellService.h"

namespace dravix {

// The one shell request a launch target asks for: P is the command path, Q the parameter
// path (a document), both already resolved. Nothing when both are empty.
std::optional<platform::ShellRequest> buildLaunchRequest(const QString& P, const QString& Q);

// Hands the launch target's request to the shell. The result is not examined and nothing is
// shown, whatever the shell does.
void procPokreni(const QString& P, const QString& Q);

}  // namespace dravix
