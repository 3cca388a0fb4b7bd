#include "platform/ShellService.h"

namespace dravix::platform {

namespace {
ShellService* installed = nullptr;
}

ShellService& shellService() {
    return installed ? *installed : nativeShellService();
}

void setShellService(ShellService* service) {
    installed = service;
}

std::optional<QString> quotedArgument(const QString& parameters) {
    const QChar quote = QLatin1Char('"');
    // Only the outer pair counts: quotes inside belong to the text, as the launch step never
    // escapes them.
    if (parameters.size() < 2 || parameters.front() != quote || parameters.back() != quote)
        return std::nullopt;
    return parameters.mid(1, parameters.size() - 2);
}

}  // namespace dravix::platform
