/*
 * Explains to the author of a disc what is wrong with a value in the catalogue's settings and what
 * to write instead. The functions build English messages or parts of them; where a check finds
 * nothing to say, the result is an empty string. Advice on a missing path asks the disc itself:
 * the path is split into the folder it is named from and the names as written, each step is looked
 * up, and where a name leads nowhere the nearest one in that folder is sought. Folder listings are
 * kept per thread for the thread's life, so changes on the disc made after the first question may
 * not show.
 */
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
    // Row i holds the distances from the first i characters of `a` to each start of `b`. A swap
    // looks two rows back, hence the third row. For "slkia" and "slika", at i = 4 and j = 4 the
    // crossed letters agree, so the cell is before[2] + 1 = 1, where changes alone would give 2.
    const qsizetype m = b.size();
    // The buffer outlives the call to spare an allocation per name. The three pointers are taken
    // after assign(), which may move it.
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
        // The rows turn by swapping pointers: the previous one becomes the one before, the
        // finished one the previous, and the oldest is free to be overwritten.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // The last swap has put the finished row into `previous`. With an empty `a` the loop never
    // runs, and this is the first row's m: all of `b` inserted.
    return previous[m];
}

QString withoutExtension(const QString& name) {
    // A dot in first place is no extension's dot, so ".profil" stays whole rather than becoming an
    // empty name, which would equal every other such name in nearestFolded().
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
    // Runs parallel to `names`: the same index is the same entry. Folding is done once per
    // listing, as it would otherwise be repeated for each missing file.
    QStringList folded;
};

// A folder's files and its folders apart: a file is never offered where a folder was written,
// nor a folder for a file.
struct FolderEntries {
    FolderNames files, folders;
};

