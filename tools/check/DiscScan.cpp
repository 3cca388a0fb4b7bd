/*
 * Walks the disc folder from its root and fills a DiscPlan with the files and folders found,
 * reporting what a CD image or a USB stick could not hold. scanDisc takes folders off a stack,
 * lists them in a fixed order and hands what it finds to addScanned, which checks the name,
 * resolves a symbolic link, tries to open the file and records its size, date and mode. Problems
 * go into the plan as errors or warnings and the walk goes on; only the two count limits cut it
 * short. The name rules take plain strings and no plan, so they also work apart from a scan.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "tools/check/DiscPlan.h"

// The disc's own files and folders: what Joliet (the names Windows reads) holds, and what a disc
// holds at all.

namespace dravix::check {

namespace {

constexpr int kJolietNameLength = 64;
constexpr int kStickNameLength = 255;  // FAT32's and exFAT's long names, in UTF-16 units
// Measured on the whole path from the disc's root, in UTF-8 bytes, whereas the two name lengths
// above count the UTF-16 units of one name.
constexpr int kJolietPathBytes = 240;
// Each costs a few hundred bytes here and in the writer; a disc of more is not a menu's disc.
constexpr qint64 kMaxEntries = 1'000'000;
// The path tables number folders with 16 bits.
constexpr qint64 kMaxFolders = 65'535;
// Compared with the depth of the folder that holds an entry, so the root's own entries are tested
// with 0.
constexpr int kMaxDepth = 100;

// Characters Joliet names cannot hold (ECMA-119 supplementary volume, Joliet's rules): the
// control characters and * / : ; ? \ .
bool jolietForbids(QChar c) {
    return c.unicode() < 0x20 || QStringView(u"*/:;?\\").contains(c);
}

}  // namespace

// ---- names ----------------------------------------------------------------------------------

std::optional<QString> jolietCharacterProblem(const QString& name) {
    // Qt puts U+FFFD where bytes could not be decoded. It has to be looked for by itself: it is
    // neither a forbidden character nor a surrogate, so the loop below would let it pass.
    if (name.contains(QChar::ReplacementCharacter))
        return QStringLiteral(
            "the name is not valid UTF-8: neither Joliet (Windows) nor the "
            "catalogue can name it; rename it");
    for (const QChar c : name) {
        if (jolietForbids(c))
            return QStringLiteral(
                       "the name holds %1, which a Joliet name (what Windows reads) "
                       "cannot hold, nor a Windows path; rename it")
                .arg(c.unicode() < 0x20 ? QStringLiteral("a control character")
                                        : QStringLiteral("\"%1\"").arg(c));
        // QString keeps a character above U+FFFF, an emoji for instance, as two surrogates, so
        // meeting either half is enough to refuse the name.
        if (c.isSurrogate())
            return QStringLiteral(
                "the name holds a character beyond the 16-bit range that a "
                "Joliet name (what Windows reads) can hold; rename it");
    }
    return std::nullopt;
}

// The two limits are tested independently, so one name can give two messages. A path of 130
// characters, 111 of them two-byte letters, comes to 19 + 222 = 241 bytes and is refused, though
// each name in it may be short enough.
QStringList jolietLengthProblems(const QString& rel, const QString& name) {
    QStringList problems;
    if (name.size() > kJolietNameLength)
        problems << QStringLiteral(
                        "the name has %1 characters, and Joliet (the names Windows "
                        "reads) keeps %2: Windows would see it cut short, and a "
                        "catalogue path naming it would no longer find it; shorten it")
                        .arg(name.size())
                        .arg(kJolietNameLength);
    // What libarchive's Joliet writer refuses, and only when the whole image is nearly done.
    if (const qsizetype bytes = rel.toUtf8().size(); bytes > kJolietPathBytes)
        problems << QStringLiteral(
                        "its path on the disc is %1 bytes long (UTF-8), and Joliet "
                        "allows %2; use shorter names or fewer folders")
                        .arg(bytes)
                        .arg(kJolietPathBytes);
    return problems;
}

