/*
 * Carries out GDI drawing calls on a QPainter or, without a painter, collects the area they would
 * cover in bounds_. The state s_ holds the mapping, selected objects, clip and current position;
 * saveDc() and restoreDc() copy it as a whole. Shapes are built in logical units, mapped to caller
 * pixels by transform(), then collected in path_ inside a path bracket or painted at once.
 * Painting runs between beginPaint(), which brings the clip and composition mode up to date, and
 * endPaint(), which undoes the mode. Changes to the mapping or the clip just mark it as changed;
 * the work is done at the next use.
 */
#include "common/metafile/GdiPlayer.h"

#include "common/metafile/Charset.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace dravix::metafile {

// Glyph size (pixels, stretch included) above which text is drawn as outlines.
constexpr double kMaxCachedGlyphPx = 512;

using namespace gdi;

namespace {

// Regions with more rectangles than this are replaced by their bounding box, which trades
// exactness for bounded work.
constexpr int kMaxClipRects = 10000;
constexpr double kDefaultFontPixels = 16;  // the System font's height at 96 dpi

bool finite(double v) {
    return std::isfinite(v);
}
bool finite(QPointF p) {
    return finite(p.x()) && finite(p.y());
}

// Gives NaN back as it is, because comparisons with NaN are false, so callers test finite() first
// or accept that.
double clampCoord(double v) {
    return std::clamp(v, -GdiPlayer::kCoordLimit, GdiPlayer::kCoordLimit);
}
QPointF clampPoint(QPointF p) {
    return QPointF(clampCoord(p.x()), clampCoord(p.y()));
}
// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. Clamping comes before the conversion,
// because turning an oversized double into an int is undefined.
int toInt(double v) {
    return finite(v) ? int(std::lround(clampCoord(v))) : 0;
}

// A ratio of extents; zero or broken ones leave the mapping at one to one.
double ratio(double num, double denom) {
    // A zero numerator is refused as well: a scale of 0 would collapse the picture and make the
    // transform impossible to invert.
    if (denom == 0 || num == 0) return 1;
    const double r = num / denom;
    return finite(r) ? r : 1;
}

// True for scaling, shifting and mirroring. A quarter turn is not accepted, though it also keeps
// rectangles upright, because m11 and m22 alone could not describe it.
bool axisAligned(const QTransform& t) {
    return std::abs(t.m12()) < 1e-12 && std::abs(t.m21()) < 1e-12;
}
// The length of a mapped unit step along x, which rotation does not change: m11 = 3 and m12 = 4
// give 5.
double xScaleOf(const QTransform& t) {
    return std::hypot(t.m11(), t.m12());
}
double yScaleOf(const QTransform& t) {
    return std::hypot(t.m21(), t.m22());
}

QRegion universe() {
    const int l = int(GdiPlayer::kCoordLimit);
    return QRegion(-l, -l, 2 * l, 2 * l);
}

// Qt's angle (degrees, counter-clockwise on screen) of the ellipse point on the radial
// through p.
double ellipseAngle(const QRectF& box, QPointF p) {
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // A flat box has no radial and would mean a division by zero.
    if (rx <= 0 || ry <= 0) return 0;
    // Dividing by the radii turns the ellipse into a circle, and the minus sign turns y upwards.
    // In a box of 20 by 10 at the origin, the point (10, 0) gives atan2(1, 0), which is 90
    // degrees.
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
}

Qt::BrushStyle hatchStyle(int hatch) {
    switch (hatch) {
        case HS_HORIZONTAL:
            return Qt::HorPattern;
        case HS_VERTICAL:
            return Qt::VerPattern;
        case HS_FDIAGONAL:  // down from left to right
            return Qt::FDiagPattern;
        case HS_BDIAGONAL:  // up from left to right
            return Qt::BDiagPattern;
        case HS_CROSS:
            return Qt::CrossPattern;
        case HS_DIAGCROSS:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

}  // namespace

GdiPlayer::GdiPlayer(QPainter* painter, const QRectF& target, const Setup& setup, QRectF* bounds)
    : painter_(painter), bounds_(bounds), setup_(setup), target_(target) {
    // final_ maps the picture frame onto the target. A frame from x 100 with width 200, shown at x
    // 0 with width 400, gives scale 2 and shift -200, so x 100 lands on 0.
    const QRectF f = setup.frame;
    const double sx = ratio(target.width(), f.width());
    const double sy = ratio(target.height(), f.height());
    final_ = QTransform(sx, 0, 0, sy, target.x() - f.x() * sx, target.y() - f.y() * sy);
    // The slot count comes from the caller's data and is clamped before memory is reserved; the
    // table itself still starts empty.
    objects_.reserve(size_t(std::clamp(setup.objectSlots, 0, kMaxObjects)));
    if (setup.wmfDefaults) {
        s_.mapMode = MM_ANISOTROPIC;
        // Window and viewport start out equal, so the page mapping is one to one until records
        // change either of them.
        s_.winOrg = s_.vpOrg = f.topLeft();
        s_.winExt = s_.vpExt = QPointF(f.width(), f.height());
    }
    if (painter_) {
        // Level one: the caller's state and the target; level two: the metafile's clip.
        painter_->save();
        painter_->setClipRect(target, Qt::IntersectClip);
        painter_->setRenderHint(QPainter::Antialiasing, true);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter_->save();
        // Everything is computed in caller pixels. Code that sets a world transform of its own
        // must append base_, or the caller's transform would be lost.
        base_ = painter_->worldTransform();
    }
}

GdiPlayer::~GdiPlayer() {
    if (painter_) {
        // One restore for each of the two levels saved by the constructor. applyClip() replaces
        // the inner level but keeps the depth at two.
        painter_->restore();
        painter_->restore();
    }
}

// ---- mapping ---------------------------------------------------------------------------

bool GdiPlayer::scalableMode() const {
    return s_.mapMode == MM_ISOTROPIC || s_.mapMode == MM_ANISOTROPIC;
}

// Maps logical page units to device units by (p - winOrg) * scale + vpOrg: with winOrg 100, scale
// 2 and vpOrg 50, x 110 goes to 70. The origins count in all modes, the extents just in the two
// scalable ones.
QTransform GdiPlayer::pageTransform() const {
    double sx = 1, sy = 1;
    const double mx = setup_.devicePerMmX, my = setup_.devicePerMmY;
    switch (s_.mapMode) {
        case MM_LOMETRIC:
            // The fixed modes define a unit as a physical length, here 0.1 mm, and let y grow
            // upwards, hence the minus sign. At 4 device units per mm, 100 units make 40.
            sx = mx * 0.1, sy = -my * 0.1;
            break;
        case MM_HIMETRIC:
            sx = mx * 0.01, sy = -my * 0.01;
            break;
        case MM_LOENGLISH:
            sx = mx * 0.254, sy = -my * 0.254;
            break;
        case MM_HIENGLISH:
            sx = mx * 0.0254, sy = -my * 0.0254;
            break;
        case MM_TWIPS:
            sx = mx * 25.4 / 1440, sy = -my * 25.4 / 1440;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            sx = ratio(s_.vpExt.x(), s_.winExt.x());
            sy = ratio(s_.vpExt.y(), s_.winExt.y());
            if (s_.mapMode == MM_ISOTROPIC) {
                // Isotropic mapping uses the smaller scale for both axes so that the picture still
                // fits, while each axis keeps its own direction: 2 and -0.5 become 0.5 and -0.5.
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default:
            break;
    }
    return QTransform(sx, 0, 0, sy, s_.vpOrg.x() - s_.winOrg.x() * sx,
                      s_.vpOrg.y() - s_.winOrg.y() * sy);
}

const QTransform& GdiPlayer::transform() {
    if (!transformValid_) {
        // In Qt the left factor applies first: world units to page, page to device, device to
        // caller pixels. The product is cached, so code that alters a part of the mapping calls
        // mappingChanged() afterwards.
        transform_ = s_.world * pageTransform() * final_;
        transformValid_ = true;
    }
    return transform_;
}

void GdiPlayer::setMapMode(int mode) {
    // Unknown modes are ignored. Setting the current mode again changes nothing, so extents set
    // earlier survive it.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC || mode == s_.mapMode) return;
    if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
        // A later switch to a scalable mode starts from this mode's scale.
        s_.mapMode = mode;
        // pageTransform() reads s_.mapMode, so the new mode has to be stored before this call. At
        // 10 units per mm MM_HIMETRIC leaves extents 1 and 0.1, with y negative, and a later
        // MM_ANISOTROPIC begins at that scale.
        const QTransform page = pageTransform();
        s_.winExt = QPointF(1, 1);
        s_.vpExt = QPointF(page.m11(), page.m22());
    }
    s_.mapMode = mode;
    mappingChanged();
}

void GdiPlayer::setWindowOrg(QPointF p) {
    s_.winOrg = p;
    mappingChanged();
}
void GdiPlayer::setViewportOrg(QPointF p) {
    s_.vpOrg = p;
    mappingChanged();
}
void GdiPlayer::offsetWindowOrg(QPointF d) {
    setWindowOrg(s_.winOrg + d);
}
void GdiPlayer::offsetViewportOrg(QPointF d) {
    setViewportOrg(s_.vpOrg + d);
}

// Extents count only in the scalable modes, and never as zero.
void GdiPlayer::setWindowExt(QPointF e) {
    if (e.x() == 0 || e.y() == 0 || !finite(e)) return note(QStringLiteral("zero window extent"));
    // In the other modes the request is dropped without a note, since GDI ignores it there too.
    if (!scalableMode()) return;
    s_.winExt = e;
    mappingChanged();
}
void GdiPlayer::setViewportExt(QPointF e) {
    if (e.x() == 0 || e.y() == 0 || !finite(e)) return note(QStringLiteral("zero viewport extent"));
    if (!scalableMode()) return;
    s_.vpExt = e;
    mappingChanged();
}
void GdiPlayer::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return note(QStringLiteral("window extent scaled by 1/0"));
    // Goes through setWindowExt(), so a numerator of 0 is refused there and the old extent stays.
    // An extent of 100 scaled by 1/2 becomes 50.
    setWindowExt(QPointF(s_.winExt.x() * xNum / xDenom, s_.winExt.y() * yNum / yDenom));
}
void GdiPlayer::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return note(QStringLiteral("viewport extent scaled by 1/0"));
    setViewportExt(QPointF(s_.vpExt.x() * xNum / xDenom, s_.vpExt.y() * yNum / yDenom));
}

