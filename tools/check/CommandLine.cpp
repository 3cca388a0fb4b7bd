/*
 * Holds the tool's options as one table and reads the command line by it. optionRows() gives the
 * rows, helpText() prints them, conflictIn() checks which options go together, and
 * readCommandLine() builds the Qt parser from them, so a new row reaches all three. Reading goes
 * in a fixed order: syntax, options that answer alone, the number of folders, conflicts and needs,
 * the medium, and last the application folder. The first mistake ends it with an Error whose
 * message is ready to print.
 */
#include "tools/check/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "catalogue/Catalogue.h"
#include "skin/SkinFile.h"
#include "tools/check/CheckRun.h"
#include "version/Version.h"

namespace dravix::check {

namespace {

// One text for both rows, --image and --folder, so the same words come out whichever of the two
// meets a conflict.
const char* const kMakingAlone =
    "--image or --folder, with no other of --image, --folder, --preview, --json, --screenshot, "
    "--select";

// helpText() reads this as Latin-1, while the rows' help texts go through fromUtf8: keep it to
// plain ASCII.
const char* const kAbout =
    "Checks a DravixCD disc: reads CDIndex.inf and DravixCD.inf in APPFOLDER as the menu does\n"
    "and prints every problem as file:line: severity: [Section] Key: message, then one\n"
    "summary line. Errors and warnings are problems; notes (what the person sees as you\n"
    "most likely meant it, such as a description that scrolls) are only counted.\n"
    "Exit status: 0 clean (notes alone are clean), 1 problems found, 2 bad usage.\n"
    "With --preview it opens the menu itself on APPFOLDER instead, as the menu would run\n"
    "from there.";

// A row without conflicts or needs has null here, which becomes an empty list; "image folder"
// becomes two names, without dashes, as the table and the parsed values use them.
QStringList namesIn(const char* list) {
    return list ? QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                : QStringList();
}

// The length decides: "h" becomes "-h", "json" becomes "--json".
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "--a, --b and --c" (`last` " and " or " or ").
QString listed(const QStringList& names, const char* last) {
    // With " and ", the names label, medium and force become "--label, --medium and --force".
    // Fewer than two names return early, because last() needs a list that is not empty.
    QStringList d;
    for (const QString& n : names) d << dashed(n);
    if (d.size() < 2) return d.join(QString());
    return d.mid(0, d.size() - 1).join(QStringLiteral(", ")) + QLatin1String(last) + d.last();
}

}  // namespace

// Built at the first call and kept until the program ends, so references to it stay valid. The
// order of the rows counts beyond the help: it decides which conflict is reported first, and which
// of two answering options wins (--help before --version).
const std::vector<OptionRow>& optionRows() {
    static const std::vector<OptionRow> rows = {
        {"json", nullptr, nullptr, "Print the tree, controls and problems as JSON."},
        {"screenshot", nullptr, "FILE", "Write the main window as drawn to FILE.png, or as JPEG to FILE.jpg."},
        {"select", nullptr, "PATH", "Select the node Group/Sub/Item (node texts) first."},
        {"search", nullptr, "TEXT",
         "List what the menu's search page finds for TEXT, in its order; with --screenshot, "
         "draw the search page."},
        {"verbose", nullptr, nullptr,
         "List the notes too: what the person will see as you most likely meant it."},
        {"preview", nullptr, nullptr,
         "Open the real, interactive menu on APPFOLDER (needs a display).",
         "json screenshot select search", "--preview opens the menu; it takes no other option"},
        {"editor", nullptr, "COMMAND",
         "With --preview: the command that opens a problem's file at its line (default: VISUAL, "
         "then EDITOR).",
         nullptr, nullptr, "preview"},
        // Making the disc: after the check, the image or the stick's folder (DiscImage).
        {"image", nullptr, "OUT.iso",
         "Then write the disc as an ISO 9660 image (Joliet, Rock Ridge).",
         "folder preview json screenshot select", kMakingAlone},
        {"folder", nullptr, "OUT", "Then write the disc into a folder, for a USB stick.",
         "image preview json screenshot select", kMakingAlone},
        {"windows-program", nullptr, "PATH",
         "The Windows menu to add (default: dravixcd.exe beside this tool).", nullptr, nullptr,
         "image folder"},
        {"linux-program", nullptr, "PATH", "Also add this Linux menu, and autorun.sh to start it.",
         nullptr, nullptr, "image folder"},
        {"label", nullptr, "TEXT", "The disc's name (default: the disc folder's).", nullptr,
         nullptr, "image folder"},
        {"medium", nullptr, "MEDIUM", "cd (700 MB, the default), dvd, dvd-dl or usb.", nullptr,
         nullptr, "image folder"},
        {"force", nullptr, nullptr, "Write the image even when the checks found errors.", nullptr,
         nullptr, "image folder"},
        {"help", "h", nullptr, "Print this help.", nullptr, nullptr, nullptr,
         [](const QString& help) { return help; }},
        {"version", nullptr, nullptr, "Print the version and the commit it was built from.",
         nullptr, nullptr, nullptr,
         [](const QString&) { return QStringLiteral(DRAVIX_VERSION_LINE("dravixcd-check")); }},
    };
    return rows;
}

// Works in two passes: the left column is built for all rows first, because its widest entry sets
// where the descriptions start.
QString helpText(const QString& program, const std::vector<OptionRow>& rows) {
    QString name = QFileInfo(program).fileName();
    // argv[0] may be missing or empty; the usage line still needs a name.
    if (name.isEmpty()) name = QStringLiteral("dravixcd-check");
    QStringList left;
    for (const OptionRow& row : rows) {
        QString l =
            row.shortName ? dashed(QLatin1String(row.shortName)) + QStringLiteral(", ") : QString();
        l += dashed(QLatin1String(row.name));
        if (row.value) l += QLatin1Char(' ') + QLatin1String(row.value);
        left << l;
    }
    qsizetype width = 0;
    for (const QString& l : left) width = std::max(width, l.size());
    QString text = QStringLiteral("Usage: %1 [options] [APPFOLDER]\n\n").arg(name);
    text += QLatin1String(kAbout) + QStringLiteral("\n\nOptions:\n");
    // Both texts go into one arg() call, so a percent sign followed by a digit in a help text is
    // not taken for a place to fill.
    for (size_t i = 0; i < rows.size(); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(left[qsizetype(i)].leftJustified(width),
                         QString::fromUtf8(rows[i].help).simplified());
    text += QStringLiteral(
        "\nAPPFOLDER: the application folder, where CDIndex.inf is (default: the current "
        "folder).\n");
    return text;
}

// `given` holds names without dashes, in no particular order (they come from a hash); walking the
// rows instead makes the same mistake always give the same message. Conflicts are looked for in
// all rows before needs.
QString conflictIn(const std::vector<OptionRow>& rows, const QStringList& given) {
    const auto isGiven = [&](const QString& n) { return given.contains(n); };
    for (const OptionRow& row : rows) {
        if (!isGiven(QLatin1String(row.name))) continue;
        const QStringList conflicts = namesIn(row.conflicts);
        // A conflict needs to stand in one of the two rows only: for --json with --preview, the
        // json row lists nothing, and the preview row finds json later.
        if (std::any_of(conflicts.begin(), conflicts.end(), isGiven))
            return QString::fromUtf8(row.message);
    }
    for (const OptionRow& row : rows) {
        const QStringList needs = namesIn(row.needs);
        // One of the needed options is enough: --label passes with either --image or --folder.
        if (!isGiven(QLatin1String(row.name)) || needs.isEmpty() ||
            std::any_of(needs.begin(), needs.end(), isGiven))
            continue;
        // Said of every option that needs the same, given or not: the whole rule at once.
        QStringList alike;
        // Lists are equal only with the same names in the same order, so rows that share a need
        // must write it alike to be named together. --label alone thus gives a sentence that names
        // all five options that go with --image or --folder; --editor alone gives "--editor goes
        // with --preview".
        for (const OptionRow& other : rows)
            if (namesIn(other.needs) == needs) alike << QLatin1String(other.name);
        return QStringLiteral("%1 %2 with %3")
            .arg(listed(alike, " and "),
                 alike.size() == 1 ? QStringLiteral("goes") : QStringLiteral("go"),
                 listed(needs, " or "));
    }
    return QString();
}

namespace {

// The folder the check reads, or why it cannot be the application folder.
Result<QString> applicationFolder(const QStringList& rest, bool preview) {
    // Made absolute at once, so the messages show the whole path even when a relative one, or
    // none, was given.
    const QString folder = QDir(rest.isEmpty() ? QDir::currentPath() : rest.first()).absolutePath();
    const auto bad = [](const QString& message) {
        return Error{ErrorKind::NotFound, QString(), 0, message};
    };
    // Asked before the folder test below, which would also refuse a file but only say that it is
    // not a folder.
    if (const QFileInfo file(folder); file.isFile()) {
        // The file the author was editing, given in place of its folder.
        const QString name = file.fileName();
        // Null means some other file, which gets the general message; letter case is ignored, so
        // "cdindex.INF" still counts as the catalogue.
        const char* what = name.compare(QLatin1String(kCatalogueFileName), Qt::CaseInsensitive) == 0
                               ? "the catalogue"
                           : name.compare(QLatin1String(kSkinFileName), Qt::CaseInsensitive) == 0
                               ? "the skin"
                               : nullptr;
        return bad(what ? QStringLiteral("%1 is %2 itself, not its folder; give the folder that "
                                         "holds it: %3")
                              .arg(QDir::toNativeSeparators(folder), QLatin1String(what),
                                   QDir::toNativeSeparators(file.absolutePath()))
                        : QStringLiteral("%1 is a file, not a folder; give the application "
                                         "folder, where CDIndex.inf is")
                              .arg(QDir::toNativeSeparators(folder)));
    }
    if (!QFileInfo(folder).isDir())
        return bad(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));
    // Only a catalogue found further down is refused here. A folder with none in it or below it is
    // still returned as the application folder. `preview` changes nothing but the command
    // suggested.
    if (const QString below = applicationFolderBelow(folder); !below.isEmpty())
        return bad(QStringLiteral("%1 holds no CDIndex.inf, but %2 does: that is the "
                                  "application folder. Run:\n  dravixcd-check%3%2")
                       .arg(QDir::toNativeSeparators(folder), below,
                            preview ? QStringLiteral(" --preview ") : QStringLiteral(" ")));
    return folder;
}

Error badUse(const QString& message) {
    return {ErrorKind::Malformed, QString(), 0, message};
}

}  // namespace

// Every check on the options comes before the folder is judged, so a wrong option is reported even
// when the folder is wrong too.
Result<CommandLine> readCommandLine(const QStringList& arguments) {
    const std::vector<OptionRow>& rows = optionRows();
    // Built before parsing because both an answer and the message for too many folders use it.
    // value(0) gives an empty string for an empty list, and helpText() then uses its own default
    // name.
    const QString help = helpText(arguments.value(0), rows);
    QCommandLineParser parser;
    for (const OptionRow& row : rows) {
        QStringList names{QLatin1String(row.name)};
        if (row.shortName) names.prepend(QLatin1String(row.shortName));
#ifdef _WIN32
        // Windows programs answer "-?" with their help, as Qt's own help option did here.
        if (row.answer && qstrcmp(row.name, "help") == 0) names << QStringLiteral("?");
#endif
        // The empty value name is what tells Qt that the option takes no value; with a name, the
        // parser demands one.
        parser.addOption(QCommandLineOption(names, QString::fromUtf8(row.help),
                                            row.value ? QLatin1String(row.value) : QString()));
    }
    // parse() only reports a failure, where process() would print and end the program itself; the
    // caller keeps control of the wording and the exit status.
    if (!parser.parse(arguments))
        return badUse(parser.errorText() + QStringLiteral(" (--help lists the options)"));
    CommandLine line;
    for (const OptionRow& row : rows) {
        const QString name = QLatin1String(row.name);
        if (!parser.isSet(name)) continue;
        // Returns before the conflict and folder checks, so "--help --json --preview" still prints
        // the help. Only a syntax error, such as an unknown option, comes ahead of it.
        if (row.answer) return CommandLine{row.answer(help), {}, {}, {}};
        // Asked for, even empty ("--search ''"): not the same as not given.
        const QString v = row.value ? parser.value(name) : QString();
        // A null value is stored as an empty one, because value() returns a null string for an
        // option that is not in the hash: null keeps meaning "not given", as for the search text
        // in Options.
        line.values.insert(name, v.isNull() ? QStringLiteral("") : v);
    }
    const QStringList rest = parser.positionalArguments();
    // The help's last newline is cut off, so this message ends without one, like the others.
    if (rest.size() > 1)
        return badUse(QStringLiteral("give at most one APPFOLDER\n\n") + help.chopped(1));
    if (const QString conflict = conflictIn(rows, line.values.keys()); !conflict.isEmpty())
        return badUse(conflict);
    // "--search Menu": the folder was taken for the text, and the current folder for the disc.
    if (const QString query = line.value("search");
        rest.isEmpty() && !query.isEmpty() && QFileInfo(query).isDir() &&
        holdsCatalogue(QDir::toNativeSeparators(QFileInfo(query).absoluteFilePath())))
        return badUse(QStringLiteral("--search: the text to search for is missing: %1 is the "
                                     "application folder, taken as the text. Run:\n  "
                                     "dravixcd-check --search \"TEXT\" %1")
                          .arg(QDir::toNativeSeparators(query)));
    // Without --medium, --folder means a stick and everything else a CD; a --medium given wins
    // over both. The value is set even when no disc is made.
    const std::optional<Medium> medium = mediumNamed(
        line.isSet("medium") ? line.value("medium")
                             : QString::fromLatin1(line.isSet("folder") ? "usb" : "cd"));
    if (!medium)
        return badUse(QStringLiteral("--medium: cd, dvd, dvd-dl or usb, not \"%1\"")
                          .arg(line.value("medium")));
    line.medium = *medium;
    // `line` is filled step by step but returned only from the end, so a caller that gets a
    // CommandLine without an answer can rely on its folder and medium being set.
    Result<QString> folder = applicationFolder(rest, line.isSet("preview"));
    if (!folder) return folder.error();
    line.folder = *folder;
    line.folderGiven = !rest.isEmpty();
    return line;
}

}  // namespace dravix::check
