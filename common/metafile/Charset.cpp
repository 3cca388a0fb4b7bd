/*
 * Turns the text bytes of a metafile record into Unicode according to the font's character set and
 * face name. decodeCharsetText tries the symbol case first, then a platform code page, and falls
 * back to Windows-1250, so it gives a string for any charset value. Text for the Symbol face goes
 * through mapSymbolText, which swaps font positions for the Unicode characters they show.
 */
#include "common/metafile/Charset.h"

#include <array>

#include "common/Text.h"
#include "common/metafile/Records.h"
#include "platform/CodePage.h"

namespace dravix::metafile {
namespace {

// Symbol font, code points 0x20..0xFF, as Unicode. Zero: keep the byte as it is.
// clang-format off
constexpr std::array<char16_t, 224> kSymbol = {
    /* 20 */ 0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    /* 28 */ 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    /* 30 */ 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    /* 38 */ 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    /* 40 */ 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    /* 48 */ 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    /* 50 */ 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    /* 58 */ 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    /* 60 */ 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    /* 68 */ 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    /* 70 */ 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    /* 78 */ 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    /* 80 */ 0, 0, 0, 0, 0, 0, 0, 0,
    /* 88 */ 0, 0, 0, 0, 0, 0, 0, 0,
    /* 90 */ 0, 0, 0, 0, 0, 0, 0, 0,
    /* 98 */ 0, 0, 0, 0, 0, 0, 0, 0,
    /* A0 */ 0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    /* A8 */ 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    /* B0 */ 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    /* B8 */ 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    /* C0 */ 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    /* C8 */ 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    /* D0 */ 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    /* D8 */ 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    /* E0 */ 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    /* E8 */ 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    /* F0 */ 0x0000, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    /* F8 */ 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};
// clang-format on

// The Windows code page behind a font's character set.
int codePageOf(int charset) {
    using namespace gdi;
    // Zero stands for a character set without an entry here; decodeCharsetText then skips the
    // platform conversion.
    switch (charset) {
        case SHIFTJIS_CHARSET: return 932;
        case HANGUL_CHARSET: return 949;
        case JOHAB_CHARSET: return 1361;
        case GB2312_CHARSET: return 936;
        case CHINESEBIG5_CHARSET: return 950;
        case GREEK_CHARSET: return 1253;
        case TURKISH_CHARSET: return 1254;
        case VIETNAMESE_CHARSET: return 1258;
        case HEBREW_CHARSET: return 1255;
        case ARABIC_CHARSET: return 1256;
        case BALTIC_CHARSET: return 1257;
        case RUSSIAN_CHARSET: return 1251;
        case THAI_CHARSET: return 874;
        case OEM_CHARSET: return 852;  // the DOS code page beside Windows-1250
        default: return 0;
    }
}

}  // namespace

// Matches the whole name in any letter case; a longer name that merely starts with Symbol does not
// count.
bool isSymbolFace(const QString& face) {
    return face.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

// Replaces characters one for one, so the length stays the same and per-character data such as
// spacing still lines up.
QString mapSymbolText(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        char16_t u = c.unicode();
        // Symbol fonts also appear with their codes moved to U+F020..U+F0FF. U+F061 becomes 0x61,
        // and entry 0x41 of the table gives U+03B1, the Greek alpha.
        if (u >= 0xF020 && u <= 0xF0FF) u = char16_t(u - 0xF000);
        // Where the table holds zero, c itself is left alone, so U+F080 stays U+F080 and is not
        // reduced to 0x80.
        if (u >= 0x20 && u <= 0xFF && kSymbol[u - 0x20] != 0) c = QChar(kSymbol[u - 0x20]);
    }
    return out;
}

QString decodeCharsetText(std::span<const uint8_t> bytes, int charset, const QString& face) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = qsizetype(bytes.size());
    // The face name is enough by itself: Symbol text is mapped even when the record gives another
    // character set.
    if (charset == gdi::SYMBOL_CHARSET || isSymbolFace(face)) {
        // Latin-1 widens each byte to the code point of the same value, which is the index
        // mapSymbolText expects. Other faces with the symbol character set keep these raw codes,
        // since the table fits the Symbol font alone.
        const QString latin = QString::fromLatin1(data, size);
        return isSymbolFace(face) ? mapSymbolText(latin) : latin;
    }
    if (const int codePage = codePageOf(charset)) {
        // When the platform gives no text for the code page, control falls through to Windows-1250
        // instead of failing.
        if (auto text = platform::decodeCodePage(codePage, QByteArrayView(data, size))) return *text;
    }
    // Yields one character per byte; 0xE8, for instance, becomes U+010D.
    return fromWindows1250(data, size);
}

}  // namespace dravix::metafile