// The reference points into the cache, and the next call for a folder not yet listed may move or
// clear the entries. Use it, or copy from it, before calling again on the same thread. A folder
// that gives no entries is remembered as empty too.
const FolderEntries& entriesOf(const QString& nativeFolder) {
    thread_local QHash<QString, FolderEntries> listed;
    if (const auto it = listed.constFind(nativeFolder); it != listed.cend()) return *it;
    // Cleared before the new entry is made, never after, so that the reference returned below
    // stays good. This bounds the number of folders held, at the cost of listing some again.
    if (listed.size() > 1000) listed.clear();
    FolderEntries& entry = listed[nativeFolder];
    QDir dir(nativeFolder);
    const QFileInfoList all =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDir::Name | QDir::IgnoreCase);
    // The limit counts files and folders together, in name order; in a larger folder the names
    // that sort last are never offered.
    int read = 0;
    for (const QFileInfo& info : all) {
        if (++read > kMostEntriesRead) break;
        FolderNames& kind = info.isDir() ? entry.folders : entry.files;
        kind.names << info.fileName();
        kind.folded << foldName(info.fileName());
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
    // Without its scheme a browser takes the address for a file beside the page.
    if (!address.contains(QLatin1String("://")) &&
        !address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address.prepend(QLatin1String("https://"));
    // arg() applies to the literal alone, not to the quoted text before it, so a "%20" in the
    // written address is not taken for a place to fill.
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

// The written value is cut off the end of the resolved path: "X\Slike\a.jpg" with "\Slike\a.jpg"
// written gives the base "X" and the names "Slike" and "a.jpg". If the resolved path ends
// otherwise, the base is only its folder, so callers that need an exact base compare the lengths.
// Empty names are skipped, so a doubled backslash counts as one.
WrittenParts partsOf(const QString& written, const QString& resolved) {
    WrittenParts p;
    p.base = resolved.endsWith(written) ? resolved.left(resolved.size() - written.size())
                                        : folderPart(resolved);
    p.names = written.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return p;
}

// What to do when nothing better can be said: the file is not where the path leads.
QString putItThere(const QString& nativeFolder) {
    return QStringLiteral("; %1 holds no such file: put the file there, or correct the path")
        .arg(QDir::toNativeSeparators(nativeFolder));
}

// Follows the written names one by one and says where they stop naming anything, with the
// nearest name there: a folder's for a folder, a file's for the last name.
QString whereItStops(const QString& written, const QString& resolved) {
    // Also empty when every name is found, or when the place to search is itself no folder. Only
    // the first name that fails is dealt with.
    const WrittenParts p = partsOf(written, resolved);
    QString reached = p.base;
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        const QString& name = p.names[i];
        // Steps up or in place name no entry of a folder, so there is no near name to look for.
        if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
        const platform::NativeLookup folder = platform::lookupNative(reached);
        const QString next = reached + QLatin1Char('\\') + name;
        const bool last = i == p.names.size() - 1;
        // A file with the right name does not do in the middle of a path; the search then goes on
        // among the folders. For the last name anything that exists will do.
        if (const platform::NativeLookup found = platform::lookupNative(next);
            found.exists && (last || QFileInfo(found.path).isDir())) {
            reached = next;
            continue;
        }
        if (!folder.exists || !QFileInfo(folder.path).isDir()) return QString();
        const QString missingFolder = QDir::toNativeSeparators(QDir(folder.path).filePath(name));
        const FolderEntries& entries = entriesOf(folder.path);
        const FolderNames& there = last ? entries.files : entries.folders;
        const QString near = nearestFolded(name, there.names, there.folded);
        if (near.isEmpty()) {
            if (last) return putItThere(folder.path);
            return QStringLiteral(
                       "; there is no folder %1: copy the folder onto the disc, or correct the "
                       "path")
                .arg(missingFolder);
        }
        // Only the failing name is replaced. For "\Silke\a.jpg" beside a folder "Slike" the result
        // is "\Slike\a.jpg"; a leading backslash is put back because the split dropped it.
        QStringList fixed = p.names;
        fixed[i] = near;
        const QString fixedWritten =
            (written.startsWith(QLatin1Char('\\')) ? QStringLiteral("\\") : QString()) +
            fixed.join(QLatin1Char('\\'));
        const QString what = last ? QStringLiteral("the nearest name there is")
                                  : QStringLiteral("there is no folder %1, but there is")
                                        .arg(missingFolder);
        // After a folder is corrected, the names below it may still be wrong. The full path is
        // therefore offered only if it exists as a whole; otherwise the message stops at the
        // folder's near name. A corrected last name comes from the listing itself and needs no
        // such proof.
        const bool whole = platform::lookupNative(p.base + (fixedWritten.startsWith(QLatin1Char('\\'))
                                                                ? fixedWritten
                                                                : QLatin1Char('\\') + fixedWritten))
                               .exists;
        // The three values go in with one call to arg(), which does not look for places to fill
        // inside what it has just put in. File names may hold a percent sign.
        return QStringLiteral("; %1 \"%2\"%3")
            .arg(what, near,
                 whole || last ? QStringLiteral(": write \"%1\"").arg(fixedWritten) : QString());
    }
    return QString();
}

// The two folders paths are named from: an item's from the disc's root, the folder above the
// application folder; a banner's and the skin's from the application folder. A file found from
// the other one is the most common reason a path names nothing.
QString otherRootAdvice(const QString& written, const QString& resolved) {
    if (!written.startsWith(QLatin1Char('\\'))) return QString();
    const QString base = partsOf(written, resolved).base;
    // Base and written value must add up to the resolved length, as they do when partsOf() cut one
    // off the other; a guessed base would lead to the wrong root.
    if (base.isEmpty() || base.size() != resolved.size() - written.size()) return QString();
    const QString up = QStringLiteral("\\..");
    // A base ending in "\.." is the disc's root, reached through the application folder.
    // "C:\Disk\App\.." gives "C:\Disk\App" as the other place to look, and "C:\Disk\App" gives
    // "C:\Disk\App\..".
    const bool fromRoot = base.endsWith(up);
    const QString appPath = fromRoot ? base.chopped(up.size()) : base;
    const QString other = fromRoot ? appPath : base + up;
    const platform::NativeLookup found = platform::lookupNative(other + written);
    // Only a file counts: a folder of the same name in the other root says nothing about where the
    // author meant the path to lead.
    if (!found.exists || !QFileInfo(found.path).isFile()) return QString();
    const QString roots = twoRootsExplained();
    if (fromRoot) {
        // The folder's name is taken from the path the lookup found. With "App" and "\Slike\a.jpg"
        // the advice is to write "\App\Slike\a.jpg".
        const QString name = QFileInfo(platform::lookupNative(appPath).path).fileName();
        return QStringLiteral("; it is in the application folder, as %1, but this path is named "
                              "from the disc's root%2: write \"\\%3%4\"")
            .arg(found.path, roots, name, written);
    }
    return QStringLiteral("; it is in the disc's root, as %1, but this path is named from the "
                          "application folder%2: write \"\\..%3\", or move the file into the "
                          "application folder")
        .arg(found.path, roots, written);
}

struct Magic {
    const char* name;       // as the author knows the format
    const char* extension;  // the one to give the file
    // The extensions under which the content is accepted, closed by a null. A null in first place
    // marks a format the menu cannot show under any name, for which pictureContentAdvice() advises
    // another format instead of another extension.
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
    // The length is passed along because several signatures hold zero bytes, at which a plain C
    // string would end. A head too short for the signature does not match.
    const auto at = [&](qsizetype i, const char* bytes, qsizetype n) {
        return head.size() >= i + n && head.mid(i, n) == QByteArray(bytes, n);
    };
    if (at(0, "\xFF\xD8\xFF", 3)) return &kJpeg;
    if (at(0, "\x89PNG\r\n\x1a\n", 8)) return &kPng;
    if (at(0, "GIF87a", 6) || at(0, "GIF89a", 6)) return &kGif;
    // Two letters alone could begin a text file, so the head must also have at least 14 bytes.
    if (at(0, "BM", 2) && head.size() >= 14) return &kBmp;
    if (at(0, "\0\0\1\0", 4) || at(0, "\0\0\2\0", 4)) return &kIco;
    if (at(0, "\xD7\xCD\xC6\x9A", 4) || at(0, "\1\0\x09\0", 4) || at(0, "\2\0\x09\0", 4))
        return &kWmf;
    // The second mark ends at byte 44, so the caller must read at least that much of the file for
    // this format to be known.
    if (at(0, "\1\0\0\0", 4) && at(40, " EMF", 4)) return &kEmf;
    // RIFF is a container shared by other kinds of file, such as WAV sound; the name at byte 8
    // tells which one it is.
    if (at(0, "RIFF", 4) && at(8, "WEBP", 4)) return &kWebp;
    if (at(0, "II*\0", 4) || at(0, "MM\0*", 4)) return &kTiff;
    return nullptr;
}

}  // namespace

