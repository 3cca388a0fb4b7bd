#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace dravix::metafile {

// 8-bit text of a metafile, decoded by the charset of the font it is drawn in. ANSI and
// default charsets are read as Windows-1250, the code page the discs are written in.
QString decodeCharsetText(std::span<const uint8_t> bytes, int charset, const QString& face);

// The Symbol font draws Greek letters and mathematical signs at Latin code points; text in it
// is mapped to the Unicode characters it shows, so that any font can draw it. Characters in the
// private range U+F020..U+F0FF (how Unicode text addresses symbol fonts) are mapped the same.
bool isSymbolFace(const QString& face);
QString mapSymbolText(const QString& text);

}  // namespace dravix::metafile
