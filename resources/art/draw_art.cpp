// Draws every picture of DravixCD's own: the built-in art of the three windows, the node images
// and the application icon; the sample disc's banners and item pictures; the green skin.
//
//   dravix-draw-art builtin DIR   resources/images
//   dravix-draw-art sample DIR    examples/sample-disc
//   dravix-draw-art skin DIR      examples/skins/zeleni
//
// The output is committed, so it must come out the same on every run: fonts are named
// explicitly (and their absence is an error rather than a silent substitution), and nothing
// depends on time or chance.

#include <QConicalGradient>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const QString kSans = QStringLiteral("Liberation Sans");
const QString kDejaVu = QStringLiteral("DejaVu Sans");

// Main window palette.
const QColor kGround(31, 26, 23);
const QColor kGold(222, 184, 74);
// JPEG keeps colour at half resolution, so a one-pixel line shares its colour with the ground
// beside it and comes out half as saturated: drawn in this amber, the frames decode as gold.
const QColor kGoldLine(255, 186, 16);
const QColor kYellow(246, 204, 38);
const QColor kDark(48, 36, 18);
const QColor kButtonGrey(112, 110, 108);

bool g_failed = false;

void fail(const QString& message) {
    std::fprintf(stderr, "dravix-draw-art: %s\n", qPrintable(message));
    g_failed = true;
}

QFont font(const QString& family, int pixelSize, bool bold = false, bool italic = false) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    if (QFontInfo(f).family() != family) {  // never save a picture drawn with a stand-in
        fail(QStringLiteral("font %1 is not installed").arg(family));
        std::exit(1);
    }
    return f;
}

// 1, or 2 while the built-in pictures are drawn again for screens with two device pixels to a
// pixel. Every picture is drawn in its own pixels; the canvas maps them to its device pixels.
int g_scale = 1;

QImage canvas(int w, int h, const QColor& fill) {
    QImage img(w * g_scale, h * g_scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(g_scale);
    img.fill(fill);
    return img;
}

QImage transparentCanvas(int w, int h) {
    QImage img(w * g_scale, h * g_scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(g_scale);
    img.fill(Qt::transparent);
    return img;
}

// A canvas's area in the picture's own pixels.
QRect area(const QImage& img) {
    return QRect(QPoint(0, 0), img.deviceIndependentSize().toSize());
}

struct Painter : QPainter {
    explicit Painter(QImage* img) : QPainter(img) {
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                       QPainter::SmoothPixmapTransform);
    }
};

QString under(const QString& dir, const char* relative) {
    return QDir(dir).filePath(QString::fromLatin1(relative));
}

void ensureFolder(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
}

// Quality 95 keeps the flat colours of the window art close to the values the layout (and its
// tests) rely on.
constexpr int kWindowArtQuality = 95;
// The splash and About are pictures, shaded throughout, where 85 looks the same as 95 and takes
// 40 % fewer bytes: 120 kB less of the Windows exe to read off the disc before the first paint.
constexpr int kPictureQuality = 85;

void saveJpeg(const QImage& img, const QString& path, bool progressive = false,
              int quality = kWindowArtQuality) {
    ensureFolder(path);
    QImageWriter w(path, "jpeg");
    w.setQuality(quality);
    w.setProgressiveScanWrite(progressive);
    // Huffman tables made for the picture: the same pixels in a third fewer bytes for the flat
    // art, and every byte is read from the disc (and, on Windows, is part of the exe).
    w.setOptimizedWrite(true);
    if (!w.write(img)) fail(path + QStringLiteral(": ") + w.errorString());
}

void saveImage(const QImage& img, const QString& path, const char* format) {
    ensureFolder(path);
    QImageWriter w(path, format);
    if (!w.write(img)) fail(path + QStringLiteral(": ") + w.errorString());
}

void saveBytes(const QByteArray& bytes, const QString& path) {
    ensureFolder(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail(path + QStringLiteral(": cannot write"));
}

// ---- Shapes shared by several pictures ----

// Exact one-pixel lines, independent of pen geometry.
void frame(QPainter& p, const QRect& r, const QColor& c) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

void rightTriangle(QPainter& p, const QRectF& box, const QColor& c) {
    const QPointF pts[3] = {box.topLeft(), QPointF(box.right(), box.center().y()),
                            box.bottomLeft()};
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(pts, 3);
}

// A compact disc seen from above: a silver body with a rainbow sheen, a clear hub ring and the
// hole in the middle (left unpainted, so the ground shows through).
void disc(QPainter& p, const QPointF& c, qreal r, qreal sheenAngle = 30) {
    p.save();
    QPainterPath body;
    body.addEllipse(c, r, r);
    body.addEllipse(c, r * 0.15, r * 0.15);  // odd-even fill: the hole stays empty
    QConicalGradient sheen(c, sheenAngle);
    const QColor stops[] = {{214, 218, 228}, {164, 206, 240}, {238, 238, 242}, {242, 206, 150},
                            {206, 208, 220}, {176, 228, 190}, {238, 238, 242}, {228, 180, 222}};
    const int n = int(std::size(stops));
    for (int i = 0; i <= n; ++i) sheen.setColorAt(qreal(i) / n, stops[i % n]);
    p.fillPath(body, sheen);

    QPainterPath hub;
    hub.addEllipse(c, r * 0.36, r * 0.36);
    hub.addEllipse(c, r * 0.15, r * 0.15);
    p.fillPath(hub, QColor(120, 124, 136, 150));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(70, 72, 84), std::max<qreal>(1.0, r / 40)));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(90, 92, 104), std::max<qreal>(0.8, r / 80)));
    p.drawEllipse(c, r * 0.36, r * 0.36);
    p.drawEllipse(c, r * 0.15, r * 0.15);
    p.restore();
}

