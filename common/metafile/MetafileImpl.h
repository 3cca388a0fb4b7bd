#pragma once

#include <vector>

#include "common/metafile/ByteReader.h"
#include "common/metafile/GdiPlayer.h"
#include "common/metafile/Metafile.h"

namespace dravix::metafile {

// One record: where it starts in the file and its whole size in bytes, header included.
// Checked at load against the file, so a player may read inside it freely (through a
// ByteReader, which keeps reads inside the record).
struct RecordRef {
    uint32_t type = 0;  // WMF RecordFunction or EMF Type
    qint64 offset = 0;
    qint64 size = 0;
};

// What both formats share: the bytes, the records and how the frame maps to the target.
class ParsedMetafile : public Metafile {
  public:
    QSize naturalSize() const override { return natural_; }
    int recordCount() const override { return int(records_.size()); }
    void play(QPainter& painter, const QRectF& target, Error* problem) const override;
    using Metafile::play;

    // Plays into a player set up by the caller (the load-time bounds pass uses it).
    virtual void playRecords(GdiPlayer& player) const = 0;

    // A view of one whole record, header included (EMF offsets count from its start).
    ByteReader recordReader(const RecordRef& r) const {
        return ByteReader::of(bytes_).sub(r.offset, r.size);
    }

  protected:
    QString name_;
    QByteArray bytes_;
    std::vector<RecordRef> records_;
    GdiPlayer::Setup setup_;
    QSize natural_;
};

class WmfMetafile : public ParsedMetafile {
  public:
    bool isEmf() const override { return false; }
    void playRecords(GdiPlayer& player) const override;
    friend Result<std::shared_ptr<const Metafile>> parseWmf(const QByteArray&, const QString&);
};

class EmfMetafile : public ParsedMetafile {
  public:
    bool isEmf() const override { return true; }
    void playRecords(GdiPlayer& player) const override;
    friend Result<std::shared_ptr<const Metafile>> parseEmf(const QByteArray&, const QString&);
};

Result<std::shared_ptr<const Metafile>> parseWmf(const QByteArray& bytes, const QString& name);
Result<std::shared_ptr<const Metafile>> parseEmf(const QByteArray& bytes, const QString& name);

// Natural sizes beyond this are clamped; callers allocate images of this size.
constexpr int kMaxNaturalSide = 16384;

}  // namespace dravix::metafile
