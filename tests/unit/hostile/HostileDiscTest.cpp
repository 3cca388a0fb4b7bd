// Hostile discs: catalogues and pictures made to break the reader. Each case is read in a
// child process of its own, as the menu reads a disc: the walk, then every picture brought in
// by the picture reader on its own threads, then every picture drawn as the details view draws
// it; what the author tool would say of each one that cannot be read is kept. Every case must end
// normally, stay under the memory cap, still show the well-formed group beside the hostile part,
// and tell the author about it.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "ChildProcess.h"
#include "HostileFiles.h"
#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/PictureReader.h"
#include "ui/ContentTree.h"
#include "ui/UnitMain.h"

namespace dravix::test::hostile {
namespace {

// The details view's picture frame.
const QSize kDetailsFrame = TfrmMain::kPictureBoxSize;

// A disc in a temporary folder: the menu folder "Menu" holds the catalogue, the content root
// above it holds the pictures (under "Slike").
class Disc {
  public:
    Disc() : menu_(root_.path() + QStringLiteral("/Menu")) { QDir().mkpath(menu_); }
    QString root() const { return root_.path(); }
    QString appPath() const { return catalogueForm(menu_); }
    QString catalogueNative() const { return menu_ + QStringLiteral("/CDIndex.inf"); }
    QString picturesNative() const {
        QDir().mkpath(root_.path() + QStringLiteral("/Slike"));
        return root_.path() + QStringLiteral("/Slike");
    }