void GdiPlayer::setWorldTransform(const QTransform& t) {
    // All six values are checked before the assignment, so a refused matrix leaves the previous
    // one in force.
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!finite(v) || std::abs(v) > 1e12)
            return note(QStringLiteral("unusable world transform"));
    s_.world = t;
    mappingChanged();
}

void GdiPlayer::modifyWorldTransform(const QTransform& t, int mode) {
    switch (mode) {
        case MWT_IDENTITY:
            setWorldTransform(QTransform());
            break;
        case MWT_LEFTMULTIPLY:
            // The left factor applies first: here t acts before the existing world transform, in
            // the next case after it. Both go through setWorldTransform(), so a product that has
            // grown out of range is refused.
            setWorldTransform(t * s_.world);
            break;
        case MWT_RIGHTMULTIPLY:
            setWorldTransform(s_.world * t);
            break;
        case MWT_SET:
            setWorldTransform(t);
            break;
        default:
            break;
    }
}

// Remembers the record being played so that note() can name it. It must be called before the
// record's own calls.
void GdiPlayer::beginRecord(int index, uint32_t type, const char* name) {
    recordIndex_ = index;
    recordType_ = type;
    recordName_ = name;
}

// Damage met while playing is drawn around; the first of it is kept for the author.
void GdiPlayer::note(ErrorKind kind, const QString& what) {
    // Just the first problem is kept, and none while measuring without a painter.
    if (!problem_.isEmpty() || !painter_) return;
    problem_ = QStringLiteral("record %1 (type 0x%2%3): %4")
                   .arg(recordIndex_)
                   .arg(recordType_, 4, 16, QLatin1Char('0'))
                   .arg(recordName_ ? QStringLiteral(", ") + QLatin1String(recordName_)
                                    : QString())
                   .arg(what);
    problemKind_ = kind;
}

// ---- state and objects -------------------------------------------------------------------

void GdiPlayer::saveDc() {
    // The limit bounds the memory that a file with endless save records could take, as a state
    // holds copies of its objects and clip.
    if (saved_.size() >= size_t(kMaxSavedStates))
        return note(QStringLiteral("more than %1 saved states").arg(kMaxSavedStates));
    saved_.push_back(s_);
}

// Negative: that many levels back; positive: the state saved at that level.
void GdiPlayer::restoreDc(int which) {
    const qint64 depth = qint64(saved_.size());
    // With 3 saved states, -1 means index 2, the newest, and 2 means index 1. The 64-bit
    // arithmetic lets the range test below see the true result for extreme values.
    const qint64 index = which < 0 ? depth + which : qint64(which) - 1;
    if (which == 0 || index < 0 || index >= depth)
        return note(QStringLiteral("no saved state %1 to restore").arg(which));
    // Compared before s_ is overwritten. An unchanged clip spares the painter a reset.
    const bool clipChanged = saved_[size_t(index)].clip != s_.clip;
    s_ = saved_[size_t(index)];
    // Drops the restored state and those saved after it. This has to follow the copy in the line
    // above.
    saved_.resize(size_t(index));
    // The restored state has its own mapping. The path bracket is not part of s_, so an open path
    // goes on across a restore.
    mappingChanged();
    if (clipChanged) clipDirty_ = true;
}