struct ButtonStyle {
    QColor fill;
    QColor text;
    QColor outline;  // invalid: none
    qreal radius = 0;
    QFont font;
};

// Paints a button that fills its rectangle exactly; nothing is drawn outside it, so the hot
// zone laid over it covers the whole of it.
void button(QPainter& p, const QRect& r, const ButtonStyle& s, const QString& text,
            const QColor& triangle = QColor()) {
    p.save();
    p.setClipRect(r);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), s.radius, s.radius);
    p.fillPath(shape, s.fill);
    if (s.outline.isValid()) {
        p.setPen(QPen(s.outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
    }
    QRect textArea = r;
    if (triangle.isValid()) {
        const qreal h = r.height() * 0.5;
        const QRectF tri(r.right() - 6 - h * 0.85, r.center().y() - h / 2 + 0.5, h * 0.85, h);
        rightTriangle(p, tri, triangle);
        textArea.setRight(int(tri.left()) - 2);
    }
    p.setPen(s.text);
    p.setFont(s.font);
    p.drawText(textArea, Qt::AlignCenter, text);
    p.restore();
}

void shadowedText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& c,
                  const QColor& shadow = QColor(0, 0, 0, 160)) {
    p.setPen(shadow);
    p.drawText(r.translated(2, 2), flags, text);
    p.setPen(c);
    p.drawText(r, flags, text);
}

// ---- Main window background (shared by the built-in look and the green skin) ----

struct BackgroundStyle {
    QSize size;
    QColor ground, frame, strip, name;
    QRect treeFrame, panelFrame;
    QRect stripArea, aboutButton, launchButton;
    bool logo = true;          // disc and name above the tree frame
    bool paintLaunch = true;   // painted launch button (the green skin has a picture instead)
};

