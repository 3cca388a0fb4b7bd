#pragma once

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <memory>

#include "common/Error.h"

namespace dravix::metafile {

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
    // bitmap that cannot be decoded) is drawn around; the first of it is described in *problem
    // when asked, for the author.
    virtual void play(QPainter& painter, const QRectF& target, Error* problem) const = 0;
    void play(QPainter& painter, const QRectF& target) const { play(painter, target, nullptr); }
};

// Tells the kind by content, never by extension.
Result<std::shared_ptr<const Metafile>> parseMetafile(const QByteArray& bytes,
                                                      const QString& displayName);

}  // namespace dravix::metafile
