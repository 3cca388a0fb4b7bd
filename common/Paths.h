#pragma once

#include <QString>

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

}  // namespace dravix