namespace {

// What FAT32 and exFAT (and so Windows) refuse in a name: the control characters and
// " * / : < > ? \ |. A ";" and characters beyond 16 bits they hold.
bool stickForbids(QChar c) {
    return c.unicode() < 0x20 || QStringView(u"\"*/:<>?\\|").contains(c);
}

// The stick's own limits give errors; what only a later CD would refuse gives a warning. A
// forbidden character ends the check with that one error, and the lengths are not looked at.
std::vector<NameProblem> stickNameProblems(const QString& rel, const QString& name) {
    const auto error = [](const QString& m) { return NameProblem{Severity::Error, m}; };
    const auto warning = [](const QString& m) { return NameProblem{Severity::Warning, m}; };
    if (name.contains(QChar::ReplacementCharacter))
        return {
            error(QStringLiteral("the name is not valid UTF-8: neither Windows nor the "
                                 "catalogue can name it; rename it"))};
    for (const QChar c : name)
        if (stickForbids(c))
            return {error(QStringLiteral("the name holds %1, which a stick formatted FAT32 or "
                                         "exFAT cannot hold, nor a Windows path; rename it")
                              .arg(c.unicode() < 0x20 ? QStringLiteral("a control character")
                                                      : QStringLiteral("\"%1\"").arg(c)))};
    std::vector<NameProblem> problems;
    // The larger limit is tested first, so a name gets one length message at most: 300 characters
    // give the error, 100 the warning, 64 nothing.
    if (name.size() > kStickNameLength)
        problems.push_back(error(QStringLiteral("the name has %1 characters, and a stick "
                                                "formatted FAT32 or exFAT holds %2; shorten it")
                                     .arg(name.size())
                                     .arg(kStickNameLength)));
    else if (name.size() > kJolietNameLength)
        problems.push_back(warning(QStringLiteral("the name has %1 characters: a stick holds it "
                                                  "(FAT32 and exFAT keep %2), but a CD's Joliet "
                                                  "names (what Windows reads) keep %3, and "
                                                  "--image refuses it; shorten it if the disc is "
                                                  "to be a CD too")
                                       .arg(name.size())
                                       .arg(kStickNameLength)
                                       .arg(kJolietNameLength)));
    if (const qsizetype bytes = rel.toUtf8().size(); bytes > kJolietPathBytes)
        problems.push_back(warning(QStringLiteral("its path on the disc is %1 bytes long (UTF-8): "
                                                  "a stick holds it, but a CD's Joliet names "
                                                  "allow %2, and --image refuses it; use shorter "
                                                  "names or fewer folders if the disc is to be a "
                                                  "CD too")
                                       .arg(bytes)
                                       .arg(kJolietPathBytes)));
    return problems;
}

}  // namespace

// With `image` set the Joliet rules apply and each problem is an error. Without it the stick's
// rules apply, which can also give warnings. An empty list means that the name and path pass.
std::vector<NameProblem> nameProblems(const QString& rel, const QString& name, bool image) {
    if (!image) return stickNameProblems(rel, name);
    // A character problem is returned alone: the name has to change anyway, and its length with
    // it.
    if (const std::optional<QString> problem = jolietCharacterProblem(name))
        return {{Severity::Error, *problem}};
    std::vector<NameProblem> problems;
    for (const QString& problem : jolietLengthProblems(rel, name))
        problems.push_back({Severity::Error, problem});
    return problems;
}

namespace {

// Has to run before the entry itself is added to the plan, or the search for a name differing only
// in case would find the entry being checked. Of such a pair, the one scanned later gets the
// error.
void checkName(DiscPlan& plan, const QString& rel, const QString& name) {
    const QString nativePath = plan.native(rel);
    for (const NameProblem& p : nameProblems(rel, name, plan.image)) {
        if (p.severity == Severity::Error)
            plan.error(nativePath, p.message);
        else
            plan.warning(nativePath, p.message);
    }
    // Windows sees one of two names that differ only in letter case.
    if (const int other = plan.find(rel); other >= 0)
        plan.error(nativePath,
                   QStringLiteral("\"%1\" and \"%2\" in one folder differ only in letter case: "
                                  "Windows sees only one of them; rename one")
                       .arg(plan.entries[size_t(other)].path.section(QLatin1Char('/'), -1), name));
}

}  // namespace

// ---- the folder scan ------------------------------------------------------------------------