QColor GdiPlayer::colorRef(uint32_t ref) const {
    // A top byte of 1 marks an index into the selected palette. An index without an entry, or no
    // palette, gives black. Other top bytes are ignored and the low three bytes read as red, green
    // and blue.
    if ((ref >> 24) == 0x01) {  // PALETTEINDEX
        const auto* colors = palette();
        const uint32_t index = ref & 0xFFFF;
        if (colors && index < colors->size()) return QColor((*colors)[index]);
        return Qt::black;
    }
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

void GdiPlayer::createObject(GdiObject object) {
    uint32_t index;
    // The file refers to objects by slot number alone, so a freed slot has to be taken before the
    // table grows; otherwise later selections would hit the wrong object.
    if (!freeSlots_.empty()) {
        index = *freeSlots_.begin();
        freeSlots_.erase(freeSlots_.begin());
    } else if (objects_.size() < size_t(kMaxObjects)) {
        index = uint32_t(objects_.size());
        objects_.emplace_back();
    } else {
        return;  // the table is full: GDI fails to create it too
    }
    // Stored as a shared pointer to a constant object, which lets a selected palette outlive its
    // slot.
    objects_[index] = std::make_shared<const GdiObject>(std::move(object));
}

void GdiPlayer::createObjectAt(uint32_t index, GdiObject object) {
    // The index comes from the file. The upper limit bounds how far the table can grow for a
    // single record.
    if (index == 0 || index >= uint32_t(kMaxObjects)) return;  // index 0 is the metafile itself
    if (index >= objects_.size()) objects_.resize(size_t(index) + 1);
    objects_[index] = std::make_shared<const GdiObject>(std::move(object));
}

const GdiObject* GdiPlayer::object(uint32_t index) const {
    // Null for an index beyond the table as well as for an empty slot, so callers need one test.
    return index < objects_.size() ? objects_[index].get() : nullptr;
}

void GdiPlayer::deleteObject(uint32_t index) {
    if (index >= objects_.size() || !objects_[index])
        return note(QStringLiteral("no object %1 to delete").arg(index));
    // Pens, brushes and fonts were copied into the state when selected, and a palette is held
    // through shared ownership, so deleting a selected object leaves the drawing state intact.
    objects_[index].reset();
    freeSlots_.insert(index);
}

void GdiPlayer::selectObject(uint32_t index) {
    // The top bit marks a stock object, which is not in the table.
    if (index & 0x80000000u) {
        selectStockObject(index);
        return;
    }
    const GdiObject* o = object(index);
    if (!o) return note(QStringLiteral("no object %1 to select").arg(index));
    // The object is copied into the state, so restoreDc() brings it back even if its slot has been
    // reused. A palette has no branch here; selectPalette() handles it.
    if (const auto* pen = std::get_if<LogPen>(o)) {
        s_.pen = *pen;
    } else if (const auto* brush = std::get_if<LogBrush>(o)) {
        s_.brush = *brush;
    } else if (const auto* font = std::get_if<LogFont>(o)) {
        s_.font = *font;
    } else if (const auto* region = std::get_if<GdiRegion>(o)) {
        selectClipRegion(&region->region, true, RGN_COPY);  // SelectObject on a region clips
    }
}

void GdiPlayer::selectPalette(uint32_t index) {
    // Tested first because this constant has the stock bit set and lies beyond any table index.
    if (index == DEFAULT_PALETTE) {
        s_.palette.reset();
        return;
    }
    if (index >= objects_.size() || !objects_[index] ||
        !std::holds_alternative<LogPalette>(*objects_[index]))
        return note(QStringLiteral("no palette %1 to select").arg(index));
    // The aliasing constructor: the pointer leads to the palette inside the variant but shares
    // ownership of the whole GdiObject, so it stays valid after deleteObject().
    s_.palette =
        std::shared_ptr<const LogPalette>(objects_[index], &std::get<LogPalette>(*objects_[index]));
}

const std::vector<QRgb>* GdiPlayer::palette() const {
    return s_.palette ? &s_.palette->colors : nullptr;
}

void GdiPlayer::selectStockObject(uint32_t id) {
    auto brush = [&](int style, QColor c) { s_.brush = LogBrush{style, c, 0, {}}; };
    // Width 0 makes a pen of one pixel, since makePen() raises smaller widths to 1.
    auto pen = [&](uint32_t style, QColor c) { s_.pen = LogPen{style, 0, c, {}}; };
    auto font = [&](const char* face) {
        // The whole font is reset first, so size, weight and slant of the previous one do not
        // carry over.
        s_.font = LogFont{};
        s_.font.face = QString::fromLatin1(face);
    };
    switch (id) {
        case WHITE_BRUSH:
            brush(BS_SOLID, Qt::white);
            break;
        case LTGRAY_BRUSH:
            brush(BS_SOLID, QColor(192, 192, 192));
            break;
        case GRAY_BRUSH:
            brush(BS_SOLID, QColor(128, 128, 128));
            break;
        case DKGRAY_BRUSH:
            brush(BS_SOLID, QColor(64, 64, 64));
            break;
        case BLACK_BRUSH:
            brush(BS_SOLID, Qt::black);
            break;
        case NULL_BRUSH:
            brush(BS_NULL, Qt::white);
            break;
        case DC_BRUSH:
            brush(BS_SOLID, Qt::white);
            break;
        case WHITE_PEN:
            pen(PS_SOLID, Qt::white);
            break;
        case BLACK_PEN:
        case DC_PEN:
            pen(PS_SOLID, Qt::black);
            break;
        case NULL_PEN:
            pen(PS_NULL, Qt::black);
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            font("Courier New");
            break;
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT:
            font("MS Sans Serif");
            break;
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
            font("System");
            break;
        case DEFAULT_PALETTE:
            s_.palette.reset();
            break;
        default:
            break;
    }
}

// ---- output ------------------------------------------------------------------------------

QPointF GdiPlayer::toPixel(QPointF logical) {
    return clampPoint(transform().map(logical));
}

// Maps to caller pixels; coordinates beyond the limit are clamped so that no shape can make
// the painter work without end, and a shape with broken numbers is dropped.
QPainterPath GdiPlayer::toPixels(const QPainterPath& logical) {
    return toPixelsBy(transform(), logical);
}

QPainterPath GdiPlayer::toPixelsBy(const QTransform& t, const QPainterPath& logical) {
    QPainterPath p = t.map(logical);
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        // One broken coordinate drops the whole path, because clamping cannot repair NaN and a
        // partial outline would fill wrongly.
        if (!finite(e.x) || !finite(e.y)) return {};
        const double x = clampCoord(e.x), y = clampCoord(e.y);
        // Written back just when clamping moved the point, so ordinary paths are not modified.
        if (x != e.x || y != e.y) p.setElementPositionAt(i, x, y);
    }
    return p;
}

void GdiPlayer::unite(const QRectF& r) {
    // Without bounds_ this does nothing. Broken rectangles are left out, since one NaN would spoil
    // the union for the rest.
    if (!bounds_ || !finite(r.topLeft()) || !finite(r.bottomRight())) return;
    const QRectF c(clampPoint(r.topLeft()), clampPoint(r.bottomRight()));
    *bounds_ = bounds_->isNull() ? c : bounds_->united(c);
}

double GdiPlayer::penPixels() {
    // Wider pens than any picture are clamped; Qt refuses absurd widths.
    const double w = s_.pen.width * xScaleOf(transform());
    return w > 0 ? std::min(w, 1e4) : 0;
}

QPen GdiPlayer::makePen() {
    const LogPen& p = s_.pen;
    const uint32_t style = p.style & PS_STYLE_MASK;
    if (style == PS_NULL) return QPen(Qt::NoPen);
    QColor color = p.color;
    // R2_BLACK and R2_WHITE have no composition mode in beginPaint(); they work by forcing the
    // colour here and in makeBrush().
    if (s_.rop2 == R2_BLACK) color = Qt::black;
    if (s_.rop2 == R2_WHITE) color = Qt::white;
    const double width = penPixels();
    QPen pen(color);
    pen.setWidthF(std::max(1.0, width));
    // Thin lines get a flat cap so that they are not lengthened at their ends; the pen's own cap
    // and join matter from more than one pixel on.
    if (width <= 1) {
        pen.setCapStyle(Qt::FlatCap);
    } else {
        const uint32_t cap = p.style & PS_ENDCAP_MASK, join = p.style & PS_JOIN_MASK;
        pen.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                        : cap == PS_ENDCAP_FLAT ? Qt::FlatCap
                                                : Qt::RoundCap);
        pen.setJoinStyle(join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                         : join == PS_JOIN_MITER ? Qt::MiterJoin
                                                 : Qt::RoundJoin);
    }
    switch (style) {
        case PS_DASH:
            pen.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
        case PS_ALTERNATE:
            pen.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case PS_USERSTYLE: {
            // Entries are in logical units; Qt counts dashes in pen widths.
            const double unit = width > 1 ? xScaleOf(transform()) / pen.widthF() : 1;
            QList<qreal> dashes;
            // Qt wants pairs of dash and gap. An odd count, a tiny or a huge entry makes the whole
            // pattern unusable, and the pen stays solid as it was created.
            bool usable = p.userDashes.size() >= 2 && p.userDashes.size() % 2 == 0;
            for (double d : p.userDashes) {
                const double v = d * unit;
                // Written as a negated comparison so that NaN is refused too.
                if (!(v > 0.01) || v > 1e4) usable = false;
                dashes.append(v);
            }
            if (usable) pen.setDashPattern(dashes);
            break;
        }
        default:
            break;
    }
    return pen;
}

// Builds the brush at the time of painting, because hatch, pattern and forced colours depend on
// the current state. useRop2 is false for text backgrounds and blits, which ignore ROP2.
QBrush GdiPlayer::makeBrush(const LogBrush& b, bool useRop2) const {
    QColor color = b.color;
    const int rop2 = useRop2 ? s_.rop2 : int(R2_COPYPEN);
    const bool forced = rop2 == R2_BLACK || rop2 == R2_WHITE;
    if (rop2 == R2_BLACK) color = Qt::black;
    if (rop2 == R2_WHITE) color = Qt::white;
    switch (b.style) {
        case BS_NULL:
            return QBrush(Qt::NoBrush);
        case BS_HATCHED:
            return QBrush(color, hatchStyle(b.hatch));
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            // A forced black or white replaces the pattern as well, since the result must not
            // depend on the source.
            if (b.pattern.isNull() || forced) return QBrush(color);
            if (b.mono) {
                // Entry 0 of the colour table is the text colour, entry 1 the background. The
                // conversion may number black and white either way, so the first pixel decides: if
                // it is bright but has index 0, the bits are turned over.
                QImage two = b.pattern.convertToFormat(QImage::Format_Mono);
                two.setColorTable({s_.textColor.rgb(), s_.bkColor.rgb()});
                if ((qGray(b.pattern.pixel(0, 0)) > 127) != (two.pixelIndex(0, 0) == 1))
                    two.invertPixels();  // keep which bits are set, whatever the table was
                return QBrush(two);
            }
            return QBrush(b.pattern);
        default:
            return QBrush(color);
    }
}

