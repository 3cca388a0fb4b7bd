#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "common/Error.h"
#include "tools/check/DiscImage.h"
#include "tools/check/IsoImage.h"

class QFileInfo;

namespace dravix::check {

// The menus' file names in the application folder.
inline constexpr char kWindowsMenuName[] = "dravixcd.exe";
inline constexpr char kLinuxMenuName[] = "dravixcd";
// From this size on a file needs ISO 9660 level 3, and a stick formatted FAT32 cannot hold it.
inline constexpr qint64 kFourGiB = qint64(1) << 32;

// What goes onto the disc and what stands in the way, as plain data: made by the rules below,
// one after the other, before anything is written; the writers take only its entries.
struct DiscPlan {
    QString root;    // the disc's root, canonical
    QString appRel;  // the application folder, relative to it
    std::vector<DiscEntry> entries;
    QHash<QString, int> byFolded;         // case-folded relative path -> entry
    QHash<QString, QString> canonicalOf;  // relative path -> the file it reads (links followed)
    QSet<QString> named;                  // relative paths of files something names
    std::vector<Diagnostic> diagnostics;  // errors and warnings, in the order found
    QStringList done;                     // what the tool adds or keeps, one line each
    QString menuRel;                      // the Windows menu on the disc, or empty
    QString linuxRel;                     // the Linux menu on the disc, or empty
    bool scanStopped = false;             // too many entries: the disc was not looked at whole
    bool level3 = false;                  // a file of 4 GiB or more
    bool image = true;                    // an ISO image; false: a folder for a USB stick

    int find(const QString& rel) const;  // in any letter case; -1 when absent
    void add(DiscEntry e, const QString& reads = QString());
    QString native(const QString& rel) const;
    void error(const QString& file, const QString& message, int line = 0);
    void warning(const QString& file, const QString& message, int line = 0);
    int errorCount() const;
};

// The rules, each on its own. Those that read the disc take the plan so far and add to it. A
// new check of the disc is one more of them, called in its place by completePlan: the names and
// the scan are in DiscScan.cpp, the menus and the autorun files in DiscMenus.cpp, the rest in
// DiscPlan.cpp.

// Where the disc is and whether the image or folder may be written where asked: the root and
// the application folder in a plan of nothing yet, or what is wrong ("--image: ..."), which
// is bad usage.
Result<DiscPlan> startPlan(const DiscOptions& options);

// Why Joliet (what Windows reads) cannot hold a name: a character it lacks, or nothing.
std::optional<QString> jolietCharacterProblem(const QString& name);
// The entry `rel`'s name longer than Joliet keeps, its path longer than Joliet allows.
QStringList jolietLengthProblems(const QString& rel, const QString& name);

// What the medium cannot hold of the entry `rel`'s name: for an image Joliet's rules, each an
// error; for a folder (a USB stick) those of FAT32 and exFAT, with a warning where a CD's would
// refuse the name.
struct NameProblem {
    Severity severity;
    QString message;
};
std::vector<NameProblem> nameProblems(const QString& rel, const QString& name, bool image);

// Every file and folder under the root, in name order, with what the disc cannot hold of them.
void scanDisc(DiscPlan& plan);

// Why this file cannot be the disc's Linux menu, or nothing: the portable build is the one
// that starts on any Linux desktop.
std::optional<QString> linuxProgramProblem(const QString& path);

// The Windows and the Linux menu: kept where they are on the disc, else added from where the
// options or the tool's folder say.
void addMenus(DiscPlan& plan, const DiscOptions& options);

// The author's own autorun.inf (entry `rel`): what it starts and shows, checked.
void checkOwnAutorun(DiscPlan& plan, const QString& rel);

// The autorun.inf the tool writes: starts `menu` (as Windows names it), with its icon and the
// label. In code page 1250, or UTF-16 with its mark where 1250 cannot hold the label.
QByteArray autorunInf(const QString& menu, const QString& label);

// autorun.inf and autorun.sh: the author's own checked, else written for the menus there are.
void addAutorun(DiscPlan& plan, const DiscOptions& options);

// The files the catalogue and the skin name (from the check's walk) marked as named; one that
// lies outside the root is an error.
void markNamed(DiscPlan& plan, const DiscOptions& options);

// Files on the disc nothing names, as one warning; a folder of which nothing is named as one.
void listUnnamed(DiscPlan& plan);

// Files of 4 GiB or more, a disc larger than its medium, the check's own errors.
void checkSizes(DiscPlan& plan, const DiscOptions& options);

// The volume's name (--label, or the disc folder's), and the one time of the image.
QString discLabel(const DiscPlan& plan, const DiscOptions& options);
qint64 fixedTime(const DiscPlan& plan);

// All the rules in order, from startPlan's plan: what makeDisc writes, or tells instead.
void completePlan(DiscPlan& plan, const DiscOptions& options);

// A path on the disc as Windows writes it: "Menu\\dravixcd.exe"; the folder that holds it.
QString windowsForm(const QString& rel);
QString parentFolder(const QString& rel);

// What the medium holds, and its name in messages ("a CD (700 MB)"); 0: no limit.
qint64 capacityOf(Medium medium);
QString mediumName(Medium medium);

}  // namespace dravix::check
