#include "tools/check/DiscPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

#include "catalogue/Catalogue.h"
#include "common/IniFile.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "tools/check/ElfNeeds.h"
#include "tools/check/Listing.h"

namespace dravix::check {

namespace {

constexpr qint64 kFourGiB = qint64(1) << 32;
constexpr int kJolietNameLength = 64;
constexpr int kJolietPathBytes = 240;
// Each costs a few hundred bytes here and in the writer; a disc of more is not a menu's disc.
constexpr qint64 kMaxEntries = 1'000'000;
// The path tables number folders with 16 bits.
constexpr qint64 kMaxFolders = 65'535;
constexpr int kMaxDepth = 100;
const QString kWindowsMenu = QStringLiteral("dravixcd.exe");
const QString kLinuxMenu = QStringLiteral("dravixcd");
const QString kAutorunInf = QStringLiteral("autorun.inf");
const QString kAutorunSh = QStringLiteral("autorun.sh");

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

const MediumInfo& infoOf(Medium m) {
    for (const MediumInfo& i : kMedia)
        if (i.medium == m) return i;
    return kMedia[0];
}

QString bytesOf(qint64 n) {
    return countOf(n, "byte", "bytes");
}

// Characters Joliet names cannot hold (ECMA-119 supplementary volume, Joliet's rules): the
// control characters and * / : ; ? \ .
bool jolietForbids(QChar c) {
    return c.unicode() < 0x20 || QStringView(u"*/:;?\\").contains(c);
}

// Through the program's own code page table, read backwards; a character it lacks becomes "?".
QByteArray toWindows1250(const QString& text) {
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = fromWindows1250(&c, 1);
            if (s.size() == 1) t.insert(s[0].unicode(), c);
        }
        return t;
    }();
    QByteArray out;
    for (const QChar c : text) out.append(table.value(c.unicode(), '?'));
    return out;
}

// A path autorun.inf gives, from the disc's root, as the entries name it.
QString onDisc(const QString& written) {
    QString p = QDir::cleanPath(QString(written).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    return p;
}

QString parentOf(const QString& rel) {
    return rel.section(QLatin1Char('/'), 0, -2);
}

}  // namespace

