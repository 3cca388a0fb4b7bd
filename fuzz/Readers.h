#pragma once

// What each fuzz target does with one input, as plain functions: the libFuzzer targets call
// them, and so does the regression test of the normal suite, so a finding replays through
// exactly the code that found it. Header-only because the two are built by different rules.
//
// A reader's answer is not judged here, only the invariants that hold for every input: a
// broken one aborts, which both libFuzzer and the test see as a failure.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "catalogue/SearchIndex.h"
#include "common/IniFile.h"
#include "common/Picture.h"
#include "common/metafile/Metafile.h"
#include "skin/SkinValues.h"
#include "ui/ContentTree.h"
#include "ui/UnitMain.h"

namespace dravix::fuzz {

// An invariant the reader broke: say which, then abort so that the input is kept.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void require(bool ok, const char* what) {
    if (!ok) broken(what);
}

// Section names as the file writes them, found by the same line rule the reader documents
// (a header runs from "[" to the last "]"); names that do not parse only miss, never fail.
inline QStringList sectionNamesIn(const QString& text) {
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && out.size() < 4096) {
        qsizetype e = i;
        while (e < n && text[e] != QLatin1Char('\n') && text[e] != QLatin1Char('\r')) ++e;
        const QString line = text.mid(i, e - i).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close > 0) out.push_back(line.mid(1, close - 1).trimmed());
        }
        i = e + 1;
    }
    return out;
}

// INI: parse, then read every section and every key the way the walk and the skin pass do.
inline void readIni(const QByteArray& bytes) {
    const IniFile ini = IniFile::fromBytes(bytes, QStringLiteral("fuzz.inf"));
    require(ini.fileExists(), "bytes in memory always exist");
    require(ini.lineCount() >= 0, "line count is never negative");
    for (const QString& section : sectionNamesIn(ini.decoded().text)) {
        const QStringList names = ini.readSection(section);
        const std::vector<IniFile::KeyName> withLines = ini.readSectionWithLines(section);
        require(size_t(names.size()) == withLines.size(), "both key lists agree");
        if (!names.isEmpty()) require(ini.hasSection(section), "a section with keys exists");
        const int sectionLine = ini.sectionLine(section);
        require(sectionLine <= ini.lineCount(), "a section's line is inside the file");
        for (const IniFile::KeyName& key : withLines) {
            require(key.line > sectionLine && key.line <= ini.lineCount(),
                    "a key's line follows its section's");
            const IniFile::Value v = ini.readValue(section, key.name);
            require(v.found, "every listed key can be read");
            require(v.line > 0 && v.line <= key.line, "the first of equal keys gives the value");
            require(v.text.size() <= IniFile::kMaxValueLength, "values are cut");
            require(ini.readValue(section.toUpper(), key.name.toLower()).found ||
                        section.toUpper().toCaseFolded() != section.toCaseFolded() ||
                        key.name.toLower().toCaseFolded() != key.name.toCaseFolded(),
                    "names match without regard to letter case");
            (void)ini.readString(section, key.name);
        }
    }
    (void)ini.readValue(QString(), QString());
    (void)ini.readSection(QString());
}

// The content root of the fuzzed disc: an application folder with one picture and one
// program beside the catalogue, so that a fuzzed path can also name something that exists.
inline QString fuzzAppPath() {
    static QTemporaryDir root;
    static const QString appPath = [] {
        QDir dir(root.path());
        dir.mkpath(QStringLiteral("Menu"));
        dir.mkpath(QStringLiteral("Slike"));
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::blue);
        img.save(dir.filePath(QStringLiteral("Slike/a.bmp")), "BMP");
        img.save(dir.filePath(QStringLiteral("Menu/banner.bmp")), "BMP");
        QFile program(dir.filePath(QStringLiteral("setup.exe")));
        if (program.open(QIODevice::WriteOnly)) program.write("MZ");
        QString s = dir.filePath(QStringLiteral("Menu"));
        s.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return s;
    }();
    return appPath;
}

inline int countNodes(const CatalogueEntry& entry, int depth, int* maxDepth) {
    *maxDepth = std::max(*maxDepth, depth);
    int n = 1;
    for (const CatalogueEntry& c : entry.children) n += countNodes(c, depth + 1, maxDepth);
    return n;
}