// ROP2 applies to lines and fills; text and blits have their own rules.
bool GdiPlayer::beginPaint(const QRectF& extent, bool useRop2) {
    // On false the caller skips its painting and endPaint(). The painter test comes first, so
    // applyClip() and the calls below always have one.
    if (!painter_ || (useRop2 && s_.rop2 == R2_NOP)) return false;
    // Has to come before mode and hints are set, because it restores the painter and would throw
    // them away.
    applyClip();
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // The cases map GDI's binary operations to Qt's. Copy, black and white fall to the default,
    // plain source-over, where pen and brush supply the colour.
    switch (useRop2 ? s_.rop2 : int(R2_COPYPEN)) {
        case R2_NOTMERGEPEN:
            mode = QPainter::RasterOp_NotSourceAndNotDestination;
            break;
        case R2_MASKNOTPEN:
            mode = QPainter::RasterOp_NotSourceAndDestination;
            break;
        case R2_NOTCOPYPEN:
            mode = QPainter::RasterOp_NotSource;
            break;
        case R2_MASKPENNOT:
            mode = QPainter::RasterOp_SourceAndNotDestination;
            break;
        case R2_NOT:
            mode = QPainter::RasterOp_NotDestination;
            break;
        case R2_XORPEN:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case R2_NOTMASKPEN:
            mode = QPainter::RasterOp_NotSourceOrNotDestination;
            break;
        case R2_MASKPEN:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case R2_NOTXORPEN:
            mode = QPainter::RasterOp_NotSourceXorDestination;
            break;
        case R2_MERGENOTPEN:
            mode = QPainter::RasterOp_NotSourceOrDestination;
            break;
        case R2_MERGEPENNOT:
            mode = QPainter::RasterOp_SourceOrNotDestination;
            break;
        case R2_MERGEPEN:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        default:
            break;
    }
    painter_->setCompositionMode(mode);
    // Bitwise operations on blended edge pixels would leave seams. Qt's antialiasing walks every
    // row a shape spans, on the picture or not: shapes far larger than it go without.
    const double margin = std::max({1024.0, target_.width(), target_.height()});
    const bool near = target_.adjusted(-margin, -margin, margin, margin).contains(extent);
    painter_->setRenderHint(QPainter::Antialiasing,
                            near && mode == QPainter::CompositionMode_SourceOver);
    return true;
}

void GdiPlayer::endPaint() {
    // Puts back the state that beginPaint() and any further mode change by the caller left.
    // Opacity and transform are not covered; who changes them resets them.
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->setRenderHint(QPainter::Antialiasing, true);
}

void GdiPlayer::applyClip() {
    if (!clipDirty_ || !painter_) return;
    // A Qt clip can be narrowed but not widened again. Going back to the saved level drops the old
    // clip, the new save keeps that level for next time, and the intersection preserves the
    // target's clip. The painter must therefore be at its own two levels here, not inside another
    // save.
    painter_->restore();
    painter_->save();
    if (s_.clip) painter_->setClipRegion(*s_.clip, Qt::IntersectClip);
    clipDirty_ = false;
}

void GdiPlayer::paintPath(const QPainterPath& pixels, bool fill, bool stroke) {
    if (pixels.isEmpty()) return;
    // Measuring: the outline reaches half the pen's width beyond the path, with one pixel as the
    // smallest width.
    if (!painter_) {
        QRectF r = pixels.boundingRect();
        if (stroke && (s_.pen.style & PS_STYLE_MASK) != PS_NULL) {
            const double m = std::max(1.0, penPixels()) / 2;
            r.adjust(-m, -m, m, m);
        }
        unite(r);
        return;
    }
    // The extra pixel leaves room for the half-pixel shift below and for soft edges.
    const double reach = std::max(1.0, penPixels()) / 2 + 1;
    if (!beginPaint(pixels.boundingRect().adjusted(-reach, -reach, reach, reach))) return;
    // The fill goes first so that the outline lies on top of it.
    if (fill && s_.brush.style != BS_NULL) {
        QPainterPath f = pixels;
        f.setFillRule(s_.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        // A hatch brush paints just its lines; in opaque mode the background colour has to be laid
        // below them.
        if (s_.brush.style == BS_HATCHED && s_.bkMode == OPAQUE) painter_->fillPath(f, s_.bkColor);
        painter_->fillPath(f, makeBrush(s_.brush));
    }
    if (stroke) {
        const QPen pen = makePen();
        if (pen.style() != Qt::NoPen) {
            // A one-pixel GDI line covers the pixels at its coordinates, not the seam between
            // two rows of them.
            const double nudge = pen.widthF() <= 1.5 ? 0.5 : 0;
            painter_->translate(nudge, nudge);
            // In opaque mode the gaps of a dashed line show the background colour, so a solid line
            // goes below the dashes.
            if (pen.style() != Qt::SolidLine && s_.bkMode == OPAQUE) {
                QPen gaps = pen;
                gaps.setStyle(Qt::SolidLine);
                gaps.setColor(s_.bkColor);
                painter_->strokePath(pixels, gaps);
            }
            painter_->strokePath(pixels, pen);
            // The painter stays at the same save level throughout, so the shift is taken back by
            // hand.
            painter_->translate(-nudge, -nudge);
        }
    }
    endPaint();
}

void GdiPlayer::fillWith(const QPainterPath& pixels, const LogBrush& brush, bool useRop2) {
    // A null brush is settled before measuring, so it adds nothing to the bounds either.
    if (pixels.isEmpty() || brush.style == BS_NULL) return;
    if (!painter_) {
        unite(pixels.boundingRect());
        return;
    }
    if (!beginPaint(pixels.boundingRect(), useRop2)) return;
    if (brush.style == BS_HATCHED && s_.bkMode == OPAQUE) painter_->fillPath(pixels, s_.bkColor);
    painter_->fillPath(pixels, makeBrush(brush, useRop2));
    endPaint();
}

void GdiPlayer::emitShape(const QPainterPath& pixels, bool fill, bool stroke) {
    // Inside a bracket the shape is stored already mapped, so later changes of the mapping do not
    // move it. A closed shape ends the current figure, and the next line starts a new one.
    if (inPath_) {
        path_.addPath(pixels);
        figureOpen_ = false;
        return;
    }
    paintPath(pixels, fill, stroke);
}

// An open figure; in a path bracket it continues the open figure when asked to.
void GdiPlayer::emitFigure(const QPainterPath& pixels, bool continueFigure) {
    if (pixels.isEmpty()) return;
    if (inPath_) {
        // connectPath() goes on from the end of the stored path, so successive lineTo() calls form
        // one outline that closeFigure() can close as a whole. addPath() would leave separate
        // pieces.
        if (continueFigure && figureOpen_)
            path_.connectPath(pixels);
        else
            path_.addPath(pixels);
        figureOpen_ = true;
        return;
    }
    paintPath(pixels, false, true);
}

// ---- drawing -----------------------------------------------------------------------------

void GdiPlayer::moveTo(QPointF p) {
    s_.curPos = p;
    // The next line has to begin a new figure at p instead of being joined to the old one.
    figureOpen_ = false;
}

void GdiPlayer::lineTo(QPointF p) {
    QPainterPath path(s_.curPos);
    path.lineTo(p);
    // The current position is kept in logical units, so it is updated separately from the mapped
    // path, and also when measuring or recording a path.
    s_.curPos = p;
    emitFigure(toPixels(path), true);
}

void GdiPlayer::polyline(const QPolygonF& points) {
    // Unlike polylineTo(), this neither starts from the current position nor moves it.
    if (points.size() < 2) return;
    QPainterPath path;
    path.addPolygon(points);
    emitFigure(toPixels(path), false);
}

void GdiPlayer::polylineTo(const QPolygonF& points) {
    if (points.isEmpty()) return;
    QPainterPath path(s_.curPos);
    for (const QPointF& p : points) path.lineTo(p);
    s_.curPos = points.back();
    emitFigure(toPixels(path), true);
}

void GdiPlayer::polygon(const QPolygonF& points) {
    polyPolygon({points});
}

void GdiPlayer::polyPolygon(const std::vector<QPolygonF>& polygons) {
    // One path for all polygons, so the fill mode works across them: in alternate mode an inner
    // polygon cuts a hole, which separate fills could not do.
    QPainterPath path;
    for (const QPolygonF& poly : polygons) {
        if (poly.size() < 2) continue;
        path.addPolygon(poly);
        path.closeSubpath();
    }
    if (!path.isEmpty()) emitShape(toPixels(path), true, true);
}

void GdiPlayer::polyPolyline(const std::vector<QPolygonF>& polylines) {
    for (const QPolygonF& poly : polylines) polyline(poly);
}

void GdiPlayer::polyBezier(const QPolygonF& points) {
    if (points.size() < 4) return;
    QPainterPath path(points[0]);
    // One start point, then three points per curve. Of 8 points, i = 1 and i = 4 give two curves
    // and the last point is left over and ignored.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    emitFigure(toPixels(path), false);
}

void GdiPlayer::polyBezierTo(const QPolygonF& points) {
    if (points.size() < 3) return;
    QPainterPath path(s_.curPos);
    qsizetype i = 0;
    for (; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    // The last point used, not the last given: with 7 points i stops at 6 and the position becomes
    // points[5].
    s_.curPos = points[i - 1];
    emitFigure(toPixels(path), true);
}

// EMR_POLYDRAW: PT_MOVETO, PT_LINETO, PT_BEZIERTO, each possibly with PT_CLOSEFIGURE.
void GdiPlayer::polyDraw(const QPolygonF& points, const std::vector<uint8_t>& types) {
    // The shorter of the two lists decides, so neither is read beyond its end.
    const qsizetype n = std::min<qsizetype>(points.size(), qsizetype(types.size()));
    QPainterPath path(s_.curPos);
    for (qsizetype i = 0; i < n; ++i) {
        // Bit 0 is the flag that closes the figure and is masked off: type 3 is a line, 2, with
        // the flag. 6 is a move and 4 a curve.
        const int kind = types[size_t(i)] & ~1;
        if (kind == 6) {
            path.moveTo(points[i]);
        } else if (kind == 2) {
            path.lineTo(points[i]);
        } else if (kind == 4 && i + 2 < n) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // A curve uses up three entries. Moving i to the last of them makes the close flag and
            // the current position below come from the curve's end point.
            i += 2;
        } else {
            // Unknown types and a curve without its three points are passed over without touching
            // the position.
            continue;
        }
        if (types[size_t(i)] & 1) path.closeSubpath();
        s_.curPos = points[i];
    }
    emitFigure(toPixels(path), true);
}

void GdiPlayer::rectangle(QRectF box) {
    QPainterPath path;
    path.addRect(box.normalized());
    emitShape(toPixels(path), true, true);
}

void GdiPlayer::roundRect(QRectF box, QSizeF corner) {
    QPainterPath path;
    box = box.normalized();
    // corner is the full width and height of the corner ellipse, so 20 by 10 means radii 10 and 5.
    // The limit keeps opposite corners from overlapping in a small box.
    const double rx = std::min(std::abs(corner.width()) / 2, box.width() / 2);
    const double ry = std::min(std::abs(corner.height()) / 2, box.height() / 2);
    path.addRoundedRect(box, rx, ry);
    emitShape(toPixels(path), true, true);
}

void GdiPlayer::ellipse(QRectF box) {
    QPainterPath path;
    path.addEllipse(box.normalized());
    emitShape(toPixels(path), true, true);
}

// Arc, chord and pie run from the radial through start to the radial through end, in the arc
// direction as seen on the device: a mapping that flips one axis reverses it in logical space.
void GdiPlayer::arc(ArcKind kind, QRectF box, QPointF start, QPointF end) {
    box = box.normalized();
    if (box.width() <= 0 || box.height() <= 0) return;
    const double a0 = ellipseAngle(box, start);
    const double a1 = ellipseAngle(box, end);
    bool ccw = s_.arcDirection != AD_CLOCKWISE;
    // A negative determinant means that the whole mapping, including the step to the target,
    // mirrors the picture.
    if (transform().determinant() < 0) ccw = !ccw;
    double sweep = std::fmod(a1 - a0, 360.0);
    // Qt's positive sweep is counter-clockwise. From 90 to 0 degrees the difference is -90, which
    // becomes 270 counter-clockwise and stays -90 clockwise. Equal angles give a full turn, as in
    // GDI, and the tolerance catches rounding around zero.
    if (ccw) {
        if (sweep <= 1e-9) sweep += 360;
    } else {
        if (sweep >= -1e-9) sweep -= 360;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(box.center());
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
    } else if (kind == ArcKind::ArcTo) {
        // arcTo() draws a line from here to the start of the arc, which is what sets this kind
        // apart from a plain arc. It also moves the current position to the arc's end.
        path.moveTo(s_.curPos);
        path.arcTo(box, a0, sweep);
        s_.curPos = path.currentPosition();
    } else {
        // Moves to the arc's start without drawing, so no line leads to it.
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, sweep);
        if (kind == ArcKind::Chord) path.closeSubpath();
    }
    if (kind == ArcKind::Arc || kind == ArcKind::ArcTo)
        emitFigure(toPixels(path), kind == ArcKind::ArcTo);
    else
        emitShape(toPixels(path), true, true);
}

