#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "common/Error.h"

class QTreeWidget;

namespace dravix {
class Picture;
class TfrmMain;
}  // namespace dravix

namespace dravix::check {

struct Options {
    QString appFolder;   // native path
    QString select;      // "Group/Sub/Item" or empty
    QString screenshot;  // PNG file to write, or empty
};

struct Report {
    std::vector<Diagnostic> diagnostics;
    QStringList usageErrors;  // --select naming no node, a screenshot that cannot be written
    QJsonObject json;

    QStringList problemLines() const;
    int problemCount() const { return int(diagnostics.size()); }
};

Report run(const Options& options);

// Pieces of the JSON form, shared with the tests.
QJsonValue pictureJson(const Picture& picture);
QJsonArray treeJson(const TfrmMain& window);

}  // namespace dravix::check