namespace {

// The two lists must be of equal length and in the same order. A candidate that folds to the same
// name wins at once; otherwise the smallest distance does, and on a tie the earlier candidate.
// Empty when none is near enough.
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
            // Counted as one edit however different the extensions are: "slika.jpeg" for
            // "slika.bmp" would be too far by letters, yet is very likely the file meant.
            distance = 1;  // the same name with another extension
        } else {
            // More than three characters of difference in length need more than three edits,
            // beyond what is ever allowed below, so the costly table is spared.
            if (folded.size() > kLongestCompared || f.size() > kLongestCompared ||
                std::abs(f.size() - folded.size()) > 3)
                continue;
            distance = editDistance(folded, f);
            // One edit per four characters, at least one and at most three: "a.bmp" (5) allows 1,
            // "slika.jpg" (9) allows 2, and 12 characters or more allow 3. More would offer
            // unrelated short names.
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

// Starts with a space and stands in brackets, so that it can be put into a sentence directly after
// a root is named, as otherRootAdvice() does.
QString twoRootsExplained() {
    return QStringLiteral(
        " (an item's CMDPath, CMDParam and PicPath are named from the disc's root, the folder "
        "above the application folder; a group's .PicPath and the skin's pictures from the "
        "application folder)");
}

// Folds every candidate on each call. For a folder asked about repeatedly, whereItStops() uses the
// folded names kept by entriesOf() instead.
QString nearestName(const QString& name, const QStringList& candidates) {
    QStringList folded;
    folded.reserve(candidates.size());
    for (const QString& c : candidates) folded << foldName(c);
    return nearestFolded(name, candidates, folded);
}

// What a browser would take for an address: a scheme or "www." at the start, after spaces, or
// a bare domain ("primjer.hr", "vidi.hr/igre"): a name with a dot, no backslash, ending in a
// country's or a common top-level domain (not ".me" or ".io": "READ.ME" is a file).
bool looksLikeWebAddress(const QString& written) {
    qsizetype i = 0;
    while (i < written.size() && isAsciiSpace(written[i])) ++i;
    const QStringView rest = QStringView(written).mid(i);
    static const char* const starts[] = {"http:", "https:", "ftp:", "ftps:", "www.", "mailto:"};
    if (std::any_of(std::begin(starts), std::end(starts), [&](const char* start) {
            return rest.startsWith(QLatin1String(start), Qt::CaseInsensitive);
        }))
        return true;
    // Only bare domains are left from here on. The schemes were tested first, so an address such
    // as "http:\\primjer.hr" has already been recognised despite its backslashes.
    if (rest.contains(QLatin1Char('\\')) || rest.contains(QLatin1Char(' '))) return false;
    const QStringView host = rest.left(rest.indexOf(QLatin1Char('/')) < 0
                                           ? rest.size()
                                           : rest.indexOf(QLatin1Char('/')));
    const qsizetype dot = host.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    // For "com", "igra.com" has one dot and nothing after the host, so it is taken for a file;
    // "igre.primjer.com" with two dots and "primjer.com/igre" with a path are addresses.
    const QString domain = host.mid(dot + 1).toString().toLower();
    // ".com" is also a DOS program's extension: only with more to the address.
    if (domain == QLatin1String("com"))
        return host.count(QLatin1Char('.')) > 1 || host.size() < rest.size();
    static const QStringList domains = QStringLiteral(
        "hr si ba rs mk de at it hu cz sk pl uk fr es ch nl be eu net org info biz edu gov")
                                           .split(QLatin1Char(' '));
    return domains.contains(domain);
}

// The checks go from the surest cause to the least sure. The result opens with its own colon or
// semicolon, to be put straight after a statement that the path does not exist; it is empty when
// there is nothing to add.
QString missingPathAdvice(const QString& written, const QString& resolved) {
    const bool drive = written.size() >= 3 && isAsciiLetter(written[0]) &&
                       written[1] == QLatin1Char(':') && written[2] == QLatin1Char('\\');
    if (drive) {
        // Dropping the first two characters leaves the backslash: "D:\Igre\igra.exe" becomes
        // "\Igre\igra.exe".
        return QStringLiteral(
                   ": a drive letter names the disc on the author's computer, and the disc gets "
                   "another letter on every other one; write the path from the disc's root: "
                   "\"%1\"")
            .arg(written.mid(2));
    }
    if (!written.startsWith(QLatin1Char('\\'))) {
        const QString fixed = QLatin1Char('\\') + written;
        // Without the backslash the folder and the value run together, as in "XSlike\a.jpg" for
        // "Slike\a.jpg". Cutting the value off still gives the base "X", to which the corrected
        // value is added.
        const QString base = partsOf(written, resolved).base;
        const bool there = platform::lookupNative(base + fixed).exists;
        QString advice = QStringLiteral(
                             ": a path on the disc begins with a backslash, because the menu "
                             "puts nothing between its folder and the value; write \"%1\"")
                             .arg(fixed);
        // The missing backslash may not be the only mistake, so the corrected path is followed in
        // its turn and any further advice goes inside the brackets.
        if (!there) {
            const QString further = whereItStops(fixed, base + fixed);
            advice += further.isEmpty() ? QStringLiteral(" (which does not exist either)")
                                        : QStringLiteral(" (which does not exist either%1)")
                                              .arg(further);
        }
        return advice;
    }
    // Asked before near names: the very file in the other root is better evidence than a similar
    // name in this one.
    if (const QString other = otherRootAdvice(written, resolved); !other.isEmpty()) return other;
    return whereItStops(written, resolved);
}

QString switchesAdvice(const QString& program, const QString& switches) {
    const QString name = program.section(QLatin1Char('\\'), -1);
    // Keeps its closing backslash, so the batch file's name can follow directly. "\Igre\igra.exe"
    // with "/f" gives "\Igre\pokreni.bat" holding "igra.exe /f"; a name with a blank is quoted, or
    // the command line would end it there.
    const QString folder = program.left(program.size() - name.size());
    const QString batch = folder + QStringLiteral("pokreni.bat");
    return QStringLiteral(
               "the menu passes no switches to a program: CMDPath names one file, and CMDParam "
               "one document on the disc, which the menu gives the program as a path from the "
               "disc's root. To start \"%1\" with %2 on Windows, put a batch file beside it, "
               "such as \"%3\" holding the line %4 %2, and write CMDPath=%3; the menu starts "
               "it in its own folder")
        .arg(program, switches, batch, name.contains(QLatin1Char(' '))
                                           ? QLatin1Char('"') + name + QLatin1Char('"')
                                           : name);
}

// Recognises a value that holds a program and something after it. Empty unless a program is found
// on the disc and text follows it, so a plain missing path gets no message from here.
QString commandLineAdvice(const QString& written, const QString& resolved) {
    const QString base = partsOf(written, resolved).base;
    if (base.size() != resolved.size() - written.size()) return QString();
    // The program, and what follows it on the line.
    QString program, rest;
    if (written.startsWith(QLatin1Char('"'))) {
        // The quotes mark where the program ends, so nothing has to be tried out; without a
        // closing one the value is left alone.
        const qsizetype close = written.indexOf(QLatin1Char('"'), 1);
        if (close < 0) return QString();
        program = written.mid(1, close - 1);
        rest = written.mid(close + 1).trimmed();
        if (!platform::lookupNative(base + program).exists) return QString();
    } else {
        // The longest part before a blank that names a file: a folder's name may hold blanks.
        for (qsizetype i = written.indexOf(QLatin1Char(' ')); i > 0;
             i = written.indexOf(QLatin1Char(' '), i + 1)) {
            const platform::NativeLookup found = platform::lookupNative(base + written.left(i));
            if (found.exists && QFileInfo(found.path).isFile()) {
                // No break here: a later, longer match replaces an earlier one. In "\Moje
                // igre\igra.exe /f" the part before the first blank, "\Moje", is no file; the part
                // before the second is, which leaves "/f" as the rest.
                program = written.left(i);
                rest = written.mid(i + 1).trimmed();
            }
        }
    }
    if (program.isEmpty() || rest.isEmpty()) return QString();
    // Only this copy loses its quotes, for the lookup and for CMDParam. If it proves to be no
    // document, switchesAdvice() gets `rest` with its quotes, as a batch file needs them.
    QString document = rest;
    if (document.size() >= 2 && document.startsWith(QLatin1Char('"')) &&
        document.endsWith(QLatin1Char('"')))
        document = document.mid(1, document.size() - 2);
    const QString head = writtenAndLookedFor(written, resolved) + QStringLiteral(" does not exist: ");
    if (document.startsWith(QLatin1Char('\\')) && platform::lookupNative(base + document).exists)
        return head + QStringLiteral("the menu takes the whole value for the name of one file; "
                                     "to open \"%2\" with \"%1\", write CMDPath=%1 and "
                                     "CMDParam=%2: the menu gives the program that document")
                          .arg(program, document);
    return head + switchesAdvice(program, rest);
}

QString emptyPictureProblem(const QString& written, const QString& resolved) {
    const platform::NativeLookup found = platform::lookupNative(resolved);
    const QFileInfo info(found.path);
    // A missing file, a folder and a file with content all give an empty result; only a file of 0
    // bytes is reported here.
    if (!found.exists || !info.isFile() || info.size() != 0) return QString();
    return QStringLiteral("picture %1: the file is empty (0 bytes), so the menu shows no picture "
                          "for it; copy the picture onto the disc again, or save it again from "
                          "its original")
        .arg(writtenAndLookedFor(written, resolved));
}

// Doubles each "&" that stands alone and leaves pairs as they are: "Rock & Roll && Blues" becomes
// "Rock && Roll && Blues". Empty when none stands alone, so a corrected value draws no second
// advice.
QString mnemonicAdvice(const QString& value) {
    QString fixed;
    qsizetype first = -1;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('&')) {
            fixed += value[i];
            continue;
        }
        // Pairs are taken from the left, and the second "&" is skipped so that it does not count
        // again. Of "&&&" the third stands alone, giving "&&&&".
        if (i + 1 < value.size() && value[i + 1] == QLatin1Char('&')) {
            fixed += QLatin1String("&&");
            ++i;
            continue;
        }
        if (first < 0) first = i;
        fixed += QLatin1String("&&");
    }
    if (first < 0) return QString();
    constexpr qsizetype kShown = 60;
    const QString what = QStringLiteral(
        "the label takes \"&\" as the mark of a shortcut key, so it shows no \"&\" and "
        "underlines the character after it");
    if (value.size() <= kShown)
        return QStringLiteral("\"%1\": %2; write \"%3\" for one \"&\"").arg(value, what, fixed);
    // A long value is shown as 40 characters around the first lone "&", beginning 20 before it: at
    // position 50 the part runs from 30 to 69, at position 5 it starts at 0.
    const qsizetype from = std::max<qsizetype>(0, first - 20);
    return QStringLiteral("\"…%1…\": %2; write \"&&\" for each \"&\" that should show")
        .arg(value.mid(from, 40), what);
}

// Compares a picture's first bytes with its extension. The result has no subject, as it begins
// with "holds a", so the caller must name the picture before it. Empty when the file cannot be
// opened, its format is not known here or the extension suits it.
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
    // A dot counts as the extension's only after the last backslash. In "\Slike.staro\a" the dot
    // is at 6 and the backslash at 12, so ".jpg" is added at the end and the folder's name is not
    // cut. With neither present both are -1, and the extension is added too.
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

// Says what was cut from an overlong value. The reader keeps only the start, so the rest is
// fetched from the file's text by line number; if that line does not fit the kept text, the
// message does without the lost part.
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
    // The line must begin with up to 64 characters of what was kept. Otherwise it is not the value
    // as read, and quoting from it would mislead.
    if (!whole.startsWith(kept.left(std::min<qsizetype>(kept.size(), 64)))) whole.clear();
    const QString lastKept = kept.right(kShown);
    // Also the way for a line not found or not fitting, as `whole` is then empty. Past this point
    // `whole` is longer, so `lost` has at least one character: 130 written and 100 kept leave 30.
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
