#include "tools/check/DiscImage.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include "catalogue/Catalogue.h"
#include "common/Error.h"
#include "common/IniFile.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/NativePath.h"
#include "platform/Terminal.h"
#include "skin/SkinFile.h"
#include "tools/check/ElfNeeds.h"
#include "tools/check/IsoImage.h"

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

QString plural(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0) +
           QStringLiteral(" MB");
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

QString disc(const QString& rel) {  // as Windows shows it, for autorun.inf
    return QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// A path autorun.inf gives, from the disc's root, as the entries name it.
QString onDisc(const QString& written) {
    QString p = QDir::cleanPath(QString(written).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    return p;
}

struct Problem {
    QString file;
    int line = 0;
    bool error = true;
    QString message;
    QString format() const {
        return QStringLiteral("%1%2: %3: %4")
            .arg(QDir::toNativeSeparators(file),
                 line > 0 ? QLatin1Char(':') + QString::number(line) : QString(),
                 error ? QStringLiteral("error") : QStringLiteral("warning"), message);
    }
};

volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void onInterrupt(int) {
    gInterrupted = 1;
}

// One line that rewrites itself, on a terminal only.
class ProgressLine {
  public:
    ProgressLine(qint64 readTotal, qint64 writeTotal)
        : shown_(platform::stderrIsTerminal()), totals_{readTotal, writeTotal} {
        clock_.start();
    }
    ~ProgressLine() { end(); }

    bool operator()(int stage, qint64 done) {
        if (gInterrupted) return false;
        if (!shown_) return true;
        if (stage != stage_) {
            stage_ = stage;
            stageStart_ = clock_.elapsed();
        }
        const qint64 now = clock_.elapsed();
        if (now - lastDraw_ < 200 && done < totals_[stage]) return true;
        lastDraw_ = now;
        const qint64 total = std::max(done, totals_[stage]);
        const double seconds = std::max<qint64>(1, now - stageStart_) / 1000.0;
        const double rate = done / seconds;
        const qint64 left = rate > 0 ? qint64((total - done) / rate) : 0;
        QString line = QStringLiteral("%1: %2 of %3")
                           .arg(stage == 0 ? QStringLiteral("reading the files")
                                           : QStringLiteral("writing the image"),
                                megabytes(done), megabytes(total));
        // A rate from the first moments says little.
        if (now - stageStart_ >= 250 || done >= total)
            line += QStringLiteral(", %1/s, %2:%3 left")
                        .arg(megabytes(qint64(rate)))
                        .arg(left / 60)
                        .arg(left % 60, 2, 10, QLatin1Char('0'));
        std::fprintf(stderr, "\r%-72s", qPrintable(line));
        std::fflush(stderr);
        drawn_ = true;
        return true;
    }

    void end() {
        if (!drawn_) return;
        std::fprintf(stderr, "\r%-72s\r", "");
        std::fflush(stderr);
        drawn_ = false;
    }

  private:
    bool shown_;
    bool drawn_ = false;
    qint64 totals_[2];
    int stage_ = -1;
    qint64 stageStart_ = 0, lastDraw_ = -1000;
    QElapsedTimer clock_;
};

class DiscPlan {
  public:
    explicit DiscPlan(const DiscOptions& o) : o_(o) {}

    int run(QTextStream& out, QTextStream& err);

  private:
    bool checkUsage(QTextStream& err);
    void scan();
    void addEntry(const QFileInfo& fi, const QString& rel, int depth, std::vector<QString>& todo);
    void checkName(const QString& rel, const QString& name, const QString& native);
    int find(const QString& rel) const;  // in any letter case; -1 when absent
    void add(DiscEntry e, const QString& reads = QString());
    QString addProgram(const QString& rel, const QFileInfo& from, int mode, const char* system);
    QString discLabel() const {  // --label, or the disc folder's name
        return o_.label.isEmpty() ? QFileInfo(root_).fileName() : o_.label;
    }
    void addMenus(QStringList& done);
    void addLinuxMenu(QStringList& done);
    void addAutorun(QStringList& done);
    void checkNamed();
    void markNamed(const QString& native);
    void namePath(const QString& file, int line, const QString& what, const QString& written,
                  const QString& resolved);
    void listUnnamed();
    qint64 fixedTime() const;
    int write(QTextStream& out);
    bool writeFolder(QString* why);

    void error(const QString& file, const QString& message, int line = 0) {
        problems_.push_back({file, line, true, message});
    }
    void warning(const QString& file, const QString& message, int line = 0) {
        problems_.push_back({file, line, false, message});
    }
    QString native(const QString& rel) const {
        return rel.isEmpty() ? root_ : root_ + QLatin1Char('/') + rel;
    }

    const DiscOptions& o_;
    QString root_;    // the disc's root, canonical
    QString appRel_;  // the application folder, relative to it
    std::vector<DiscEntry> entries_;
    QHash<QString, int> byFolded_;         // case-folded relative path -> entry
    QHash<QString, QString> canonicalOf_;  // relative path -> the file it reads (links followed)
    QSet<QString> named_;                  // relative paths of files something names
    std::vector<Problem> problems_;
    QString menuRel_;  // the Windows menu on the disc, or empty
    QString linuxRel_;
    bool scanStopped_ = false;
    bool level3_ = false;
    Medium medium_ = Medium::Cd;
};

bool DiscPlan::checkUsage(QTextStream& err) {
    const QFileInfo app(o_.appFolder);
    const QDir parent = app.absoluteDir();
    root_ = QFileInfo(parent.absolutePath()).canonicalFilePath();
    if (root_.isEmpty() || QFileInfo(app.canonicalFilePath()).isRoot() || app.isRoot()) {
        err << "dravixcd-check: " << QDir::toNativeSeparators(o_.appFolder)
            << " has no folder above it to be the disc\n";
        return false;
    }
    appRel_ = QDir(root_).relativeFilePath(app.canonicalFilePath());
    const auto inside = [&](const QString& path) {
        const QString c = QFileInfo(path).canonicalFilePath();
        const QString p = c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
        return p == root_ || p.startsWith(root_ + QLatin1Char('/'));
    };
    if (!o_.image.isEmpty()) {
        const QFileInfo img(o_.image);
        if (!img.absoluteDir().exists()) {
            err << "dravixcd-check: --image: the folder "
                << QDir::toNativeSeparators(img.absolutePath()) << " does not exist\n";
            return false;
        }
        if (img.isDir()) {
            err << "dravixcd-check: --image: " << QDir::toNativeSeparators(img.absoluteFilePath())
                << " is a folder; give the image's file name\n";
            return false;
        }
        if (inside(img.absolutePath())) {
            err << "dravixcd-check: --image: " << QDir::toNativeSeparators(img.absoluteFilePath())
                << " is inside the disc it would hold; write it beside the disc folder\n";
            return false;
        }
    }
    if (!o_.folder.isEmpty()) {
        const QFileInfo f(o_.folder);
        const QString existing = QFileInfo(f.absoluteFilePath()).canonicalFilePath();
        if (inside(f.absoluteFilePath()) ||
            (!existing.isEmpty() && root_.startsWith(existing + QLatin1Char('/')))) {
            err << "dravixcd-check: --folder: " << QDir::toNativeSeparators(f.absoluteFilePath())
                << " and the disc folder lie one inside the other; write it elsewhere\n";
            return false;
        }
        if (f.exists() && (!f.isDir() || !QDir(f.absoluteFilePath())
                                              .entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot)
                                              .isEmpty())) {
            err << "dravixcd-check: --folder: " << QDir::toNativeSeparators(f.absoluteFilePath())
                << " is not an empty folder; give a new or empty one\n";
            return false;
        }
    }
    for (const auto& [given, option] : {std::pair{o_.windowsProgram, "--windows-program"},
                                        std::pair{o_.linuxProgram, "--linux-program"}}) {
        if (!given.isEmpty() && !QFileInfo(given).isFile()) {
            err << "dravixcd-check: " << option << ": " << QDir::toNativeSeparators(given)
                << " is not a file\n";
            return false;
        }
    }
    return true;
}

void DiscPlan::checkName(const QString& rel, const QString& name, const QString& nativePath) {
    if (name.contains(QChar::ReplacementCharacter)) {
        error(nativePath,
              QStringLiteral("the name is not valid UTF-8: neither Joliet (Windows) nor the "
                             "catalogue can name it; rename it"));
        return;
    }
    for (const QChar c : name) {
        if (jolietForbids(c)) {
            error(nativePath,
                  QStringLiteral("the name holds %1, which a Joliet name (what Windows reads) "
                                 "cannot hold, nor a Windows path; rename it")
                      .arg(c.unicode() < 0x20 ? QStringLiteral("a control character")
                                              : QStringLiteral("\"%1\"").arg(c)));
            return;
        }
        if (c.isSurrogate()) {
            error(nativePath,
                  QStringLiteral("the name holds a character beyond the 16-bit range that a "
                                 "Joliet name (what Windows reads) can hold; rename it"));
            return;
        }
    }
    if (name.size() > kJolietNameLength)
        error(nativePath,
              QStringLiteral("the name has %1 characters, and Joliet (the names Windows reads) "
                             "keeps %2: Windows would see it cut short, and a catalogue path "
                             "naming it would no longer find it; shorten it")
                  .arg(name.size())
                  .arg(kJolietNameLength));
    // What libarchive's Joliet writer refuses, and only when the whole image is nearly done.
    if (const qsizetype bytes = rel.toUtf8().size(); bytes > kJolietPathBytes)
        error(nativePath, QStringLiteral("its path on the disc is %1 bytes long (UTF-8), and "
                                         "Joliet allows %2; use shorter names or fewer folders")
                              .arg(bytes)
                              .arg(kJolietPathBytes));
    // Windows sees one of two names that differ only in letter case.
    const QString folded = rel.toCaseFolded();
    if (auto other = byFolded_.constFind(folded); other != byFolded_.cend())
        error(nativePath,
              QStringLiteral("\"%1\" and \"%2\" in one folder differ only in letter case: "
                             "Windows sees only one of them; rename one")
                  .arg(entries_[size_t(*other)].path.section(QLatin1Char('/'), -1), name));
}

void DiscPlan::addEntry(const QFileInfo& fi, const QString& rel, int depth,
                        std::vector<QString>& todo) {
    const QString nativePath = native(rel);
    if (qint64(entries_.size()) >= kMaxEntries) {
        if (!scanStopped_)
            error(root_, QStringLiteral("more than %1 files and folders: too many for a disc "
                                        "this tool makes; the rest were not looked at")
                             .arg(kMaxEntries));
        scanStopped_ = true;
        return;
    }
    checkName(rel, fi.fileName(), nativePath);
    DiscEntry e;
    e.path = rel;
    e.mtime = fi.lastModified().toSecsSinceEpoch();
    QString reads = nativePath;
    if (fi.isSymLink()) {
        const QString target = fi.symLinkTarget();
        const QString canonical = fi.canonicalFilePath();
        if (canonical.isEmpty()) {
            error(nativePath, QStringLiteral("a symbolic link to %1, which does not exist; "
                                             "remove it or copy the file in")
                                  .arg(QDir::toNativeSeparators(target)));
            return;
        }
        if (!canonical.startsWith(root_ + QLatin1Char('/'))) {
            error(nativePath,
                  QStringLiteral("a symbolic link to %1, outside the disc folder: what it points "
                                 "to would not be on the disc; copy it in instead")
                      .arg(QDir::toNativeSeparators(canonical)));
            return;
        }
        const QFileInfo t(canonical);
        if (t.isDir()) {
            error(nativePath,
                  QStringLiteral("a symbolic link to the folder %1: Windows has no such links on "
                                 "a disc; copy the folder in instead")
                      .arg(QDir::toNativeSeparators(canonical)));
            return;
        }
        if (!t.isFile()) {
            error(nativePath, QStringLiteral("a symbolic link to something that is not a file "
                                             "(a pipe, a socket or a device); remove it"));
            return;
        }
        // Windows reads no links: the disc holds a copy of the file.
        reads = canonical;
        e.mtime = t.lastModified().toSecsSinceEpoch();
    }
    const QFileInfo real(reads);
    if (real.isDir()) {
        if (depth >= kMaxDepth) {
            error(nativePath, QStringLiteral("folders nested more than %1 deep").arg(kMaxDepth));
            return;
        }
        e.folder = true;
        e.mode = 0755;
        todo.push_back(rel);
    } else if (real.isFile()) {
        QFile probe(reads);
        if (!probe.open(QIODevice::ReadOnly)) {
            error(nativePath, QStringLiteral("cannot be read (%1): it would be missing from the "
                                             "disc; give it read permission or remove it")
                                  .arg(probe.errorString()));
            return;
        }
        e.source = reads;
        e.size = real.size();
        e.mode = (real.permissions() & QFileDevice::ExeOwner) ? 0755 : 0644;
        if (e.size >= kFourGiB) level3_ = true;
    } else {
        error(nativePath, QStringLiteral("not a file but a pipe, a socket or a device: a disc "
                                         "holds only files and folders; remove it"));
        return;
    }
    add(std::move(e), reads);
}

void DiscPlan::scan() {
    std::vector<QString> todo{QString()};
    std::vector<int> depthOf{0};
    qint64 folders = 0;
    while (!todo.empty() && !scanStopped_) {
        const QString rel = todo.back();
        todo.pop_back();
        const int depth = rel.isEmpty() ? 0 : int(rel.count(QLatin1Char('/'))) + 1;
        if (++folders > kMaxFolders) {
            error(root_, QStringLiteral("more than %1 folders: ISO 9660's path table numbers "
                                        "no more; put the files in fewer folders")
                             .arg(kMaxFolders));
            return;
        }
        QDir dir(native(rel));
        QFileInfoList list = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // In one order wherever the folder lies, so that the messages are the same too.
        std::sort(list.begin(), list.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return a.fileName() < b.fileName();
        });
        std::vector<QString> below;
        for (const QFileInfo& fi : list) {
            const QString r =
                rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
            addEntry(fi, r, depth, below);
            if (scanStopped_) return;
        }
        std::sort(below.begin(), below.end(), std::greater<>());  // walked in name order
        todo.insert(todo.end(), below.begin(), below.end());
    }
}

