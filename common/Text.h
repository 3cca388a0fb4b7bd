#pragma once

#include <QByteArray>
#include <QString>

namespace dravix {

enum class TextEncoding { Windows1250, Utf8Bom, Utf8NoBom, Utf16LeBom };

// How a file's bytes are to be read, told from the bytes alone.
struct TextKind {
    TextEncoding encoding = TextEncoding::Windows1250;
    // Hints for the author tool; the menu decodes regardless.
    bool looksLikeUtf8 = false;   // no BOM, but valid UTF-8 with non-ASCII bytes (read as UTF-8)
    bool looksLikeUtf16 = false;  // no BOM, but every other byte zero
    // Bytes the byte-order mark takes at the start.
    int markSize() const {
        return encoding == TextEncoding::Utf8Bom ? 3 : encoding == TextEncoding::Utf16LeBom ? 2 : 0;
    }
};

struct DecodedText : TextKind {
    QString text;
};

// Code page 1250 is decoded by our own table: Qt 6 converts only the Unicode encodings and
// Latin-1 by itself, and the rest depends on whether it was built with ICU.
//
// Catalogue and skin files: Windows-1250 unless a UTF-8 or UTF-16 LE byte-order mark says
// otherwise, or the whole file is valid UTF-8 holding at least one multi-byte sequence: many
// editors save UTF-8 without a mark, and Croatian text in Windows-1250 is never valid UTF-8 (a
// lower-case letter with a caron or an acute is a lead byte followed by ASCII). The mark itself
// is not part of the text.
DecodedText decodeText(const QByteArray& bytes);
TextKind textKindOf(const QByteArray& bytes);
// The text of bytes of that kind with the mark already taken off (UTF-16: lone surrogates
// become replacement characters).
QString decodeAs(TextEncoding encoding, const char* data, qsizetype size);

QString fromWindows1250(const char* data, qsizetype size);
// The same into out, which has room for size characters.
void fromWindows1250(const char* data, qsizetype size, char16_t* out);
inline QString fromWindows1250(const QByteArray& bytes) {
    return fromWindows1250(bytes.constData(), bytes.size());
}

// The classes of the author's text patterns, ASCII only, as the checks have always read them.
inline bool isAsciiSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}
inline bool isAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}
inline bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode() | 0x20;
    return u >= 'a' && u <= 'z';
}

// Case-insensitive matching of section and key names, Croatian letters included.
inline QString foldName(const QString& s) {
    return s.toCaseFolded();
}
// Qt's case-insensitive comparison, answered at once when the names differ in length or only
// in the letter case of ASCII letters.
bool sameName(QStringView a, QStringView b);

}  // namespace dravix
