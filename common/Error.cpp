/*
 * Turns error and diagnostic values into the words an author reads, and stops the program when a
 * failed result is used as if it held a value. An Error becomes text through describe(), which
 * both the abort path and DravixException rely on. A Diagnostic is built from where() and its
 * severity's name.
 */
#include "common/Error.h"

#include <cstdio>
#include <cstdlib>

namespace dravix {

QString errorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Malformed:
            return QStringLiteral("malformed");
        case ErrorKind::Unsupported:
            return QStringLiteral("unsupported");
        case ErrorKind::Truncated:
            return QStringLiteral("truncated");
        case ErrorKind::TooLarge:
            return QStringLiteral("too large");
        case ErrorKind::NotFound:
            return QStringLiteral("not found");
        case ErrorKind::NotRegularFile:
            return QStringLiteral("not a regular file");
        case ErrorKind::IoError:
            return QStringLiteral("read error");
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new kind lacks its name.
    return QStringLiteral("error");
}

QString readErrorMessage(const QString& what, const QString& nativePath, qint64 failedAt) {
    // Byte 0 is a real failure position, so only negatives mean that no read began.
    if (failedAt < 0)
        return QStringLiteral("read error: %1 %2 is there but cannot be opened or examined")
            .arg(what, nativePath);
    // The number goes in first; the two strings then go in together, so a "%2" within a path stays
    // literal.
    return QStringLiteral("read error at byte %1 of %2 %3: the medium failed there (a scratched "
                          "disc, a drive or stick gone); nothing of the file is used")
        .arg(failedAt)
        .arg(what, nativePath);
}

QString Error::describe() const {
    QString where = file;
    if (line > 0) where += QLatin1Char(':') + QString::number(line);
    return where.isEmpty() ? message : where + QStringLiteral(": ") + message;
}

void resultHasNoValue(const Error& error) {
    std::fprintf(stderr, "dravix: the value of a failed result was used (%s: %s)\n",
                 qPrintable(errorKindName(error.kind)), qPrintable(error.describe()));
    // Abort does not unwind, so no handler's guard can catch this.
    std::abort();
}

// error_ is declared before what_, so it is already filled when describe() runs; the moved-from
// parameter is not read again.
DravixException::DravixException(Error error)
    : error_(std::move(error)), what_(error_.describe().toStdString()) {}

QString severityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return QStringLiteral("error");
        case Severity::Warning:
            return QStringLiteral("warning");
        case Severity::Note:
            return QStringLiteral("note");
    }
    return QStringLiteral("error");
}

QString Diagnostic::where() const {
    // A problem of the whole file has no line, and says so as compilers do: "file: error: ...".
    return line > 0 ? file + QLatin1Char(':') + QString::number(line) : file;
}

QString Diagnostic::format() const {
    return QStringLiteral("%1: %2: %3").arg(where(), severityName(severity), message);
}

}  // namespace dravix