int DiscPlan::find(const QString& rel) const {
    return byFolded_.value(rel.toCaseFolded(), -1);
}

// The reproducible-builds convention: when set, the one time for everything on the disc.
std::optional<qint64> sourceDateEpoch() {
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (ok && epoch >= 0) return epoch;
    return std::nullopt;
}

qint64 DiscPlan::fixedTime() const {
    if (const auto epoch = sourceDateEpoch()) return *epoch;
    qint64 newest = 0;
    for (const DiscEntry& e : entries_) newest = std::max(newest, e.mtime);
    return newest;
}

void DiscPlan::add(DiscEntry e, const QString& reads) {
    byFolded_.insert(e.path.toCaseFolded(), int(entries_.size()));
    if (!reads.isEmpty()) canonicalOf_.insert(e.path, reads);
    entries_.push_back(std::move(e));
}

QString DiscPlan::addProgram(const QString& rel, const QFileInfo& from, int mode,
                             const char* system) {
    add({rel,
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

void DiscPlan::addMenus(QStringList& done) {
    addLinuxMenu(done);
    const QString wanted = appRel_ + QLatin1Char('/') + kWindowsMenu;
    if (const int at = find(wanted); at >= 0) {
        menuRel_ = entries_[size_t(at)].path;
        if (!o_.windowsProgram.isEmpty())
            done << QStringLiteral(
                        "keeps %1, which is on the disc already (--windows-program "
                        "is not used)")
                        .arg(menuRel_);
    } else {
        QString from = o_.windowsProgram;
        if (from.isEmpty() && QFileInfo(o_.toolFolder + QLatin1Char('/') + kWindowsMenu).isFile())
            from = o_.toolFolder + QLatin1Char('/') + kWindowsMenu;
        if (from.isEmpty()) {
            const QString why =
                QStringLiteral(
                    "no %1 in %2, none given (--windows-program PATH) and none beside "
                    "this tool: the disc has no menu for Windows")
                    .arg(kWindowsMenu, appRel_);
            if (linuxRel_.isEmpty())
                error(native(appRel_), why);
            else
                warning(native(appRel_), why);
        } else {
            QFile f(from);
            if (!f.open(QIODevice::ReadOnly) || f.read(2) != "MZ") {
                error(from, QStringLiteral("not a Windows program: give dravixcd.exe from the "
                                           "Windows build"));
            } else {
                menuRel_ = wanted;
                done << addProgram(wanted, QFileInfo(from), 0644, "Windows");
            }
        }
    }
}

// The Linux menu: the one given, or the one beside this tool. Debian's build of it needs Qt's
// shared libraries, which nearly no machine that inserts the disc has: given, it is refused;
// found beside the tool, it is left out, since the disc works without it.
void DiscPlan::addLinuxMenu(QStringList& done) {
    const bool given = !o_.linuxProgram.isEmpty();
    const QString beside = o_.toolFolder + QLatin1Char('/') + kLinuxMenu;
    const QString from = given ? o_.linuxProgram : beside;
    if (!given && !QFileInfo(beside).isFile()) return;
    QFile f(from);
    const QByteArray magic = f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
    const QString fix = QStringLiteral(
        "give the portable build's dravixcd (scripts/build-portable makes build-portable/dravixcd), "
        "which starts on any Linux desktop");
    if (magic.startsWith("\x7F" "ELF")) {
        const ElfNeeds needs = readElfNeeds(from);
        const QString qt = sharedQtLibrary(needs.needed);
        if (!needs.readable || !qt.isEmpty()) {
            const QString why =
                !needs.readable
                    ? QStringLiteral("not a whole 64-bit Linux program: its headers are cut short "
                                     "or damaged; %1").arg(fix)
                    : QStringLiteral("this Linux menu needs %1, one of Qt's shared libraries, which "
                                     "most Linux systems do not have: it would not start from the "
                                     "disc; %2").arg(qt, fix);
            // Found beside the tool, it is a developer's build beside a developer's tool: not
            // for a disc, and no problem of the disc's.
            if (given) error(from, why);
            return;
        }
    } else if (!magic.startsWith("#!")) {
        if (given)
            error(from, QStringLiteral("not a Linux program: %1").arg(fix));
        return;
    }
    const QFileInfo fi(from);
    const QString rel = appRel_ + QLatin1Char('/') + fi.fileName();
    if (const int at = find(rel); at >= 0) {
        linuxRel_ = entries_[size_t(at)].path;
        entries_[size_t(at)].mode = 0755;
        done << QStringLiteral("keeps %1, which is on the disc already, and makes it executable")
                    .arg(linuxRel_);
    } else {
        linuxRel_ = rel;
        done << addProgram(rel, fi, 0755, "Linux");
    }
}

void DiscPlan::addAutorun(QStringList& done) {
    const qint64 when = fixedTime();
    const QString label = discLabel();
    if (const int at = find(kAutorunInf); at >= 0) {
        // The author's own: it stays, and it is checked.
        const QString rel = entries_[size_t(at)].path;
        named_.insert(rel);
        const IniFile ini(platform::catalogueFormOf(native(rel)));
        const QString file = native(rel);
        QString program;
        IniFile::Value v;
        for (const char* key : {"open", "shellexecute"}) {
            v = ini.readValue(QStringLiteral("autorun"), QString::fromLatin1(key));
            if (!v.text.isEmpty()) {
                program = v.text.trimmed();
                program = program.startsWith(QLatin1Char('"'))
                              ? program.mid(1).section(QLatin1Char('"'), 0, 0)
                              : program.section(QLatin1Char(' '), 0, 0);
                const QString where = onDisc(program);
                const QString key2 = QStringLiteral("[autorun] %1").arg(QString::fromLatin1(key));
                const int at = find(where);
                if (at < 0) {
                    error(file,
                          QStringLiteral("%1: \"%2\" is not on the disc: inserting it would "
                                         "start nothing; name %3")
                              .arg(key2, program,
                                   menuRel_.isEmpty() ? QStringLiteral("a program on the disc")
                                                      : disc(menuRel_)),
                          v.line);
                } else if (menuRel_.isEmpty() || where.toCaseFolded() != menuRel_.toCaseFolded()) {
                    warning(
                        file,
                        QStringLiteral("%1: starts \"%2\", not the menu%3")
                            .arg(key2, program,
                                 menuRel_.isEmpty() ? QString()
                                                    : QStringLiteral(" (%1)").arg(disc(menuRel_))),
                        v.line);
                }
                if (at >= 0) named_.insert(entries_[size_t(at)].path);
                break;
            }
        }
        if (program.isEmpty())
            warning(file, QStringLiteral("[autorun] names no program (open=): AutoPlay offers "
                                         "nothing to start; add open=%1")
                              .arg(menuRel_.isEmpty() ? QStringLiteral("...") : disc(menuRel_)));
        const IniFile::Value icon =
            ini.readValue(QStringLiteral("autorun"), QStringLiteral("icon"));
        const QString iconFile = icon.text.section(QLatin1Char(','), 0, 0).trimmed();
        if (!iconFile.isEmpty()) {
            const int i = find(onDisc(iconFile));
            if (i < 0)
                warning(file,
                        QStringLiteral("[autorun] icon: \"%1\" is not on the disc: the "
                                       "disc shows no icon of its own")
                            .arg(iconFile),
                        icon.line);
            else
                named_.insert(entries_[size_t(i)].path);
        }
        done << QStringLiteral("keeps the disc's own %1").arg(rel);
    } else if (!menuRel_.isEmpty()) {
        const QString menu = disc(menuRel_);
        QString text =
            QStringLiteral("[autorun]\r\nopen=%1\r\nicon=%1,0\r\nlabel=%2\r\n").arg(menu, label);
        // Windows reads it in its own code page; a label that code page 1250 cannot hold goes
        // as UTF-16 with its mark, which Windows also reads.
        QByteArray bytes = toWindows1250(text);
        if (fromWindows1250(bytes) != text) {
            bytes = QByteArray("\xFF\xFE");
            for (const QChar c : text) {
                bytes.append(char(c.unicode() & 0xFF));
                bytes.append(char(c.unicode() >> 8));
            }
        }
        add({kAutorunInf, false, {}, bytes, bytes.size(), when, 0644});
        named_.insert(kAutorunInf);
        done << QStringLiteral("adds autorun.inf: starts %1, with its icon and the label \"%2\"")
                    .arg(menu, label);
    }
    if (!linuxRel_.isEmpty()) {
        named_.insert(linuxRel_);
        if (const int at = find(kAutorunSh); at >= 0) {
            entries_[size_t(at)].mode = 0755;
            named_.insert(entries_[size_t(at)].path);
            done << QStringLiteral("keeps the disc's own %1, and makes it executable")
                        .arg(entries_[size_t(at)].path);
        } else {
            const QString folder = linuxRel_.section(QLatin1Char('/'), 0, -2);
            const QString program = linuxRel_.section(QLatin1Char('/'), -1);
            const QByteArray text = autorunSh(folder, program);
            add({kAutorunSh, false, {}, text, text.size(), when, 0755});
            named_.insert(kAutorunSh);
            done << QStringLiteral(
                        "adds autorun.sh, which starts %1 (GNOME and Xfce offer to "
                        "run it when the disc is inserted)")
                        .arg(linuxRel_);
        }
    }
}

void DiscPlan::markNamed(const QString& nativePath) {
    const QString c = QFileInfo(nativePath).canonicalFilePath();
    for (auto it = canonicalOf_.cbegin(); it != canonicalOf_.cend(); ++it)
        if (it.value() == c) named_.insert(it.key());
}

void DiscPlan::namePath(const QString& file, int line, const QString& what, const QString& written,
                        const QString& resolved) {
    if (written.isEmpty()) return;
    const platform::NativeLookup found = platform::lookupNative(resolved);
    const QFileInfo fi(found.path);
    const QString where =
        found.exists ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
    if (where != root_ && !where.startsWith(root_ + QLatin1Char('/'))) {
        error(
            file,
            QStringLiteral("%1: %2 lies outside the disc folder %3: it would not be on the "
                           "disc; put it in the disc folder and name it from there")
                .arg(what, writtenAndLookedFor(written, resolved), QDir::toNativeSeparators(root_)),
            line);
        return;
    }
    if (!found.exists) return;  // the catalogue check has said so
    const QString rel = QDir(root_).relativeFilePath(where);
    if (canonicalOf_.contains(rel))
        named_.insert(rel);
    else
        markNamed(where);
}

void DiscPlan::checkNamed() {
    const QString appPath = platform::catalogueFormOf(native(appRel_));
    const IniFile ini(catalogueFilePath(appPath));
    const QString catFile = platform::toNative(catalogueFilePath(appPath));
    markNamed(catFile);
    FillContext context;
    context.appPath = appPath;
    context.catalogue = &ini;
    const Catalogue catalogue = walkCatalogue(context);
    std::vector<const CatalogueEntry*> todo;
    for (const CatalogueEntry& e : catalogue.topLevel) todo.push_back(&e);
    while (!todo.empty()) {
        const CatalogueEntry* e = todo.back();
        todo.pop_back();
        for (const CatalogueEntry& c : e->children) todo.push_back(&c);
        if (!e->record) continue;
        const TMyRec& r = *e->record;
        for (const char* key : {"CMDPath", "CMDParam"}) {
            const QString k = QString::fromLatin1(key);
            const QString value = k == QLatin1String("CMDPath") ? r.CMDPath : r.CMDParam;
            namePath(catFile, ini.readValue(e->text, k).line,
                     QStringLiteral("[%1] %2").arg(e->text, k), value,
                     resolveContentPath(appPath, value));
        }
        if (!r.PicPath.isEmpty()) {
            const QString written = r.PicPath.startsWith(contentRoot(appPath))
                                        ? r.PicPath.mid(contentRoot(appPath).size())
                                        : r.PicPath.mid(appPath.size());
            namePath(catFile, r.pictureLine, QStringLiteral("picture"), written, r.PicPath);
        }
    }
    const QString skinPath = skinFilePath(appPath);
    const IniFile skin(skinPath);
    markNamed(platform::toNative(skinPath));
    for (const SkinSection& s : skinSections()) {
        const IniFile::Value v = skin.readValue(s.name, skinKeyName(SkinKey::Pic));
        if (!v.text.isEmpty())
            namePath(platform::toNative(skinPath), v.line, QStringLiteral("[%1] .Pic").arg(s.name),
                     v.text, joinPath(appPath, v.text));
    }
    if (!menuRel_.isEmpty()) named_.insert(menuRel_);
    // The Linux build of the menu, where the author keeps it beside the catalogue.
    if (const int at = find(appRel_ + QStringLiteral("/dravixcd")); at >= 0)
        named_.insert(entries_[size_t(at)].path);
}

void DiscPlan::listUnnamed() {
    // A folder nothing inside is named is listed as one.
    QSet<QString> holdsNamed{QString()};
    for (const QString& rel : named_)
        for (QString p = rel.section(QLatin1Char('/'), 0, -2); !p.isEmpty();
             p = p.section(QLatin1Char('/'), 0, -2))
            holdsNamed.insert(p);
    holdsNamed.insert(appRel_);
    std::map<QString, std::pair<qint64, qint64>> listed;  // name -> files, bytes
    qint64 files = 0, bytes = 0;
    for (const DiscEntry& e : entries_) {
        if (e.folder || named_.contains(e.path)) continue;
        QString shown = e.path;
        for (QString p = e.path.section(QLatin1Char('/'), 0, -2); !p.isEmpty();
             p = p.section(QLatin1Char('/'), 0, -2))
            if (!holdsNamed.contains(p)) shown = p + QLatin1Char('/');
        auto& [n, b] = listed[shown];
        ++n;
        b += e.size;
        ++files;
        bytes += e.size;
    }
    if (files == 0) return;
    QStringList names;
    for (const auto& [name, count] : listed) {
        names << (name.endsWith(QLatin1Char('/'))
                      ? QStringLiteral("%1 (%2)").arg(name, plural(count.first, "file", "files"))
                      : name);
        if (names.size() == 20 && listed.size() > 21) {
            names << QStringLiteral("and %1 more").arg(listed.size() - 20);
            break;
        }
    }
    warning(root_, QStringLiteral("%1 on the disc that nothing names (%2 in all): %3; name %4 "
                                  "in the catalogue, or leave %4 out")
                       .arg(plural(files, "file", "files"), plural(bytes, "byte", "bytes"),
                            names.join(QStringLiteral(", ")),
                            files == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

bool DiscPlan::writeFolder(QString* why) {
    const QString base = QFileInfo(o_.folder).absoluteFilePath();
    const auto failed = [why](const QString& path, const QString& what) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), what);
        return false;
    };
    qint64 total = 0;
    for (const DiscEntry& e : entries_) total += e.size;
    ProgressLine progress(total, 0);
    qint64 done = 0;
    if (!QDir().mkpath(base)) return failed(base, QStringLiteral("cannot be made"));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const DiscEntry& e : entries_) {
        const QString to = base + QLatin1Char('/') + e.path;
        if (e.folder) {
            if (!QDir().mkpath(to)) return failed(to, QStringLiteral("cannot be made"));
            continue;
        }
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly)) return failed(to, out.errorString());
        if (e.source.isEmpty()) {
            if (out.write(e.content) != e.content.size()) return failed(to, out.errorString());
        } else {
            QFile in(e.source);
            if (!in.open(QIODevice::ReadOnly)) return failed(e.source, in.errorString());
            for (qint64 left = e.size; left > 0;) {
                const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
                if (n <= 0 || out.write(buffer.constData(), n) != n)
                    return failed(e.source,
                                  QStringLiteral("could not be copied whole (%1)")
                                      .arg(n <= 0 ? in.errorString() : out.errorString()));
                left -= n;
                done += n;
                if (!progress(0, done)) return failed(to, QStringLiteral("interrupted"));
            }
        }
        if (!out.flush()) return failed(to, out.errorString());
        // Set while open: that is how Qt sets it.
        out.setFileTime(QDateTime::fromSecsSinceEpoch(e.mtime, Qt::UTC),
                        QFileDevice::FileModificationTime);
        out.close();
        out.setPermissions(e.mode & 0100 ? QFileDevice::Permissions(0x7755)
                                         : QFileDevice::Permissions(0x6644));
    }
    return true;
}

