/*
 * Splits catalogue paths into folder and extension, and words the messages an author sees when a
 * written path is wrong. checkWrittenPath looks the resolved path up on the disc and picks one
 * explanation; pictureProblem builds on it, going on to the file's content once the file is known
 * to exist. Messages quote the path as written, while lookups use the resolved one.
 */
#include "common/Paths.h"

#include <QStringList>

#include "common/Advice.h"
#include "platform/NativePath.h"

namespace dravix {

QString folderPart(const QString& path) {
    qsizetype i = path.size() - 1;
    while (i >= 0 && path[i] != QLatin1Char('\\') && path[i] != QLatin1Char(':')) --i;
    if (i < 0) return QString();
    // A separator that is the root itself stays, since without it the path would mean something
    // else: "C:\a\b" gives "C:\a", but "C:\a" gives "C:\" and "\a" gives "\".
    if (path[i] == QLatin1Char('\\') && i > 0 && path[i - 1] != QLatin1Char(':') &&
        path[i - 1] != QLatin1Char('\\'))
        return path.left(i);
    return path.left(i + 1);
}

QString extensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    // A dot before the last separator belongs to a folder name: "v1.2\readme" has no extension.
    if (dot < 0 || dot < sep) return QString();
    return path.mid(dot + 1).toLower();
}

QString writtenAndLookedFor(const QString& written, const QString& resolved) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the written path is
    // left as it is.
    return QStringLiteral("\"%1\" (looked for %2)").arg(written, platform::toNative(resolved));
}

namespace {

// The written path with each of its names in the letter case found on the disc; empty when the
// two cannot be lined up ("." or ".." in the written path).
QString inFoundCase(const QString& written, const QString& foundNative) {
    const QStringList names = written.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QStringList found = foundNative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (found.size() == 1) found = foundNative.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() > found.size()) return QString();
    for (const QString& n : names)
        if (n == QLatin1String(".") || n == QLatin1String("..")) return QString();
    // The found path is usually longer, so only its last names count: "pics\a.bmp" found as
    // "/mnt/Pics/A.BMP" gives "Pics\A.BMP".
    const QString joined = found.mid(found.size() - names.size()).join(QLatin1Char('\\'));
    return written.startsWith(QLatin1Char('\\')) ? QLatin1Char('\\') + joined : joined;
}

}  // namespace

// The most specific explanation wins, so the order of the branches matters. A path found in
// another letter case has both exists true and a problem, so callers must not take a problem to
// mean the file is missing.
WrittenPathCheck checkWrittenPath(const QString& written, const QString& resolved,
                                  PathUse use) {
    const platform::NativeLookup found = platform::lookupNative(resolved);
    WrittenPathCheck r;
    r.exists = found.exists;
    if (!found.exists && looksLikeWebAddress(written)) {
        r.problem = webAddressProblem(written, use);
    } else if (const QString command =
                   use == PathUse::Command && !found.exists ? commandLineAdvice(written, resolved)
                                                            : QString();
               !command.isEmpty()) {
        r.problem = command;
    } else if (!found.exists) {
        r.problem = writtenAndLookedFor(written, resolved) + QStringLiteral(" does not exist") +
                    missingPathAdvice(written, resolved);
    } else if (found.caseMismatch) {
        r.problem = QStringLiteral(
                        "\"%1\" is found only as %2, in another letter case: Windows "
                        "finds it, but a disc read on Linux or from a case-sensitive "
                        "medium needs the exact case")
                        .arg(written, found.path);
        const QString fixed = inFoundCase(written, found.path);
        if (!fixed.isEmpty()) r.problem += QStringLiteral("; write \"%1\"").arg(fixed);
    }
    return r;
}

QString pictureProblem(const QString& written, const QString& resolved, const Error& error) {
    const WrittenPathCheck where = checkWrittenPath(written, resolved, PathUse::Picture);
    // A file the medium failed part way was there when it was read, whatever a look now finds.
    if (!where.exists && error.kind != ErrorKind::IoError)
        return QStringLiteral("picture ") + where.problem;
    // Causes that can be named come first; the loader's own message is the last resort.
    if (const QString empty = emptyPictureProblem(written, resolved); !empty.isEmpty())
        return empty;
    if (const QString content = pictureContentAdvice(written, resolved); !content.isEmpty())
        return QStringLiteral("picture %1 %2").arg(writtenAndLookedFor(written, resolved), content);
    return QStringLiteral("picture %1 cannot be loaded: %2")
        .arg(writtenAndLookedFor(written, resolved), error.message);
}

}  // namespace dravix