QImage background(const BackgroundStyle& s) {
    QImage img = canvas(s.size.width(), s.size.height(), s.ground);
    Painter p(&img);
    frame(p, s.treeFrame, s.frame);
    frame(p, s.panelFrame, s.frame);
    if (s.logo) {
        const QRect area(s.treeFrame.left() + 4, 28, s.treeFrame.width() - 8,
                         s.treeFrame.top() - 31);
        const qreal r = area.height() / 2.0 - 1;
        disc(p, QPointF(area.left() + r + 2, area.center().y() + 0.5), r);
        p.setFont(font(kSans, 22, true, true));
        p.setPen(s.name);
        p.drawText(area.adjusted(int(2 * r) + 12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("DravixCD"));
    }
    p.fillRect(s.stripArea, s.strip);
    button(p, s.aboutButton, {Qt::black, Qt::white, {}, 0, font(kSans, 12, true, true)},
           QStringLiteral("ABOUT"));
    if (s.paintLaunch)
        button(p, s.launchButton, {kButtonGrey, Qt::white, {}, 0, font(kSans, 12, true, true)},
               QStringLiteral("POKRENI"), kYellow);
    return img;
}

// The built-in background is drawn at the size of the control that shows it (imgSkin, 609 x 385),
// so the menu shows it as decoded: no fitting at start, and its one-pixel lines stay one pixel.
// It stands for a picture of 610 x 388 (the layout's pictureSize), the size a skin's .AutoSize
// gives it.
// Frames and painted buttons in window pixels:
//   tree frame  x 5..217, y 68..336 around the tree (x 7..215, y 72..331);
//   panel frame x 220..603, y 27..336 around the panel (x 223..597, y 32..331);
//   About  x 8..63, y 354..372, inside the About hot zone x 4..72, y 350..382;
//   launch x 507..598, y 353..373, inside the launch hot zone x 504..600, y 350..382.
BackgroundStyle builtinStyle() {
    return {.size = {609, 385},
            .ground = kGround,
            .frame = kGoldLine,
            .strip = kYellow,
            .name = kGold,
            .treeFrame = QRect(QPoint(5, 68), QPoint(217, 336)),
            .panelFrame = QRect(QPoint(220, 27), QPoint(603, 336)),
            .stripArea = QRect(0, 342, 609, 43),
            .aboutButton = QRect(8, 354, 56, 19),
            .launchButton = QRect(507, 353, 92, 21)};
}

// ---- Built-in pictures ----

QImage titleBar(const QColor& fill, const QColor& ink, const QString& name) {
    QImage img = canvas(557, 18, fill);
    Painter p(&img);
    frame(p, area(img), ink);
    p.setFont(font(kSans, 13, true, true));
    p.setPen(ink);
    p.drawText(QRect(8, 0, 300, 18), Qt::AlignVCenter | Qt::AlignLeft, name);
    return img;
}

// An 18 x 18 grey square with a light and a dark edge, like a raised key.
QImage keySquare(const QColor& face) {
    QImage img = canvas(18, 18, face);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 18, 1), face.lighter(140));
    p.fillRect(QRect(0, 0, 1, 18), face.lighter(140));
    p.fillRect(QRect(0, 17, 18, 1), face.darker(170));
    p.fillRect(QRect(17, 0, 1, 18), face.darker(170));
    return img;
}

QImage closeKey(const QColor& face) {
    QImage img = keySquare(face);
    Painter p(&img);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(13, 13));
    p.drawLine(QPointF(13, 5), QPointF(5, 13));
    return img;
}

QImage minimizeKey(const QColor& face) {
    QImage img = keySquare(face);
    QPainter p(&img);
    p.fillRect(QRect(4, 11, 10, 3), Qt::white);
    return img;
}

QImage nodeImage(const QColor& c) {
    QImage img = transparentCanvas(16, 16);
    Painter p(&img);
    rightTriangle(p, QRectF(4.5, 2.5, 8, 11), c);
    return img;
}

// 256 colours: black, the 6 x 6 x 6 colour cube and 39 greys between its steps.
QList<QRgb> iconPalette() {
    QList<QRgb> pal{qRgb(0, 0, 0)};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) pal << qRgb(r * 51, g * 51, b * 51);
    for (int i = 1; pal.size() < 256; ++i) pal << qRgb(i * 6 + 3, i * 6 + 3, i * 6 + 3);
    return pal;
}

