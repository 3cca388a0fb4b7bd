/*
 * Parses the texts of skin values into integers, booleans and colours, and answers a malformed
 * text with an empty optional, so the caller words the error. The integer and boolean parsers rest
 * on small helpers: accumulate does the digit work within a limit, and plainNumberIsZero judges a
 * floating-point text without computing its value. parseSkinBoolean tries words, integer, plain
 * number and the user's locale in that order, and the first form that fits decides.
 */
#include "skin/SkinValues.h"

#include <cmath>

namespace dravix {

namespace {

constexpr char16_t kSpace = u' ';

// Only ASCII 0 to 9 count; QChar's own digit test would also let in the digits of other scripts.
int decimalDigit(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? int(u - u'0') : -1;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return int(u - u'0');
    if (u >= u'a' && u <= u'f') return int(u - u'a') + 10;
    if (u >= u'A' && u <= u'F') return int(u - u'A') + 10;
    return -1;
}

// The result is a view into the caller's text and must not outlive it.
QStringView skipLeadingSpaces(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == kSpace) ++i;
    return s.mid(i);
}

// Digits only, at least one. The running value stops growing once it is past every limit we
// test against, so a long run of digits cannot overflow.
std::optional<quint64> accumulate(QStringView digits, int base, quint64 limit) {
    if (digits.isEmpty()) return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = base == 16 ? hexDigit(c) : decimalDigit(c);
        if (d < 0) return std::nullopt;
        // Before this step value is at most the limit. With the largest limit in use, FFFFFFFF,
        // the step gives at most FFFFFFFFF, well inside 64 bits.
        value = value * quint64(base) + quint64(d);
        if (value > limit) return std::nullopt;
    }
    return value;
}

// [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)? — with C's point. Returns whether
// the number is zero, judged by its mantissa digits, or nothing when the text is not one.
std::optional<bool> plainNumberIsZero(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    bool anyDigit = false, nonZero = false;
    auto mantissaDigits = [&] {
        while (i < n && decimalDigit(s[i]) >= 0) {
            anyDigit = true;
            nonZero = nonZero || s[i] != u'0';
            ++i;
        }
    };
    mantissaDigits();
    if (i < n && s[i] == u'.') {
        ++i;
        mantissaDigits();
    }
    // Refuses a sign or a point standing alone; "5." and ".5" both pass.
    if (!anyDigit) return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        const qsizetype start = i;
        while (i < n && decimalDigit(s[i]) >= 0) ++i;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (i == start) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    return !nonZero;
}

}  // namespace

std::optional<qint32> parseSkinInteger(const QString& text) {
    const QStringView s = skipLeadingSpaces(text);
    if (s.isEmpty()) return std::nullopt;

    const QChar first = s.front();
    qsizetype hexStart = -1;
    // A sign rules out the hexadecimal form: "-$10" goes on to the decimal branch and fails there
    // at the "$".
    if (first == u'$' || first == u'x' || first == u'X') {
        hexStart = 1;
    } else if (first == u'0' && s.size() >= 2 && (s[1] == u'x' || s[1] == u'X')) {
        hexStart = 2;
    }
    if (hexStart >= 0) {
        const auto v = accumulate(s.mid(hexStart), 16, 0xFFFFFFFFull);
        if (!v) return std::nullopt;
        return qint32(quint32(*v));  // the bit pattern
    }

    const bool negative = first == u'-';
    const bool sign = negative || first == u'+';
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const quint64 limit = negative ? 2147483648ull : 2147483647ull;
    const auto v = accumulate(s.mid(sign ? 1 : 0), 10, limit);
    if (!v) return std::nullopt;
    // Negated in 64 bits, because 2147483648 itself does not fit in a qint32.
    return negative ? qint32(-qint64(*v)) : qint32(*v);
}

std::optional<bool> parseSkinBoolean(const QString& text, const QLocale& userLocale) {
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;

    // A number too large for an integer is not lost: "2147483648" fails here and is found true as
    // a plain number below.
    if (const auto i = parseSkinInteger(text)) return *i != 0;

    const QStringView s = skipLeadingSpaces(text);
    if (s.isEmpty()) return std::nullopt;
    // Comes before the locale, so a number written with C's point means the same for every user.
    if (const auto zero = plainNumberIsZero(s)) return !*zero;

    // The user's own form. QLocale forgives surrounding white space; we do not.
    if (s.front().isSpace() || s.back().isSpace()) return std::nullopt;
    bool ok = false;
    const double d = userLocale.toDouble(s, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d != 0.0;
}

std::optional<QRgb> parseSkinColor(const QString& text) {
    if (text.size() != 7 || text.front() != QLatin1Char('#')) return std::nullopt;
    QRgb rgb = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        rgb = rgb << 4 | QRgb(digit);
    }
    // rgb holds 24 bits, so its alpha is zero. qRgb makes the colour opaque: "#FFFF00" goes from
    // 00FFFF00 to FFFFFF00.
    return qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

}  // namespace dravix
