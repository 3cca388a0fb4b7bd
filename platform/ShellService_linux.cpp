#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/FileFetch.h"
#include "platform/NativePath.h"
#include "platform/ShellService.h"

namespace dravix::platform {

namespace {

// The first bytes of a file, as far as the kernel looks at them to start it. `failed`: a regular
// file the medium would not give them of (a read error, or data that end before its size); the
// launch is then no launch at all, rather than one planned on a guess.
struct FileHead {
    bool regular = false;
    bool failed = false;
    QByteArray bytes;
};

FileHead headOf(const QString& nativeFile) {
    FileHead head;
    const QByteArray name = QFile::encodeName(nativeFile);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return head;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.regular = true;
        // The kernel reads no more of an interpreter line than this either.
        head.bytes.resize(qsizetype(std::min<off_t>(st.st_size, 256)));
        qsizetype done = 0;
        while (done < head.bytes.size()) {
            const ssize_t got = ::read(fd, head.bytes.data() + done, size_t(head.bytes.size() - done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                head.failed = true;
                head.bytes.clear();
                break;
            }
            done += got;
        }
    }
    ::close(fd);
    return head;
}

// Runs directly only what the kernel itself can start: a regular file we may execute that begins
// as a script or an ELF image. Discs mounted without Rock Ridge show every file as executable,
// and a document run as a program would at best fail and at worst be read by a shell.
bool isDirectlyRunnable(const QString& nativeFile, const FileHead& head) {
    if (!head.regular || head.failed) return false;
    if (::access(QFile::encodeName(nativeFile).constData(), X_OK) != 0) return false;
    const QByteArray& magic = head.bytes;
    if (magic.startsWith("#!")) return true;
    return magic.startsWith("\x7f" "ELF");
}

bool isDirectlyRunnable(const QString& nativeFile) {
    return isDirectlyRunnable(nativeFile, headOf(nativeFile));
}

// The interpreter line of a script: "#!", an absolute interpreter path, and what follows it
// on the line as its one optional argument, as the kernel reads it. A script on a medium that
// shows no execute bits (a FAT stick mounted with showexec, a disc without Rock Ridge) is run
// this way, through the interpreter it names and never through a shell.
struct Interpreter {
    QString program;
    QStringList arguments;
};

std::optional<Interpreter> interpreterOf(const FileHead& head) {
    if (!head.regular || head.failed) return std::nullopt;
    const QByteArray& bytes = head.bytes;
    if (!bytes.startsWith("#!")) return std::nullopt;
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) return std::nullopt;  // a line longer than any interpreter line
    const QByteArray line = bytes.mid(2, end - 2).trimmed();
    qsizetype blank = 0;
    while (blank < line.size() && line[blank] != ' ' && line[blank] != '\t') ++blank;
    if (blank == line.size()) blank = -1;
    Interpreter found;
    found.program = QFile::decodeName(blank < 0 ? line : line.left(blank));
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
    if (!argument.isEmpty()) found.arguments = {QFile::decodeName(argument)};
    // Absolute, and a program we may run: never looked up on PATH or in the disc's folder.
    if (!found.program.startsWith(QLatin1Char('/'))) return std::nullopt;
    if (!isDirectlyRunnable(found.program)) return std::nullopt;
    return found;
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
    // On a thread of its own, which waits for a reading helper: finding the file, looking into
    // it and starting it all read the medium, which may take seconds or hold the read for good,
    // and neither the window nor the end of the process ever waits for the medium.
    void open(const ShellRequest& request) override {
        try {
            std::thread([request] {
                const std::optional<ProcessLaunch> launch = fetchLaunchPlan(request);
                // Detached: the menu never waits, and the double fork inside leaves no zombie.
                // A failed start is not reported, as nothing else about the launch is.
                if (launch)
                    QProcess::startDetached(launch->program, launch->arguments,
                                            launch->workingDirectory);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: nothing is started, and nothing is said.
        }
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

    // The parameters: one document in quotes (as the launch step writes them) or anything else
    // as one argument.
    QStringList arguments;
    std::optional<QString> document;  // native path of a document that exists
    if (const std::optional<QString> inner = quotedArgument(request.parameters)) {
        arguments = {argumentFor(*inner)};
        const NativeLookup found = lookupNative(*inner);
        if (found.exists && QFileInfo(found.path).isFile())
            document = QFileInfo(found.path).absoluteFilePath();
    } else if (!request.parameters.isEmpty()) {
        arguments = {request.parameters};
    }

    const FileHead head = headOf(nativeFile);
    // The medium failed on the file itself: it is not started at all, by itself or by the opener.
    if (head.failed) return std::nullopt;
    if (isDirectlyRunnable(nativeFile, head)) {
        launch.program = nativeFile;
        // The whole parameter string is one argument: its quotes mark where it starts and ends,
        // and nothing in it is split or interpreted.
        launch.arguments = arguments;
        return launch;
    }
    if (const std::optional<Interpreter> interpreter = interpreterOf(head)) {
        launch.program = interpreter->program;
        launch.arguments = interpreter->arguments + QStringList{nativeFile} + arguments;
        return launch;
    }

    // Documents, folders and programs for other systems go to the desktop's opener, looked up
    // now so that the current PATH decides. The opener takes exactly one file: when a document
    // came with a command that cannot run here (a Windows program), the document is what the
    // user meant to see, and it goes there instead of the command.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return std::nullopt;
    launch.program = opener;
    launch.arguments = {document.value_or(nativeFile)};
    launch.viaOpener = true;
    return launch;
}

ShellService& nativeShellService() {
    static LinuxShellService service;
    return service;
}

}  // namespace dravix::platform