int DiscPlan::write(QTextStream& out) {
    if (!o_.folder.isEmpty()) {
        QString why;
        const bool ok = writeFolder(&why);
        if (!ok) {
            out << "the folder "
                << QDir::toNativeSeparators(QFileInfo(o_.folder).absoluteFilePath())
                << " is not complete: " << why << "\n";
            return 1;
        }
        out << "wrote " << QDir::toNativeSeparators(QFileInfo(o_.folder).absoluteFilePath())
            << ": the disc's files for a USB stick. Windows no longer starts programs from a USB "
               "stick by itself: tell the person to open the stick and double-click "
            << (menuRel_.isEmpty() ? QStringLiteral("the menu") : disc(menuRel_)) << "\n";
        return 0;
    }
    const QFileInfo target(o_.image);
    // Written under another name and renamed when whole: an image under the final name is
    // always a complete one.
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                        QStringLiteral(".XXXXXX.part"));
    if (!part.open()) {
        out << "cannot write in " << QDir::toNativeSeparators(target.absolutePath()) << ": "
            << part.errorString() << "\n";
        return 1;
    }
    qint64 total = 0;
    for (const DiscEntry& e : entries_) total += e.size;
    IsoSettings settings;
    settings.volumeId = volumeLabel(discLabel()).label;
    settings.time = fixedTime();
    settings.level3 = level3_;
    IsoResult result;
    {
        ProgressLine progress(total, estimateIsoSize(entries_));
        result = writeIso(part, entries_, settings,
                          [&progress](int stage, qint64 done) { return progress(stage, done); });
    }
    const QString name = QDir::toNativeSeparators(target.absoluteFilePath());
    if (!result.ok) {
        out << (gInterrupted ? QStringLiteral("interrupted") : result.error)
            << ": no image written\n";
        return 1;
    }
    const qint64 capacity = infoOf(medium_).bytes;
    if (capacity > 0 && result.size > capacity && !o_.force) {
        out << name << ": error: the image is " << plural(result.size, "byte", "bytes")
            << ", more than " << infoOf(medium_).name << " holds ("
            << plural(capacity, "byte", "bytes")
            << "): no image written; take a larger medium (--medium)\n";
        return 1;
    }
    part.close();
    // A temporary file is private to its maker; the image is for others to read.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    QFile::remove(target.absoluteFilePath());
    if (!part.rename(target.absoluteFilePath())) {
        out << "cannot name the image " << name << ": " << part.errorString() << "\n";
        return 1;
    }
    part.setAutoRemove(false);
    out << "wrote " << name << ": " << plural(result.size, "byte", "bytes")
        << ", ISO 9660 with Joliet and Rock Ridge, for " << infoOf(medium_).name << "\n";
    return 0;
}

