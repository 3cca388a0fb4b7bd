#include "tools/check/CheckRun.h"

#include <QDir>
#include <QJsonArray>
#include <QTreeWidget>
#include <algorithm>

#include "catalogue/Catalogue.h"
#include "common/Picture.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "ui/ContentTree.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/PictureControl.h"
#include "ui/TextLabel.h"
#include "ui/UnitMain.h"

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

static QJsonObject nodeJson(const TfrmMain& window, const QTreeWidgetItem* item) {
    QJsonObject o;
    o["text"] = item->text(0);
    o["image"] = item->data(0, CatalogueNode::kImageIndexRole).toInt();
    o["selectedImage"] = item->data(0, CatalogueNode::kSelectedImageIndexRole).toInt();
    if (const TMyRec* r = recordOf(item)) {
        o["record"] =
            QJsonObject{{"Naslov", r->Naslov},     {"Opis", r->Opis},
                        {"Ocjena", r->Ocjena},     {"CMDPath", r->CMDPath},
                        {"CMDParam", r->CMDParam}, {"picture", pictureJson(window.pictureOf(*r))}};
    } else {
        o["record"] = QJsonValue::Null;
    }
    QJsonArray children;
    for (int i = 0; i < item->childCount(); ++i) children.append(nodeJson(window, item->child(i)));
    o["children"] = children;
    return o;
}

QJsonArray treeJson(const TfrmMain& window) {
    QJsonArray a;
    const QTreeWidget& tree = *window.TreeView1;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        a.append(nodeJson(window, tree.topLevelItem(i)));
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

namespace {

QJsonObject controlJson(QWidget* w) {
    QJsonObject o{{"left", w->x()},
                  {"top", w->y()},
                  {"width", w->width()},
                  {"height", w->height()},
                  {"visible", !w->isHidden()}};
    if (auto* pic = qobject_cast<PictureControl*>(w)) {
        o["stretch"] = pic->stretch();
        o["autoSize"] = pic->autoSize();
        const Picture& p = pic->picture();
        o["picture"] =
            p.isEmpty() ? QJsonValue(QJsonValue::Null)
                        : QJsonObject{{"width", p.size().width()}, {"height", p.size().height()}};
    }
    return o;
}

QString widgetText(QWidget* w) {
    if (auto* label = qobject_cast<TextLabel*>(w)) return label->text();
    if (auto* memo = qobject_cast<MemoControl*>(w)) return memo->text();
    return QString();
}

// The menu finds damage in a picture's data only when it draws it (a JPEG is not even decoded
// before); the author hears of it now.
void checkPictureData(const TfrmMain& window, QTreeWidgetItem* item, const IniFile& catalogue,
                      DiagnosticSink& sink) {
    const TMyRec* r = recordOf(item);
    if (const Picture picture = r ? window.pictureOf(*r) : Picture(); !picture.isEmpty()) {
        Error error;
        const bool banner = r->Naslov.isEmpty() && r->Opis.isEmpty() && r->CMDPath.isEmpty() &&
                            r->CMDParam.isEmpty() && item->childCount() > 0;
        picture.render(TfrmMain::kPictureBoxSize, true, &error);
        if (!error.message.isEmpty()) {
            const int line =
                banner ? 0 : catalogue.readValue(item->text(0), QStringLiteral("PicPath")).line;
            sink.error(catalogue.fileName(), line,
                       QStringLiteral("picture \"%1\" of \"%2\": damaged image data: %3")
                           .arg(picture.sourceFile(), item->text(0), error.message));
        }
    }
    for (int i = 0; i < item->childCount(); ++i)
        checkPictureData(window, item->child(i), catalogue, sink);
}

}  // namespace

Report run(const Options& options) {
    Report report;
    DiagnosticSink sink;
    QJsonArray caught;
    setCaughtErrorHook([&caught](const CaughtError& e) {
        caught.append(QJsonObject{{"handler", e.handler}, {"message", e.message}});
    });
    installFontSubstitutions();

    // The same window the menu builds, on the same folder, with a sink to hear what it passes
    // over in silence.
    const QString exePath = QDir(options.appFolder).filePath(QStringLiteral("dravixcd"));
    TfrmMain window(exePath, &sink, PictureReading::DuringFill);
    window.runShowStep();
    if (const IniFile* catalogue = window.catalogue()) {
        for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i)
            checkPictureData(window, window.TreeView1->topLevelItem(i), *catalogue, sink);
    }
    // The pass stops at the first broken skin value; the author wants to hear of all of them.
    // What the pass already told is not told twice (the sink drops repeats).
    for (const Diagnostic& d : checkSkinFile(window.appPath())) sink.report(d);

    QJsonObject details;
    if (!options.select.isEmpty()) {
        if (QTreeWidgetItem* node =
                findNode(*window.TreeView1, options.select.split(QLatin1Char('/')))) {
            // Opened down to the node, as a person would have opened it to select it.
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
            window.TreeView1->setCurrentItem(node);
            for (const char* name : {"lblNaslov", "lblOcjena", "lblOpis", "lblTitleOcjena",
                                     "lblDEBUG", "lblCMDPath", "lblParam", "memOpis"}) {
                QWidget* w = window.controls().find(QString::fromLatin1(name));
                details[QString::fromLatin1(name)] =
                    QJsonObject{{"text", widgetText(w)}, {"visible", !w->isHidden()}};
            }
            const Picture& p = window.imgPicture->picture();
            details["imgPicture"] = p.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                : QJsonObject{{"width", p.size().width()},
                                                              {"height", p.size().height()}};
        } else {
            report.usageErrors << QStringLiteral("--select: no node \"%1\"").arg(options.select);
        }
    }
    if (!options.screenshot.isEmpty()) {
        const QImage shot = window.grab().toImage();
        if (window.imgPicture->drawError())
            sink.error(window.catalogue() ? window.catalogue()->fileName() : QString(), 0,
                       QStringLiteral("selected picture: %1")
                           .arg(window.imgPicture->drawError()->message));
        if (!shot.save(options.screenshot, "PNG"))
            report.usageErrors << QStringLiteral("cannot write %1").arg(options.screenshot);
    }
    setCaughtErrorHook({});

    // Authors open the files in their own system's form.
    report.diagnostics = sink.items();
    for (Diagnostic& d : report.diagnostics) d.file = platform::toNative(d.file);

    QJsonObject controls;
    for (QWidget* w : window.controls().inOrder()) controls[w->objectName()] = controlJson(w);
    const StartupInfo& s = window.startupInfo();
    const std::optional<CaughtError>& ended = s.createError ? s.createError : s.skinError;

    report.json["appFolder"] = window.appPath();
    report.json["catalogue"] = platform::toNative(catalogueFilePath(window.appPath()));
    report.json["tree"] = treeJson(window);
    report.json["controls"] = controls;
    if (!options.select.isEmpty()) report.json["details"] = details;
    report.json["startup"] =
        QJsonObject{{"catalogueOpened", s.catalogueOpened},
                    {"error", ended ? QJsonValue(ended->message) : QJsonValue(QJsonValue::Null)}};
    report.json["caught"] = caught;
    report.json["diagnostics"] = diagnosticsJson(report.diagnostics);
    return report;
}

}  // namespace dravix::check
