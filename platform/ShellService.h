#pragma once

#include <QString>

namespace dravix::platform {

// One request to open a file through the desktop, in the shape of the Windows shell's own call.
struct ShellRequest {
    QString verb;        // "Open"
    QString file;        // catalogue (backslash) form
    QString parameters;  // empty for none
    QString directory;   // working folder, catalogue form
    int showCommand = 1; // show normal

    bool operator==(const ShellRequest&) const = default;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Fire and forget: the result is not examined and the caller never waits.
    virtual void open(const ShellRequest& request) = 0;
};

// The process-wide service: the real one unless a test installed another.
ShellService& shellService();
// Installs a replacement (tests); null restores the real one.
void setShellService(ShellService* service);

}  // namespace dravix::platform