int nearest(const QList<QRgb>& pal, QRgb c) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < pal.size(); ++i) {
        const long dr = qRed(pal[i]) - qRed(c), dg = qGreen(pal[i]) - qGreen(c),
                   db = qBlue(pal[i]) - qBlue(c);
        const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

void le16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void le32(QByteArray& b, quint32 v) {
    le16(b, quint16(v & 0xffff));
    le16(b, quint16(v >> 16));
}

// An icon file with one 32 x 32 image of 256 colours: ICONDIR, one ICONDIRENTRY, then the
// image as a DIB (BITMAPINFOHEADER with the height of XOR and AND masks together, palette,
// XOR pixels bottom-up, AND mask bottom-up with rows padded to four bytes).
QByteArray icoFile(const QImage& drawing) {
    const QImage img = drawing.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const QList<QRgb> pal = iconPalette();
    const int xorRow = (w + 3) / 4 * 4;
    const int andRow = ((w + 31) / 32) * 4;
    const quint32 dibSize = 40 + 256 * 4 + quint32(xorRow * h + andRow * h);

    QByteArray b;
    le16(b, 0);  // reserved
    le16(b, 1);  // icon
    le16(b, 1);  // one image
    b.append(char(w));
    b.append(char(h));
    b.append(char(0));  // 256 or more colours
    b.append(char(0));
    le16(b, 1);  // planes
    le16(b, 8);  // bits per pixel
    le32(b, dibSize);
    le32(b, 6 + 16);

    le32(b, 40);
    le32(b, quint32(w));
    le32(b, quint32(h * 2));
    le16(b, 1);
    le16(b, 8);
    le32(b, 0);  // BI_RGB
    le32(b, quint32(xorRow * h + andRow * h));
    le32(b, 0);
    le32(b, 0);
    le32(b, 256);
    le32(b, 0);
    for (QRgb c : pal) {
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
        b.append(char(0));
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < xorRow; ++x) {
            const QRgb c = x < w ? img.pixel(x, y) : 0;
            b.append(char(x < w && qAlpha(c) >= 128 ? nearest(pal, c) : 0));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(andRow, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(img.pixel(x, y)) < 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        b.append(row);
    }
    return b;
}

QImage appIcon() {
    QImage img = transparentCanvas(32, 32);
    Painter p(&img);
    disc(p, QPointF(16, 16), 15, 60);
    return img;
}

QImage splash() {
    QImage img = canvas(611, 388, Qt::black);
    Painter p(&img);
    QLinearGradient sky(0, 0, 0, 388);
    sky.setColorAt(0, QColor(24, 34, 70));
    sky.setColorAt(0.65, QColor(10, 14, 32));
    sky.setColorAt(1, QColor(4, 5, 12));
    p.fillRect(area(img), sky);

    // A soft glow behind the disc.
    QRadialGradient glow(QPointF(178, 178), 190);
    glow.setColorAt(0, QColor(120, 150, 255, 110));
    glow.setColorAt(1, QColor(120, 150, 255, 0));
    p.fillRect(area(img), glow);
    // Thin arcs, like the grooves of light a spinning disc throws.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        p.setPen(QPen(QColor(246, 204, 38, 70 - i * 10), 1.5));
        const qreal r = 150 + i * 9;
        p.drawArc(QRectF(178 - r, 178 - r, 2 * r, 2 * r), 20 * 16, 110 * 16);
    }
    disc(p, QPointF(178, 178), 138, 35);

    // The name on one line: "Dravix" in yellow, "CD" in white right after it.
    const QFont title = font(kSans, 54, true, true);
    p.setFont(title);
    const QString first = QStringLiteral("Dravix");
    const int split = 330 + QFontMetrics(title).horizontalAdvance(first);
    shadowedText(p, QRect(330, 118, 280, 70), Qt::AlignLeft | Qt::AlignVCenter, first, kYellow);
    shadowedText(p, QRect(split, 118, 280, 70), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("CD"), QColor(235, 238, 248));
    p.fillRect(QRect(333, 196, 250, 2), kYellow);
    p.setFont(font(kSans, 19));
    p.setPen(QColor(220, 226, 240));
    p.drawText(QRect(333, 204, 270, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Izbornik za CD, DVD i USB"));
    p.setFont(font(kSans, 14, false, true));
    p.setPen(QColor(170, 180, 205));
    p.drawText(QRect(333, 232, 270, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Odaberite, pogledajte, pokrenite."));
    p.setFont(font(kSans, 11));
    p.setPen(QColor(130, 138, 160));
    p.drawText(QRect(14, 356, 300, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("© 2026 DravixCD tim"));

    // The hot zone lies over exactly this rectangle (window pixels, the picture is not scaled).
    button(p, QRect(480, 346, 129, 33), {kYellow, kDark, kDark, 5, font(kSans, 16, true, true)},
           QStringLiteral("Nastavi"), kDark);
    return img;
}

QImage about() {
    QImage img = canvas(610, 389, kGround);
    Painter p(&img);
    QLinearGradient warm(0, 0, 610, 389);
    warm.setColorAt(0, QColor(52, 40, 30));
    warm.setColorAt(1, QColor(18, 14, 12));
    p.fillRect(area(img), warm);
    disc(p, QPointF(112, 150), 82, 70);

    p.setFont(font(kSans, 44, true, true));
    shadowedText(p, QRect(232, 40, 360, 56), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("DravixCD"), kYellow);
    p.fillRect(QRect(234, 100, 340, 1), kGold);
    const QStringList lines = {
        QStringLiteral("Izbornik za CD, DVD i USB"),
        QStringLiteral("Inačica 0.1"),
        QString(),
        QStringLiteral("Zamisao, program i slike: DravixCD tim"),
        QStringLiteral("Slova: Liberation Sans i DejaVu Sans"),
        QStringLiteral("Hvala svima koji su isprobali prve diskove."),
        QString(),
        QStringLiteral("© 2026 DravixCD tim. Sva prava pridržana."),
    };
    p.setFont(font(kSans, 15));
    int y = 114;
    for (const QString& line : lines) {
        p.setPen(line.startsWith(QChar(0xa9)) ? QColor(190, 176, 150) : QColor(238, 232, 220));
        p.drawText(QRect(234, y, 360, 22), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += 24;
    }
    p.setFont(font(kDejaVu, 10));
    p.setPen(QColor(150, 136, 112));
    p.drawText(QRect(16, 356, 360, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("dravixcd · izbornik koji ništa ne zapisuje"));

    // Under the close hot zone, exactly.
    button(p, QRect(508, 345, 97, 32),
           {kButtonGrey, Qt::white, QColor(200, 196, 190), 5, font(kSans, 15, true, true)},
           QStringLiteral("Zatvori"));
    return img;
}

void drawBuiltin(const QString& dir) {
    const auto at = [&](const char* name) { return under(dir, name); };
    saveJpeg(background(builtinStyle()), at("background.jpg"));
    saveJpeg(titleBar(kYellow, kDark, QStringLiteral("DRAVIX CD")), at("titlebar.jpg"));
    saveJpeg(closeKey(QColor(128, 128, 128)), at("close.jpg"));
    saveJpeg(minimizeKey(QColor(128, 128, 128)), at("minimize.jpg"));
    saveImage(nodeImage(QColor(150, 150, 150)), at("node-normal.png"), "png");
    saveImage(nodeImage(QColor(255, 170, 0)), at("node-selected.png"), "png");
    saveImage(nodeImage(QColor(128, 128, 0)), at("node-spare.png"), "png");
    saveBytes(icoFile(appIcon()), at("dravixcd.ico"));
    saveJpeg(splash(), at("splash.jpg"), true, kPictureQuality);
    saveJpeg(about(), at("about.jpg"), true, kPictureQuality);

    // The same pictures at twice the size, for screens with two device pixels to a pixel.
    g_scale = 2;
    saveJpeg(background(builtinStyle()), at("background@2x.jpg"));
    saveJpeg(titleBar(kYellow, kDark, QStringLiteral("DRAVIX CD")), at("titlebar@2x.jpg"));
    saveJpeg(closeKey(QColor(128, 128, 128)), at("close@2x.jpg"));
    saveJpeg(minimizeKey(QColor(128, 128, 128)), at("minimize@2x.jpg"));
    saveImage(nodeImage(QColor(150, 150, 150)), at("node-normal@2x.png"), "png");
    saveImage(nodeImage(QColor(255, 170, 0)), at("node-selected@2x.png"), "png");
    saveImage(nodeImage(QColor(128, 128, 0)), at("node-spare@2x.png"), "png");
    saveJpeg(splash(), at("splash@2x.jpg"), true, kPictureQuality);
    saveJpeg(about(), at("about@2x.jpg"), true, kPictureQuality);
    g_scale = 1;
}

// ---- Sample disc ----

// Detail pictures fill the 265 x 193 picture area of the details page.
constexpr int kPicW = 265, kPicH = 193;

QImage banner(const QString& title, const QColor& top, const QColor& bottom,
              const std::function<void(QPainter&)>& motif) {
    QImage img = canvas(kPicW, kPicH, bottom);
    Painter p(&img);
    QLinearGradient g(0, 0, 0, kPicH);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    motif(p);
    p.setFont(font(kSans, 34, true, true));
    shadowedText(p, QRect(0, 128, kPicW, 50), Qt::AlignCenter, title, Qt::white);
    return img;
}

QImage gamesBanner() {
    return banner(QStringLiteral("IGRE"), QColor(150, 40, 30), QColor(60, 12, 10), [](QPainter& p) {
        // Two dice.
        const auto die = [&](QRectF r, int spots, qreal angle) {
            p.save();
            p.translate(r.center());
            p.rotate(angle);
            p.setPen(QPen(QColor(40, 20, 20), 2));
            p.setBrush(QColor(250, 246, 236));
            const QRectF face(-r.width() / 2, -r.height() / 2, r.width(), r.height());
            p.drawRoundedRect(face, 9, 9);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 20, 20));
            const qreal d = r.width() / 4;
            QList<QPointF> at;
            if (spots % 2) at << QPointF(0, 0);
            if (spots >= 2) at << QPointF(-d, -d) << QPointF(d, d);
            if (spots >= 4) at << QPointF(d, -d) << QPointF(-d, d);
            if (spots == 6) at << QPointF(-d, 0) << QPointF(d, 0);
            for (const QPointF& s : at) p.drawEllipse(s, 6, 6);
            p.restore();
        };
        die(QRectF(60, 26, 70, 70), 5, -12);
        die(QRectF(140, 36, 70, 70), 3, 16);
    });
}

QImage learningBanner() {
    return banner(QStringLiteral("Obrazovanje"), QColor(30, 80, 150), QColor(10, 26, 60),
                  [](QPainter& p) {
                      // An open book.
                      p.setPen(QPen(QColor(20, 30, 60), 2));
                      p.setBrush(QColor(250, 248, 240));
                      QPainterPath left, right;
                      left.moveTo(132, 40);
                      left.cubicTo(110, 28, 80, 28, 62, 36);
                      left.lineTo(62, 112);
                      left.cubicTo(80, 104, 110, 104, 132, 116);
                      left.closeSubpath();
                      right = QTransform(-1, 0, 0, 1, 264, 0).map(left);
                      p.drawPath(left);
                      p.drawPath(right);
                      p.setPen(QPen(QColor(120, 130, 160), 1.5));
                      for (int i = 0; i < 5; ++i) {
                          const qreal y = 52 + i * 11;
                          p.drawLine(QPointF(74, y), QPointF(122, y + 3));
                          p.drawLine(QPointF(142, y + 3), QPointF(190, y));
                      }
                  });
}

QImage puzzle() {
    QImage img = canvas(kPicW, kPicH, QColor(40, 40, 48));
    Painter p(&img);
    const QColor colours[] = {{230, 80, 60},  {250, 190, 40}, {70, 170, 90},
                              {60, 130, 220}, {170, 90, 200}, {240, 130, 40}};
    const int cols = 6, rows = 4;
    const qreal cw = (kPicW - 20) / qreal(cols), ch = (kPicH - 20) / qreal(rows);
    p.setPen(QPen(QColor(20, 20, 24), 2));
    // From the last piece back to the first: each piece's knobs reach into its right and lower
    // neighbours, which are then already drawn, so the knobs stay on top.
    for (int r = rows - 1; r >= 0; --r) {
        for (int c = cols - 1; c >= 0; --c) {
            if ((r + c) % 7 == 3) continue;  // a few pieces still missing
            const QRectF cell(10 + c * cw, 10 + r * ch, cw, ch);
            QPainterPath piece;
            piece.addRect(cell);
            if (c + 1 < cols) piece.addEllipse(QPointF(cell.right(), cell.center().y()), 8, 8);
            if (r + 1 < rows) piece.addEllipse(QPointF(cell.center().x(), cell.bottom()), 8, 8);
            piece.setFillRule(Qt::WindingFill);
            p.setBrush(colours[(r * 5 + c * 2) % std::size(colours)]);
            p.drawPath(piece.simplified());
        }
    }
    return img;
}

QImage chessBoard() {
    QImage img = canvas(160, 120, QColor(92, 58, 30));
    Painter p(&img);
    const int sq = 13, x0 = (160 - 8 * sq) / 2, y0 = (120 - 8 * sq) / 2;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            p.fillRect(QRect(x0 + c * sq, y0 + r * sq, sq, sq),
                       (r + c) % 2 ? QColor(120, 78, 40) : QColor(238, 218, 180));
    // A few draughts pieces.
    const struct {
        int c, r;
        bool white;
    } pieces[] = {{1, 0, false}, {3, 2, false}, {6, 1, false},
                  {0, 5, true},  {4, 5, true},  {5, 6, true}};
    for (const auto& pc : pieces) {
        p.setPen(QPen(pc.white ? QColor(90, 80, 70) : QColor(10, 10, 10), 1.2));
        p.setBrush(pc.white ? QColor(250, 250, 245) : QColor(40, 36, 34));
        p.drawEllipse(QPointF(x0 + pc.c * sq + sq / 2.0, y0 + pc.r * sq + sq / 2.0), 5, 5);
    }
    return img;
}

QImage memoryCards() {
    QImage img = transparentCanvas(kPicW, kPicH);
    Painter p(&img);
    const QString symbols = QStringLiteral("★♥♣☀♦☂");
    p.setFont(font(kDejaVu, 30, true));
    for (int i = 0; i < 8; ++i) {
        const int c = i % 4, r = i / 4;
        const QRectF card(14 + c * 62, 14 + r * 86, 52, 76);
        p.setPen(QPen(QColor(30, 40, 80), 2));
        const bool open = i == 1 || i == 6;
        p.setBrush(open ? QColor(252, 250, 242) : QColor(60, 110, 200));
        p.drawRoundedRect(card, 7, 7);
        if (open) {
            p.setPen(QColor(200, 40, 60));
            p.drawText(card, Qt::AlignCenter, symbols.mid(1, 1));
        } else {
            p.setPen(QPen(QColor(150, 190, 250), 1.5));
            p.drawEllipse(card.center(), 12, 12);
        }
    }
    return img;
}

QImage timesTable() {
    QImage img = canvas(kPicW, kPicH, QColor(250, 248, 238));
    Painter p(&img);
    const int n = 6;
    const qreal cw = kPicW / qreal(n + 1), ch = kPicH / qreal(n + 1);
    p.setFont(font(kSans, 14, true));
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            const QRectF cell(c * cw, r * ch, cw, ch);
            const bool head = r == 0 || c == 0;
            p.fillRect(cell, head ? QColor(60, 130, 90)
                                  : (r == c ? QColor(255, 230, 150) : QColor(250, 248, 238)));
            p.setPen(QColor(180, 190, 180));
            p.drawRect(cell);
            p.setPen(head ? Qt::white : QColor(30, 40, 30));
            const QString t = r == 0 && c == 0 ? QStringLiteral("×")
                              : r == 0         ? QString::number(c)
                              : c == 0         ? QString::number(r)
                                               : QString::number(r * c);
            p.drawText(cell, Qt::AlignCenter, t);
        }
    }
    return img;
}

QImage spellingIcon() {
    QImage img = transparentCanvas(32, 32);
    Painter p(&img);
    p.setPen(QPen(QColor(20, 50, 110), 1.5));
    p.setBrush(QColor(60, 120, 220));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    p.setFont(font(kDejaVu, 20, true));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("Č"));
    return img;
}

// A paletted bitmap, so the disc also holds an 8-bit BMP.
QImage listPicture() {
    QImage img = canvas(120, 90, QColor(70, 80, 90));
    Painter p(&img);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(28.5, 6.5, 64, 78));
    p.setPen(QPen(QColor(60, 90, 160), 2));
    for (int i = 0; i < 7; ++i) {
        const int y = 18 + i * 9;
        p.drawPoint(QPointF(36, y));
        p.drawLine(QPointF(42, y), QPointF(i % 3 == 2 ? 70 : 84, y));
    }
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table << qRgb(i, i, i);
    table[1] = qRgb(70, 80, 90);
    table[2] = qRgb(60, 90, 160);
    table[3] = qRgb(40, 40, 40);
    return img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

void drawSample(const QString& disc) {
    const auto at = [&](const char* name) { return under(disc, name); };
    // Banners sit beside the menu; item pictures below the content root.
    saveJpeg(gamesBanner(), at("Menu/Slike/igre.jpg"));
    saveJpeg(learningBanner(), at("Menu/Slike/obrazovanje.jpg"));
    saveJpeg(puzzle(), at("Slike/slagalica.jpg"));
    saveImage(chessBoard(), at("Slike/sah.bmp"), "bmp");
    saveImage(memoryCards(), at("Slike/memorija.png"), "png");
    saveJpeg(timesTable(), at("Slike/mnozenje.jpg"), true);
    saveBytes(icoFile(spellingIcon()), at("Slike/pravopis.ico"));
    saveImage(listPicture(), at("Slike/popis.bmp"), "bmp");
}

// ---- Green skin ----

const QColor kGreenGround(16, 34, 24);
const QColor kGreenLine(150, 214, 140);
const QColor kGreenStrip(112, 190, 84);
const QColor kGreenButton(28, 92, 44);

void drawSkin(const QString& dir) {
    const auto at = [&](const char* name) { return under(dir, name); };
    // Drawn as authors draw skins, at 610 x 388, which the menu stretches into 609 x 385: picture
    // column c covers window x in [c*609/610, (c+1)*609/610) and row r covers y in
    // [r*385/388, (r+1)*385/388). The tree frame reaches higher than the built-in one: the skin
    // file moves the tree up to window row 36 and makes it 296 high (rows 36..331; picture rows
    // 33..339 cover window rows 32.7..336.4). The painted About button, columns 8..63 and rows
    // 357..375, lands on x 7.99..63.9 and y 354.2..373.1, inside the About hot zone.
    BackgroundStyle style{.size = {610, 388},
                          .ground = kGreenGround,
                          .frame = kGreenLine,
                          .strip = kGreenStrip,
                          .name = kGreenLine,
                          .treeFrame = QRect(5, 33, 214, 307),
                          .panelFrame = QRect(221, 27, 384, 313),
                          .stripArea = QRect(0, 345, 610, 43),
                          .aboutButton = QRect(8, 357, 56, 19),
                          .launchButton = QRect(),
                          .logo = false,
                          .paintLaunch = false};  // the skin's launch hot zone has its own picture
    QImage ground = background(style);
    {
        Painter p(&ground);
        p.setFont(font(kSans, 13, true, true));
        p.setPen(QColor(24, 70, 30));
        p.drawText(QRect(120, style.stripArea.top(), 300, style.stripArea.height()),
                   Qt::AlignCenter, QStringLiteral("DravixCD · zeleni izgled"));
    }
    saveJpeg(ground, at("Izgled/pozadina.jpg"));
    saveJpeg(titleBar(kGreenStrip, QColor(10, 40, 16), QStringLiteral("DRAVIX CD · ZELENI")),
             at("Izgled/naslov.jpg"));
    QImage launch = canvas(97, 33, kGreenStrip);
    {
        Painter p(&launch);
        button(p, launch.rect().adjusted(2, 2, -2, -2),
               {kGreenButton, Qt::white, QColor(200, 240, 190), 6, font(kSans, 14, true, true)},
               QStringLiteral("POKRENI"), QColor(250, 230, 80));
    }
    saveJpeg(launch, at("Izgled/pokreni.jpg"));
    saveJpeg(closeKey(kGreenButton), at("Izgled/zatvori.jpg"));
    saveJpeg(minimizeKey(kGreenButton), at("Izgled/smanji.jpg"));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: dravix-draw-art builtin|sample|skin DIR\n");
        return 2;
    }
    const QString mode = args[1], dir = args[2];
    if (mode == QLatin1String("builtin"))
        drawBuiltin(dir);
    else if (mode == QLatin1String("sample"))
        drawSample(dir);
    else if (mode == QLatin1String("skin"))
        drawSkin(dir);
    else {
        std::fprintf(stderr, "dravix-draw-art: unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    return g_failed ? 1 : 0;
}
