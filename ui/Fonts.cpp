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
    // On Linux Arial is left to fontconfig, which names Liberation Sans as its metric twin
    // itself: a list of our own would only make Qt work out a second list of fallback fonts
    // before the tree's first line of text is drawn.
    const Substitute table[] = {
        {"MS Sans Serif", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
#if !defined(Q_OS_LINUX)
        {"Arial", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
#endif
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
