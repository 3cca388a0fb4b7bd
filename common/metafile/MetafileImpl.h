#pragma once

#include <array>
#include <cstdlib>
#include <vector>

#include "common/metafile/GdiPlayer.h"
#include "common/metafile/Metafile.h"
#include "common/raster/ByteReader.h"
#include "common/raster/Dib.h"

namespace dravix::metafile {

// The bitmaps of both formats are the raster module's.
using raster::ByteReader;
using raster::DIB_PAL_COLORS;
using raster::DIB_PAL_INDICES;
using raster::DIB_RGB_COLORS;
using raster::DibOptions;

// One record: where it starts in the file and its whole size in bytes, header included.
// Checked at load against the file, so a player may read inside it freely (through a
// ByteReader, which keeps reads inside the record).
// 32 bits are enough for both: a picture file is smaller than 4 GB (Picture::kMaxFileBytes).
struct RecordRef {
    uint32_t type = 0;  // WMF RecordFunction or EMF Type
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A record kind a player knows: its type, its name as the format documents give it (for the
// author's messages), and the handler that reads its fields and plays it; a null handler for a
// kind that draws nothing here.
template <class Record>
struct RecordKind {
    uint32_t type = 0;
    const char* name = nullptr;
    void (*play)(Record&) = nullptr;
};

// The kinds of one format by type. Both formats' types differ in their low byte (a WMF
// function's high byte only counts its parameters), which picks a slot; the full type must
// then match, so that a record of a made-up type is never taken for a known one.
template <class Record>
class RecordTable {
  public:
    template <size_t N>
    explicit RecordTable(const RecordKind<Record> (&kinds)[N]) {
        for (const RecordKind<Record>& k : kinds) {
            const RecordKind<Record>*& slot = slots_[k.type & 0xFF];
            if (slot) std::abort();  // two kinds for one slot: the table itself is wrong
            slot = &k;
        }
    }
    const RecordKind<Record>* find(uint32_t type) const {
        const RecordKind<Record>* k = slots_[type & 0xFF];
        return k && k->type == type ? k : nullptr;
    }

  private:
    std::array<const RecordKind<Record>*, 256> slots_{};
};

// A decoded bitmap, or a null image whose reason is noted as the record's damage; a bitmap
// decoded in part is drawn, and its damage noted.
QImage drawableBitmap(GdiPlayer& dc, Result<QImage> decoded);
QImage drawableBitmap(GdiPlayer& dc, Result<Decoded<QImage>> decoded);

inline void noteTooFewPoints(GdiPlayer& dc) {
    dc.note(ErrorKind::Truncated, QStringLiteral("more points than the record holds"));
}

// Handlers of the same shape in both formats: a record of no fields, and one of a COLORREF.
template <class Record, void (GdiPlayer::*call)()>
void noFields(Record& rec) {
    (rec.dc.*call)();
}
template <class Record, void (GdiPlayer::*call)(QColor)>
void oneColor(Record& rec) {
    const uint32_t c = rec.r.u32();
    if (rec.r.ok()) (rec.dc.*call)(rec.dc.colorRef(c));
}

// What both formats share: the bytes, the records and how the frame maps to the target.
class ParsedMetafile : public Metafile {
  public:
    QSize naturalSize() const override { return natural_; }
    int recordCount() const override { return int(records_.size()); }
    qint64 heldBytes() const override {
        return qint64(sizeof(*this)) + bytes_.size() +
               qint64(records_.capacity() * sizeof(RecordRef));
    }
    Decoded<void> play(QPainter& painter, const QRectF& target) const override;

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
    friend Result<std::shared_ptr<const Metafile>> parseWmf(const QByteArray&, const QString&,
                                                            const MetafileOptions&);
};

class EmfMetafile : public ParsedMetafile {
  public:
    bool isEmf() const override { return true; }
    void playRecords(GdiPlayer& player) const override;
    friend Result<std::shared_ptr<const Metafile>> parseEmf(const QByteArray&, const QString&,
                                                            const MetafileOptions&);
};

Result<std::shared_ptr<const Metafile>> parseWmf(const QByteArray& bytes, const QString& name,
                                                 const MetafileOptions& options);
Result<std::shared_ptr<const Metafile>> parseEmf(const QByteArray& bytes, const QString& name,
                                                 const MetafileOptions& options);

// Natural sizes beyond this are clamped; callers allocate images of this size.
constexpr int kMaxNaturalSide = 16384;

// Records kept at the most. Each costs a RecordRef beside the file's bytes: a WMF of the largest
// file a picture may be, made of 6-byte records, would otherwise keep some 45 million of them,
// over a gigabyte, and three picture readers may parse at once. Drawings made by programs come
// nowhere near it.
constexpr qint64 kMaxRecords = 1'000'000;

// Records are counted in a first pass over their headers and kept in a second, in a table of
// exactly that size: nothing is kept of a file beyond the limit, and no table grows (at its
// doubling a growing one holds its records one and a half times over).
inline Error tooManyRecords(const QString& name) {
    return Error{ErrorKind::TooLarge, name, 0,
                 QStringLiteral("more than %1 records; a picture this complex is not drawn")
                     .arg(kMaxRecords)};
}

}  // namespace dravix::metafile