int DiscPlan::run(QTextStream& out, QTextStream& err) {
    medium_ = o_.medium;
    if (!checkUsage(err)) return 2;
    scan();
    QStringList done;
    addMenus(done);
    if (!scanStopped_) checkNamed();
    addAutorun(done);
    std::sort(entries_.begin(), entries_.end(),
              [](const DiscEntry& a, const DiscEntry& b) { return a.path < b.path; });
    if (const auto epoch = sourceDateEpoch())
        for (DiscEntry& e : entries_) e.mtime = *epoch;
    if (!scanStopped_) listUnnamed();

    const QString label = discLabel();
    if (!o_.image.isEmpty()) {
        const VolumeLabel v = volumeLabel(label);
        done << (v.changed ? QStringLiteral("volume label \"%1\": \"%2\" in the letters ISO 9660 "
                                            "allows (A to Z, 0 to 9 and _, 32 at most)")
                                 .arg(v.label, label)
                           : QStringLiteral("volume label \"%1\"").arg(v.label));
    }
    qint64 bytes = 0;
    for (const DiscEntry& e : entries_) {
        bytes += e.size;
        if (e.size >= kFourGiB)
            warning(native(e.path),
                    o_.image.isEmpty()
                        ? QStringLiteral("%1: a stick formatted FAT32 holds no file of 4 GiB or "
                                         "more; format it exFAT or NTFS")
                              .arg(plural(e.size, "byte", "bytes"))
                        : QStringLiteral("%1: a file of 4 GiB or more needs ISO 9660 level 3, "
                                         "which some older systems cannot read")
                              .arg(plural(e.size, "byte", "bytes")));
    }
    const qint64 capacity = infoOf(medium_).bytes;
    const qint64 estimate = o_.image.isEmpty() ? bytes : estimateIsoSize(entries_);
    if (capacity > 0 && estimate > capacity)
        error(root_,
              QStringLiteral("the disc takes about %1, more than %2 holds (%3): take a "
                             "larger medium (--medium dvd, dvd-dl or usb) or leave files out")
                  .arg(plural(estimate, "byte", "bytes"), QString::fromLatin1(infoOf(medium_).name),
                       plural(capacity, "byte", "bytes")));
    if (o_.catalogueErrors > 0)
        error(native(appRel_),
              QStringLiteral("the check above found %1: the menu would not show the disc as "
                             "meant; fix them first")
                  .arg(plural(o_.catalogueErrors, "error", "errors")));

    for (const QString& line : done) out << line << "\n";
    int errors = 0;
    for (const Problem& p : problems_) {
        out << p.format() << "\n";
        errors += p.error ? 1 : 0;
    }
    const QString what = o_.image.isEmpty() ? QStringLiteral("folder") : QStringLiteral("image");
    if (errors > 0 && (!o_.force || scanStopped_)) {
        out << "no " << what << " written: " << plural(errors, "error", "errors")
            << (scanStopped_ ? QString() : QStringLiteral(" (--force writes it anyway)")) << "\n";
        return 1;
    }
    gInterrupted = 0;
    auto previous = std::signal(SIGINT, onInterrupt);
#ifdef SIGTERM
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
#endif
    out.flush();
    const int status = write(out);
    std::signal(SIGINT, previous);
#ifdef SIGTERM
    std::signal(SIGTERM, previousTerm);
#endif
    if (status != 0) return status;
    return problems_.empty() && o_.catalogueErrors == 0 ? 0 : 1;
}

}  // namespace

