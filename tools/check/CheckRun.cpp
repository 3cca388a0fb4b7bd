#include "tools/check/CheckRun.h"

#include <QDir>
#include <QJsonArray>
#include <QTreeWidget>

#include "catalogue/Catalogue.h"
#include "common/Picture.h"
#include "platform/NativePath.h"

namespace dravix::check {

QStringList Report::problemLines() const {
    QStringList lines;
    for (const Diagnostic& d : diagnostics) lines << d.format();
    return lines;
}

QJsonValue pictureJson(const Picture& picture) {
    if (picture.isEmpty()) return QJsonValue::Null;
    return QJsonObject{{"file", picture.sourceFile()},
                       {"format", pictureFormatName(picture.format())},
                       {"width", picture.size().width()},
                       {"height", picture.size().height()}};
}

static QJsonObject nodeJson(const QTreeWidgetItem* item) {
    QJsonObject o;
    o["text"] = item->text(0);
    o["image"] = item->data(0, CatalogueNode::kImageIndexRole).toInt();
    o["selectedImage"] = item->data(0, CatalogueNode::kSelectedImageIndexRole).toInt();
    if (const TMyRec* r = recordOf(item)) {
        o["record"] = QJsonObject{{"Naslov", r->Naslov},   {"Opis", r->Opis},
                                  {"Ocjena", r->Ocjena},   {"CMDPath", r->CMDPath},
                                  {"CMDParam", r->CMDParam}, {"picture", pictureJson(r->pPicture)}};
    } else {
        o["record"] = QJsonValue::Null;
    }
    QJsonArray children;
    for (int i = 0; i < item->childCount(); ++i) children.append(nodeJson(item->child(i)));
    o["children"] = children;
    return o;
}

QJsonArray treeJson(const QTreeWidget& tree) {
    QJsonArray a;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) a.append(nodeJson(tree.topLevelItem(i)));
    return a;
}

static QJsonArray diagnosticsJson(const std::vector<Diagnostic>& items) {
    QJsonArray a;
    for (const Diagnostic& d : items)
        a.append(QJsonObject{{"file", d.file},
                             {"line", d.line},
                             {"severity", d.severity == Severity::Error ? "error" : "warning"},
                             {"message", d.message}});
    return a;
}

Report run(const Options& options) {
    Report report;
    DiagnosticSink sink;
    const QString appPath = platform::catalogueFormOf(QDir::cleanPath(options.appFolder));
    const IniFile catalogue(appPath + QStringLiteral("\\CDIndex.inf"));
    QTreeWidget tree;
    FillContext context;
    context.appPath = appPath;
    context.catalogue = &catalogue;
    context.sink = &sink;
    FillTreeView(&tree, context);

    // Authors open the files in their own system's form.
    report.diagnostics = sink.items();
    for (Diagnostic& d : report.diagnostics) d.file = platform::toNative(d.file);
    report.json["appFolder"] = appPath;
    report.json["catalogue"] = platform::toNative(catalogue.fileName());
    report.json["tree"] = treeJson(tree);
    report.json["diagnostics"] = diagnosticsJson(report.diagnostics);
    return report;
}

}  // namespace dravix::check