// EMR_ANGLEARC: a line from the current position to the arc's start, then the arc.
void GdiPlayer::angleArc(QPointF center, double radius, double startDeg, double sweepDeg) {
    // The last test is written so that a NaN radius fails too.
    if (!finite(startDeg) || !finite(sweepDeg) || !(radius >= 0)) return;
    // Ten turns at most, so that an absurd angle cannot build an endless path.
    sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // Starting at the current position makes arcTo() add the line that joins it to the arc.
    QPainterPath path(s_.curPos);
    path.arcTo(box, std::fmod(startDeg, 360.0), sweepDeg);
    s_.curPos = path.currentPosition();
    emitFigure(toPixels(path), true);
}

void GdiPlayer::setPixel(QPointF p, QColor c) {
    const QTransform& t = transform();
    const QPointF at = toPixel(p);
    const QRectF r(at,
                   QSizeF(std::clamp(xScaleOf(t), 1.0, 1e4), std::clamp(yScaleOf(t), 1.0, 1e4)));
    if (!painter_) return unite(r);
    if (!beginPaint(r)) return;
    painter_->fillRect(r, c);
    endPaint();
}

// ---- regions -----------------------------------------------------------------------------

QRegion GdiPlayer::regionToPixels(const QRegion& given, bool deviceUnits) {
    if (given.isEmpty()) return {};
    const QRegion region =
        given.rectCount() > kMaxClipRects ? QRegion(given.boundingRect()) : given;
    // Regions in device units are already behind world and page mapping; just the step to the
    // target is left.
    const QTransform t = deviceUnits ? final_ : transform();
    // A rotated rectangle is no longer a rectangle, so the region is drawn as a path and its
    // pixels are collected.
    if (!axisAligned(t)) {
        QPainterPath p;
        p.addRegion(region);
        return pathToRegion(toPixelsBy(t, p));
    }
    std::vector<QRect> rects;
    rects.reserve(size_t(region.rectCount()));
    for (const QRect& r : region) {
        const QRectF m = t.mapRect(QRectF(r));
        if (!finite(m.topLeft()) || !finite(m.bottomRight())) continue;
        // QRect's second corner is inclusive, hence the -1. Edges are rounded, not sizes, so
        // neighbours stay in contact: at scale 1.5 the spans 0 to 3 and 3 to 6 become pixels 0 to
        // 4 and 5 to 8.
        const QRect q(QPoint(toInt(m.left()), toInt(m.top())),
                      QPoint(toInt(m.right()) - 1, toInt(m.bottom()) - 1));
        // Rectangles that shrink to nothing are left out; setRects() must not get empty ones.
        if (!q.isEmpty()) rects.push_back(q);
    }
    QRegion out;
    if (t.m11() > 0 && t.m22() > 0) {
        out.setRects(rects.data(), int(rects.size()));  // bands stay bands, in order
    } else {
        for (const QRect& r : rects) out += r;  // a flip reverses their order
    }
    return out;
}

// The pixels a path covers, found by filling it: only what lies in the target can ever be
// drawn, so only that much is looked at.
QRegion GdiPlayer::pathToRegion(const QPainterPath& pixels) const {
    if (!painter_ || pixels.isEmpty()) return {};
    const QRect area = pixels.boundingRect().toAlignedRect().intersected(
        target_.toAlignedRect().adjusted(-2, -2, 2, 2));
    if (area.isEmpty()) return {};
    // Above this many pixels the exact shape is given up for the bounding rectangle, which bounds
    // the size of the mask.
    if (qint64(area.width()) * area.height() > 16'000'000) return QRegion(area);  // a huge target
    QImage mask(area.size(), QImage::Format_Alpha8);
    if (mask.isNull()) return {};
    mask.fill(0);
    {
        QPainter p(&mask);
        p.translate(-area.topLeft());
        p.fillPath(pixels, Qt::black);
    }
    // Runs of covered pixels per row; equal neighbouring rows make one band.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs, previous;
    size_t bandStart = 0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        runs.clear();
        for (int x = 0; x < mask.width();) {
            // A pixel belongs to the region from half coverage on.
            if (line[x] < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width() && line[x] >= 128) ++x;
            runs.emplace_back(start, x - start);
        }
        // The same runs as in the row above: the band's rectangles grow by one row instead of new
        // ones being added. Three equal rows with one run give one rectangle of height 3.
        if (!runs.empty() && runs == previous) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setHeight(rects[i].height() + 1);
            continue;
        }
        // Starts a new band. A row without runs also comes here and empties previous, so equal
        // rows on both sides of a gap are not joined.
        bandStart = rects.size();
        for (const auto& [x, w] : runs) rects.emplace_back(area.x() + x, area.y() + y, w, 1);
        previous = runs;
    }
    QRegion region;
    // Qt expects the rectangles sorted by row, then by column, without overlap and with equal
    // height inside a band. The scan order above produces just that.
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

