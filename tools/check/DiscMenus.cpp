#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "common/IniFile.h"
#include "common/Text.h"
#include "platform/NativePath.h"
#include "tools/check/DiscPlan.h"
#include "tools/check/ElfNeeds.h"

// The menus on the disc and what starts them: autorun.inf for Windows, autorun.sh for Linux.

namespace dravix::check {

namespace {

const QString kWindowsMenu = QString::fromLatin1(kWindowsMenuName);
const QString kLinuxMenu = QString::fromLatin1(kLinuxMenuName);
const QString kAutorunInf = QStringLiteral("autorun.inf");
const QString kAutorunSh = QStringLiteral("autorun.sh");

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

}  // namespace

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
        const bool windowsMenu =
            where.toCaseFolded() == (plan.appRel + QLatin1Char('/') + kWindowsMenu).toCaseFolded();
        if (at < 0 && windowsMenu) {
            // A disc made with the Linux menu alone: this autorun.inf would start nothing on
            // Windows, so the missing menu is no longer a mere warning.
            plan.error(file,
                       QStringLiteral("%1: \"%2\", the menu for Windows, is not on the disc: "
                                      "inserted into a Windows PC, the disc would start "
                                      "nothing; add it with --windows-program PATH "
                                      "(dravixcd.exe from the Windows build)")
                           .arg(named, program),
                       v.line);
        } else if (at < 0) {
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
        autorunSh(parentFolder(plan.linuxRel), plan.linuxRel.section(QLatin1Char('/'), -1));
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

namespace {

// What becomes of --label when the author wrote autorun.inf: the label= there is what Windows
// shows, and the tool leaves the file as written.
QString labelBesideOwnAutorun(const DiscPlan& plan, const DiscOptions& options,
                              const QString& rel) {
    if (options.label.isEmpty()) return QString();
    if (!plan.image)
        return QStringLiteral(
            "--label is not used: a stick has no volume label of the tool's, and Windows shows "
            "it by the label= of the disc's own autorun.inf, kept as written; write the name "
            "there");
    const IniFile ini(platform::catalogueFormOf(plan.native(rel)));
    const QString own = ini.readValue(QStringLiteral("autorun"), QStringLiteral("label")).text;
    const QString volume = volumeLabel(options.label).label;
    return own.isEmpty() ? QStringLiteral(
                               "--label names the volume alone (\"%1\"): the disc's own "
                               "autorun.inf, kept as written, has no label=, so Windows shows "
                               "that; add label=%2 to it for the name as written")
                               .arg(volume, options.label)
                         : QStringLiteral(
                               "--label names the volume alone (\"%1\"): Windows shows the disc "
                               "by the label= of its own autorun.inf, kept as written, \"%2\"; "
                               "write the name there")
                               .arg(volume, own);
}

}  // namespace

void addAutorun(DiscPlan& plan, const DiscOptions& options) {
    const qint64 when = fixedTime(plan);
    const QString label = discLabel(plan, options);
    if (const int at = plan.find(kAutorunInf); at >= 0) {
        // The author's own: it stays, and it is checked.
        const QString rel = plan.entries[size_t(at)].path;
        checkOwnAutorun(plan, rel);
        if (const QString said = labelBesideOwnAutorun(plan, options, rel); !said.isEmpty())
            plan.done << said;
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
               "for loader in /lib64/ld-linux-x86-64.so.2 "
               "/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2; do\n"
               "  [ -f \"$loader\" ] && exec \"$loader\" \"$dir/%2\"\n"
               "done\n"
               "echo \"autorun.sh: $dir/%2 cannot be started: it is not executable here, and "
               "this system has no x86-64 program loader\" >&2\n"
               "exit 1\n")
        .arg(folder, program)
        .toUtf8();
}

}  // namespace dravix::check
