#include "common/Paths.h"

namespace dravix {

QString folderPart(const QString& path) {
    qsizetype i = path.size() - 1;
    while (i >= 0 && path[i] != QLatin1Char('\\') && path[i] != QLatin1Char(':')) --i;
    if (i < 0) return QString();
    if (path[i] == QLatin1Char('\\') && i > 0 && path[i - 1] != QLatin1Char(':') &&
        path[i - 1] != QLatin1Char('\\'))
        return path.left(i);
    return path.left(i + 1);
}

QString extensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (dot < 0 || dot < sep) return QString();
    return path.mid(dot + 1).toLower();
}

}  // namespace dravix
