#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

#include "common/Error.h"
#include "common/PixelBudget.h"
#include "common/raster/Decoders.h"

namespace dravix {

// A loaded picture: a small value type that shares its data between copies. Raster formats
// are held decoded, metafiles as parsed records, a JPEG as its compressed bytes plus the size
// its header gives: its pixels are decoded only when drawn.
class Picture {
  public:
    // The pixel budget (PixelBudget.h), by the names the picture code uses.
    static constexpr qint64 kMaxPixels = kMaxPicturePixels;
    static constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;
    static constexpr bool overPixelBudget(qint64 width, qint64 height) {
        return dravix::overPixelBudget(width, height);
    }

    Picture() = default;

    bool isEmpty() const { return !d_; }
    PictureFormat format() const;
    QSize size() const;           // natural size; empty for an empty picture
    bool drawsAtOwnSize() const;  // icons ignore stretching
    QString sourceFile() const;   // as it was named, for the author tool
    // A JPEG's compressed bytes, shared with every copy (and with the buffer it was loaded
    // from); empty for other kinds.
    QByteArray encodedData() const;
    // About how much memory the picture keeps while it is loaded: decoded pixels, a JPEG's
    // compressed bytes, a metafile's records. Copies share it.
    qint64 heldBytes() const;

    // The image to paint at the control's top-left corner: for stretch, scaled to target;
    // otherwise at the natural size (the control clips it). Icons are always at their own size.
    // A JPEG is decoded here, at the smallest scale that still covers what is shown. When the
    // data are damaged, what could be decoded is returned with its damage: for a JPEG damage
    // found now, for other kinds damage the loader read past (a bitmap's broken RLE stream),
    // on every draw. A metafile's damage is records it could not play, never a file cut short
    // (a file cut short is refused at loading). Targets beyond the pixel budget give a null
    // image.
    Decoded<QImage> render(QSize target, bool stretch) const;
    // Only the part `clip` (in the coordinates of the whole drawing above) of the same drawing,
    // for a control that lies partly outside its window: what cannot be seen is never
    // allocated. Icons, drawn at their own size, are returned whole.
    Decoded<QImage> render(QSize target, bool stretch, QRect clip) const;

    // The same picture standing for one of `size`, a few pixels off its own (each side within
    // 2%; otherwise the picture as it is): auto-size and a draw at the natural size take `size`,
    // while a draw stretched into the size of its pixels shows them as decoded. For a picture
    // drawn at the size of the control that shows it rather than at the size it stands for.
    Picture withNaturalSize(QSize size) const;

    struct Data;
    explicit Picture(std::shared_ptr<const Data> d) : d_(std::move(d)) {}
    const Data* data() const { return d_.get(); }

  private:
    std::shared_ptr<const Data> d_;
};

// Where a picture file is read: on the calling thread, or by a reading helper where there is
// one (platform/FileFetch.h; the picture reader's threads, whose reads the medium may hold up).
enum class FileReading { HereAndNow, ByHelper };

// Loads the file named in the catalogue's backslash form; the extension, in any letter case,
// picks the reader. A zero-length JPEG file is an empty picture.
Result<Picture> loadPicture(const QString& cataloguePath,
                            FileReading reading = FileReading::HereAndNow);

// The same from bytes already in memory (tests, fuzzing).
Result<Picture> loadPictureFromBytes(const QByteArray& bytes, const QString& extension,
                                     const QString& displayName = QString());

}  // namespace dravix