// The catalogue walk over a fuzzed catalogue, as the author tool runs it (every check on).
inline void readCatalogue(const QByteArray& bytes) {
    const IniFile ini = IniFile::fromBytes(bytes, QString::fromLatin1(kCatalogueFileName));
    DiagnosticSink sink;
    int busy = 0;
    int lastListed = 0;
    FillContext c;
    c.appPath = fuzzAppPath();
    c.catalogue = &ini;
    c.sink = &sink;
    c.setBusyCursor = [&busy](bool on) { busy += on ? 1 : -1; };
    c.progress = [&lastListed](int done, int listed, int) {
        require(done >= 0 && done <= listed, "progress never passes what is listed");
        require(listed >= lastListed, "the listed count only grows");
        lastListed = listed;
    };
    ContentTree tree;
    FillTreeView(&tree, c);
    require(busy == 0, "every hourglass is taken back");
    int maxDepth = 0;
    for (const CatalogueEntry& top : tree.catalogue()->topLevel) {
        countNodes(top, 0, &maxDepth);
        for (const CatalogueEntry* item = &top; item;) {
            if (const TMyRec* r = item->record.get())
                require(r->picture < int(tree.catalogue()->pictures.size()),
                        "a record names a picture the catalogue lists");
            item = item->children.empty() ? nullptr : &item->children.front();
        }
    }
    // Top level, then up to kMaxSubgroupDepth subgroups, then a group's items.
    require(maxDepth <= kMaxSubgroupDepth + 1, "subgroups nest no deeper than the limit");
    // The search over what the walk found, asked with the same bytes read as UTF-16: control
    // characters and halves of surrogate pairs included.
    const SearchIndex index(*tree.catalogue());
    std::u16string query(std::min<size_t>(size_t(bytes.size()) / 2, 512), u' ');
    std::memcpy(query.data(), bytes.constData(), query.size() * sizeof(char16_t));
    for (const SearchHit& hit : index.search(QStringView(query)))
        require(hit.entry && hit.entry->isItem(), "a search finds items and nothing else");
    for (const Diagnostic& d : sink.items()) require(d.line >= 0, "message lines are not negative");
}

// Both skin value parsers. The first byte picks the user's locale for the boolean form.
inline void readSkinValues(const QByteArray& bytes) {
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Croatian, QLocale::Croatia),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::English, QLocale::UnitedStates)};
    const QLocale& locale = locales[bytes.isEmpty() ? 0 : uchar(bytes[0]) % 4];
    const QByteArray rest = bytes.isEmpty() ? bytes : bytes.mid(1);
    for (const QString& text : {QString::fromUtf8(rest), QString::fromLatin1(rest)}) {
        const std::optional<qint32> i = parseSkinInteger(text);
        const std::optional<bool> b = parseSkinBoolean(text, locale);
        // Every integer is also a number to the boolean reader: zero false, anything else true.
        if (i) require(b.has_value() && *b == (*i != 0), "an integer reads as the boolean it is");
    }
}

// A picture, loaded and drawn as the picture control draws it: stretched into the details
// view's frame, and at its own size.
inline void readPicture(const QByteArray& bytes, const QString& extension) {
    const Result<Picture> r =
        loadPictureFromBytes(bytes, extension, QStringLiteral("fuzz.") + extension);
    if (!r) {
        require(!r.error().message.isEmpty(), "a refusal says why");
        return;
    }
    const Picture& p = *r;
    const QSize size = p.size();
    require(p.isEmpty() || (size.width() >= 0 && size.height() >= 0), "sizes are not negative");
    for (const bool stretch : {true, false}) {
        const Decoded<QImage> drawn = p.render(TfrmMain::kPictureBoxSize, stretch);
        require(qint64(drawn.value.width()) * drawn.value.height() <= Picture::kMaxPixels,
                "a drawn picture keeps to the pixel budget");
        require(!drawn.damage || !drawn.damage->message.isEmpty(), "damage says what it is");
    }
}

// A metafile straight through its reader and player, into a small image, and through the
// picture loader under the extension given.
inline void readMetafile(const QByteArray& bytes, const QString& extension) {
    const auto parsed = metafile::parseMetafile(bytes, QStringLiteral("fuzz.") + extension);
    if (parsed) {
        const metafile::Metafile& m = **parsed;
        require(m.recordCount() >= 0, "record count is not negative");
        QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        const Decoded<void> played = m.play(painter, QRectF(0, 0, 64, 48));
        require(!played.damage || !played.damage->message.isEmpty(), "damage says what it is");
        painter.end();
    }
    readPicture(bytes, extension);
}

using ReaderFunction = void (*)(const QByteArray&);
struct Reader {
    std::string_view name;  // also the folder of its seeds and regressions
    ReaderFunction run;
};

inline const std::array<Reader, 10>& readers() {
    static const std::array<Reader, 10> all = {{
        {"ini", readIni},
        {"catalogue", readCatalogue},
        {"skinvalues", readSkinValues},
        {"bmp", [](const QByteArray& b) { readPicture(b, QStringLiteral("bmp")); }},
        {"ico", [](const QByteArray& b) { readPicture(b, QStringLiteral("ico")); }},
        {"jpeg", [](const QByteArray& b) { readPicture(b, QStringLiteral("jpg")); }},
        {"png", [](const QByteArray& b) { readPicture(b, QStringLiteral("png")); }},
        {"gif", [](const QByteArray& b) { readPicture(b, QStringLiteral("gif")); }},
        {"wmf", [](const QByteArray& b) { readMetafile(b, QStringLiteral("wmf")); }},
        {"emf", [](const QByteArray& b) { readMetafile(b, QStringLiteral("emf")); }},
    }};
    return all;
}

inline const Reader* findReader(std::string_view name) {
    for (const Reader& r : readers())
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace dravix::fuzz
