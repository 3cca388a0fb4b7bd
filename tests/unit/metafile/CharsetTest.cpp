/*
 * Checks how metafile text bytes become Unicode, where both the charset number and the font face
 * decide the result, and how private-range symbol characters map to Greek and mathematical signs.
 */
#include <gtest/gtest.h>

#include "common/metafile/Charset.h"

using namespace dravix::metafile;

namespace {
// The length stops at the first zero byte, so test text cannot contain one.
std::span<const uint8_t> bytesOf(const char* s) {
    return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}
}  // namespace

// 8-bit text is read in the code page of the font's charset; ANSI and default mean 1250.
TEST(MetafileCharset, DecodesByFontCharset) {
    // The letter e is written \x65 because a plain e after \xC8 would be read as another hex
    // digit. Face Symbol gives Greek even with charset 0, while charset 2 with Wingdings leaves
    // "ab" alone.
    const struct {
        const char* bytes;
        int charset;
        const char* face;
        QString expected;
    } cases[] = {
        {"\xC8\x65\x9A", 0, "Arial", QStringLiteral(u"Češ")},
        {"\xC8\x65\x9A", 1, "Arial", QStringLiteral(u"Češ")},
        {"\xC8\x65\x9A", 238, "Arial", QStringLiteral(u"Češ")},
        {"\xC0\xE1", 204, "Arial", QStringLiteral(u"Аб")},
        {"\xC1\xE2", 161, "Arial", QStringLiteral(u"Αβ")},
        {"abD\xB3", 2, "Symbol", QStringLiteral(u"αβΔ≥")},
        {"abD", 0, "Symbol", QStringLiteral(u"αβΔ")},
        {"ab", 2, "Wingdings", QStringLiteral(u"ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decodeCharsetText(bytesOf(c.bytes), c.charset, QString::fromLatin1(c.face)),
                  c.expected);
    }
}

TEST(MetafileCharset, MapsSymbolPrivateRange) {
    // U+F061 carries 0x61, the letter a, hence alpha; the plain x shows that characters outside
    // the private range are mapped too.
    EXPECT_EQ(mapSymbolText(QStringLiteral(u"\uF061\uF0B9x")), QStringLiteral(u"α≠ξ"));
    EXPECT_TRUE(isSymbolFace(QStringLiteral("SYMBOL")));
    EXPECT_FALSE(isSymbolFace(QStringLiteral("Symbol Sans")));
}