QString windowsForm(const QString& rel) {
    return QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// ---- the plan's own data --------------------------------------------------------------------

int DiscPlan::find(const QString& rel) const {
    return byFolded.value(rel.toCaseFolded(), -1);
}

void DiscPlan::add(DiscEntry e, const QString& reads) {
    byFolded.insert(e.path.toCaseFolded(), int(entries.size()));
    if (!reads.isEmpty()) canonicalOf.insert(e.path, reads);
    entries.push_back(std::move(e));
}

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
    const QString c = QFileInfo(path).canonicalFilePath();
    const QString p = c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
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
    const QString existing = QFileInfo(f.absoluteFilePath()).canonicalFilePath();
    if (insideRoot(root, f.absoluteFilePath()) ||
        (!existing.isEmpty() && root.startsWith(existing + QLatin1Char('/'))))
        return QStringLiteral(
                   "--folder: %1 and the disc folder lie one inside the other; write "
                   "it elsewhere")
            .arg(name);
    const auto holdsAnything = [&] {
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
    if (plan.root.isEmpty() || QFileInfo(app.canonicalFilePath()).isRoot() || app.isRoot())
        return usage(QStringLiteral("%1 has no folder above it to be the disc")
                         .arg(QDir::toNativeSeparators(o.appFolder)));
    plan.appRel = QDir(plan.root).relativeFilePath(app.canonicalFilePath());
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

// ---- names ----------------------------------------------------------------------------------

std::optional<QString> jolietCharacterProblem(const QString& name) {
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
        if (c.isSurrogate())
            return QStringLiteral(
                "the name holds a character beyond the 16-bit range that a "
                "Joliet name (what Windows reads) can hold; rename it");
    }
    return std::nullopt;
}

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

void checkName(DiscPlan& plan, const QString& rel, const QString& name) {
    const QString nativePath = plan.native(rel);
    if (const std::optional<QString> problem = jolietCharacterProblem(name)) {
        plan.error(nativePath, *problem);
        return;
    }
    for (const QString& problem : jolietLengthProblems(rel, name)) plan.error(nativePath, problem);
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
    const QString canonical = fi.canonicalFilePath();
    const auto refused = [](const QString& message) {
        return Error{ErrorKind::Unsupported, QString(), 0, message};
    };
    if (canonical.isEmpty())
        return refused(QStringLiteral("a symbolic link to %1, which does not exist; remove it or "
                                      "copy the file in")
                           .arg(QDir::toNativeSeparators(fi.symLinkTarget())));
    const QString shown = QDir::toNativeSeparators(canonical);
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
    if (qint64(plan.entries.size()) >= kMaxEntries) {
        if (!plan.scanStopped)
            plan.error(plan.root,
                       QStringLiteral("more than %1 files and folders: too many for a "
                                      "disc this tool makes; the rest were not looked at")
                           .arg(kMaxEntries));
        plan.scanStopped = true;
        return;
    }
    checkName(plan, rel, fi.fileName());
    DiscEntry e;
    e.path = rel;
    e.mtime = fi.lastModified().toSecsSinceEpoch();
    QString reads = nativePath;
    if (fi.isSymLink()) {
        const Result<QString> target = linkTarget(plan, fi);
        if (!target) return plan.error(nativePath, target.error().message);
        reads = *target;
        e.mtime = QFileInfo(reads).lastModified().toSecsSinceEpoch();
    }
    const QFileInfo real(reads);
    if (real.isDir()) {
        if (depth >= kMaxDepth)
            return plan.error(nativePath,
                              QStringLiteral("folders nested more than %1 deep").arg(kMaxDepth));
        e.folder = true;
        e.mode = 0755;
        todo.push_back(rel);
    } else if (real.isFile()) {
        QFile probe(reads);
        if (!probe.open(QIODevice::ReadOnly))
            return plan.error(nativePath,
                              QStringLiteral("cannot be read (%1): it would be missing from the "
                                             "disc; give it read permission or remove it")
                                  .arg(probe.errorString()));
        e.source = reads;
        e.size = real.size();
        e.mode = (real.permissions() & QFileDevice::ExeOwner) ? 0755 : 0644;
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
    QFileInfoList list =
        QDir(nativeFolder)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
    std::sort(list.begin(), list.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    return list;
}

}  // namespace

void scanDisc(DiscPlan& plan) {
    std::vector<QString> todo{QString()};
    qint64 folders = 0;
    while (!todo.empty() && !plan.scanStopped) {
        const QString rel = todo.back();
        todo.pop_back();
        const int depth = rel.isEmpty() ? 0 : int(rel.count(QLatin1Char('/'))) + 1;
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
        std::sort(below.begin(), below.end(), std::greater<>());  // walked in name order
        todo.insert(todo.end(), below.begin(), below.end());
    }
}

// ---- the menus ------------------------------------------------------------------------------

namespace {

QString addProgram(DiscPlan& plan, const QString& rel, const QFileInfo& from, int mode,
                   const char* system) {
    plan.add({rel,
              false,
              from.canonicalFilePath(),
              {},
              from.size(),
              from.lastModified().toSecsSinceEpoch(),
              mode},
             from.canonicalFilePath());
    return QStringLiteral("adds %1, the menu for %2, from %3")
        .arg(rel, QString::fromLatin1(system), QDir::toNativeSeparators(from.absoluteFilePath()));
}

void addWindowsMenu(DiscPlan& plan, const DiscOptions& o) {
    const QString wanted = plan.appRel + QLatin1Char('/') + kWindowsMenu;
    if (const int at = plan.find(wanted); at >= 0) {
        plan.menuRel = plan.entries[size_t(at)].path;
        if (!o.windowsProgram.isEmpty())
            plan.done << QStringLiteral(
                             "keeps %1, which is on the disc already "
                             "(--windows-program is not used)")
                             .arg(plan.menuRel);
        return;
    }
    QString from = o.windowsProgram;
    if (from.isEmpty() && QFileInfo(o.toolFolder + QLatin1Char('/') + kWindowsMenu).isFile())
        from = o.toolFolder + QLatin1Char('/') + kWindowsMenu;
    if (from.isEmpty()) {
        const QString why = QStringLiteral(
                                "no %1 in %2, none given (--windows-program PATH) and "
                                "none beside this tool: the disc has no menu for "
                                "Windows")
                                .arg(kWindowsMenu, plan.appRel);
        if (plan.linuxRel.isEmpty())
            plan.error(plan.native(plan.appRel), why);
        else
            plan.warning(plan.native(plan.appRel), why);
        return;
    }
    QFile f(from);
    if (!f.open(QIODevice::ReadOnly) || f.read(2) != "MZ")
        return plan.error(from, QStringLiteral("not a Windows program: give dravixcd.exe from "
                                               "the Windows build"));
    plan.menuRel = wanted;
    plan.done << addProgram(plan, wanted, QFileInfo(from), 0644, "Windows");
}

// The Linux menu: the one given, or the one beside this tool. Debian's build of it needs Qt's
// shared libraries, which nearly no machine that inserts the disc has: given, it is refused;
// found beside the tool, it is left out, since the disc works without it.
void addLinuxMenu(DiscPlan& plan, const DiscOptions& o) {
    const bool given = !o.linuxProgram.isEmpty();
    const QString beside = o.toolFolder + QLatin1Char('/') + kLinuxMenu;
    const QString from = given ? o.linuxProgram : beside;
    if (!given && !QFileInfo(beside).isFile()) return;
    if (const std::optional<QString> problem = linuxProgramProblem(from)) {
        // Found beside the tool, it is a developer's build beside a developer's tool: not for
        // a disc, and no problem of the disc's.
        if (given) plan.error(from, *problem);
        return;
    }
    const QFileInfo fi(from);
    const QString rel = plan.appRel + QLatin1Char('/') + fi.fileName();
    if (const int at = plan.find(rel); at >= 0) {
        plan.linuxRel = plan.entries[size_t(at)].path;
        plan.entries[size_t(at)].mode = 0755;
        plan.done << QStringLiteral(
                         "keeps %1, which is on the disc already, and makes it "
                         "executable")
                         .arg(plan.linuxRel);
    } else {
        plan.linuxRel = rel;
        plan.done << addProgram(plan, rel, fi, 0755, "Linux");
    }
}

}  // namespace

std::optional<QString> linuxProgramProblem(const QString& path) {
    QFile f(path);
    const QByteArray magic = f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
    const QString fix = QStringLiteral(
        "give the portable build's dravixcd (scripts/build-portable makes "
        "build-portable/dravixcd), "
        "which starts on any Linux desktop");
    if (magic.startsWith("#!")) return std::nullopt;
    if (!magic.startsWith("\x7F"
                          "ELF"))
        return QStringLiteral("not a Linux program: %1").arg(fix);
    const ElfNeeds needs = readElfNeeds(path);
    if (!needs.readable)
        return QStringLiteral(
                   "not a whole 64-bit Linux program: its headers are cut short or "
                   "damaged; %1")
            .arg(fix);
    if (const QString qt = sharedQtLibrary(needs.needed); !qt.isEmpty())
        return QStringLiteral(
                   "this Linux menu needs %1, one of Qt's shared libraries, which "
                   "most Linux systems do not have: it would not start from the "
                   "disc; %2")
            .arg(qt, fix);
    return std::nullopt;
}

void addMenus(DiscPlan& plan, const DiscOptions& options) {
    addLinuxMenu(plan, options);
    addWindowsMenu(plan, options);
}

// ---- autorun.inf and autorun.sh -------------------------------------------------------------

namespace {

QString menuOrElse(const DiscPlan& plan, const QString& otherwise) {
    return plan.menuRel.isEmpty() ? otherwise : windowsForm(plan.menuRel);
}

// The program a value of open= or shellexecute= starts: quoted, or up to the first space.
QString programOf(const QString& value) {
    const QString v = value.trimmed();
    return v.startsWith(QLatin1Char('"')) ? v.mid(1).section(QLatin1Char('"'), 0, 0)
                                          : v.section(QLatin1Char(' '), 0, 0);
}

// What the author's autorun.inf starts: not on the disc is an error, not the menu a warning.
// Returns whether it names a program at all.
bool checkStarts(DiscPlan& plan, const IniFile& ini, const QString& file) {
    for (const char* key : {"open", "shellexecute"}) {
        const IniFile::Value v = ini.readValue(QStringLiteral("autorun"), QString::fromLatin1(key));
        if (v.text.isEmpty()) continue;
        const QString program = programOf(v.text);
        const QString where = onDisc(program);
        const QString named = QStringLiteral("[autorun] %1").arg(QString::fromLatin1(key));
        const int at = plan.find(where);
        if (at < 0) {
            plan.error(
                file,
                QStringLiteral("%1: \"%2\" is not on the disc: inserting it would start "
                               "nothing; name %3")
                    .arg(named, program, menuOrElse(plan, QStringLiteral("a program on the disc"))),
                v.line);
        } else if (plan.menuRel.isEmpty() || where.toCaseFolded() != plan.menuRel.toCaseFolded()) {
            plan.warning(file,
                         QStringLiteral("%1: starts \"%2\", not the menu%3")
                             .arg(named, program,
                                  plan.menuRel.isEmpty()
                                      ? QString()
                                      : QStringLiteral(" (%1)").arg(windowsForm(plan.menuRel))),
                         v.line);
        }
        if (at >= 0) plan.named.insert(plan.entries[size_t(at)].path);
        return !program.isEmpty();
    }
    return false;
}

void checkIcon(DiscPlan& plan, const IniFile& ini, const QString& file) {
    const IniFile::Value icon = ini.readValue(QStringLiteral("autorun"), QStringLiteral("icon"));
    const QString iconFile = icon.text.section(QLatin1Char(','), 0, 0).trimmed();
    if (iconFile.isEmpty()) return;
    if (const int i = plan.find(onDisc(iconFile)); i >= 0)
        plan.named.insert(plan.entries[size_t(i)].path);
    else
        plan.warning(file,
                     QStringLiteral("[autorun] icon: \"%1\" is not on the disc: the disc shows no "
                                    "icon of its own")
                         .arg(iconFile),
                     icon.line);
}

void addAutorunSh(DiscPlan& plan, qint64 when) {
    plan.named.insert(plan.linuxRel);
    if (const int at = plan.find(kAutorunSh); at >= 0) {
        plan.entries[size_t(at)].mode = 0755;
        plan.named.insert(plan.entries[size_t(at)].path);
        plan.done << QStringLiteral("keeps the disc's own %1, and makes it executable")
                         .arg(plan.entries[size_t(at)].path);
        return;
    }
    const QByteArray text =
        autorunSh(parentOf(plan.linuxRel), plan.linuxRel.section(QLatin1Char('/'), -1));
    plan.add({kAutorunSh, false, {}, text, text.size(), when, 0755});
    plan.named.insert(kAutorunSh);
    plan.done << QStringLiteral(
                     "adds autorun.sh, which starts %1 (GNOME and Xfce offer to run it "
                     "when the disc is inserted)")
                     .arg(plan.linuxRel);
}

}  // namespace

void checkOwnAutorun(DiscPlan& plan, const QString& rel) {
    plan.named.insert(rel);
    const QString file = plan.native(rel);
    const IniFile ini(platform::catalogueFormOf(file));
    if (!checkStarts(plan, ini, file))
        plan.warning(file, QStringLiteral("[autorun] names no program (open=): AutoPlay offers "
                                          "nothing to start; add open=%1")
                               .arg(menuOrElse(plan, QStringLiteral("..."))));
    checkIcon(plan, ini, file);
    plan.done << QStringLiteral("keeps the disc's own %1").arg(rel);
}

QByteArray autorunInf(const QString& menu, const QString& label) {
    const QString text =
        QStringLiteral("[autorun]\r\nopen=%1\r\nicon=%1,0\r\nlabel=%2\r\n").arg(menu, label);
    // Windows reads it in its own code page; a label that code page 1250 cannot hold goes as
    // UTF-16 with its mark, which Windows also reads.
    QByteArray bytes = toWindows1250(text);
    if (fromWindows1250(bytes) == text) return bytes;
    bytes = QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

void addAutorun(DiscPlan& plan, const DiscOptions& options) {
    const qint64 when = fixedTime(plan);
    const QString label = discLabel(plan, options);
    if (const int at = plan.find(kAutorunInf); at >= 0) {
        // The author's own: it stays, and it is checked.
        checkOwnAutorun(plan, plan.entries[size_t(at)].path);
    } else if (!plan.menuRel.isEmpty()) {
        const QString menu = windowsForm(plan.menuRel);
        const QByteArray bytes = autorunInf(menu, label);
        plan.add({kAutorunInf, false, {}, bytes, bytes.size(), when, 0644});
        plan.named.insert(kAutorunInf);
        plan.done << QStringLiteral(
                         "adds autorun.inf: starts %1, with its icon and the label "
                         "\"%2\"")
                         .arg(menu, label);
    }
    if (!plan.linuxRel.isEmpty()) addAutorunSh(plan, when);
}

// ---- what the catalogue and the skin name ---------------------------------------------------

namespace {

// Every entry that reads this file (through a link or not) is named.
void markReading(DiscPlan& plan, const QString& nativePath) {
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
    if (where != plan.root && !where.startsWith(plan.root + QLatin1Char('/')))
        return plan.error(p.file,
                          QStringLiteral("%1: %2 lies outside the disc folder %3: it would not be "
                                         "on the disc; put it in the disc folder and name it "
                                         "from there")
                              .arg(p.what, writtenAndLookedFor(p.written, resolved),
                                   QDir::toNativeSeparators(plan.root)),
                          p.line);
    if (!found.exists) return;  // the catalogue check has said so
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
        const QString resolved = p.resolved.startsWith(options.namedFrom)
                                     ? appPath + p.resolved.mid(options.namedFrom.size())
                                     : p.resolved;
        markPath(plan, p, resolved);
    }
    if (!plan.menuRel.isEmpty()) plan.named.insert(plan.menuRel);
    // The Linux build of the menu, where the author keeps it beside the catalogue.
    if (const int at = plan.find(plan.appRel + QLatin1Char('/') + kLinuxMenu); at >= 0)
        plan.named.insert(plan.entries[size_t(at)].path);
}

namespace {

// The folders that hold something named, and the application folder: the others are listed
// as one.
QSet<QString> foldersHoldingNamed(const DiscPlan& plan) {
    QSet<QString> holds{QString(), plan.appRel};
    for (const QString& rel : plan.named)
        for (QString p = parentOf(rel); !p.isEmpty(); p = parentOf(p)) holds.insert(p);
    return holds;
}

}  // namespace

void listUnnamed(DiscPlan& plan) {
    const QSet<QString> holdsNamed = foldersHoldingNamed(plan);
    std::map<QString, qint64> listed;  // name -> files
    qint64 files = 0, bytes = 0;
    for (const DiscEntry& e : plan.entries) {
        if (e.folder || plan.named.contains(e.path)) continue;
        QString shown = e.path;
        for (QString p = parentOf(e.path); !p.isEmpty(); p = parentOf(p))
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
        if (names.size() == 20 && listed.size() > 21) {
            names << QStringLiteral("and %1 more").arg(listed.size() - 20);
            break;
        }
    }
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
    const qint64 estimate = o.image.isEmpty() ? bytes : estimateIsoSize(plan.entries);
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

// ---- the whole plan -------------------------------------------------------------------------

QString discLabel(const DiscPlan& plan, const DiscOptions& options) {
    return options.label.isEmpty() ? QFileInfo(plan.root).fileName() : options.label;
}

// The reproducible-builds convention: when set, the one time for everything on the disc.
std::optional<qint64> sourceDateEpoch() {
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (ok && epoch >= 0) return epoch;
    return std::nullopt;
}

qint64 fixedTime(const DiscPlan& plan) {
    if (const auto epoch = sourceDateEpoch()) return *epoch;
    qint64 newest = 0;
    for (const DiscEntry& e : plan.entries) newest = std::max(newest, e.mtime);
    return newest;
}

void completePlan(DiscPlan& plan, const DiscOptions& options) {
    scanDisc(plan);
    addMenus(plan, options);
    if (!plan.scanStopped) markNamed(plan, options);
    addAutorun(plan, options);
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
    checkSizes(plan, options);
}

}  // namespace dravix::check