std::optional<Medium> mediumNamed(const QString& name) {
    for (const MediumInfo& i : kMedia)
        if (name == QLatin1String(i.option)) return i.medium;
    return std::nullopt;
}

VolumeLabel volumeLabel(const QString& wanted) {
    QString label;
    // Letters lose their marks: "Č" becomes "C", "đ" "D".
    for (const QChar c : wanted.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const QChar u = c == QChar(0x0111) || c == QChar(0x0110) ? QLatin1Char('D') : c.toUpper();
        const bool allowed = (u >= QLatin1Char('A') && u <= QLatin1Char('Z')) ||
                             (u >= QLatin1Char('0') && u <= QLatin1Char('9')) ||
                             u == QLatin1Char('_');
        label += allowed ? u : QLatin1Char('_');
    }
    label = label.left(32);
    if (label.isEmpty() || label.count(QLatin1Char('_')) == label.size())
        label = QStringLiteral("DRAVIXCD");
    // Capitals alone are no change worth a word: ISO 9660 has no others.
    return {label, label != wanted.toUpper()};
}

int makeDisc(const DiscOptions& options, QTextStream& out, QTextStream& err) {
    // The image's dates are the files' own, written the same wherever it is made.
    platform::useUtcAsLocalTime();
    DiscPlan plan(options);
    return plan.run(out, err);
}

