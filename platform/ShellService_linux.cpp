#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"
#include "platform/ShellService.h"

namespace dravix::platform {

namespace {

// Runs directly only what the kernel itself can start: a regular file we may execute that begins
// as a script or an ELF image. Discs mounted without Rock Ridge show every file as executable,
// and a document run as a program would at best fail and at worst be read by a shell.
bool isDirectlyRunnable(const QString& nativeFile) {
    const QByteArray name = QFile::encodeName(nativeFile);
    if (::access(name.constData(), X_OK) != 0) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    char magic[4] = {};
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do {
            got = ::read(fd, magic, sizeof magic);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got >= 2 && magic[0] == '#' && magic[1] == '!') return true;
    return got == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// A document named by the catalogue is a backslash path like the file itself; anything that is
// not an absolute path to an existing file goes on as written.
QString argumentFor(const QString& text) {
    QString plain = text;
    plain.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!plain.startsWith(QLatin1Char('/'))) return text;
    const NativeLookup found = lookupNative(text);
    return found.exists ? found.path : text;
}

class LinuxShellService final : public ShellService {
  public:
    void open(const ShellRequest& request) override {
        const std::optional<ProcessLaunch> launch = planLaunch(request);
        // Detached: the menu never waits, and the double fork inside leaves no zombie. A failed
        // start is not reported, as nothing else about the launch is.
        if (launch)
            QProcess::startDetached(launch->program, launch->arguments, launch->workingDirectory);
    }
};

}  // namespace

std::optional<ProcessLaunch> planLaunch(const ShellRequest& request) {
    if (request.file.isEmpty()) return std::nullopt;
    const NativeLookup file = lookupNative(request.file);
    // There is nothing to hand on; the desktop's opener would only fail in its own way.
    if (!file.exists) return std::nullopt;
    // Absolute, so that a bare file name is never looked up on PATH.
    const QString nativeFile = QFileInfo(file.path).absoluteFilePath();

    ProcessLaunch launch;
    if (!request.directory.isEmpty()) {
        const NativeLookup dir = lookupNative(request.directory);
        if (dir.exists && QFileInfo(dir.path).isDir())
            launch.workingDirectory = QFileInfo(dir.path).absoluteFilePath();
    }
    if (launch.workingDirectory.isEmpty())
        launch.workingDirectory = QFileInfo(nativeFile).absolutePath();

    if (isDirectlyRunnable(nativeFile)) {
        launch.program = nativeFile;
        // The whole parameter string is one argument: its quotes mark where it starts and ends,
        // and nothing in it is split or interpreted.
        if (const std::optional<QString> inner = quotedArgument(request.parameters))
            launch.arguments = {argumentFor(*inner)};
        else if (!request.parameters.isEmpty())
            launch.arguments = {request.parameters};
        return launch;
    }

    // Documents, folders and programs for other systems go to the desktop's opener, looked up
    // now so that the current PATH decides. The opener takes exactly one file, so parameters
    // meant for a program cannot follow a document there and are dropped.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return std::nullopt;
    launch.program = opener;
    launch.arguments = {nativeFile};
    launch.viaOpener = true;
    return launch;
}

ShellService& nativeShellService() {
    static LinuxShellService service;
    return service;
}

}  // namespace dravix::platform
