/*
 * Shared helpers for the tests: they build input files and bytes, run programs and pick their
 * output apart. Files made by writeFile can be handed to runTool or runCheckTool, whose text comes
 * back with plain newlines, ready for the regex helpers. Several helpers record a test failure
 * without stopping, so they still return a usable value and the calling test goes on.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QProcess>
#include <regex>

#include "common/Text.h"

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace dravix::test {

// The failure recorded here does not end the test, so a reference must still be returned; the
// static spec outlives the call.
const ControlSpec& specNamed(std::span<const ControlSpec> table, const char* name) {
    if (const ControlSpec* spec = controlSpec(table, name)) return *spec;
    ADD_FAILURE() << "the layout has no control " << name;
    static const ControlSpec none;
    return none;
}

QString sourceDir() {
    return QStringLiteral(DRAVIX_SOURCE_DIR);
}

// A set DRAVIX_CORPORA replaces the default outright: if it names no folder the result is empty,
// with no second look beside the project.
QString corporaDir() {
    const QString env = qEnvironmentVariable("DRAVIX_CORPORA");
    const QString dir = env.isEmpty() ? sourceDir() + QStringLiteral("/../shared/corpora") : env;
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

// An empty result means the file could not be opened for writing; an existing file is replaced.
QString writeFile(const QString& dir, const QString& relativePath, const QByteArray& bytes) {
    const QString path = QDir(dir).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(bytes);
    return path;
}

QByteArray encoded(const QImage& image, const char* qtFormat, int quality, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) return QByteArray();
    return bytes;
}

// Expects bare "\n" endings: "a\r\n" would come out as "a\r\r\n".
QByteArray crlf(const QByteArray& text) {
    QByteArray out = text;
    out.replace("\n", "\r\n");
    return out;
}

QByteArray toWindows1250(const QString& text) {
    static const QHash<QChar, char> byCharacter = [] {
        QHash<QChar, char> map;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            map.insert(fromWindows1250(&c, 1).at(0), c);
        }
        return map;
    }();
    QByteArray out;
    for (QChar ch : text) {
        EXPECT_TRUE(byCharacter.contains(ch))
            << "not in code page 1250: U+" << std::hex << int(ch.unicode());
        // A character missing from the map adds a zero byte, so the output keeps one byte per
        // UTF-16 unit.
        out += byCharacter.value(ch);
    }
    return out;
}

ToolRun runCheckTool(const QStringList& args, const QString& workingDir) {
    return runTool(QStringLiteral(DRAVIX_BINARY_DIR "/dravixcd-check"), args, workingDir);
}

ToolRun runTool(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess p;
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    p.start(program, args);
    // Fails if the program cannot start or runs past 60 seconds.
    EXPECT_TRUE(p.waitForFinished(60000));
    // A Windows console program writes its lines ending in CR LF.
    const auto text = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    return {p.exitCode(), text(p.readAllStandardOutput()), text(p.readAllStandardError())};
}

QString catalogueForm(const QString& nativePath) {
    QString s = nativePath;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return s;
}

// The bound is inclusive and alpha is ignored: with tolerance 12, red 200 matches 212 but not 213.
bool near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

#ifdef __linux__
int inChild(const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and stdio buffers inherited from the test program, which would
    // otherwise run or be flushed twice.
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// A group that took no part gives an empty string, so positions hold: "a(x)?(b)" on "ab" gives
// "ab", "", "b".
QStringList firstMatch(const QString& text, const char* pattern) {
    const std::string subject = text.toStdString();
    std::smatch m;
    QStringList groups;
    if (!std::regex_search(subject, m, std::regex(pattern))) return groups;
    for (const auto& group : m) groups << QString::fromStdString(group.str());
    return groups;
}

QString replaceMatches(const QString& text, const char* pattern, const char* with) {
    return QString::fromStdString(
        std::regex_replace(text.toStdString(), std::regex(pattern), with));
}

bool someLineMatches(const QString& text, const char* pattern) {
    const std::regex re(pattern);
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (std::regex_search(line.toStdString(), re)) return true;
    return false;
}

}  // namespace dravix::test
