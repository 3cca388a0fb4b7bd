// Writes the benchmark inputs into one folder of the build tree: catalogues of several sizes,
// a disc of 500 JPEG items and one large JPEG. Everything comes from fixed seeds, so two runs
// write the same bytes.
//
//   bench_inputs OUTDIR
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "Lcg.h"

namespace {

using bench::Lcg;

// Words in Windows-1250, as a disc author's editor writes them. Octal escapes, since they stop
// after three digits: \350 = c caron, \346 = c acute, \232 = s caron, \236 = z caron,
// \360 = d stroke.
const char* const kWords[] = {"igra",         "u\350enje", "\232ah",    "slagalica", "memorija",
                              "ra\350unanje", "pravopis",  "zemljopis", "povijest",  "glazba",
                              "\350itanje",   "pisanje",   "pri\350a",  "\232uma",   "\360ak",
                              "ku\346a",      "mo\346",    "crtanje",   "brojevi",   "slova",
                              "priroda",      "more",      "planina",   "grad",      "selo",
                              "\350arobnjak", "zvijezda",  "rije\350",  "tablica",   "vje\236ba"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

QByteArray words(Lcg& rng, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kWords[rng.below(kWordCount)];
    }
    return out;
}

struct Shape {
    int items = 0;          // stop after this many items (0: no limit)
    qint64 minBytes = 0;    // or once the file is at least this large
    bool pictures = false;  // items name \Slike\pNNNNN.jpg
    int itemsPerGroup = 100;
    int groupsPerSubgroup = 10;
    int descriptionChars = 0;  // each description this long (0: a sentence or two)
};

// A catalogue as the menu reads it: the root lists subgroups, each subgroup lists groups, each
// group lists its items, each item has its own section. Windows-1250, CR LF.
QByteArray makeCatalogue(const Shape& shape, uint64_t seed) {
    Lcg rng(seed);
    QByteArray itemSections, groupSections, subgroupSections, root;
    itemSections.reserve(shape.minBytes + (1 << 20));
    root +=
        ";\r\n; Katalog za mjerenje brzine.\r\n;\r\n[Disk]\r\nNaziv=Mjerenje\r\n\r\n[Grupa]\r\n";
    QByteArray groupList;     // keys of the group being filled
    QByteArray subgroupList;  // keys of the subgroup being filled
    int item = 0, group = 0, subgroup = 0, inGroup = 0, inSubgroup = 0;
    const auto closeGroup = [&] {
        const QByteArray name = "Skupina " + QByteArray::number(group).rightJustified(5, '0');
        groupSections += "[" + name + "]\r\n" + groupList + "\r\n";
        subgroupList += name + "=\r\n";
        groupList.clear();
        inGroup = 0;
        ++group;
        ++inSubgroup;
    };
    const auto closeSubgroup = [&] {
        const QByteArray name =
            "!Podru\350je " + QByteArray::number(subgroup).rightJustified(4, '0');
        subgroupSections += "[" + name + "]\r\n" + subgroupList + "\r\n";
        root += name + "=\r\n";
        subgroupList.clear();
        inSubgroup = 0;
        ++subgroup;
    };
    const auto done = [&] {
        if (shape.items && item >= shape.items) return true;
        if (shape.minBytes && itemSections.size() + groupSections.size() >= shape.minBytes)
            return true;
        return false;
    };
    while (!done()) {
        const QByteArray number = QByteArray::number(item).rightJustified(6, '0');
        const QByteArray name = "Stavka " + number + " " + kWords[rng.below(kWordCount)];
        groupList += name + "=\r\n";
        QByteArray s = "[" + name + "]\r\n";
        s += "Naslov=" + words(rng, 2 + rng.below(4)) + "\r\n";
        s += "Ocjena=" + QByteArray::number(1 + rng.below(5)) + (rng.below(3) ? "" : "+") + "\r\n";
        QByteArray opis;
        if (shape.descriptionChars > 0) {
            // Sentences until the description is as long as a value may be.
            while (opis.size() < shape.descriptionChars)
                opis += words(rng, 4 + rng.below(9)) + ". ";
            opis.truncate(shape.descriptionChars);
        } else {
            // Lines stay under 200 bytes, inih's default line limit, so that both parsers read
            // the same keys.
            const int sentences = 1 + rng.below(2);
            for (int i = 0; i < sentences; ++i) {
                if (i) opis += "<BR>";
                opis += words(rng, 4 + rng.below(5)) + ".";
            }
        }
        s += "Opis=" + opis + "\r\n";
        if (rng.below(2)) s += "CMDPath=\\Programi\\P" + number + "\\pokreni.exe\r\n";
        s += "CMDParam=\\Dokumenti\\D" + number + ".html\r\n";
        if (shape.pictures) s += "PicPath=\\Slike\\p" + number + ".jpg\r\n";
        s += "\r\n";
        itemSections += s;
        ++item;
        if (++inGroup == shape.itemsPerGroup) closeGroup();
        if (inSubgroup == shape.groupsPerSubgroup) closeSubgroup();
    }
    if (inGroup) closeGroup();
    if (inSubgroup) closeSubgroup();
    return root + "\r\n" + subgroupSections + groupSections + itemSections;
}

// Smooth colour fields, a few soft blobs and fine noise: compresses like a photograph, neither
// like a flat test card nor like pure noise.
QImage makePhoto(int width, int height, uint64_t seed) {
    Lcg rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    float base[3], dx[3], dy[3];
    for (int c = 0; c < 3; ++c) {
        base[c] = float(40 + rng.below(150));
        dx[c] = float(rng.below(120) - 60) / float(width);
        dy[c] = float(rng.below(120) - 60) / float(height);
    }
    struct Blob {
        float x, y, r2, colour[3];
    } blobs[4];
    for (Blob& b : blobs) {
        b.x = float(rng.below(width));
        b.y = float(rng.below(height));
        const float r = float(width) * float(5 + rng.below(20)) / 100.0f;
        b.r2 = r * r;
        for (float& c : b.colour) c = float(rng.below(160) - 80);
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float v[3];
            for (int c = 0; c < 3; ++c) v[c] = base[c] + dx[c] * float(x) + dy[c] * float(y);
            for (const Blob& b : blobs) {
                const float ddx = float(x) - b.x, ddy = float(y) - b.y;
                const float w = b.r2 / (b.r2 + ddx * ddx + ddy * ddy);
                for (int c = 0; c < 3; ++c) v[c] += w * b.colour[c];
            }
            const int noise = int(rng.next() & 15) - 8;
            int rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(int(v[c]) + noise, 0, 255);
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_inputs: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writeJpeg(const QString& path, const QImage& image) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image)) {
        std::fprintf(stderr, "bench_inputs: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_inputs OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    // INI parse: 10 MB of catalogue.
    Shape ini;
    ini.minBytes = 10ll * 1024 * 1024;
    ini.pictures = true;
    ok &= writeFile(out + "/ini-10mb.inf", makeCatalogue(ini, 1));

    // Fill: the same kind of catalogue at three sizes, without pictures.
    for (int n : {1000, 2000, 10000, 100000}) {
        Shape fill;
        fill.items = n;
        ok &= writeFile(out + QStringLiteral("/fill-%1.inf").arg(n), makeCatalogue(fill, 2));
    }
    // Search at its hardest: as many items, each with a description as long as a value may be
    // (2,047 characters, some 200 MB in all), every word of it indexed.
    Shape longText;
    longText.items = 100000;
    longText.descriptionChars = 2047;
    ok &= writeFile(out + "/search-100000-long.inf", makeCatalogue(longText, 4));

    // Pictures: a disc of 500 items, each with its own 1600 x 1200 photograph.
    constexpr int kPictures = 500;
    Shape disc;
    disc.items = kPictures;
    disc.pictures = true;
    ok &= writeFile(out + "/pictures/Menu/CDIndex.inf", makeCatalogue(disc, 3));
    std::atomic<int> next{0};
    std::atomic<bool> allWritten{true};
    const auto worker = [&] {
        for (int i; (i = next++) < kPictures;) {
            const QString path =
                out + QStringLiteral("/pictures/Slike/p%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
            if (!writeJpeg(path, makePhoto(1600, 1200, 1000 + uint64_t(i)))) allWritten = false;
        }
    };
    std::vector<std::thread> threads;
    const unsigned workers = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    ok &= allWritten.load();

    // Selection: one large photograph.
    ok &= writeJpeg(out + "/big.jpg", makePhoto(4000, 3000, 7));
    return ok ? 0 : 1;
}
