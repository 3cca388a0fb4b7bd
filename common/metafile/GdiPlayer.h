#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "common/Error.h"
#include "common/metafile/Records.h"
#include "common/raster/Dib.h"

namespace dravix::metafile {

// GDI objects as the metafile records describe them; sizes are in logical units.
struct LogPen {
    uint32_t style = gdi::PS_SOLID;
    double width = 0;  // 0: one device pixel
    QColor color = Qt::black;
    std::vector<double> userDashes;  // PS_USERSTYLE
};
struct LogBrush {
    int style = gdi::BS_SOLID;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;     // BS_PATTERN, BS_DIBPATTERN(PT)
    bool mono = false;  // a monochrome pattern: 0 bits in the text colour, 1 bits in the background
};
struct LogFont {
    double height = 0;  // < 0: character height, > 0: cell height, 0: default
    double width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = gdi::DEFAULT_CHARSET;
    QString face;
};
struct LogPalette {
    std::vector<QRgb> colors;
};
// A region in the units of the record that made it: logical for WMF, device for EMF.
struct GdiRegion {
    QRegion region;
};
using GdiObject = std::variant<LogPen, LogBrush, LogFont, LogPalette, GdiRegion>;

// The device context a metafile is played into: object table, saved states, mapping, paths
// and clipping, with drawing in logical coordinates onto a QPainter. Everything is mapped
// logical -> (world) -> page -> device -> the caller's coordinates, where the picture's frame
// in device units fills the target rectangle.
class GdiPlayer {
  public:
    struct Setup {
        QRectF frame;  // the picture's frame in device units
        double devicePerMmX = 96 / 25.4;
        double devicePerMmY = 96 / 25.4;
        // WMF: the player stands in for the application, which sets MM_ANISOTROPIC with the
        // window and viewport on the frame before it plays a metafile.
        bool wmfDefaults = false;
        int objectSlots = 0;  // what the WMF header says the table needs: room is made for it
        raster::JpegReader jpeg = nullptr;  // for BI_JPEG bitmaps (MetafileOptions)
    };

    // With painter null, nothing is drawn and bounds (when given) collects what would be.
    GdiPlayer(QPainter* painter, const QRectF& target, const Setup& setup,
              QRectF* bounds = nullptr);
    ~GdiPlayer();
    GdiPlayer(const GdiPlayer&) = delete;
    GdiPlayer& operator=(const GdiPlayer&) = delete;

    static constexpr int kMaxObjects = 65535;
    static constexpr int kMaxSavedStates = 1024;
    static constexpr double kCoordLimit = 1e6;  // caller pixels; beyond is clamped

    // Which record is playing (name: as the format documents name its type), and what was
    // wrong in it: problem() holds the first, problemKind() what kind of damage it was.
    void beginRecord(int index, uint32_t type, const char* name);
    void note(ErrorKind kind, const QString& what);
    void note(const QString& what) { note(ErrorKind::Malformed, what); }
    const QString& problem() const { return problem_; }
    // The decoder of the JPEG data inside bitmaps, as the metafile's options give it.
    raster::JpegReader jpegReader() const { return setup_.jpeg; }
    ErrorKind problemKind() const { return problemKind_; }

    // Mapping.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p);
    void setWindowExt(QPointF e);
    void setViewportOrg(QPointF p);
    void setViewportExt(QPointF e);
    void offsetWindowOrg(QPointF d);
    void offsetViewportOrg(QPointF d);
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void setWorldTransform(const QTransform& t);
    void modifyWorldTransform(const QTransform& t, int mode);

    // State.
    void saveDc();
    void restoreDc(int which);
    void setBkMode(int mode) { s_.bkMode = mode; }
    void setBkColor(QColor c) { s_.bkColor = c; }
    void setTextColor(QColor c) { s_.textColor = c; }
    void setPolyFillMode(int mode) { s_.fillMode = mode; }
    void setRop2(int rop) { s_.rop2 = rop; }
    void setTextAlign(uint32_t align) { s_.textAlign = align; }
    void setTextCharExtra(double extra) { s_.charExtra = extra; }
    void setArcDirection(int dir) { s_.arcDirection = dir; }
    QColor colorRef(uint32_t ref) const;  // COLORREF, palette indexes resolved

    // Objects. WMF puts a new object in the lowest free slot; EMF names the slot.
    void createObject(GdiObject object);
    void createObjectAt(uint32_t index, GdiObject object);
    void selectObject(uint32_t index);
    void selectStockObject(uint32_t id);
    void deleteObject(uint32_t index);
    void selectPalette(uint32_t index);
    const GdiObject* object(uint32_t index) const;
    const std::vector<QRgb>* palette() const;
    const LogFont& font() const { return s_.font; }

