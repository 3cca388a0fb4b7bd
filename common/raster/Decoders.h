#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <span>

#include "common/Error.h"

namespace dravix {

enum class PictureFormat { None, Bmp, Ico, Wmf, Emf, Jpeg, Png, Gif };

QString pictureFormatName(PictureFormat f);  // "bmp", "ico", "wmf", "emf", "jpeg", "png", "gif"

// The reader a file-name extension (any letter case, without the dot) selects; None for an
// extension no reader takes. "wmf" and "emf" both name the metafile reader, which tells the
// two kinds apart by content.
PictureFormat pictureFormatForExtension(const QString& extension);

}  // namespace dravix

namespace dravix::raster {

// A whole file into an image in the layout every picture keeps (normalised), with the damage
// the decoder read past; errors are about `file`.
using Decoder = Result<Decoded<QImage>> (*)(const QByteArray& bytes, const QString& file);

// One picture format: its name, the extensions that select its reader (lower case, without
// the dot), and its decoder. The formats not decoded here at loading have none: a JPEG is
// kept compressed and decoded when drawn, a metafile is kept as parsed records.
struct FormatEntry {
    PictureFormat format = PictureFormat::None;
    const char* name = nullptr;
    std::array<const char*, 2> extensions{};  // the unused one null
    Decoder decode = nullptr;
};

// Every format a picture file may have, in the order the author is told of them. A new format
// is a new line of this table (and, where it is not a raster one, its case in Picture.cpp).
std::span<const FormatEntry> pictureFormats();
// The entry of a format; null for PictureFormat::None.
const FormatEntry* formatEntry(PictureFormat format);
// "bmp, ico, wmf, emf, jpg, jpeg, png, gif": what an author may name.
QString knownExtensions();

}  // namespace dravix::raster