QRegion GdiPlayer::rectToPixelRegion(QRectF logical) {
    const QTransform& t = transform();
    logical = logical.normalized();
    // Rounds edges the same way as regionToPixels(), so a clip made from a rectangle and one made
    // from a region meet without a seam.
    if (axisAligned(t)) {
        const QRectF m = t.mapRect(logical);
        if (!finite(m.topLeft()) || !finite(m.bottomRight())) return {};
        return QRegion(QRect(QPoint(toInt(m.left()), toInt(m.top())),
                             QPoint(toInt(m.right()) - 1, toInt(m.bottom()) - 1)));
    }
    QPainterPath p;
    p.addRect(logical);
    return pathToRegion(toPixels(p));
}

void GdiPlayer::fillRegion(const QRegion& region, bool deviceUnits, const LogBrush& brush) {
    QPainterPath p;
    // The path is in pixels already, so it goes to fillWith() directly and does not join an open
    // path bracket.
    p.addRegion(regionToPixels(region, deviceUnits));
    fillWith(p, brush);
}

// FrameRgn: a border of the given logical width and height inside the region's edges.
void GdiPlayer::frameRegion(const QRegion& region, bool deviceUnits, const LogBrush& brush,
                            QSizeF size) {
    const QRegion r = regionToPixels(region, deviceUnits);
    const QTransform& t = transform();
    // At least one pixel, so that a thin frame stays visible in a reduced picture.
    const int w = std::clamp(toInt(std::abs(size.width()) * xScaleOf(t)), 1, 10000);
    const int h = std::clamp(toInt(std::abs(size.height()) * yScaleOf(t)), 1, 10000);
    // A pixel is inside if the region also covers the pixels w to the left and right and h above
    // and below. For columns 0 to 9 and w = 2 the inner part is 2 to 7, which leaves 0, 1, 8 and 9
    // as the frame.
    const QRegion inner = r.intersected(r.translated(w, 0))
                              .intersected(r.translated(-w, 0))
                              .intersected(r.translated(0, h))
                              .intersected(r.translated(0, -h));
    QPainterPath p;
    p.addRegion(r.subtracted(inner));
    fillWith(p, brush);
}

void GdiPlayer::invertRegion(const QRegion& region, bool deviceUnits) {
    QPainterPath p;
    p.addRegion(regionToPixels(region, deviceUnits));
    if (p.isEmpty()) return;
    if (!painter_) return unite(p.boundingRect());
    if (!beginPaint(p.boundingRect())) return;
    // Set after beginPaint(), which would otherwise overwrite it. The operation ignores the
    // source, so the fill colour below has no effect.
    painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter_->fillPath(p, Qt::black);
    endPaint();
}

void GdiPlayer::paintRegion(const QRegion& region, bool deviceUnits) {
    fillRegion(region, deviceUnits, s_.brush);
}

void GdiPlayer::gradientRect(QRectF box, QColor from, QColor to, bool vertical) {
    // Both corners are mapped before the rectangle is normalized. The gradient runs from a to b,
    // so a mirrored mapping also mirrors its direction.
    const QPointF a = toPixel(box.topLeft()), b = toPixel(box.bottomRight());
    QPainterPath p;
    p.addRect(QRectF(a, b).normalized());
    if (!painter_) return unite(p.boundingRect());
    if (!beginPaint(p.boundingRect())) return;
    QLinearGradient g(a, vertical ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y()));
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    painter_->fillPath(p, g);
    endPaint();
}

void GdiPlayer::gradientTriangle(const QPolygonF& triangle, QColor color) {
    QPainterPath p;
    p.addPolygon(triangle);
    p.closeSubpath();
    p = toPixels(p);
    if (p.isEmpty()) return;
    if (!painter_) return unite(p.boundingRect());
    if (!beginPaint(p.boundingRect())) return;
    painter_->fillPath(p, color);
    endPaint();
}

// ---- text --------------------------------------------------------------------------------

// Stage 1: the opaque and clipping rectangle of ExtTextOut, in caller pixels.
QPainterPath GdiPlayer::textBox(uint32_t options, const QRectF* rect) {
    QPainterPath box;
    // Without one of these options the rectangle has no effect. The returned path is empty then,
    // or if its numbers were unusable.
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        QPainterPath r;
        r.addRect(rect->normalized());
        box = toPixels(r);
    }
    if (!box.isEmpty() && (options & ETO_OPAQUE))
        fillWith(box, LogBrush{BS_SOLID, s_.bkColor, 0, {}}, false);
    return box;
}

// Stage 2: the selected font at the size it shows. Qt takes integral pixel sizes: the font is
// made near the wanted size (hinted text stays readable) and scale does the rest.
std::optional<GdiPlayer::TextFont> GdiPlayer::textFont(const QTransform& t) const {
    const LogFont& lf = s_.font;
    const double xScale = xScaleOf(t), yScale = yScaleOf(t);
    // The default font is about 16 pixels high, whatever unit the device counts in.
    const double defaultSize =
        kDefaultFontPixels * setup_.devicePerMmY * 25.4 / 96 * yScaleOf(final_);
    double size = lf.height == 0 ? defaultSize : std::abs(lf.height) * yScale;
    // The first test is negated so that NaN ends here too. Without a font textOut() draws no
    // glyphs and leaves the current position alone.
    if (!(size > 0.05) || size > 1e5) return std::nullopt;  // too small to see, or absurd
    // Letters many times the picture's size show nothing but a corner of one glyph.
    if (painter_ && size > 8 * std::max({target_.width(), target_.height(), 100.0}))
        return std::nullopt;

    auto makeFont = [&](double px, int& basePx) {
        // Qt's size stays between 6 and 2000; the scale makes up the difference. A wanted size of
        // 3 uses a 6-pixel font at scale 0.5.
        basePx = std::clamp(int(std::lround(px)), 6, 2000);
        // Symbol text arrives mapped to Unicode: any serif font with Greek draws it.
        const QString family = lf.face.isEmpty()       ? QStringLiteral("Arial")
                               : isSymbolFace(lf.face) ? QStringLiteral("Times New Roman")
                                                       : lf.face;
        QFont f(family);
        f.setPixelSize(basePx);
        f.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
        f.setItalic(lf.italic);
        f.setUnderline(lf.underline);
        f.setStrikeOut(lf.strikeOut);
        // Pair kerning would shift glyphs against the plain advances that GDI assumes.
        f.setKerning(false);
        return f;
    };
    TextFont out;
    out.font = makeFont(size, out.basePx);
    if (lf.height > 0) {  // a cell height: ascent plus descent
        const QFontMetricsF fm(out.font);
        const double cell = fm.ascent() + fm.descent();
        // Qt's pixel size is that of the characters, so a cell height has to be converted by the
        // ratio of this font: 20 wanted with a cell of 23 at size 20 gives 17.4. The font is made
        // anew for that size.
        if (cell > 0) size = size * out.basePx / cell;
        out.font = makeFont(size, out.basePx);
    }
    out.scale = size / out.basePx;
    // Measured after the size is final and before any stretch is set, because the stretch is
    // relative to the normal width: wanted 8 with an average of 10 gives 80 per cent.
    const QFontMetricsF fm(out.font);
    if (lf.width != 0 && fm.averageCharWidth() > 0) {
        const double wanted = std::abs(lf.width) * xScale / out.scale;
        out.font.setStretch(int(std::clamp(100 * wanted / fm.averageCharWidth(), 1.0, 4000.0)));
    }
    // Turns logical x units into font pixels. layOutText() needs it because glyph positions are
    // computed before the scale is applied.
    out.xUnit = xScale / out.scale;
    return out;
}

