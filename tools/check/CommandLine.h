#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/Error.h"
#include "tools/check/DiscImage.h"

namespace dravix::check {

// One option of the tool: everything the command line, its checks and the help know of it.
struct OptionRow {
    const char* name;       // "json": given as --json
    const char* shortName;  // "h": also -h; null for none
    const char* value;      // the value's name in the help ("FILE"); null: the option takes none
    const char* help;
    const char* conflicts = nullptr;  // options it cannot go with, separated by spaces
    const char* message = nullptr;    // what the tool says when it meets one of them
    const char* needs = nullptr;      // options of which one must be given with it
    // An option that answers alone (--help): given, the tool prints this and does nothing else.
    QString (*answer)(const QString& help) = nullptr;
};

// The tool's options, in the order the help lists them.
const std::vector<OptionRow>& optionRows();

// The command line as read: what was given, and the application folder.
struct CommandLine {
    QString answer;                  // printed alone, with exit status 0 (--help)
    QHash<QString, QString> values;  // option name -> its value ("" for one that takes none)
    QString folder;                  // APPFOLDER, absolute (native)
    bool folderGiven = false;        // false: the current folder, APPFOLDER left out
    Medium medium = Medium::Cd;

    bool isSet(const char* name) const { return values.contains(QLatin1String(name)); }
    QString value(const char* name) const { return values.value(QLatin1String(name)); }
    bool making() const { return isSet("image") || isSet("folder"); }
};

// The help under the name the tool was started by (`program`: argv[0]), one line per row.
QString helpText(const QString& program, const std::vector<OptionRow>& rows);

// What goes wrong when these options are given together ("--preview opens the menu; ..."),
// by the rows' conflicts and needs, in the rows' order; empty when nothing does.
QString conflictIn(const std::vector<OptionRow>& rows, const QStringList& given);

// The whole command line (`arguments[0]` the program) read by the table: the values, or the
// words for a bad use (exit status 2) after "dravixcd-check: ".
Result<CommandLine> readCommandLine(const QStringList& arguments);

}  // namespace dravix::check
