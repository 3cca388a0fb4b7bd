#pragma once

#include <QString>
#include <optional>

#include "common/Error.h"
#include "common/raster/ByteReader.h"

// What a file's first bytes say before any decoder allocates: which format its signature
// names and the size its header claims.
namespace dravix::raster {

struct Dimensions {
    qint64 width = 0;
    qint64 height = 0;
};

// Whether the view starts with these bytes.
bool startsWith(ByteReader r, const char* magic, qint64 length);

// The sizes the headers claim; nullopt when the header is not there (the reader itself then
// says what is wrong).
std::optional<Dimensions> pngDimensions(ByteReader v);
std::optional<Dimensions> gifDimensions(ByteReader v);
// Bits a pixel of a PNG (its IHDR's depth times its channels); 0 when unknown.
int pngDepth(ByteReader v);

// "WHAT gives W x H pixels, more than the N pixels a picture may have".
QString budgetMessage(const QString& what, qint64 width, qint64 height);

// A decoder's error, told as being about this file (and after a prefix).
Error inFile(Error e, const QString& file, const QString& prefix = QString());

}  // namespace dravix::raster
