#include "ui/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace dravix {

void installFontSubstitutions() {
    struct Substitute {
        const char* family;
        QStringList replacements;
    };
    // Liberation Sans has Arial's metrics; DejaVu Sans descends from Bitstream Vera, which was
    // drawn to Verdana's proportions.
    const Substitute table[] = {
        {"MS Sans Serif", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {"Arial", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {"Verdana", {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
    };
    for (const Substitute& s : table) {
        const QString family = QString::fromLatin1(s.family);
        if (QFontDatabase::hasFamily(family)) continue;
        if (QFont::substitutes(family) == s.replacements) continue;
        QFont::insertSubstitutions(family, s.replacements);
    }
}

}  // namespace dravix