    // Drawing, in logical coordinates.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& polylines);
    void polyBezier(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    void polyDraw(const QPolygonF& points, const std::vector<uint8_t>& types);
    void rectangle(QRectF box);
    void roundRect(QRectF box, QSizeF corner);
    void ellipse(QRectF box);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void arc(ArcKind kind, QRectF box, QPointF start, QPointF end);
    void angleArc(QPointF center, double radius, double startDeg, double sweepDeg);
    void setPixel(QPointF p, QColor c);
    void fillRegion(const QRegion& region, bool deviceUnits, const LogBrush& brush);
    void frameRegion(const QRegion& region, bool deviceUnits, const LogBrush& brush, QSizeF size);
    void invertRegion(const QRegion& region, bool deviceUnits);
    void paintRegion(const QRegion& region, bool deviceUnits);
    void gradientRect(QRectF box, QColor from, QColor to, bool vertical);
    void gradientTriangle(const QPolygonF& triangle, QColor color);

    // Text: already decoded; dx are advances in logical units (may be empty).
    void textOut(QPointF ref, const QString& text, uint32_t options, const QRectF* rect,
                 const std::vector<double>& dx, int graphicsMode = gdi::GM_COMPATIBLE);

    // Bitmaps. src is in image pixels, top-down; a null image makes the blit a pattern fill.
    void drawBitmap(QRectF dest, const QImage& image, QRectF src, uint32_t rop,
                    double opacity = 1.0);
    void patBlt(QRectF dest, uint32_t rop);
    // SetDIBitsToDevice: src in DIB coordinates, band the rows from startScan that the record
    // carries (counted from the bottom in a bottom-up DIB), drawn one unit per pixel.
    void setDibitsToDevice(QPointF dest, QRectF src, const QImage& band, bool bottomUp,
                           int startScan, int fullHeight);

    // Paths (EMF).
    void beginPath();
    void endPath();
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    void widenPath();

    // Clipping.
    void intersectClipRect(QRectF r);
    void excludeClipRect(QRectF r);
    void offsetClipRgn(QPointF d);
    void selectClipRegion(const QRegion* region, bool deviceUnits, int mode);

  private:
    struct State {
        int mapMode = gdi::MM_TEXT;
        QPointF winOrg, winExt{1, 1}, vpOrg, vpExt{1, 1};
        QTransform world;
        LogPen pen;
        LogBrush brush;
        LogFont font;
        std::shared_ptr<const LogPalette> palette;
        QColor textColor = Qt::black;
        QColor bkColor = Qt::white;
        int bkMode = gdi::OPAQUE;
        int fillMode = gdi::ALTERNATE;
        int rop2 = gdi::R2_COPYPEN;
        uint32_t textAlign = 0;
        double charExtra = 0;
        int arcDirection = gdi::AD_COUNTERCLOCKWISE;
        QPointF curPos;
        std::optional<QRegion> clip;  // caller pixels; none: unclipped
    };

    // Text, by stage (textOut runs them in order).
    struct TextFont {
        QFont font;
        int basePx = 0;     // the font's pixel size
        double scale = 1;   // what takes it to the size shown
        double xUnit = 1;   // font pixels per logical unit along the line
    };
    struct TextLine {
        std::vector<double> xs;  // glyph positions when the record gives advances
        bool useDx = false;
        double width = 0, x0 = 0, baseline = 0;
        QTransform local;            // font pixels -> caller pixels
        QRectF cell;                 // the line's box in font pixels
        std::optional<double> end;   // where the current position moves to (TA_UPDATECP)
    };
    QPainterPath textBox(uint32_t options, const QRectF* rect);
    std::optional<TextFont> textFont(const QTransform& t) const;
    TextLine layOutText(const QString& text, const std::vector<double>& dx, TextFont& f,
                        QPointF at, int graphicsMode, const QTransform& t) const;
    void paintText(const QString& text, const TextFont& f, const TextLine& line,
                   const QPainterPath& clip);

    const QTransform& transform();  // logical -> caller pixels
    QTransform pageTransform() const;
    void mappingChanged() { transformValid_ = false; }
    bool scalableMode() const;
    QPainterPath toPixels(const QPainterPath& logical);
    static QPainterPath toPixelsBy(const QTransform& t, const QPainterPath& logical);
    QRegion pathToRegion(const QPainterPath& pixels) const;
    QPointF toPixel(QPointF logical);
    QRegion regionToPixels(const QRegion& region, bool deviceUnits);
    QRegion rectToPixelRegion(QRectF logical);
    void setClip(std::optional<QRegion> clip);
    void combineClip(const QRegion& r, int mode);

    // Output: a closed/open shape in caller pixels, into the open path or onto the painter.
    void emitShape(const QPainterPath& pixels, bool fill, bool stroke);
    void emitFigure(const QPainterPath& pixels, bool continueFigure);
    void paintPath(const QPainterPath& pixels, bool fill, bool stroke);
    void fillWith(const QPainterPath& pixels, const LogBrush& brush, bool useRop2 = true);
    // Sets the painter up for a shape of that extent; false when nothing is to be drawn.
    bool beginPaint(const QRectF& extent, bool useRop2 = true);
    void endPaint();
    void applyClip();
    void unite(const QRectF& r);
    QPen makePen();
    QBrush makeBrush(const LogBrush& brush, bool useRop2 = true) const;
    double penPixels();

    QPainter* painter_;
    QRectF* bounds_;
    Setup setup_;
    QTransform final_;  // device -> caller pixels
    QTransform base_;   // the caller's own painter transform
    QRectF target_;
    State s_;
    std::vector<State> saved_;
    std::vector<std::shared_ptr<const GdiObject>> objects_;
    std::set<uint32_t> freeSlots_;
    QTransform transform_;
    bool transformValid_ = false;
    bool clipDirty_ = true;
    QPainterPath path_;
    bool inPath_ = false;
    bool figureOpen_ = false;
    int recordIndex_ = 0;
    uint32_t recordType_ = 0;
    const char* recordName_ = nullptr;
    QString problem_;
    ErrorKind problemKind_ = ErrorKind::Malformed;
};

}  // namespace dravix::metafile
