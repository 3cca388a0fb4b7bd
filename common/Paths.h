#pragma once

#include <QString>

#include "common/Error.h"

namespace dravix {

// Paths inside the program are kept in the catalogue's own form: backslash-separated strings
// built by plain concatenation. Only platform/ turns them into native paths.

// The path up to and including its last "\" or ":"; a trailing "\" is dropped unless it is the
// first character or follows ":" or "\"; empty when the path has neither character.
QString folderPart(const QString& path);

// Catalogue values carry their own leading backslash, so nothing is put in between.
inline QString joinPath(const QString& base, const QString& value) {
    return base + value;
}

// The content root is the application folder's parent, written as the catalogue writes it.
inline QString contentRoot(const QString& appPath) {
    return appPath + QStringLiteral("\\..");
}

// The file-name extension (after the last "."), lower-cased; empty when there is none.
QString extensionOf(const QString& path);

// What the author tool says about a path the author wrote (relative to a folder of the disc)
// and the path it resolves to: the written form first, then where it was looked for on this
// machine, as "\Programi\pregled.exe" (looked for /media/disc/Programi/pregled.exe).
QString writtenAndLookedFor(const QString& written, const QString& resolved);

// What a written path is used for, which changes the advice about it.
enum class PathUse {
    Document,  // CMDParam: a document
    Picture,
    Command,   // CMDPath: the program (or document) the menu opens
};

struct WrittenPathCheck {
    bool exists = false;
    QString problem;  // empty when the file is there under exactly the written name
};

// Whether a written path names a file: missing (an error for the caller to report), found only
// by ignoring letter case (a warning: Windows finds it, a disc read on Linux or from a
// case-sensitive medium does not), or there as written.
// A missing path's problem says what to do where it can (common/Advice.h).
WrittenPathCheck checkWrittenPath(const QString& written, const QString& resolved,
                                  PathUse use = PathUse::Document);

// Why a picture the author wrote could not be loaded, in the same form.
QString pictureProblem(const QString& written, const QString& resolved, const Error& error);

}  // namespace dravix
