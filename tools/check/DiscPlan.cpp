/*
 * Gathers what is to go onto a disc, and what stands in the way, into one DiscPlan that each rule
 * reads and adds to. startPlan settles the root and the application folder, or refuses the options
 * before anything is scanned. completePlan then runs the rules in a fixed order: entries must be
 * there before files can be marked as named, and the marks before the unnamed files are listed.
 * Trouble found on the way goes into the plan's diagnostics and does not stop the later rules.
 */
#include "tools/check/DiscPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

#include "catalogue/Catalogue.h"
#include "common/Paths.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "tools/check/Listing.h"

// The plan's own data, where the disc is, what the catalogue names and what nothing names, the
// sizes, and all the rules in order. The names and the scan are in DiscScan.cpp, the menus and
// the autorun files in DiscMenus.cpp.

namespace dravix::check {

namespace {

// One row for each medium: option is the word mediumNamed matches, name goes into messages, and
// bytes is the limit checkSizes compares with. For the CD that is 360,000 × 2048 = 737,280,000
// bytes.
struct MediumInfo {
    Medium medium;
    const char* option;
    const char* name;
    qint64 bytes;  // 0: no limit
};
// Recordable discs as sold: 80-minute CD-R (360,000 sectors), DVD±R, DVD+R DL.
const MediumInfo kMedia[] = {
    {Medium::Cd, "cd", "a CD (700 MB)", 360'000ll * 2048},
    {Medium::Dvd, "dvd", "a DVD (4.7 GB)", 2'295'104ll * 2048},
    {Medium::DvdDl, "dvd-dl", "a double-layer DVD (8.5 GB)", 4'173'824ll * 2048},
    {Medium::Usb, "usb", "a USB stick", 0},
};

// Gives a reference in every case: a medium without a row of its own would get the first row, the
// CD's, so a new Medium needs its row in kMedia.
const MediumInfo& infoOf(Medium m) {
    for (const MediumInfo& i : kMedia)
        if (i.medium == m) return i;
    return kMedia[0];
}

QString bytesOf(qint64 n) {
    return countOf(n, "byte", "bytes");
}

// The reproducible-builds convention: when set, the one time for everything on the disc.
std::optional<qint64> sourceDateEpoch() {
    bool ok = false;
    // An unset variable or one that is not a whole number leaves ok false, and a negative number
    // is refused below; both count as no time given.
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (ok && epoch >= 0) return epoch;
    return std::nullopt;
}

}  // namespace

// Works on a copy, because replace changes the string it is called on.
QString windowsForm(const QString& rel) {
    return QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// "Menu/img/a.png" gives "Menu/img", and a name without a slash gives the empty string, which
// stands for the root. Loops that climb from folder to folder end on that empty string.
QString parentFolder(const QString& rel) {
    return rel.section(QLatin1Char('/'), 0, -2);
}

// ---- the plan's own data --------------------------------------------------------------------

int DiscPlan::find(const QString& rel) const {
    // The number found is a position in entries, so it holds only as long as the entries keep
    // their order.
    return byFolded.value(rel.toCaseFolded(), -1);
}

void DiscPlan::add(DiscEntry e, const QString& reads) {
    // The size before push_back is the position the new entry will get, and e.path has to be read
    // before e is moved from. Of two paths that differ only in letter case both stay in entries,
    // but find gives the later one.
    byFolded.insert(e.path.toCaseFolded(), int(entries.size()));
    if (!reads.isEmpty()) canonicalOf.insert(e.path, reads);
    entries.push_back(std::move(e));
}

// The root itself comes out without a slash at its end, as the prefix comparisons with root
// expect.
QString DiscPlan::native(const QString& rel) const {
    return rel.isEmpty() ? root : root + QLatin1Char('/') + rel;
}

void DiscPlan::error(const QString& file, const QString& message, int line) {
    diagnostics.push_back({file, line, Severity::Error, message});
}

void DiscPlan::warning(const QString& file, const QString& message, int line) {
    diagnostics.push_back({file, line, Severity::Warning, message});
}

int DiscPlan::errorCount() const {
    return int(std::count_if(diagnostics.begin(), diagnostics.end(),
                             [](const Diagnostic& d) { return d.severity == Severity::Error; }));
}

qint64 capacityOf(Medium medium) {
    return infoOf(medium).bytes;
}

QString mediumName(Medium medium) {
    return QString::fromLatin1(infoOf(medium).name);
}

// The word must match exactly, letter case included: "dvd-dl" is found, "DVD" gives nothing.
std::optional<Medium> mediumNamed(const QString& name) {
    for (const MediumInfo& i : kMedia)
        if (name == QLatin1String(i.option)) return i.medium;
    return std::nullopt;
}

// ---- usage ----------------------------------------------------------------------------------

namespace {

Error usage(const QString& message) {
    return {ErrorKind::Malformed, QString(), 0, message};
}

// Inside the disc's root, or the root itself; a path that does not exist yet by its words.
bool insideRoot(const QString& root, const QString& path) {
    // canonicalFilePath is empty for a path that does not exist; then the absolute path, with its
    // "." and ".." worked out from the text alone, is compared instead.
    const QString c = QFileInfo(path).canonicalFilePath();
    const QString p = c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
    // The slash keeps a neighbour apart: with the root "/data/disc", "/data/disc2/x" is not
    // inside, though it begins with the same letters.
    return p == root || p.startsWith(root + QLatin1Char('/'));
}

std::optional<QString> imageTargetProblem(const QString& root, const QString& image) {
    const QFileInfo img(image);
    const QString name = QDir::toNativeSeparators(img.absoluteFilePath());
    if (!img.absoluteDir().exists())
        return QStringLiteral("--image: the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(img.absolutePath()));
    if (img.isDir())
        return QStringLiteral("--image: %1 is a folder; give the image's file name").arg(name);
    // The image may not exist yet, so its folder is tested. That folder is known to exist by now,
    // so links in its path are followed and one leading back into the disc is noticed.
    if (insideRoot(root, img.absolutePath()))
        return QStringLiteral(
                   "--image: %1 is inside the disc it would hold; write it beside the "
                   "disc folder")
            .arg(name);
    return std::nullopt;
}

std::optional<QString> folderTargetProblem(const QString& root, const QString& folder) {
    const QFileInfo f(folder);
    const QString name = QDir::toNativeSeparators(f.absoluteFilePath());
    // Empty when the folder does not exist yet; such a folder cannot hold the disc, so only the
    // first half of the test below applies to it. The second half catches the reverse nesting:
    // root "/a/disc" begins with "/a/" when the folder is "/a".
    const QString existing = QFileInfo(f.absoluteFilePath()).canonicalFilePath();
    if (insideRoot(root, f.absoluteFilePath()) ||
        (!existing.isEmpty() && root.startsWith(existing + QLatin1Char('/'))))
        return QStringLiteral(
                   "--folder: %1 and the disc folder lie one inside the other; write "
                   "it elsewhere")
            .arg(name);
    const auto holdsAnything = [&] {
        // Hidden and system entries are asked for by name, since entryList would otherwise leave
        // them out and the folder would pass as empty.
        return !QDir(f.absoluteFilePath())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot)
                    .isEmpty();
    };
    if (f.exists() && (!f.isDir() || holdsAnything()))
        return QStringLiteral("--folder: %1 is not an empty folder; give a new or empty one")
            .arg(name);
    return std::nullopt;
}

}  // namespace

Result<DiscPlan> startPlan(const DiscOptions& o) {
    DiscPlan plan;
    const QFileInfo app(o.appFolder);
    plan.root = QFileInfo(app.absoluteDir().absolutePath()).canonicalFilePath();
    // canonicalFilePath gives an empty root when the folder above does not exist. The application
    // folder may not be a file system's root either, directly or through a link, as nothing lies
    // above it.
    if (plan.root.isEmpty() || QFileInfo(app.canonicalFilePath()).isRoot() || app.isRoot())
        return usage(QStringLiteral("%1 has no folder above it to be the disc")
                         .arg(QDir::toNativeSeparators(o.appFolder)));
    plan.appRel = QDir(plan.root).relativeFilePath(app.canonicalFilePath());
    // Without --folder the plan counts as one for an image, even when --image is not given either.
    plan.image = o.folder.isEmpty();
    // Only the first problem is told: each later test runs only while none has been found.
    std::optional<QString> problem;
    if (!o.image.isEmpty()) problem = imageTargetProblem(plan.root, o.image);
    if (!problem && !o.folder.isEmpty()) problem = folderTargetProblem(plan.root, o.folder);
    for (const auto& [given, option] : {std::pair{o.windowsProgram, "--windows-program"},
                                        std::pair{o.linuxProgram, "--linux-program"}})
        if (!problem && !given.isEmpty() && !QFileInfo(given).isFile())
            problem = QStringLiteral("%1: %2 is not a file")
                          .arg(QLatin1String(option), QDir::toNativeSeparators(given));
    if (problem) return usage(*problem);
    return plan;
}

// ---- what the catalogue and the skin name ---------------------------------------------------

namespace {

// Every entry that reads this file (through a link or not) is named.
void markReading(DiscPlan& plan, const QString& nativePath) {
    // Empty for a file that does not exist, and add stores no empty value in canonicalOf, so
    // nothing is marked then. All of canonicalOf is gone through because several entries may read
    // the same file.
    const QString c = QFileInfo(nativePath).canonicalFilePath();
    for (auto it = plan.canonicalOf.cbegin(); it != plan.canonicalOf.cend(); ++it)
        if (it.value() == c) plan.named.insert(it.key());
}

void markPath(DiscPlan& plan, const NamedPath& p, const QString& resolved) {
    if (p.written.isEmpty()) return;
    const platform::NativeLookup found = platform::lookupNative(resolved);
    const QFileInfo fi(found.path);
    const QString where =
        found.exists ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
    // Comes before the test for existence, so a path outside the disc is reported even when
    // nothing is there.
    if (where != plan.root && !where.startsWith(plan.root + QLatin1Char('/')))
        return plan.error(p.file,
                          QStringLiteral("%1: %2 lies outside the disc folder %3: it would not be "
                                         "on the disc; put it in the disc folder and name it "
                                         "from there")
                              .arg(p.what, writtenAndLookedFor(p.written, resolved),
                                   QDir::toNativeSeparators(plan.root)),
                          p.line);
    if (!found.exists) return;  // the catalogue check has said so
    // If the file's real place is itself an entry, that one alone is marked; otherwise the entries
    // that read the file are looked for.
    const QString rel = QDir(plan.root).relativeFilePath(where);
    if (plan.canonicalOf.contains(rel))
        plan.named.insert(rel);
    else
        markReading(plan, where);
}

}  // namespace

void markNamed(DiscPlan& plan, const DiscOptions& options) {
    const QString appPath = platform::catalogueFormOf(plan.native(plan.appRel));
    markReading(plan, platform::toNative(catalogueFilePath(appPath)));
    markReading(plan, platform::toNative(skinFilePath(appPath)));
    // The check resolved them from the folder as given; the plan's root has its links followed.
    for (const NamedPath& p : options.named) {
        // Swaps the front of the path: with namedFrom "/link/Menu" and the application folder
        // really at "/data/disc/Menu", "/link/Menu/img/a.png" becomes "/data/disc/Menu/img/a.png".
        // A path that begins otherwise is kept as it is.
        const QString resolved = p.resolved.startsWith(options.namedFrom)
                                     ? appPath + p.resolved.mid(options.namedFrom.size())
                                     : p.resolved;
        markPath(plan, p, resolved);
    }
    if (!plan.menuRel.isEmpty()) plan.named.insert(plan.menuRel);
    // The Linux build of the menu, where the author keeps it beside the catalogue.
    if (const int at = plan.find(plan.appRel + QLatin1Char('/') + QLatin1String(kLinuxMenuName));
        at >= 0)
        plan.named.insert(plan.entries[size_t(at)].path);
}

namespace {

// The folders that hold something named, and the application folder: the others are listed
// as one.
QSet<QString> foldersHoldingNamed(const DiscPlan& plan) {
    // The empty string is the root. Climbing from each named file puts all the folders above it in
    // the set: "Menu/img/a.png" adds "Menu/img" and "Menu".
    QSet<QString> holds{QString(), plan.appRel};
    for (const QString& rel : plan.named)
        for (QString p = parentFolder(rel); !p.isEmpty(); p = parentFolder(p)) holds.insert(p);
    return holds;
}

}  // namespace

void listUnnamed(DiscPlan& plan) {
    const QSet<QString> holdsNamed = foldersHoldingNamed(plan);
    // Sorted by name, so the warning reads the same on each run.
    std::map<QString, qint64> listed;  // name -> files
    qint64 files = 0, bytes = 0;
    for (const DiscEntry& e : plan.entries) {
        if (e.folder || plan.named.contains(e.path)) continue;
        QString shown = e.path;
        // Climbs to the top without stopping at the first match, so the highest folder with
        // nothing named wins: "Extra/old/a.txt" is first shown as "Extra/old/", then as "Extra/".
        for (QString p = parentFolder(e.path); !p.isEmpty(); p = parentFolder(p))
            if (!holdsNamed.contains(p)) shown = p + QLatin1Char('/');
        ++listed[shown];
        ++files;
        bytes += e.size;
    }
    if (files == 0) return;
    QStringList names;
    for (const auto& [name, count] : listed) {
        names << (name.endsWith(QLatin1Char('/'))
                      ? QStringLiteral("%1 (%2)").arg(name, countOf(count, "file", "files"))
                      : name);
        // Stops at 20 only if at least two would be left over: 21 names are all written out, 22
        // become 20 "and 2 more".
        if (names.size() == 20 && listed.size() > 21) {
            names << QStringLiteral("and %1 more").arg(listed.size() - 20);
            break;
        }
    }
    // The four texts go in with one arg call, which fills all places in a single pass, so a "%2"
    // in a file name stays as it is.
    plan.warning(plan.root, QStringLiteral("%1 on the disc that nothing names (%2 in all): %3; "
                                           "name %4 in the catalogue, or leave %4 out")
                                .arg(countOf(files, "file", "files"), bytesOf(bytes),
                                     names.join(QStringLiteral(", ")),
                                     files == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

// ---- sizes ----------------------------------------------------------------------------------

void checkSizes(DiscPlan& plan, const DiscOptions& o) {
    qint64 bytes = 0;
    for (const DiscEntry& e : plan.entries) {
        bytes += e.size;
        // The limit itself already counts: 4,294,967,296 bytes are warned about, one byte less is
        // not.
        if (e.size < kFourGiB) continue;
        plan.warning(plan.native(e.path),
                     (o.image.isEmpty() ? QStringLiteral("%1: a stick formatted FAT32 holds no "
                                                         "file of 4 GiB or more; format it exFAT "
                                                         "or NTFS")
                                        : QStringLiteral("%1: a file of 4 GiB or more needs ISO "
                                                         "9660 level 3, which some older systems "
                                                         "cannot read"))
                         .arg(bytesOf(e.size)));
    }
    const qint64 capacity = capacityOf(o.medium);
    // For a folder this is the plain sum of the file sizes; for an image the estimate is made from
    // the whole list of entries.
    const qint64 estimate = o.image.isEmpty() ? bytes : estimateIsoSize(plan.entries);
    // A capacity of 0 means no limit, and a disc that fills its medium exactly still passes.
    if (capacity > 0 && estimate > capacity)
        plan.error(plan.root,
                   QStringLiteral("the disc takes about %1, more than %2 holds (%3): take a "
                                  "larger medium (--medium dvd, dvd-dl or usb) or leave files out")
                       .arg(bytesOf(estimate), mediumName(o.medium), bytesOf(capacity)));
    if (o.catalogueErrors > 0)
        plan.error(plan.native(plan.appRel),
                   QStringLiteral("the check above found %1: the menu would not show the disc as "
                                  "meant; fix them first")
                       .arg(countOf(o.catalogueErrors, "error", "errors")));
}

// ---- the volume's name ----------------------------------------------------------------------

VolumeLabel volumeLabel(const QString& wanted) {
    QString label;
    // Letters lose their marks: "Č" becomes "C", "đ" "D".
    for (const QChar c : wanted.normalized(QString::NormalizationForm_D)) {
        // Form D has split "Č" into "C" and a separate mark, and the mark is dropped here. "đ"
        // does not split, so the next line handles it by hand.
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const QChar u = c == QChar(0x0111) || c == QChar(0x0110) ? QLatin1Char('D') : c.toUpper();
        const bool allowed = (u >= QLatin1Char('A') && u <= QLatin1Char('Z')) ||
                             (u >= QLatin1Char('0') && u <= QLatin1Char('9')) ||
                             u == QLatin1Char('_');
        // A run of what ISO 9660 lacks ("Čitanka – 2": a space, a dash, a space), with any "_"
        // beside it, is one "_".
        const QChar put = allowed ? u : QLatin1Char('_');
        // "Čitanka – 2" becomes "CITANKA_2": the first space puts the "_", and the dash and second
        // space find it already there.
        if (put != QLatin1Char('_') || !label.endsWith(put)) label += put;
    }
    label = label.left(32);
    // A name wholly in another script, such as "книга", shrinks to a single "_" and gets the fixed
    // name too.
    if (label.isEmpty() || label.count(QLatin1Char('_')) == label.size())
        label = QStringLiteral("DRAVIXCD");
    // Capitals alone are no change worth a word: ISO 9660 has no others.
    return {label, label != wanted.toUpper()};
}

// ---- the whole plan -------------------------------------------------------------------------

QString discLabel(const DiscPlan& plan, const DiscOptions& options) {
    // The root of a drive has no file name, so the label can be empty here; volumeLabel then puts
    // its fixed name.
    return options.label.isEmpty() ? QFileInfo(plan.root).fileName() : options.label;
}

qint64 fixedTime(const DiscPlan& plan) {
    // Without the variable the newest entry's time is taken, so an unchanged disc gives the same
    // time again; a plan without entries gives 0.
    if (const auto epoch = sourceDateEpoch()) return *epoch;
    qint64 newest = 0;
    for (const DiscEntry& e : plan.entries) newest = std::max(newest, e.mtime);
    return newest;
}

void completePlan(DiscPlan& plan, const DiscOptions& options) {
    scanDisc(plan);
    addMenus(plan, options);
    // Needs the entries from the scan and the menuRel that addMenus may have set. After a stopped
    // scan the entries are incomplete, so neither this nor listUnnamed runs: files would be judged
    // from half a list.
    if (!plan.scanStopped) markNamed(plan, options);
    addAutorun(plan, options);
    // Has to follow the last rule that adds entries. The positions in byFolded no longer fit
    // afterwards, so lookups through find belong above this line.
    std::sort(plan.entries.begin(), plan.entries.end(),
              [](const DiscEntry& a, const DiscEntry& b) { return a.path < b.path; });
    if (const auto epoch = sourceDateEpoch())
        for (DiscEntry& e : plan.entries) e.mtime = *epoch;
    if (!plan.scanStopped) listUnnamed(plan);
    if (!options.image.isEmpty()) {
        const QString label = discLabel(plan, options);
        const VolumeLabel v = volumeLabel(label);
        plan.done << (v.changed ? QStringLiteral("volume label \"%1\": \"%2\" in the letters ISO "
                                                 "9660 allows (A to Z, 0 to 9 and _, 32 at most)")
                                      .arg(v.label, label)
                                : QStringLiteral("volume label \"%1\"").arg(v.label));
    }
    // Comes last so that menus and autorun files added on the way count towards the size.
    checkSizes(plan, options);
}

}  // namespace dravix::check