namespace {

// A symbolic link on the disc: the file it reads (Windows reads no links, so the disc holds a
// copy of the file), or why it cannot be on the disc.
Result<QString> linkTarget(const DiscPlan& plan, const QFileInfo& fi) {
    // Follows a chain of links to its end and is empty when the end does not exist, which is why
    // the message below falls back on symLinkTarget().
    const QString canonical = fi.canonicalFilePath();
    // The path stays empty because addScanned reports only the message, under the link's own path
    // and not the target's.
    const auto refused = [](const QString& message) {
        return Error{ErrorKind::Unsupported, QString(), 0, message};
    };
    if (canonical.isEmpty())
        return refused(QStringLiteral("a symbolic link to %1, which does not exist; remove it or "
                                      "copy the file in")
                           .arg(QDir::toNativeSeparators(fi.symLinkTarget())));
    const QString shown = QDir::toNativeSeparators(canonical);
    // The slash keeps a sibling out: with the root /work/disc, the target /work/disc2/a does not
    // match. The root must be a canonical path as well, since it is compared with one whose links
    // are resolved.
    if (!canonical.startsWith(plan.root + QLatin1Char('/')))
        return refused(QStringLiteral("a symbolic link to %1, outside the disc folder: what it "
                                      "points to would not be on the disc; copy it in instead")
                           .arg(shown));
    const QFileInfo t(canonical);
    if (t.isDir())
        return refused(QStringLiteral("a symbolic link to the folder %1: Windows has no such "
                                      "links on a disc; copy the folder in instead")
                           .arg(shown));
    if (!t.isFile())
        return refused(
            QStringLiteral("a symbolic link to something that is not a file (a pipe, "
                           "a socket or a device); remove it"));
    return canonical;
}

// One file or folder found by the scan, with what the disc cannot hold of it; a folder's
// path goes onto `todo`.
void addScanned(DiscPlan& plan, const QFileInfo& fi, const QString& rel, int depth,
                std::vector<QString>& todo) {
    const QString nativePath = plan.native(rel);
    // Tested before anything is added, so the plan can reach kMaxEntries and the next find stops
    // the scan. scanStopped is what scanDisc looks at to leave both its loops.
    if (qint64(plan.entries.size()) >= kMaxEntries) {
        if (!plan.scanStopped)
            plan.error(plan.root,
                       QStringLiteral("more than %1 files and folders: too many for a "
                                      "disc this tool makes; the rest were not looked at")
                           .arg(kMaxEntries));
        plan.scanStopped = true;
        return;
    }
    // Comes before the steps that can return early, so a file that is both badly named and
    // unreadable gets both messages. A name error does not keep the entry out of the plan.
    checkName(plan, rel, fi.fileName());
    DiscEntry e;
    e.path = rel;
    e.mtime = fi.lastModified().toSecsSinceEpoch();
    QString reads = nativePath;
    if (fi.isSymLink()) {
        const Result<QString> target = linkTarget(plan, fi);
        // A refused link leaves no entry behind, only its error.
        if (!target) return plan.error(nativePath, target.error().message);
        reads = *target;
        // The disc gets a copy of the target, so the copy carries the target's date.
        e.mtime = QFileInfo(reads).lastModified().toSecsSinceEpoch();
    }
    // A link that gets this far names a regular file, since linkTarget refuses folders. The folder
    // branch therefore never follows a symbolic link, and the walk cannot go round in circles
    // through one.
    const QFileInfo real(reads);
    if (real.isDir()) {
        if (depth >= kMaxDepth)
            return plan.error(nativePath,
                              QStringLiteral("folders nested more than %1 deep").arg(kMaxDepth));
        e.folder = true;
        e.mode = 0755;
        todo.push_back(rel);
    } else if (real.isFile()) {
        // Opening the file now brings a refusal to light during the scan instead of halfway
        // through writing.
        QFile probe(reads);
        if (!probe.open(QIODevice::ReadOnly))
            return plan.error(nativePath,
                              QStringLiteral("cannot be read (%1): it would be missing from the "
                                             "disc; give it read permission or remove it")
                                  .arg(probe.errorString()));
        e.source = reads;
        e.size = real.size();
        e.mode = (real.permissions() & QFileDevice::ExeOwner) ? 0755 : 0644;
        // ISO 9660 level 3 lets one file span several extents, which a file this large needs. One
        // such file is enough to set it for the whole disc.
        if (e.size >= kFourGiB) plan.level3 = true;
    } else {
        return plan.error(nativePath, QStringLiteral("not a file but a pipe, a socket or a "
                                                     "device: a disc holds only files and "
                                                     "folders; remove it"));
    }
    plan.add(std::move(e), reads);
}

// A folder's entries in one order wherever it lies, so that the messages are the same too.
QFileInfoList sortedEntries(const QString& nativeFolder) {
    // Hidden and System are needed so that dot files, pipes and broken links are listed too;
    // without them such entries would be passed over with no message.
    QFileInfoList list =
        QDir(nativeFolder)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
    // Compares UTF-16 units and not by the user's locale, so "B" comes before "a" on any system.
    std::sort(list.begin(), list.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    return list;
}

}  // namespace

// Adds a folder's entry while listing its parent, so a folder is added before anything that lies
// in it.
void scanDisc(DiscPlan& plan) {
    // The empty path stands for the disc's root, which is walked but gets no entry of its own.
    std::vector<QString> todo{QString()};
    qint64 folders = 0;
    while (!todo.empty() && !plan.scanStopped) {
        const QString rel = todo.back();
        todo.pop_back();
        // Gives 0 for the root, 1 for "a" and 2 for "a/b".
        const int depth = rel.isEmpty() ? 0 : int(rel.count(QLatin1Char('/'))) + 1;
        // The root counts as well, so it leaves room for 65,534 folders below it.
        if (++folders > kMaxFolders)
            return plan.error(plan.root, QStringLiteral("more than %1 folders: ISO 9660's path "
                                                        "table numbers no more; put the files in "
                                                        "fewer folders")
                                             .arg(kMaxFolders));
        std::vector<QString> below;
        for (const QFileInfo& fi : sortedEntries(plan.native(rel))) {
            addScanned(plan, fi,
                       rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName(),
                       depth, below);
            if (plan.scanStopped) return;
        }
        // The stack is taken from its end, so the names go on in descending order: of "a" and "b",
        // "b" is pushed first and "a" is walked first, with all its subfolders before "b".
        std::sort(below.begin(), below.end(), std::greater<>());  // walked in name order
        todo.insert(todo.end(), below.begin(), below.end());
    }
}

}  // namespace dravix::check
