#include "ui/Fonts.h"

#include <QFont>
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
    // Qt tries a family's substitutes only when the family itself cannot be found, so where
    // the real font is installed it is still the one drawn. Asking the font database first
    // would load fontconfig's whole configuration before the splash is up, for nothing.
    // Already listed replacements are not added twice.
    for (const Substitute& s : table)
        QFont::insertSubstitutions(QString::fromLatin1(s.family), s.replacements);
}

}  // namespace dravix