  private:
    QTemporaryDir root_;
    QString menu_;
};

struct Expectations {
    // Some message must hold every one of these...
    QStringList message;
    // ...and, when this is not empty, at least one of these too.
    QStringList messageAlso;
    // False only where the hostile part is the whole file.
    bool goodGroupShown = true;
    // What else the case checks in the outcome.
    std::function<void(const QJsonObject&)> more;
};

bool matches(const QString& message, const Expectations& e) {
    for (const QString& s : e.message)
        if (!message.contains(s)) return false;
    if (e.messageAlso.isEmpty()) return true;
    for (const QString& s : e.messageAlso)
        if (message.contains(s)) return true;
    return false;
}

QString cut(const QString& s, int n) {
    return s.size() > n ? s.left(n) + QStringLiteral("...") : s;
}

int deepest(const CatalogueEntry& item, int depth) {
    int d = depth;
    for (const CatalogueEntry& c : item.children) d = std::max(d, deepest(c, depth + 1));
    return d;
}

// What the author tool says of the pictures of a node and those below it that cannot be read,
// at the line that names each.
void pictureMessages(const CatalogueEntry& item, const PictureReader& reader, const QString& file,
                     QStringList* messages) {
    if (const TMyRec* r = item.record.get(); r && r->picture >= 0) {
        const PictureState st = reader.state(r->picture);
        if (st.error)
            messages->push_back(
                Diagnostic{file, r->pictureLine, Severity::Error, st.error->describe()}.format());
    }
    for (const CatalogueEntry& c : item.children) pictureMessages(c, reader, file, messages);
}

// In the child: reads the disc and sums up what the author would see.
QByteArray readDisc(const Disc& disc, const Expectations& e) {
    IniFile ini(disc.appPath() + QStringLiteral("\\CDIndex.inf"));
    DiagnosticSink sink;
    FillContext c;
    c.appPath = disc.appPath();
    c.catalogue = &ini;
    c.sink = &sink;
    ContentTree tree;
    FillTreeView(&tree, c);
    // The menu's way: the walk only names the pictures; the reader brings them in the walk's
    // order, on threads of its own.
    PictureReader reader;
    for (const QString& file : tree.catalogue()->pictures) reader.add(file);
    reader.start([] {});
    while (!reader.allSettled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    QStringList messages;
    for (const Diagnostic& d : sink.items()) messages.push_back(d.format());
    for (const CatalogueEntry& top : tree.catalogue()->topLevel)
        pictureMessages(top, reader, ini.fileName(), &messages);
    // Every picture held, drawn stretched into the frame and at its own size; one that several
    // items share is drawn once.
    for (int slot = 0; slot < reader.count(); ++slot) {
        const Picture picture = reader.state(slot).picture;
        if (picture.isEmpty()) continue;
        for (const bool stretch : {true, false}) {
            const Decoded<QImage> drawn = picture.render(kDetailsFrame, stretch);
            if (drawn.damage)
                messages.push_back(QStringLiteral("render: ") + drawn.damage->describe());
        }
    }

    QJsonObject out;
    out["messageCount"] = int(messages.size());
    QJsonArray some;
    for (qsizetype i = 0; i < std::min<qsizetype>(messages.size(), 12); ++i)
        some.push_back(cut(messages[i], 300));
    out["messages"] = some;
    for (const QString& m : messages)
        if (matches(m, e)) {
            out["matched"] = cut(m, 300);
            break;
        }
    QJsonArray top;
    int depth = 0;
    for (const CatalogueEntry& group : tree.catalogue()->topLevel) {
        depth = std::max(depth, deepest(group, 0));
        QJsonObject g;
        g["text"] = cut(group.text, 80);
        g["children"] = int(group.children.size());
        QJsonArray titles, lengths;
        for (size_t k = 0; k < std::min<size_t>(group.children.size(), 3); ++k) {
            const TMyRec* r = group.children[k].record.get();
            titles.push_back(r ? cut(r->Naslov, 80) : QString());
            lengths.push_back(r ? int(r->Naslov.size()) : -1);
        }
        g["titles"] = titles;
        g["titleLengths"] = lengths;
        top.push_back(g);
    }
    out["topLevel"] = top;
    out["maxDepth"] = depth;
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QJsonObject topLevel(const QJsonObject& outcome, const QString& text) {
    for (const QJsonValue& v : outcome["topLevel"].toArray())
        if (v.toObject()["text"].toString() == text) return v.toObject();
    return QJsonObject();
}

QString atLine(int line) {
    return QStringLiteral("CDIndex.inf:%1:").arg(line);
}

// --- Catalogues ---

// A hundred megabytes of data in a section nothing reaches, then an item whose value is cut:
// its line number must still be right so far down.
Expectations hundredMegabytes(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("Veliki=");
    w.goodGroup();
    w.line("[Veliki]");
    w.line("Stavka=");
    w.line("[Podaci]");
    const QByteArray filler(1000, 'a');
    for (int i = 0; i < 100'000; ++i) w.line("K" + QByteArray::number(i) + "=" + filler);
    w.line("[Stavka]");
    const int cutLine = w.line("Opis=" + QByteArray(3000, 'o'));
    Expectations e;
    e.message = {atLine(cutLine), QStringLiteral("Opis")};
    e.more = [](const QJsonObject& o) { EXPECT_EQ(topLevel(o, "Veliki")["children"].toInt(), 1); };
    return e;
}

QByteArray itemName(int i) {
    return "Stavka" + QByteArray::number(i).rightJustified(6, '0');
}

Expectations hundredThousandItems(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("Mnogo=");
    w.goodGroup();
    w.line("[Mnogo]");
    int secondItem = 0;
    for (int i = 0; i < 100'000; ++i) {
        const int line = w.line(itemName(i) + "=");
        if (i == 1) secondItem = line;
    }
    w.line("[" + itemName(0) + "]");
    w.line("Naslov=Prva");
    Expectations e;
    // The second item has no section of its own.
    e.message = {atLine(secondItem), QString::fromLatin1(itemName(1))};
    e.more = [](const QJsonObject& o) {
        const QJsonObject g = topLevel(o, "Mnogo");
        EXPECT_EQ(g["children"].toInt(), 100'000);
        EXPECT_EQ(g["titles"].toArray().first().toString(), "Prva");
    };
    return e;
}

// Each subgroup lists the next one twice: forty levels ask for 2^41 nodes in a few kilobytes.
Expectations subgroupsListedTwiceAtEachLevel(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("!L0=");
    w.goodGroup();
    for (int i = 0; i < 40; ++i) {
        w.line("[!L" + QByteArray::number(i) + "]");
        w.line("!L" + QByteArray::number(i + 1) + "=");
        w.line("!L" + QByteArray::number(i + 1) + "=");
    }
    w.line("[!L40]");
    w.line("Kraj=");
    w.line("[Kraj]");
    Expectations e;
    e.message = {QStringLiteral("listed more than once")};
    return e;
}

// More nodes than the tree holds, in a group listed after the good one.
Expectations threeHundredThousandItems(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.goodGroupKey();
    w.line("Mnogo=");
    w.goodGroupSections();
    w.line("[Mnogo]");
    int cutLine = 0;
    for (int i = 0; i < 300'000; ++i) {
        const int line = w.line(itemName(i) + "=");
        if (i == kMaxTreeNodes - 4) cutLine = line;  // Dobri, Prvi, Drugi and Mnogo come first
    }
    // Every item has its section: the cut is the one thing to tell.
    for (int i = 0; i < 300'000; ++i) w.line("[" + itemName(i) + "]");
    Expectations e;
    e.message = {atLine(cutLine), QStringLiteral("more than 250000 nodes")};
    e.more = [](const QJsonObject& o) {
        EXPECT_EQ(topLevel(o, "Mnogo")["children"].toInt(), kMaxTreeNodes - 4);
    };
    return e;
}

// 128 MB of the shortest key line there is: every line a key that costs the reader far more
// than its four bytes.
Expectations thirtyTwoMillionShortKeys(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.goodGroup();
    w.line("[Smece]");
    w.repeat("a=", 32 * 1024 * 1024);
    Expectations e;
    e.message = {QStringLiteral("more than 4000000 sections and keys")};
    return e;
}

QByteArray chainKey(int i) {
    return "!L" + QByteArray::number(i).rightJustified(5, '0');
}

Expectations tenThousandNestedSubgroups(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line(chainKey(0) + "=");
    w.goodGroup();
    int cutAt = 0;
    for (int i = 0; i < 10'000; ++i) {
        w.line("[" + chainKey(i) + "]");
        const int line = w.line(chainKey(i + 1) + "=");
        if (i + 1 == kMaxSubgroupDepth) cutAt = line;  // the first subgroup too deep to fill
    }
    w.line("[" + chainKey(10'000) + "]");
    w.line("Kraj=");
    Expectations e;
    e.message = {atLine(cutAt), QString::number(kMaxSubgroupDepth)};
    e.more = [](const QJsonObject& o) { EXPECT_EQ(o["maxDepth"].toInt(), kMaxSubgroupDepth); };
    return e;
}

Expectations tenMegabyteLine(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("Dugi=");
    w.goodGroup();
    w.line("[Dugi]");
    w.line("Stavka=");
    w.line(";" + QByteArray(10 << 20, 'c'));  // a comment
    w.line(QByteArray(10 << 20, 'k'));        // no "=": not a key
    w.line("[" + QByteArray(10 << 20, 's'));  // no "]": not a section
    w.line("[Stavka]");
    const int titleLine = w.line("Naslov=" + QByteArray(10 << 20, 'n'));
    Expectations e;
    e.message = {atLine(titleLine), QStringLiteral("Naslov")};
    e.more = [](const QJsonObject& o) {
        const QJsonObject g = topLevel(o, "Dugi");
        EXPECT_EQ(g["titleLengths"].toArray().first().toInt(), IniFile::kMaxValueLength);
    };
    return e;
}

Expectations nulBytesAndGarbage(Disc& d) {
    CatalogueWriter w(d.catalogueNative());
    quint32 seed = 0x2545F491u;
    w.line("[Grupa]");
    w.line(QByteArray("Skriveno\0=ne", 12));  // the NUL ends the line before "="
    for (int i = 0; i < 50; ++i) w.line(garbageLine(&seed, 200));
    w.line(QByteArray(1000, '\0'));
    const int garbageKey = w.line(QByteArray("\x01\x02\xfe\xff\x7f=\x00x", 8));
    w.goodGroup();
    for (int i = 0; i < 50; ++i) w.line(garbageLine(&seed, 200));
    Expectations e;
    // A group named by the garbage key, whose section is missing.
    e.message = {atLine(garbageKey)};
    e.more = [](const QJsonObject& o) { EXPECT_TRUE(topLevel(o, "Skriveno").isEmpty()); };
    return e;
}

Expectations utf16WithoutMark(Disc& d) {
    CatalogueWriter w(d.catalogueNative(), CatalogueWriter::Encoding::Utf16WithoutMark);
    w.line("[Grupa]");
    w.goodGroup();
    Expectations e;
    e.message = {atLine(1), QStringLiteral("UTF-16")};
    // Read as Windows-1250, every character is followed by a NUL that ends its line: the
    // whole file is the hostile part, and the menu shows nothing.
    e.goodGroupShown = false;
    return e;
}

// --- Pictures ---

// One item whose picture is the hostile file. A refused file is reported at its catalogue
// line, damage found while drawing by the drawing; both name the file.
Expectations pictureItem(Disc& d, const QString& fileName) {
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("Slike=");
    w.goodGroup();
    w.line("[Slike]");
    w.line("Slika=");
    w.line("[Slika]");
    w.line("Naslov=Slika");
    const int pictureLine = w.line("PicPath=\\Slike\\" + fileName.toLatin1());
    Expectations e;
    e.message = {fileName};
    e.messageAlso = {atLine(pictureLine), QStringLiteral("render: ")};
    return e;
}

Expectations picture(Disc& d, const QString& fileName, const QByteArray& bytes) {
    writeFile(d.picturesNative(), fileName, bytes);
    return pictureItem(d, fileName);
}

Expectations bmpClaims60000(Disc& d) {
    return picture(d, "veliki.bmp", bmp(60000, 60000, 24, 0, 0, {}, QByteArray(64, '\x55')));
}

Expectations pngClaims60000(Disc& d) {
    return picture(d, "veliki.png", png(60000, 60000));
}

Expectations jpegClaims60000(Disc& d) {
    return picture(d, "veliki.jpg", withJpegSize(jpeg(QSize(16, 16), false), 60000, 60000));
}

// 65500 x 65500 progressive: gigabytes of pixels and twice that in coefficients, from a few
// hundred bytes.
Expectations jpegDecompressionBomb(Disc& d) {
    return picture(d, "bomba.jpg", withJpegSize(jpeg(QSize(64, 64), true), 65500, 65500));
}

// Within the pixel budget, so it loads; the data run out after the first blocks. Drawn at its
// own size this is the largest picture the budget allows.
Expectations jpegAtBudgetWithoutData(Disc& d) {
    return picture(d, "granica.jpg", withJpegSize(jpeg(QSize(64, 64), true), 10000, 10000));
}

Expectations truncatedProgressiveJpeg(Disc& d) {
    const QByteArray whole = jpeg(QSize(96, 64), true);
    return picture(d, "skraceni.jpg", whole.left(whole.size() * 6 / 10));
}

QByteArray greyPalette(int entries) {
    QByteArray p;
    for (int i = 0; i < entries; ++i)
        p += QByteArray(3, char(i * 255 / std::max(1, entries - 1))) + '\0';
    return p;
}

// The header asks for sixteen million palette entries; the file holds four, and the pixels
// start inside the claimed palette.
Expectations bmpPaletteOverrun(Disc& d) {
    return picture(d, "paleta.bmp",
                   bmp(16, 16, 8, 0, 1u << 24, greyPalette(4), QByteArray(256, '\x03')));
}

// RLE8 whose runs go past the row ends and the bottom row, whose delta jumps out of the
// picture, and whose last literal run promises more bytes than the file has.
Expectations bmpRle8Overrun(Disc& d) {
    QByteArray rle;
    for (int i = 0; i < 40; ++i) rle += QByteArray("\xff\x01", 2);
    rle += QByteArray("\x00\x02\xff\xff", 4);
    rle += QByteArray("\x00\xf0\x01\x02\x03", 5);
    return picture(d, "rle8.bmp", bmp(16, 16, 8, 1, 16, greyPalette(16), rle));
}

Expectations bmpRle4Overrun(Disc& d) {
    QByteArray rle;
    for (int i = 0; i < 40; ++i) rle += QByteArray("\xff\x12", 2);
    rle += QByteArray("\x00\x02\xff\xff", 4);
    rle += QByteArray("\x00\xfe\x12\x34", 4);
    return picture(d, "rle4.bmp", bmp(16, 16, 4, 2, 16, greyPalette(16), rle));
}

QByteArray words(std::initializer_list<qint32> values) {
    LittleEndian b;
    for (const qint32 v : values) b.i16(v);
    return b.data();
}

QByteArray dwords(std::initializer_list<qint32> values) {
    LittleEndian b;
    for (const qint32 v : values) b.i32(v);
    return b.data();
}

// WMF function numbers and EMF record types used below.
enum : quint16 {
    META_SETMAPMODE = 0x0103,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTEXT = 0x020E,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_RECTANGLE = 0x041B,
    META_ELLIPSE = 0x0418,
    META_TEXTOUT = 0x0521,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEBRUSHINDIRECT = 0x02FC,
};
enum : quint32 {
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETMAPMODE = 17,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
};

Expectations wmfHugeRecord(Disc& d) {
    return picture(d, "zapis.wmf",
                   wmf({{META_SETWINDOWEXT, words({100, 200})},
                        {META_RECTANGLE, words({90, 190, 10, 10}), qint64(1) << 31}}));
}

Expectations emfHugeRecord(Disc& d) {
    return picture(d, "zapis.emf",
                   emf({{EMR_SETWINDOWEXTEX, dwords({200, 100})},
                        {EMR_RECTANGLE, dwords({10, 10, 190, 90}), qint64(1) << 31}}));
}

Expectations wmfObjectIndexOutOfRange(Disc& d) {
    return picture(d, "objekt.wmf",
                   wmf({{META_CREATEPENINDIRECT, words({0, 2, 0, 0x00c8, 0})},
                        {META_SELECTOBJECT, words({5000})},
                        {META_SELECTOBJECT, words({8})},  // the header allows 8 objects: 0..7
                        {META_DELETEOBJECT, words({-1})},
                        {META_RECTANGLE, words({90, 190, 10, 10})}}));
}

Expectations emfObjectIndexOutOfRange(Disc& d) {
    return picture(d, "objekt.emf",
                   emf({{EMR_CREATEPEN, dwords({0x0fffffff, 0, 2, 0, 0x0000c8})},
                        {EMR_SELECTOBJECT, dwords({100000})},
                        {EMR_SELECTOBJECT, dwords({8})},  // the header allows 8 handles: 0..7
                        {EMR_DELETEOBJECT, dwords({0x7fffffff})},
                        {EMR_RECTANGLE, dwords({10, 10, 190, 90})}}));
}

Expectations wmfZeroExtent(Disc& d) {
    return picture(
        d, "mjerilo.wmf",
        wmf({{META_SETMAPMODE, words({8})},  // anisotropic
             {META_SETWINDOWEXT, words({0, 0})},
             {META_SETVIEWPORTEXT, words({0, 0})},
             {META_RECTANGLE, words({90, 190, 10, 10})},
             {META_SCALEWINDOWEXT, words({0, 1, 0, 1})},  // y denominator, y, x denominator, x
             {META_SCALEVIEWPORTEXT, words({0, 0, 0, 0})},
             {META_ELLIPSE, words({90, 190, 10, 10})}}));
}

// Small files that each decode to the whole pixel budget (10000 x 10000, an RLE8 stream that
// ends at once): a few of them would fill the memory if every one were kept.
Expectations bmpSmallFilesOf400MBEach(Disc& d) {
    const QByteArray rle = QByteArray("\x00\x01", 2);  // end of bitmap
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("Slike=");
    w.goodGroup();
    w.line("[Slike]");
    for (int i = 0; i < 6; ++i) w.line("Slika" + QByteArray::number(i) + "=");
    int lastLine = 0;
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "ogromna" + QByteArray::number(i) + ".bmp";
        writeFile(d.picturesNative(), QString::fromLatin1(name),
                  bmp(10000, 10000, 8, 1, 16, greyPalette(16), rle));
        w.line("[Slika" + QByteArray::number(i) + "]");
        const int line = w.line("PicPath=\\Slike\\" + name);
        lastLine = line;
    }
    Expectations e;
    // The first ones fit (how many depends on how the decoder keeps the pixels), the last not.
    e.message = {atLine(lastLine), QStringLiteral("more than 768 MB")};
    e.more = [](const QJsonObject& o) { EXPECT_EQ(topLevel(o, "Slike")["children"].toInt(), 6); };
    return e;
}

// The same small file, decoding to the whole pixel budget, named by a thousand items.
Expectations bmpOneFileOf400MBNamedByManyItems(Disc& d) {
    writeFile(d.picturesNative(), QStringLiteral("ogromna.bmp"),
              bmp(10000, 10000, 8, 1, 16, greyPalette(16), QByteArray("\x00\x01", 2)));
    CatalogueWriter w(d.catalogueNative());
    w.line("[Grupa]");
    w.line("Slike=");
    w.goodGroup();
    w.line("[Slike]");
    for (int i = 0; i < 1000; ++i) w.line(itemName(i) + "=");
    int lastMissing = 0;
    for (int i = 0; i < 1000; ++i) {
        w.line("[" + itemName(i) + "]");
        // Every hundredth names a picture that is not there, so that the author has something
        // to hear of.
        const int line = w.line(i % 100 == 99 ? QByteArray("PicPath=\\Slike\\nema.bmp")
                                              : QByteArray("PicPath=\\Slike\\ogromna.bmp"));
        if (i % 100 == 99) lastMissing = line;
    }
    Expectations e;
    e.message = {atLine(lastMissing), QStringLiteral("nema.bmp")};
    return e;
}

Expectations emfZeroExtent(Disc& d) {
    return picture(d, "mjerilo.emf",
                   emf({{EMR_SETMAPMODE, dwords({8})},
                        {EMR_SETWINDOWEXTEX, dwords({0, 0})},
                        {EMR_SETVIEWPORTEXTEX, dwords({0, 0})},
                        {EMR_RECTANGLE, dwords({10, 10, 190, 90})},
                        {EMR_SCALEWINDOWEXTEX, dwords({1, 0, 1, 0})},
                        {EMR_SCALEVIEWPORTEXTEX, dwords({0, 0, 0, 0})},
                        {EMR_ELLIPSE, dwords({10, 10, 190, 90})}}));
}

Expectations picturePathIsFolder(Disc& d) {
    QDir().mkpath(d.picturesNative() + "/mapa.bmp");
    return pictureItem(d, "mapa.bmp");
}

// A device or a FIFO cannot be made inside a folder on Windows; PictureLoadTest opens a pipe
// there instead.
#ifndef _WIN32
Expectations picturePathIsDevice(Disc& d) {
    const QString link = d.picturesNative() + "/nula.bmp";
    EXPECT_EQ(::symlink("/dev/zero", QFile::encodeName(link).constData()), 0);
    return pictureItem(d, "nula.bmp");
}

// Opening a FIFO for reading waits for a writer that never comes, unless the reader refuses
// it first; a reader that waits hangs this case until the test times out.
Expectations picturePathIsFifo(Disc& d) {
    const QString fifo = d.picturesNative() + "/cijev.jpg";
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    return pictureItem(d, "cijev.jpg");
}
#endif

struct HostileCase {
    const char* name;
    Expectations (*build)(Disc&);
};

const HostileCase kCases[] = {
    {"Catalogue_100MB", hundredMegabytes},
    {"Catalogue_100000ItemsInOneGroup", hundredThousandItems},
    {"Catalogue_10000NestedSubgroups", tenThousandNestedSubgroups},
    {"Catalogue_SubgroupsListedTwiceAtEachLevel", subgroupsListedTwiceAtEachLevel},
    {"Catalogue_300000Items", threeHundredThousandItems},
    {"Catalogue_32MillionShortKeys", thirtyTwoMillionShortKeys},
    {"Catalogue_10MBLines", tenMegabyteLine},
    {"Catalogue_NulBytesAndBinaryGarbage", nulBytesAndGarbage},
    {"Catalogue_Utf16WithoutByteOrderMark", utf16WithoutMark},
    {"Bmp_HeaderClaims60000x60000", bmpClaims60000},
    {"Png_HeaderClaims60000x60000", pngClaims60000},
    {"Jpeg_HeaderClaims60000x60000", jpegClaims60000},
    {"Jpeg_DecompressionBomb", jpegDecompressionBomb},
    {"Jpeg_AtPixelBudgetWithoutData", jpegAtBudgetWithoutData},
    {"Jpeg_TruncatedProgressive", truncatedProgressiveJpeg},
    {"Bmp_PaletteOverrun", bmpPaletteOverrun},
    {"Bmp_Rle8Overrun", bmpRle8Overrun},
    {"Bmp_Rle4Overrun", bmpRle4Overrun},
    {"Bmp_SmallFilesOf400MBEach", bmpSmallFilesOf400MBEach},
    {"Bmp_OneFileOf400MBNamedByManyItems", bmpOneFileOf400MBNamedByManyItems},
    {"Wmf_RecordOf2To31Words", wmfHugeRecord},
    {"Emf_RecordOf2To31Bytes", emfHugeRecord},
    {"Wmf_ObjectIndexOutOfRange", wmfObjectIndexOutOfRange},
    {"Emf_ObjectIndexOutOfRange", emfObjectIndexOutOfRange},
    {"Wmf_ZeroExtent", wmfZeroExtent},
    {"Emf_ZeroExtent", emfZeroExtent},
    {"PicturePath_IsAFolder", picturePathIsFolder},
#ifndef _WIN32
    {"PicturePath_IsADevice", picturePathIsDevice},
    {"PicturePath_IsAFifo", picturePathIsFifo},
#endif
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileDisc : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDisc, EndsWithinBoundsShowsTheRestAndTellsTheAuthor) {
    Disc disc;
    const Expectations e = GetParam().build(disc);
    ASSERT_FALSE(e.message.isEmpty());

    const ChildResult r = runInChild([&] { return readDisc(disc, e); });
    ASSERT_TRUE(r.exitedNormally && r.exitCode == 0) << r.describe().constData() << "\n"
                                                     << r.output.left(2000).constData();
    EXPECT_LT(r.peakRssKb, kPeakRssCapKb) << "peak memory of the reading child";

    const QJsonObject o = QJsonDocument::fromJson(r.output).object();
    ASSERT_FALSE(o.isEmpty()) << r.output.left(2000).constData();
    const QByteArray seen = QJsonDocument(o["messages"].toArray()).toJson().left(4000);
    if (e.goodGroupShown) {
        const QJsonObject good = topLevel(o, kGoodGroup);
        ASSERT_FALSE(good.isEmpty()) << "the well-formed group is missing";
        QStringList titles;
        for (const QJsonValue& t : good["titles"].toArray()) titles.push_back(t.toString());
        EXPECT_EQ(titles, kGoodTitles);
    }
    EXPECT_TRUE(o.contains("matched"))
        << "no message holds " << e.message.join(" + ").toStdString()
        << (e.messageAlso.isEmpty() ? std::string()
                                    : " and one of " + e.messageAlso.join(" | ").toStdString())
        << "; " << o["messageCount"].toInt() << " messages, first:\n"
        << seen.constData();
    if (e.more) e.more(o);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDisc, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dravix::test::hostile
