#pragma once

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <memory>

#include "common/Error.h"
#include "common/raster/Dib.h"

namespace dravix::metafile {

// What a metafile takes from the decoders beside it: the program's own JPEG decoder for
// BI_JPEG bitmaps (null: Qt's reader).
struct MetafileOptions {
    raster::JpegReader jpeg = nullptr;
};

// A Windows metafile (WMF, placeable or plain, or EMF), parsed at load into bounds-checked
// records and played onto a QPainter when drawn.
class Metafile {
  public:
    virtual ~Metafile() = default;
    virtual bool isEmf() const = 0;
    virtual QSize naturalSize() const = 0;  // pixels at 96 per inch
    virtual int recordCount() const = 0;
    // The memory the parsed picture keeps: the file's bytes and its table of records.
    virtual qint64 heldBytes() const = 0;
    // Plays every record, mapped so that the picture's frame fills target. Damage met on the
    // way (an object that does not exist, a zero extent, a record too short for its fields, a
    // bitmap that cannot be decoded) is drawn around; the first of it is the damage returned,
    // for the author.
    virtual Decoded<void> play(QPainter& painter, const QRectF& target) const = 0;
};

// Tells the kind by content, never by extension.
Result<std::shared_ptr<const Metafile>> parseMetafile(const QByteArray& bytes,
                                                      const QString& displayName,
                                                      const MetafileOptions& options = {});

}  // namespace dravix::metafile
