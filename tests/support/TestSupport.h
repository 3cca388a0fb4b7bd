#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <span>

#include "ui/ControlTable.h"

namespace dravix::test {

// The control of a window's layout table by name; a name the table lacks fails the calling
// test, and gives a control of no size.
const ControlSpec& specNamed(std::span<const ControlSpec> table, const char* name);

// The project's source folder and the public corpora beside the project (may be absent).
QString sourceDir();
QString corporaDir();  // empty when ../shared/corpora is not there

// Writes bytes to dir/relativePath (creating folders); returns the native path.
QString writeFile(const QString& dir, const QString& relativePath, const QByteArray& bytes);

// Latin text as Windows-1250 bytes, with "\n" turned into CR LF, as a disc author's editor
// would write it. Non-Latin-1 letters must be given through the cp1250 escape bytes.
QByteArray crlf(const QByteArray& text);

// Text in code page 1250, through the program's own table read backwards; a character the
// code page lacks fails the calling test.
QByteArray toWindows1250(const QString& text);

// An image in a file format Qt writes ("bmp", "png", "jpg", ...); the quality and the
// progressive scans apply to JPEG. Empty if Qt cannot write it.
QByteArray encoded(const QImage& image, const char* qtFormat, int quality = 95,
                   bool progressive = false);

// True when two colours differ by at most tolerance in every channel.
bool near(QRgb a, QColor b, int tolerance = 12);

// One run of the author tool from the build folder, in `workingDir` when one is given.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};
ToolRun runCheckTool(const QStringList& args, const QString& workingDir = QString());
// The same for another copy of the tool, or any program.
ToolRun runTool(const QString& program, const QStringList& args,
                const QString& workingDir = QString());

// Patterns in tests (ECMAScript syntax, std::regex, over the text's UTF-8): the Windows
// programs' Qt is built without regular expressions. The whole match and its groups, of the
// first match; empty when nothing matches.
QStringList firstMatch(const QString& text, const char* pattern);
// Every match replaced ("$1" in `with` is the first group).
QString replaceMatches(const QString& text, const char* pattern, const char* with);
// Some line of the text holds a match ("^" is the line's start).
bool someLineMatches(const QString& text, const char* pattern);

// The catalogue form of a native folder (backslashes), as the program keeps paths.
QString catalogueForm(const QString& nativePath);

#ifdef __linux__
// Runs work in a forked child and gives its exit status: 0 when work answered true, 1 when
// false, 128 + the signal when it died. For what holds for a whole process once done (reading
// helpers allowed), so that the test program itself is left as it was.
int inChild(const std::function<bool()>& work);
#endif

}  // namespace dravix::test