// Started by the desktop from anywhere (or by a person with sh, where the medium keeps no
// executable bits), it finds the menu from where it lies itself and tells it its folder, since
// through the system's program loader the menu cannot see where its file is. The menu draws on
// X11 (through XWayland on a Wayland desktop), whatever platform the session asks Qt for.
QByteArray autorunSh(const QString& folder, const QString& program) {
    return QStringLiteral(
               "#!/bin/sh\n"
               "# Starts the DravixCD menu from the disc.\n"
               "dir=$(cd \"$(dirname \"$0\")/%1\" && pwd) || exit 1\n"
               "if [ -z \"$DISPLAY\" ]; then\n"
               "  if [ -n \"$WAYLAND_DISPLAY\" ]; then\n"
               "    echo \"autorun.sh: this Wayland desktop offers no X11 (XWayland), which the "
               "menu needs: install XWayland, or log in to an X11 session\" >&2\n"
               "  else\n"
               "    echo \"autorun.sh: there is no display to show the menu on (DISPLAY is not "
               "set): start it from a desktop session\" >&2\n"
               "  fi\n"
               "  exit 1\n"
               "fi\n"
               "export QT_QPA_PLATFORM=xcb DRAVIXCD_APP_FOLDER=\"$dir\"\n"
               "[ -x \"$dir/%2\" ] && exec \"$dir/%2\"\n"
               "# The medium keeps no executable bit (a FAT stick, a copy without Rock Ridge): "
               "the system's program loader starts the menu all the same.\n"
               "for loader in /lib64/ld-linux-x86-64.so.2 /lib/x86_64-linux-gnu/ld-linux-x86-64.so.2; do\n"
               "  [ -f \"$loader\" ] && exec \"$loader\" \"$dir/%2\"\n"
               "done\n"
               "echo \"autorun.sh: $dir/%2 cannot be started: it is not executable here, and "
               "this system has no x86-64 program loader\" >&2\n"
               "exit 1\n")
        .arg(folder, program)
        .toUtf8();
}

}  // namespace dravix::check