// Stage 3: where the glyphs go along the baseline (in font pixels), and the line's frame in
// caller pixels, from the alignment, the escapement and, in the advanced mode, the mapping.
GdiPlayer::TextLine GdiPlayer::layOutText(const QString& text, const std::vector<double>& dx,
                                          TextFont& f, QPointF at, int graphicsMode,
                                          const QTransform& t) const {
    // Extra spacing applies just when the record gives no advances of its own. It is set before
    // the metrics are made, so that the measured width includes it.
    if (s_.charExtra != 0 && dx.empty())
        f.font.setLetterSpacing(QFont::AbsoluteSpacing,
                                std::clamp(s_.charExtra * f.xUnit, -1e4, 1e4));
    const QFontMetricsF fm(f.font);
    TextLine line;
    const qsizetype n = text.size();
    // With fewer advances than characters the list is not used at all.
    line.useDx = qsizetype(dx.size()) >= n;
    if (line.useDx) {
        line.xs.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            // The position is stored before its own advance is added: advances 10, 12 and 8 give
            // positions 0, 10 and 22 and a width of 30. The clamp keeps broken values from pushing
            // the sum out of range.
            line.xs.push_back(line.width);
            const double d = dx[size_t(i)] * f.xUnit;
            line.width += finite(d) ? std::clamp(d, -1e6, 1e6) : 0;
        }
    } else {
        line.width = fm.horizontalAdvance(text);
    }

    // Escapement counts tenths of a degree counter-clockwise, while Qt's rotation turns clockwise
    // on screen: 900 becomes -90.
    double angle = -s_.font.escapement / 10.0;
    // In the advanced mode text follows the direction of the mapped x axis. In the compatible mode
    // the mapping moves and scales text but does not turn it.
    if (graphicsMode == GM_ADVANCED) {
        const QPointF axis = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
        angle += std::atan2(axis.y(), axis.x()) * 180 / M_PI;
    }
    const uint32_t h = s_.textAlign & TA_HORIZONTAL_MASK, v = s_.textAlign & TA_VERTICAL_MASK;
    line.x0 = h == TA_CENTER ? -line.width / 2 : h == TA_RIGHT ? -line.width : 0;
    // The distance from the reference point down to the baseline. With top alignment the point is
    // the upper edge of the cell, so the baseline lies one ascent below it.
    line.baseline = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -fm.descent() : fm.ascent();
    // Order matters: the line is scaled and turned around the reference point, then moved to it.
    // Scaling after the move would shift the text.
    line.local = QTransform::fromScale(f.scale, f.scale) * QTransform().rotate(angle) *
                 QTransform::fromTranslate(at.x(), at.y());
    line.cell = QRectF(line.x0, line.baseline - fm.ascent(), line.width, fm.ascent() + fm.descent());
    // Where the current position goes afterwards. Centred text leaves it where it is, hence the
    // empty optional.
    line.end = h == TA_CENTER ? std::optional<double>()
                              : std::optional<double>(h == TA_RIGHT ? line.x0 : line.x0 + line.width);
    return line;
}

// Stage 4: the glyphs onto the painter, with the background and clipping rectangle.
void GdiPlayer::paintText(const QString& text, const TextFont& f, const TextLine& line,
                          const QPainterPath& clip) {
    painter_->save();
    // The clip path is in caller pixels, so it has to be set before the world transform changes to
    // that of the line.
    if (!clip.isEmpty()) painter_->setClipPath(clip, Qt::IntersectClip);
    painter_->setWorldTransform(line.local * base_);
    if (s_.bkMode == OPAQUE) painter_->fillRect(line.cell, s_.bkColor);
    painter_->setFont(f.font);
    painter_->setPen(s_.textColor);
    // Glyphs far larger than any screen shows (a huge size, or a stretch of thousands of per
    // cent) go through outlines: Qt's glyph cache fails on images that large.
    const bool outlines =
        double(f.basePx) * std::max(f.font.stretch(), 100) / 100 > kMaxCachedGlyphPx;
    auto draw = [&](const QPointF& p, const QString& part) {
        if (!outlines) {
            painter_->drawText(p, part);
            return;
        }
        QPainterPath path;
        path.addText(p, f.font, part);
        painter_->fillPath(path, s_.textColor);
    };
    if (!line.useDx) {
        draw(QPointF(line.x0, line.baseline), text);
    } else {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            // A surrogate pair is one glyph and must be drawn in one piece. Its second unit is
            // skipped, but its advance is already part of the positions behind it.
            const qsizetype len = text[i].isHighSurrogate() && i + 1 < n ? 2 : 1;
            draw(QPointF(line.x0 + line.xs[size_t(i)], line.baseline), text.mid(i, len));
            i += len - 1;
        }
    }
    painter_->restore();
}

void GdiPlayer::textOut(QPointF ref, const QString& text, uint32_t options, const QRectF* rect,
                        const std::vector<double>& dx, int graphicsMode) {
    const QTransform& t = transform();
    const bool updateCp = s_.textAlign & TA_UPDATECP;
    // With TA_UPDATECP the record's own point is ignored and text continues from the current
    // position.
    const QPointF at = toPixel(updateCp ? s_.curPos : ref);
    // Runs before the test for empty text, because a record without characters is a common way to
    // fill a rectangle.
    const QPainterPath box = textBox(options, rect);
    if (text.isEmpty() || (options & ETO_GLYPH_INDEX)) return;  // glyph numbers of an unknown font
    std::optional<TextFont> font = textFont(t);
    if (!font) return;
    const TextLine line = layOutText(text, dx, *font, at, graphicsMode, t);

    // Comes before the painter test, so that measuring follows the same positions as drawing. The
    // line's end is in pixels and is mapped back to logical units, which needs an invertible
    // mapping.
    if (updateCp && line.end) {
        const QPointF end = line.local.map(QPointF(*line.end, 0));
        bool invertible = false;
        const QTransform back = t.inverted(&invertible);
        if (invertible && finite(back.map(end))) s_.curPos = back.map(end);
    }
    if (!painter_) return unite(line.local.mapRect(line.cell));
    if (!beginPaint(line.local.mapRect(line.cell), false)) return;
    paintText(text, *font, line, (options & ETO_CLIPPED) ? box : QPainterPath());
    endPaint();
}

// ---- bitmaps -----------------------------------------------------------------------------

void GdiPlayer::patBlt(QRectF dest, uint32_t rop) {
    QPainterPath p;
    p.addRect(dest.normalized());
    p = toPixels(p);
    if (p.isEmpty()) return;
    if (!painter_) return unite(p.boundingRect());
    if (rop == 0x00AA0029) return;  // the destination unchanged
    // Raster operations of blits replace ROP2, so it is switched off here and for the brushes
    // below.
    if (!beginPaint(p.boundingRect(), false)) return;
    switch (rop) {
        case BLACKNESS:
            painter_->fillPath(p, Qt::black);
            break;
        case WHITENESS:
            painter_->fillPath(p, Qt::white);
            break;
        case DSTINVERT:
            painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_->fillPath(p, Qt::black);
            break;
        case PATINVERT:
            painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter_->fillPath(p, makeBrush(s_.brush, false));
            break;
        default:
            // Operations without a case of their own are drawn as a plain fill with the brush; a
            // null brush leaves the destination alone.
            if (s_.brush.style != BS_NULL) painter_->fillPath(p, makeBrush(s_.brush, false));
            break;
    }
    endPaint();
}

