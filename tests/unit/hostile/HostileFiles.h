#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

// Small builders for the damaged and oversized files of the hostile-disc table. Each writes the
// few bytes a reader looks at; none needs a large buffer, whatever size the file claims.
namespace dravix::test::hostile {

// Little-endian fields, as BMP, ICO, WMF and EMF store them.
class LittleEndian {
  public:
    LittleEndian& u8(quint32 v);
    LittleEndian& u16(quint32 v);
    LittleEndian& u32(quint32 v);
    LittleEndian& i16(qint32 v) { return u16(quint32(v) & 0xffff); }
    LittleEndian& i32(qint32 v) { return u32(quint32(v)); }
    LittleEndian& bytes(const QByteArray& b);
    const QByteArray& data() const { return data_; }
    qsizetype size() const { return data_.size(); }

  private:
    QByteArray data_;
};

// A BMP with a 40-byte header. pixelOffset < 0 puts the pixels right after the palette.
QByteArray bmp(qint32 width, qint32 height, int bitsPerPixel, quint32 compression,
               quint32 coloursUsed, const QByteArray& palette, const QByteArray& pixels,
               qint64 pixelOffset = -1);

// A PNG with the given header size, RGB 8-bit, and one small compressed data chunk.
QByteArray png(quint32 width, quint32 height);

// A real JPEG of the given size, written by Qt's encoder.
QByteArray jpeg(QSize size, bool progressive);
// Rewrites the size in the frame header (SOF0..SOF2); the scan data stay as they were.
QByteArray withJpegSize(QByteArray jpeg, int width, int height);

// Windows metafiles from their records. A WMF record is its function and parameter words;
// an EMF record its type and payload. Sizes are filled in unless the record sets its own.
struct WmfRecord {
    quint16 function;
    QByteArray parameters;  // whole words
    qint64 sizeWords = -1;  // -1: the true size
};
QByteArray wmf(const std::vector<WmfRecord>& records, QSize frame = QSize(200, 100));

struct EmfRecord {
    quint32 type;
    QByteArray payload;  // whole 32-bit words
    qint64 sizeBytes = -1;
};
QByteArray emf(const std::vector<EmfRecord>& records, QSize frame = QSize(200, 100));

// Writes a file piece by piece, so that a catalogue of a hundred megabytes never sits in
// memory, and counts lines as the catalogue reader does (every line ends in CR LF).
class CatalogueWriter {
  public:
    enum class Encoding { Windows1250, Utf16WithoutMark };
    CatalogueWriter(const QString& nativePath, Encoding encoding = Encoding::Windows1250);
    ~CatalogueWriter();

    // Writes one line (Latin-1 text: the tests name things in ASCII) and returns its number.
    int line(const QByteArray& text);
    int lastLine() const { return lines_; }
    // The same line `count` times, written in large blocks (Windows-1250 only).
    int repeat(const QByteArray& text, int count);

    // Closes the root section with the well-formed group "Dobri", whose items every case
    // expects to see, and writes that group's sections.
    void goodGroup();
    // The same in two parts, for a root section that lists more after the good group.
    void goodGroupKey();
    void goodGroupSections();

  private:
    QFile file_;
    Encoding encoding_;
    int lines_ = 0;
};

// What every case expects to find of the well-formed group.
inline const char* const kGoodGroup = "Dobri";
inline const QStringList kGoodTitles = {QStringLiteral("Prvi naslov"),
                                        QStringLiteral("Drugi naslov")};

// Bytes from a fixed sequence, never CR, LF or "[": binary garbage that stays on its line and
// cannot open a section.
QByteArray garbageLine(quint32* state, int length);

}  // namespace dravix::test::hostile
