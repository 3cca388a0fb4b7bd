#include "platform/NativePath.h"

namespace dravix::platform {

// Qt hands out paths with "/" on every system; the catalogue's form uses backslashes.
QString catalogueFormOf(const QString& nativePath) {
    QString s = nativePath;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return s;
}

}  // namespace dravix::platform