void GdiPlayer::drawBitmap(QRectF dest, const QImage& image, QRectF src, uint32_t rop,
                           double opacity) {
    // These operations do not involve the source, so a bitmap in the record is ignored.
    switch (rop) {
        case BLACKNESS:
        case WHITENESS:
        case DSTINVERT:
        case PATINVERT:
        case PATCOPY:
            return patBlt(dest, rop);
        default:
            break;
    }
    // A blit without a source, as in a plain pattern fill, paints the destination with the
    // selected brush.
    if (image.isNull()) return patBlt(dest, rop);
    // A negative size means mirroring. It is noted here because normalized() removes the sign.
    bool mirrorX = src.width() < 0, mirrorY = src.height() < 0;
    const QRectF whole = src.normalized();
    src = whole.intersected(QRectF(image.rect()));
    if (src.isEmpty() || dest.width() == 0 || dest.height() == 0) return;
    if (src != whole) {
        // Only part of the source exists: it goes to the matching part of the destination.
        const double fx =
            (mirrorX ? whole.right() - src.right() : src.left() - whole.left()) / whole.width();
        const double fy =
            (mirrorY ? whole.bottom() - src.bottom() : src.top() - whole.top()) / whole.height();
        dest = QRectF(dest.x() + dest.width() * fx, dest.y() + dest.height() * fy,
                      dest.width() * src.width() / whole.width(),
                      dest.height() * src.height() / whole.height());
    }

    const QTransform& t = transform();
    QPolygonF corners = t.map(QPolygonF(dest));
    // A broken or absurd destination ends here, before the bounds or the painter see it.
    for (const QPointF& c : corners)
        if (!finite(c)) return;
    const QRectF area = corners.boundingRect();
    if (area.width() > 1e7 || area.height() > 1e7) return;  // absurd
    if (!painter_) return unite(area);
    if (!beginPaint(area, false)) return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
        case SRCAND:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case SRCPAINT:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        case SRCINVERT:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case NOTSRCCOPY:
            mode = QPainter::RasterOp_NotSource;
            break;
        case SRCERASE:
            mode = QPainter::RasterOp_SourceAndNotDestination;
            break;
        case NOTSRCERASE:
            mode = QPainter::RasterOp_NotSourceAndNotDestination;
            break;
        case MERGEPAINT:
            mode = QPainter::RasterOp_NotSourceOrDestination;
            break;
        default:
            break;
    }
    // beginPaint() ran without ROP2 and chose source-over, so the blit's own operation is set
    // after it.
    painter_->setCompositionMode(mode);
    painter_->setOpacity(std::clamp(opacity, 0.0, 1.0));
    if (axisAligned(t)) {
        // StretchBlt mirrors when source and destination differ in direction on the device.
        const QPointF a = t.map(dest.topLeft()), b = t.map(dest.bottomRight());
        // A mapping that flips an axis, or a destination of negative size, toggles the flag, so
        // two reversals cancel each other.
        if (b.x() < a.x()) mirrorX = !mirrorX;
        if (b.y() < a.y()) mirrorY = !mirrorY;
        const QRectF to = QRectF(clampPoint(a), clampPoint(b)).normalized();
        if (mirrorX || mirrorY) {
            // drawImage() cannot mirror by itself, so the part is copied first. The copy takes
            // whole pixels and may be slightly larger than a fractional source.
            const QImage part = image.copy(src.toAlignedRect()).mirrored(mirrorX, mirrorY);
            painter_->drawImage(to, part);
        } else {
            painter_->drawImage(to, image, src);
        }
    } else {
        // The source rectangle onto the logical destination, then the whole mapping.
        const QTransform toDest =
            QTransform::fromTranslate(-src.x(), -src.y()) *
            QTransform::fromScale(dest.width() / src.width(), dest.height() / src.height()) *
            QTransform::fromTranslate(dest.x(), dest.y());
        painter_->save();
        painter_->setWorldTransform(toDest * t * base_);
        painter_->drawImage(src, image, src);
        painter_->restore();
    }
    // endPaint() does not reset the opacity, so a blend would otherwise fade whatever is drawn
    // next.
    painter_->setOpacity(1.0);
    endPaint();
}

void GdiPlayer::setDibitsToDevice(QPointF dest, QRectF src, const QImage& band, bool bottomUp,
                                  int startScan, int fullHeight) {
    if (band.isNull()) return;
    // Everything in rows counted from the top of the whole bitmap.
    const double srcTop = bottomUp ? fullHeight - src.y() - src.height() : src.y();
    // The start scan of a bottom-up bitmap counts from the bottom: 20 rows from scan 30 of 100
    // have their top at 100 - 30 - 20 = 50.
    const double bandTop = bottomUp ? fullHeight - startScan - band.height() : startScan;
    // Just the rows found in both the requested source and the band are drawn; a band outside the
    // source draws nothing.
    const double top = std::max(srcTop, bandTop);
    const double bottom = std::min(srcTop + src.height(), bandTop + band.height());
    if (bottom <= top) return;
    // The destination moves down by the rows that the band lacks at the top. With a source from
    // row 0 and a band from row 50, drawing starts at dest.y + 50 with row 0 of the band.
    drawBitmap(QRectF(dest.x(), dest.y() + (top - srcTop), src.width(), bottom - top), band,
               QRectF(src.x(), top - bandTop, src.width(), bottom - top), SRCCOPY);
}

// ---- paths -------------------------------------------------------------------------------

void GdiPlayer::beginPath() {
    // A new bracket discards a path that was never drawn.
    path_ = QPainterPath();
    inPath_ = true;
    figureOpen_ = false;
}
void GdiPlayer::endPath() {
    // path_ itself is kept, since the records that fill, stroke or clip with it come after the
    // bracket.
    inPath_ = false;
    figureOpen_ = false;
}
void GdiPlayer::abortPath() {
    path_ = QPainterPath();
    endPath();
}
void GdiPlayer::closeFigure() {
    if (!inPath_) return;
    path_.closeSubpath();
    // A line that follows starts a new figure instead of extending the closed one.
    figureOpen_ = false;
}
// The path is used up by the record that draws it.
void GdiPlayer::fillPath() {
    endPath();
    paintPath(path_, true, false);
    path_ = QPainterPath();
}
void GdiPlayer::strokePath() {
    endPath();
    paintPath(path_, false, true);
    path_ = QPainterPath();
}
void GdiPlayer::strokeAndFillPath() {
    endPath();
    paintPath(path_, true, true);
    path_ = QPainterPath();
}
void GdiPlayer::widenPath() {
    if (path_.isEmpty()) return;
    // Replaces the path by the outline of its stroke. The path is in pixels, so the width is the
    // pen's width in pixels, at least 1.
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1.0, penPixels()));
    path_ = stroker.createStroke(path_);
}

void GdiPlayer::selectClipPath(int mode) {
    endPath();
    // The rule has to be set on the path itself, since pathToRegion() fills it as it is. The mode
    // current at this record counts, not the one in force while the path was built.
    path_.setFillRule(s_.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const QRegion r = pathToRegion(path_);
    path_ = QPainterPath();
    combineClip(r, mode);
}

// ---- clipping ----------------------------------------------------------------------------

void GdiPlayer::setClip(std::optional<QRegion> clip) {
    // Thousands of disjoint pieces would make each further operation slow; keep their hull.
    if (clip && clip->rectCount() > kMaxClipRects) clip = QRegion(clip->boundingRect());
    // An empty optional means no clip, an empty region hides everything. The painter is not
    // touched until applyClip() runs before the next painting.
    s_.clip = std::move(clip);
    clipDirty_ = true;
}

void GdiPlayer::intersectClipRect(QRectF r) {
    const QRegion piece = rectToPixelRegion(r);
    // Without a clip the rectangle becomes the clip itself. If it maps to nothing, the result is
    // an empty region and further output is hidden.
    setClip(s_.clip ? s_.clip->intersected(piece) : piece);
}

void GdiPlayer::excludeClipRect(QRectF r) {
    const QRegion piece = rectToPixelRegion(r);
    // No clip cannot have a piece removed, so the whole device range is taken instead.
    setClip((s_.clip ? *s_.clip : universe()).subtracted(piece));
}

void GdiPlayer::offsetClipRgn(QPointF d) {
    if (!s_.clip) return;
    const QTransform& t = transform();
    // d is a distance, not a point. Subtracting the mapped origin removes the shift of the mapping
    // and keeps scale and rotation.
    const QPointF delta = t.map(d) - t.map(QPointF(0, 0));
    if (!finite(delta)) return;
    setClip(s_.clip->translated(toInt(delta.x()), toInt(delta.y())));
}

void GdiPlayer::selectClipRegion(const QRegion* region, bool deviceUnits, int mode) {
    if (!region) {
        // Without a region, RGN_COPY removes the clip; other modes have nothing to combine with
        // and leave it unchanged.
        if (mode == RGN_COPY) setClip(std::nullopt);
        return;
    }
    combineClip(regionToPixels(*region, deviceUnits), mode);
}

// The RGN_* combinations; no clip stands for the whole device.
void GdiPlayer::combineClip(const QRegion& r, int mode) {
    const QRegion base = s_.clip ? *s_.clip : universe();
    switch (mode) {
        case RGN_AND:
            setClip(base.intersected(r));
            break;
        case RGN_OR:
            // The whole device joined with any region is still the whole device, so no clip stays
            // no clip instead of becoming a large region.
            setClip(s_.clip ? s_.clip->united(r) : std::optional<QRegion>());
            break;
        case RGN_XOR:
            setClip(base.xored(r));
            break;
        case RGN_DIFF:
            setClip(base.subtracted(r));
            break;
        case RGN_COPY:
            setClip(r);
            break;
        default:
            break;
    }
}

}  // namespace dravix::metafile
