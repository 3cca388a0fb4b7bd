#include "common/Text.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <cstring>

namespace dravix {
namespace {

// Code page 1250, bytes 0x80..0xFF. The five bytes the code page leaves undefined map to the
// C1 control of the same value, as Windows' own conversion does.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Strictly valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), holding at
// least one multi-byte sequence. Anything looser would let Windows-1250 text through and then
// come out of the UTF-8 decoder with replacement characters.
bool isValidUtf8WithHighBytes(const QByteArray& b) {
    bool high = false;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            // Skip ASCII eight bytes at a time.
            uint64_t x;
            while (i + 8 <= n && (std::memcpy(&x, p + i, 8), (x & 0x8080808080808080ull) == 0))
                i += 8;
            continue;
        }
        const int len = c >= 0xC2 && c <= 0xDF   ? 2
                        : (c & 0xF0) == 0xE0     ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (len == 0 || i + len > n) return false;
        for (int k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        // The second byte's range that the lead byte allows (RFC 3629, section 4).
        const unsigned char second = p[i + 1];
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
            (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
            return false;
        high = true;
        i += len;
    }
    return high;
}

bool looksLikeBomlessUtf16(const QByteArray& b) {
    // ASCII text in UTF-16 LE: every odd byte is zero. A sample is enough to tell.
    const qsizetype n = std::min<qsizetype>(b.size() & ~qsizetype(1), 4096);
    if (n < 4) return false;
    qsizetype zeros = 0;
    for (qsizetype i = 1; i < n; i += 2)
        if (b[i] == 0) ++zeros;
    return zeros * 10 >= (n / 2) * 9;
}

}  // namespace

void fromWindows1250(const char* data, qsizetype size, char16_t* dst) {
    const auto* src = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    // Most of a catalogue is ASCII: eight such bytes at a time widen without a lookup.
    for (; i + 8 <= size; i += 8) {
        uint64_t x;
        std::memcpy(&x, src + i, 8);
        if (x & 0x8080808080808080ull) {
            for (int k = 0; k < 8; ++k) {
                const unsigned char c = src[i + k];
                dst[i + k] = c < 0x80 ? char16_t(c) : kHigh[c - 0x80];
            }
        } else {
            for (int k = 0; k < 8; ++k) dst[i + k] = char16_t(src[i + k]);
        }
    }
    for (; i < size; ++i) {
        const unsigned char c = src[i];
        dst[i] = c < 0x80 ? char16_t(c) : kHigh[c - 0x80];
    }
}

QString fromWindows1250(const char* data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    fromWindows1250(data, size, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

bool sameName(QStringView a, QStringView b) {
    // Qt compares character by character, so names of different lengths never match.
    if (a.size() != b.size()) return false;
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (unsigned(x - u'A') < 26u) x += 32;
        if (unsigned(y - u'A') < 26u) y += 32;
        if (x != y) return false;
    }
    return true;
}

TextKind textKindOf(const QByteArray& bytes) {
    TextKind r;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        r.encoding = TextEncoding::Utf8Bom;
    } else if (bytes.startsWith("\xFF\xFE")) {
        r.encoding = TextEncoding::Utf16LeBom;
    } else {
        r.looksLikeUtf8 = isValidUtf8WithHighBytes(bytes);
        r.looksLikeUtf16 = looksLikeBomlessUtf16(bytes);
        if (r.looksLikeUtf8) r.encoding = TextEncoding::Utf8NoBom;
    }
    return r;
}

QString decodeAs(TextEncoding encoding, const char* data, qsizetype size) {
    switch (encoding) {
        case TextEncoding::Windows1250:
            return fromWindows1250(data, size);
        case TextEncoding::Utf8Bom:
        case TextEncoding::Utf8NoBom: {
            // A byte-order mark here is a character (U+FEFF): the file's own mark is behind
            // `data` already. QString::fromUtf8 drops one at the start, and a name that began
            // with one was listed without it and then not found. Stateless: a sequence cut at
            // the end is a replacement character, as QString::fromUtf8 makes it, not held back
            // for bytes that never come.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                            QStringConverter::Flag::Stateless);
            return utf8(QByteArrayView(data, size));
        }
        case TextEncoding::Utf16LeBom:
            break;
    }
    const qsizetype units = size / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* t = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < units; ++i) t[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    // A lone surrogate is no character, and Qt's case-insensitive comparison misreads the
    // letters after one: a name holding one would stop matching in another letter case.
    for (qsizetype i = 0; i < units; ++i) {
        if (QChar::isHighSurrogate(t[i]) && i + 1 < units && QChar::isLowSurrogate(t[i + 1]))
            ++i;
        else if (QChar::isSurrogate(t[i]))
            t[i] = QChar::ReplacementCharacter;
    }
    return text;
}

DecodedText decodeText(const QByteArray& bytes) {
    DecodedText r;
    static_cast<TextKind&>(r) = textKindOf(bytes);
    const int mark = r.markSize();
    r.text = decodeAs(r.encoding, bytes.constData() + mark, bytes.size() - mark);
    return r;
}

}  // namespace dravix
