#include "common/Advice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <vector>

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/NativePath.h"

namespace dravix {

namespace {

// Edits between two names: insertions, deletions, changes, and two neighbours swapped. Three
// rows of the table at a time: it runs for every name of a folder, for every missing file.
int editDistance(const QString& a, const QString& b) {
    const qsizetype m = b.size();
    thread_local std::vector<int> rows;
    rows.assign(size_t(3 * (m + 1)), 0);
    int* before = rows.data();
    int* previous = before + (m + 1);
    int* current = previous + (m + 1);
    for (qsizetype j = 0; j <= m; ++j) previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Names longer than this are not compared letter by letter: no typo is that long, and the
// comparison costs the product of the two lengths.
constexpr qsizetype kLongestCompared = 260;
// Entries of a folder looked through for a near name.
constexpr int kMostEntriesRead = 20'000;

// A disc with many missing files asks about the same few folders again and again; the author
// tool's disc does not change while it runs.
struct FolderNames {
    QStringList names;
    QStringList folded;
};

const FolderNames& entriesOf(const QString& nativeFolder) {
    thread_local QHash<QString, FolderNames> listed;
    if (const auto it = listed.constFind(nativeFolder); it != listed.cend()) return *it;
    if (listed.size() > 1000) listed.clear();
    FolderNames& entry = listed[nativeFolder];
    QStringList& names = entry.names;
    QDir dir(nativeFolder);
    const QStringList all = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                          QDir::Name | QDir::IgnoreCase);
    for (const QString& n : all) {
        if (names.size() >= kMostEntriesRead) break;
        names << n;
        entry.folded << foldName(n);
    }
    return entry;
}

// nearestName() over names already folded.
QString nearestFolded(const QString& name, const QStringList& candidates,
                      const QStringList& folded);

}  // namespace

QString webAddressProblem(const QString& written, PathUse use) {
    const QString quoted = QLatin1Char('"') + written + QLatin1Char('"');
    if (use == PathUse::Picture)
        return quoted + QStringLiteral(
                            " is a web address, but the menu shows pictures from the disc only; "
                            "save the picture on the disc and write its path from there, such as "
                            "\"\\Slike\\slika.jpg\"");
    QString address = written.trimmed();
    address.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return quoted +
           QStringLiteral(
               " is a web address, but the catalogue opens files on the disc. To open a web "
               "page, put a small page on the disc that leads to it, such as "
               "\"\\Web\\stranica.html\" holding <meta http-equiv=\"refresh\" content=\"0; "
               "url=%1\">, and write its path here; the person's browser opens it (a .url "
               "shortcut opens the page too, but on Windows only)")
               .arg(address);
}

namespace {

// The written path's names, and the folder (in the catalogue's form) it is written from.
struct WrittenParts {
    QString base;
    QStringList names;
};

WrittenParts partsOf(const QString& written, const QString& resolved) {
    WrittenParts p;
    p.base = resolved.endsWith(written) ? resolved.left(resolved.size() - written.size())
                                        : folderPart(resolved);
    p.names = written.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return p;
}

// Follows the written names one by one and says where they stop naming anything, with the
// nearest name there.
QString whereItStops(const QString& written, const QString& resolved) {
    const WrittenParts p = partsOf(written, resolved);
    QString reached = p.base;
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        const QString& name = p.names[i];
        if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
        const platform::NativeLookup folder = platform::lookupNative(reached);
        const QString next = reached + QLatin1Char('\\') + name;
        if (platform::lookupNative(next).exists) {
            reached = next;
            continue;
        }
        if (!folder.exists || !QFileInfo(folder.path).isDir()) return QString();
        const bool last = i == p.names.size() - 1;
        const QString missingFolder = QDir::toNativeSeparators(QDir(folder.path).filePath(name));
        const FolderNames& there = entriesOf(folder.path);
        const QString near = nearestFolded(name, there.names, there.folded);
        if (near.isEmpty()) {
            if (last) return QString();
            return QStringLiteral("; there is no folder %1").arg(missingFolder);
        }
        QStringList fixed = p.names;
        fixed[i] = near;
        const QString fixedWritten =
            (written.startsWith(QLatin1Char('\\')) ? QStringLiteral("\\") : QString()) +
            fixed.join(QLatin1Char('\\'));
        const QString what = last ? QStringLiteral("the nearest name there is")
                                  : QStringLiteral("there is no folder %1, but there is")
                                        .arg(missingFolder);
        const bool whole = platform::lookupNative(p.base + (fixedWritten.startsWith(QLatin1Char('\\'))
                                                                ? fixedWritten
                                                                : QLatin1Char('\\') + fixedWritten))
                               .exists;
        return QStringLiteral("; %1 \"%2\"%3")
            .arg(what, near,
                 whole || last ? QStringLiteral(": write \"%1\"").arg(fixedWritten) : QString());
    }
    return QString();
}

struct Magic {
    const char* name;       // as the author knows the format
    const char* extension;  // the one to give the file
    const char* extensions[3];
};

// By the formats' own signatures (their first bytes).
const Magic* formatOfContent(const QByteArray& head) {
    static const Magic kJpeg{"JPEG", "jpg", {"jpg", "jpeg", nullptr}};
    static const Magic kPng{"PNG", "png", {"png", nullptr, nullptr}};
    static const Magic kGif{"GIF", "gif", {"gif", nullptr, nullptr}};
    static const Magic kBmp{"BMP (Windows bitmap)", "bmp", {"bmp", nullptr, nullptr}};
    static const Magic kIco{"icon", "ico", {"ico", nullptr, nullptr}};
    static const Magic kWmf{"WMF (Windows metafile)", "wmf", {"wmf", "emf", nullptr}};
    static const Magic kEmf{"EMF (enhanced metafile)", "emf", {"emf", "wmf", nullptr}};
    static const Magic kWebp{"WebP", "webp", {nullptr, nullptr, nullptr}};
    static const Magic kTiff{"TIFF", "tif", {nullptr, nullptr, nullptr}};
    const auto at = [&](qsizetype i, const char* bytes, qsizetype n) {
        return head.size() >= i + n && head.mid(i, n) == QByteArray(bytes, n);
    };
    if (at(0, "\xFF\xD8\xFF", 3)) return &kJpeg;
    if (at(0, "\x89PNG\r\n\x1a\n", 8)) return &kPng;
    if (at(0, "GIF87a", 6) || at(0, "GIF89a", 6)) return &kGif;
    if (at(0, "BM", 2) && head.size() >= 14) return &kBmp;
    if (at(0, "\0\0\1\0", 4) || at(0, "\0\0\2\0", 4)) return &kIco;
    if (at(0, "\xD7\xCD\xC6\x9A", 4) || at(0, "\1\0\x09\0", 4) || at(0, "\2\0\x09\0", 4))
        return &kWmf;
    if (at(0, "\1\0\0\0", 4) && at(40, " EMF", 4)) return &kEmf;
    if (at(0, "RIFF", 4) && at(8, "WEBP", 4)) return &kWebp;
    if (at(0, "II*\0", 4) || at(0, "MM\0*", 4)) return &kTiff;
    return nullptr;
}

}  // namespace

