#pragma once

#include <QColor>
#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace dravix {

// The value syntax of the skin file. Both functions are pure: no widgets, no files.

// Optional leading spaces (only ' '), then either an optional "+" or "-" and decimal digits, or,
// without a sign, a hexadecimal number introduced by "$", "x", "X", "0x" or "0X". Leading zeros
// are allowed in both forms and nothing may follow the digits. A decimal value must fit in 32
// signed bits; a hexadecimal one may reach FFFFFFFF and is taken as the bit pattern it spells
// ($FFFFFFFF is -1).
std::optional<qint32> parseSkinInteger(const QString& text);

// "True" or "False" in any letter case, or a number: zero is false, any other number true.
// A number is the integer syntax above, a plain floating-point number ("0.0", "2.5", "-1e3"),
// or a number written the user's way (userLocale, e.g. "0,5" where the comma is the decimal
// separator). Leading spaces are allowed before a number, nothing after it; the words allow no
// blanks at all. "nan" and "inf" are not numbers here. A plain number is judged by its digits
// alone, so its exponent may be as large as it likes ("1e-999" is true, "0e999" false); a
// number in the user's form must fit in a double.
std::optional<bool> parseSkinBoolean(const QString& text,
                                     const QLocale& userLocale = QLocale::system());

// "#" and six hexadecimal digits, red, green, blue ("#FFFF00" is yellow); nothing before or
// after.
std::optional<QRgb> parseSkinColor(const QString& text);

}  // namespace dravix
