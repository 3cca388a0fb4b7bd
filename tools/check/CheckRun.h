#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/Error.h"
#include "tools/check/NamedPaths.h"

namespace dravix {
class Picture;
class TfrmMain;
}  // namespace dravix

namespace dravix::check {

struct Options {
    QString appFolder;   // native path
    QString select;      // "Group/Sub/Item" or empty
    QString screenshot;  // .png or .jpg (.jpeg) file to write, in the format its name says; or empty
    bool verbose = false;  // notes are listed, not only counted
    QString search;      // a query for the search page (null: no search)
    bool making = false;  // a disc is made after the check: the report names what it must hold
};

struct Report {
    std::vector<Diagnostic> diagnostics;  // errors, warnings and notes, in file order
    QStringList usageErrors;  // --select naming no node, a screenshot that cannot be written
    // With --search: what the menu's search page lists, in its order, one line each.
    QStringList searchResults;
    QJsonObject json;
    // One line after the problems: what the disc holds, and what the menu reads from it before
    // its window shows and in all.
    QString summary;
    // Every path the catalogue and the skin name, resolved from `appPath` (catalogue form):
    // what the disc, when made, must hold.
    std::vector<NamedPath> namedPaths;
    QString appPath;

    // With --search: the line that counts the results, then the first kShownResults of them and
    // how many more, or all of them.
    static constexpr int kShownResults = 20;
    QStringList searchLines(const QString& query, bool all) const;

    // Errors and warnings, and notes when asked for; a few of each kind, then how many more.
    QStringList problemLines(bool withNotes = false) const;
    int problemCount() const;  // errors and warnings: what makes the check fail
};

Report run(const Options& options);

// Whether `nativeFolder` holds CDIndex.inf, in any letter case, as the menu finds it.
bool holdsCatalogue(const QString& nativeFolder);

// When `folder` (native) holds no catalogue but a folder below it does (two levels at most):
// that folder, the application folder the author most likely meant. Empty otherwise.
QString applicationFolderBelow(const QString& folder);

// Pieces of the JSON form, shared with the tests.
QJsonValue pictureJson(const Picture& picture);
QJsonArray treeJson(const TfrmMain& window);

}  // namespace dravix::check
