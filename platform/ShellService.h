#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace dravix::platform {

// One request to open a file through the desktop, in the shape of the Windows shell's own call.
struct ShellRequest {
    QString verb;         // "Open"
    QString file;         // catalogue (backslash) form
    QString parameters;   // empty for none
    QString directory;    // working folder, catalogue form
    int showCommand = 1;  // show normal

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
// The operating system's own service, whatever is installed.
ShellService& nativeShellService();

// The parameters the launch step writes are one document path inside one pair of double quotes;
// the quotes bound the argument and nothing inside them is special. Returns that inner text, or
// nothing when the parameters are not in that form.
std::optional<QString> quotedArgument(const QString& parameters);

#ifndef _WIN32
// What the desktop service starts for a request: a program, its arguments and its folder,
// all native. Nothing when there is nothing to start (the file does not exist, or no opener).
struct ProcessLaunch {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    bool viaOpener = false;  // the desktop's opener, not the file itself

    bool operator==(const ProcessLaunch&) const = default;
};
std::optional<ProcessLaunch> planLaunch(const ShellRequest& request);
#endif

}  // namespace dravix::platform