namespace {

QString nearestFolded(const QString& name, const QStringList& candidates,
                      const QStringList& foldedCandidates) {
    const QString folded = foldName(name);
    const QString foldedBase = withoutExtension(folded);
    QString best;
    int bestDistance = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString& c = candidates[i];
        const QString& f = foldedCandidates[i];
        if (f == folded) return c;
        int distance = 0;
        if (withoutExtension(f) == foldedBase) {
            distance = 1;  // the same name with another extension
        } else {
            if (folded.size() > kLongestCompared || f.size() > kLongestCompared ||
                std::abs(f.size() - folded.size()) > 3)
                continue;
            distance = editDistance(folded, f);
            const int allowed = int(std::clamp<qsizetype>(folded.size() / 4, 1, 3));
            if (distance > allowed) continue;
        }
        if (best.isEmpty() || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

QString nearestName(const QString& name, const QStringList& candidates) {
    QStringList folded;
    folded.reserve(candidates.size());
    for (const QString& c : candidates) folded << foldName(c);
    return nearestFolded(name, candidates, folded);
}

// What a browser would take for an address: a scheme or "www." at the start, after spaces.
bool looksLikeWebAddress(const QString& written) {
    qsizetype i = 0;
    while (i < written.size() && isAsciiSpace(written[i])) ++i;
    const QStringView rest = QStringView(written).mid(i);
    static const char* const starts[] = {"http:", "https:", "ftp:", "ftps:", "www.", "mailto:"};
    return std::any_of(std::begin(starts), std::end(starts), [&](const char* start) {
        return rest.startsWith(QLatin1String(start), Qt::CaseInsensitive);
    });
}

QString missingPathAdvice(const QString& written, const QString& resolved) {
    const bool drive = written.size() >= 3 && isAsciiLetter(written[0]) &&
                       written[1] == QLatin1Char(':') && written[2] == QLatin1Char('\\');
    if (drive) {
        return QStringLiteral(
                   ": a drive letter names the disc on the author's computer, and the disc gets "
                   "another letter on every other one; write the path from the disc's root: "
                   "\"%1\"")
            .arg(written.mid(2));
    }
    if (!written.startsWith(QLatin1Char('\\'))) {
        const QString fixed = QLatin1Char('\\') + written;
        const QString base = partsOf(written, resolved).base;
        const bool there = platform::lookupNative(base + fixed).exists;
        QString advice = QStringLiteral(
                             ": a path on the disc begins with a backslash, because the menu "
                             "puts nothing between its folder and the value; write \"%1\"")
                             .arg(fixed);
        if (!there) {
            const QString further = whereItStops(fixed, base + fixed);
            advice += further.isEmpty() ? QStringLiteral(" (which does not exist either)")
                                        : QStringLiteral(" (which does not exist either%1)")
                                              .arg(further);
        }
        return advice;
    }
    return whereItStops(written, resolved);
}

QString pictureContentAdvice(const QString& written, const QString& resolved) {
    const platform::NativeLookup found = platform::lookupNative(resolved);
    if (!found.exists) return QString();
    QFile file(found.path);
    if (!QFileInfo(found.path).isFile() || !file.open(QIODevice::ReadOnly)) return QString();
    const Magic* content = formatOfContent(file.read(64));
    if (!content) return QString();
    const QString extension = extensionOf(written);
    for (const char* e : content->extensions)
        if (e && extension == QLatin1String(e)) return QString();
    QString fixed = written;
    const qsizetype dot = written.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep = written.lastIndexOf(QLatin1Char('\\'));
    if (dot > sep)
        fixed = written.left(dot + 1) + QLatin1String(content->extension);
    else
        fixed = written + QLatin1Char('.') + QLatin1String(content->extension);
    const QString said = extension.isEmpty() ? QStringLiteral("has no extension")
                                             : QStringLiteral("ends in .%1").arg(extension);
    if (!content->extensions[0]) {
        return QStringLiteral(
                   "holds a %1 picture, a format the menu cannot show: save it as JPEG (.jpg), "
                   "PNG or BMP and write its new name")
            .arg(QLatin1String(content->name));
    }
    return QStringLiteral(
               "holds a %1 picture, but its name %2: the menu picks the reader by the extension "
               "and cannot read it; rename the file to \"%3\" and write \"%4\"")
        .arg(QLatin1String(content->name), said, fixed.mid(sep + 1), fixed);
}

QString cutValueMessage(const IniFile& ini, const QString& section, const QString& key,
                        const IniFile::Value& value) {
    constexpr int kShown = 24;
    const QString kept = value.text;
    QString head = QStringLiteral("[%1] %2: ").arg(section, key);
    // The line as written, found by counting lines as the reader does: CR LF, LF or CR.
    const QString& text = ini.decoded().text;
    qsizetype start = 0;
    for (int line = 1; line < value.line && start < text.size(); ++line) {
        while (start < text.size() && text[start] != QLatin1Char('\n') &&
               text[start] != QLatin1Char('\r'))
            ++start;
        if (start < text.size() && text[start] == QLatin1Char('\r') && start + 1 < text.size() &&
            text[start + 1] == QLatin1Char('\n'))
            ++start;
        ++start;
    }
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r') &&
           text[end] != QChar(0))
        ++end;
    const QString line = text.mid(start, end - start);
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    QString whole = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
    if (!whole.startsWith(kept.left(std::min<qsizetype>(kept.size(), 64)))) whole.clear();
    const QString lastKept = kept.right(kShown);
    if (whole.size() <= kept.size()) {
        return head + QStringLiteral(
                          "the value is longer than %1 characters, and the menu cuts it there, "
                          "after \"…%2\"; shorten it")
                          .arg(QString::number(IniFile::kMaxValueLength), lastKept);
    }
    const QString lost = whole.mid(kept.size());
    return head + QStringLiteral(
                      "the value is %1 characters long, and the menu cuts it after the first %2: "
                      "it ends at \"…%3\" and the last %4 characters, from \"%5…\", are lost; "
                      "shorten it to %2 characters")
                      .arg(QString::number(whole.size()), QString::number(IniFile::kMaxValueLength),
                           lastKept, QString::number(lost.size()), lost.left(kShown));
}

}  // namespace dravix
