#include "tools/check/CheckRun.h"

#include "tools/check/Listing.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "catalogue/Catalogue.h"
#include "common/Paths.h"
#include "common/Picture.h"
#include "platform/FileFetch.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "ui/ContentTree.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/PictureControl.h"
#include "ui/TextLabel.h"
#include "ui/UnitMain.h"

namespace dravix::check {

QStringList Report::problemLines(bool withNotes) const {
    return listedLines(diagnostics, withNotes);
}

int Report::problemCount() const {
    return int(std::count_if(diagnostics.begin(), diagnostics.end(),
                             [](const Diagnostic& d) { return d.severity != Severity::Note; }));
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
                             {"severity", severityName(d.severity)},
                             {"message", d.message}});
    return a;
}

const QString kCatalogueName = QString::fromLatin1(kCatalogueFileName);

static bool holdsCatalogue(const QString& nativeFolder) {
    // Found as the menu finds it: in any letter case.
    return platform::lookupNative(platform::catalogueFormOf(nativeFolder) + QLatin1Char('\\') +
                                  kCatalogueName)
        .exists;
}

QString applicationFolderBelow(const QString& folder) {
    if (holdsCatalogue(folder)) return QString();
    QStringList level{folder};
    for (int depth = 0; depth < 2; ++depth) {
        QStringList next;
        for (const QString& f : level) {
            const QStringList subfolders =
                QDir(f).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& s : subfolders) {
                const QString path = QDir(f).filePath(s);
                if (holdsCatalogue(path)) return QDir::toNativeSeparators(path);
                next << path;
            }
        }
        level = next;
    }
    return QString();
}

namespace {

// What a tool needs to know of a control without knowing the layout's names.
QString roleOf(const TfrmMain& window, QWidget* w) {
    if (w == window.cmdTitleBar) return QStringLiteral("title bar");
    if (auto* pic = qobject_cast<PictureControl*>(w))
        return pic->cursor().shape() == Qt::PointingHandCursor ? QStringLiteral("button")
                                                               : QStringLiteral("picture");
    if (qobject_cast<QPushButton*>(w)) return QStringLiteral("button");
    if (qobject_cast<TextLabel*>(w)) return QStringLiteral("label");
    if (qobject_cast<ContentTree*>(w)) return QStringLiteral("tree");
    if (qobject_cast<MemoControl*>(w)) return QStringLiteral("memo");
    if (qobject_cast<PanelControl*>(w)) return QStringLiteral("panel");
    if (qobject_cast<PageControl*>(w)) return QStringLiteral("pages");
    if (qobject_cast<PageControl*>(w->parentWidget())) return QStringLiteral("page");
    return QStringLiteral("media player");
}

QJsonObject controlJson(const TfrmMain& window, QWidget* w) {
    QJsonObject o{
        {"role", roleOf(window, w)}, {"left", w->x()},        {"top", w->y()},
        {"width", w->width()},       {"height", w->height()}, {"visible", !w->isHidden()}};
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

// A node of the tree with the catalogue section it came from, found by following the key lists
// as the walk did: the children of a root or subgroup section are its keys but ".PicPath", in
// order; a key with "!" is a subgroup, any other a group whose keys are its items.
struct NodeSource {
    QTreeWidgetItem* node;
    enum Kind { Group, Subgroup, Item } kind;
    QString section;  // the group's or subgroup's own section, or the item's
};

const QString kBannerKey = QStringLiteral(".PicPath");

void collectSources(const IniFile& ini, QTreeWidgetItem* parent, QTreeWidget* tree,
                    const QString& section, int depth, std::vector<NodeSource>& out) {
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int i = 0;
    for (const QString& key : ini.readSection(section)) {
        if (key == kBannerKey) continue;
        if (i >= count) return;  // the walk stopped at one of its limits
        QTreeWidgetItem* node = parent ? parent->child(i) : tree->topLevelItem(i);
        ++i;
        // Past a key the walk left out (at its limit for repeats) nodes and keys part ways.
        const bool subgroup = key.startsWith(QLatin1Char('!'));
        if (node->text(0) != (subgroup ? key.mid(1) : key)) return;
        if (subgroup) {
            out.push_back({node, NodeSource::Subgroup, key});
            if (depth < kMaxSubgroupDepth) collectSources(ini, node, tree, key, depth + 1, out);
            continue;
        }
        out.push_back({node, NodeSource::Group, key});
        for (int k = 0; k < node->childCount(); ++k)
            out.push_back({node->child(k), NodeSource::Item, node->child(k)->text(0)});
    }
}

// Where a value came from, for a message about it.
struct Written {
    QString section, key, text;
    int line = 0;
};

Written pictureValue(const IniFile& ini, const NodeSource& s) {
    const QString key = s.kind == NodeSource::Item ? QStringLiteral("PicPath") : kBannerKey;
    const IniFile::Value v = ini.readValue(s.section, key);
    return {s.section, key, v.text, v.line};
}

QString pictureBase(const QString& appPath, const NodeSource& s) {
    return s.kind == NodeSource::Item ? contentRoot(appPath) : appPath;
}

class SeenCheck {
  public:
    SeenCheck(const TfrmMain& w, const IniFile& ini, DiagnosticSink& sink)
        : w_(w), ini_(ini), sink_(sink) {}

    void check(const NodeSource& s) {
        const TMyRec* r = recordOf(s.node);
        if (!r) return;
        if (s.kind == NodeSource::Item) {
            checkWidth(s.section, QStringLiteral("Naslov"), QStringLiteral("title"),
                       "title ends in \"…\"|titles end in \"…\"", r->Naslov, *w_.lblNaslov);
            checkWidth(s.section, QStringLiteral("Ocjena"), QStringLiteral("rating"),
                       "rating ends in \"…\"|ratings end in \"…\"", r->Ocjena, *w_.lblOcjena);
            checkHeight(s.section, r->Opis);
            checkLineBreaks(s.section, r->Opis);
        }
        if (const Picture picture = w_.pictureOf(*r); !picture.isEmpty()) checkPicture(s, picture);
    }

  private:
    void warn(const QString& section, const QString& key, const QString& message) {
        sink_.warning(ini_.fileName(), ini_.readValue(section, key).line,
                      QStringLiteral("[%1] %2: %3").arg(section, key, message));
    }
    // What the person sees as the author most likely meant it: counted, listed on request.
    void note(const QString& section, const QString& key, const char* kind,
              const QString& message) {
        sink_.note(ini_.fileName(), ini_.readValue(section, key).line, QString::fromUtf8(kind),
                   QStringLiteral("[%1] %2: %3").arg(section, key, message));
    }

    void checkWidth(const QString& section, const QString& key, const QString& what,
                    const char* kind, const QString& text, const TextLabel& label) {
        const int need = label.neededSize(text).width();
        if (need <= label.width()) return;
        note(section, key, kind,
             QStringLiteral("the %1 is %2 pixels wide, but its label shows %3: the end is cut "
                            "off with \"…\" and shows whole as a tip; shorten it if that is not "
                            "what you want")
                 .arg(what)
                 .arg(need)
                 .arg(label.width()));
    }

    // "<BR>" starts a new line only in capitals; any other spelling stays on the screen.
    void checkLineBreaks(const QString& section, const QString& description) {
        static const QRegularExpression br(QStringLiteral("<br\\s*/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
        QStringList seen;
        for (auto m = br.globalMatch(description); m.hasNext();) {
            const QString found = m.next().captured(0);
            if (found != QLatin1String("<BR>") && !seen.contains(found)) seen << found;
        }
        if (seen.isEmpty()) return;
        QStringList quoted;
        for (const QString& f : seen) quoted << QLatin1Char('"') + f + QLatin1Char('"');
        warn(section, QStringLiteral("Opis"),
             QStringLiteral("%1 shows as written, because only \"<BR>\", exactly so in capitals, "
                            "starts a new line; write \"<BR>\"")
                 .arg(quoted.join(QStringLiteral(", "))));
    }

    void checkHeight(const QString& section, const QString& description) {
        const TextLabel& label = *w_.lblOpis;
        const int need = label.neededSize(description).height();
        if (need <= label.height()) return;
        const int line = std::max(1, QFontMetrics(label.font()).lineSpacing());
        note(section, QStringLiteral("Opis"), "description scrolls|descriptions scroll",
             QStringLiteral("the description takes %1 lines, but its box shows %2 (%3 pixels "
                            "high): the rest shows when scrolled")
                 .arg((need + line - 1) / line)
                 .arg(label.height() / line)
                 .arg(label.height()));
    }

    void checkPicture(const NodeSource& s, const Picture& picture) {
        if (picture.drawsAtOwnSize()) return;  // icons keep their size and shape
        const QSize box = w_.imgPicture->size();
        const QSize size = picture.size();
        if (size.isEmpty() || box.isEmpty()) return;
        const Written v = pictureValue(ini_, s);
        // One arg() for all: a value holding "%2" must come out as written.
        const QString named =
            QStringLiteral("picture \"%1\" is %2 × %3")
                .arg(v.text, QString::number(size.width()), QString::number(size.height()));
        const QString boxSize = QStringLiteral("%1 × %2").arg(box.width()).arg(box.height());
        const double sx = double(box.width()) / size.width();
        const double sy = double(box.height()) / size.height();
        const double change = std::max(sx, sy) / std::min(sx, sy) - 1;
        if (change > kMaxShapeChange) {
            warn(v.section, v.key,
                 QStringLiteral("%1, and the picture box stretches it to %2, changing its shape "
                                "by %3 %: crop it to the box's shape")
                     .arg(named, boxSize, QString::number(std::lround(change * 100))));
        }
        const bool vector =
            picture.format() == PictureFormat::Wmf || picture.format() == PictureFormat::Emf;
        if (!vector && (sx > kMaxEnlargement || sy > kMaxEnlargement)) {
            warn(v.section, v.key,
                 QStringLiteral("%1, much smaller than the %2 picture box: stretched to fill it, "
                                "it looks blurry; use a picture of %2")
                     .arg(named, boxSize));
        }
    }

    // A picture whose sides the box scales by more than 10 % apart looks squashed; one enlarged
    // more than 2.5 times looks blurry.
    static constexpr double kMaxShapeChange = 0.10;
    static constexpr double kMaxEnlargement = 2.5;

    const TfrmMain& w_;
    const IniFile& ini_;
    DiagnosticSink& sink_;
};

// The menu finds damage in a picture's data only when it draws it (a JPEG is not even decoded
// before); the author hears of it now, at every value that names it. A picture file named many
// times is loaded once, and drawn here once.
void checkPictureData(const TfrmMain& window, const NodeSource& s, const IniFile& ini,
                      const QString& appPath, DiagnosticSink& sink,
                      QHash<const Picture::Data*, QString>& drawn,
                      QSet<const Picture::Data*>& cutShort) {
    const TMyRec* r = recordOf(s.node);
    const Picture picture = r ? window.pictureOf(*r) : Picture();
    if (picture.isEmpty()) return;
    auto known = drawn.constFind(picture.data());
    if (known == drawn.cend()) {
        Error error;
        picture.render(TfrmMain::kPictureBoxSize, true, &error);
        known = drawn.insert(picture.data(), error.message);
        if (error.kind == ErrorKind::Truncated && !error.message.isEmpty())
            cutShort.insert(picture.data());
    }
    const QString& damage = *known;
    if (damage.isEmpty()) return;
    const Written v = pictureValue(ini, s);
    sink.error(
        ini.fileName(), v.line,
        QStringLiteral("[%1] %2: picture %3 cannot be drawn whole: %4; %5")
            .arg(v.section, v.key,
                 writtenAndLookedFor(v.text, joinPath(pictureBase(appPath, s), v.text)), damage,
                 cutShort.contains(picture.data())
                     ? QStringLiteral("the file is cut short, and the menu leaves the picture "
                                      "out; copy it onto the disc again, or save it again from "
                                      "its original")
                     : QStringLiteral("the menu draws what it can of it; save it again from "
                                      "its original")));
}

// Follows node texts level by level; at the level where a text names no node, says which
// names are there.
QTreeWidgetItem* selectPath(QTreeWidget& tree, const QStringList& texts, QString* why) {
    QTreeWidgetItem* found = nullptr;
    for (const QString& text : texts) {
        const int n = found ? found->childCount() : tree.topLevelItemCount();
        QStringList there;
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = found ? found->child(i) : tree.topLevelItem(i);
            if (c->text(0) == text) next = c;
            there << QLatin1Char('"') + c->text(0) + QLatin1Char('"');
        }
        if (!next) {
            const QString where = found ? QStringLiteral("under \"%1\"").arg(found->text(0))
                                        : QStringLiteral("at the top of the tree");
            *why = n == 0 ? QStringLiteral("--select: no node \"%1\" %2, which holds nothing")
                                .arg(text, where)
                          : QStringLiteral("--select: no node \"%1\" %2; there are: %3")
                                .arg(text, where, there.join(QStringLiteral(", ")));
            return nullptr;
        }
        found = next;
    }
    return found;
}

// Only what the menu can read counts: a folder or a file it may not read gives it nothing.
qint64 fileSize(const QString& cataloguePath) {
    const platform::NativeLookup found = platform::lookupNative(cataloguePath);
    const QFileInfo info(found.path);
    return found.exists && info.isFile() && info.isReadable() ? info.size() : 0;
}

QString countOf(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// What the disc holds and what the menu reads from it: before its window shows, the two INI
// files and the skin's pictures; after, in the background, every picture the catalogue names.
// Each file counts once.
QString summaryLine(const TfrmMain& window, const std::vector<NodeSource>& sources,
                    const std::vector<Diagnostic>& problems, bool verbose) {
    qint64 groups = 0, items = 0;
    QSet<QString> pictures, skinPictures;  // item pictures and banners; the skin's
    for (const NodeSource& s : sources) {
        (s.kind == NodeSource::Item ? items : groups) += 1;
        if (const TMyRec* r = recordOf(s.node); r && !window.pictureOf(*r).isEmpty())
            pictures.insert(window.pictureOf(*r).sourceFile());
    }
    for (QWidget* w : window.controls().inOrder()) {
        auto* pic = qobject_cast<PictureControl*>(w);
        // Built-in pictures come from the program itself, not from the disc.
        if (pic && !pic->picture().isEmpty() &&
            !pic->picture().sourceFile().startsWith(QLatin1Char(':')))
            skinPictures.insert(pic->picture().sourceFile());
    }
    const bool catalogueRead = window.catalogue() && window.catalogue()->fileExists();
    qint64 beforeWindow = (catalogueRead ? fileSize(catalogueFilePath(window.appPath())) : 0) +
                          fileSize(skinFilePath(window.appPath()));
    for (const QString& p : skinPictures) beforeWindow += fileSize(p);
    qint64 inAll = beforeWindow;
    for (const QString& p : pictures)
        if (!skinPictures.contains(p)) inAll += fileSize(p);

    QString notes = noteCounts(problems);
    if (!notes.isEmpty())
        notes = QStringLiteral("; ") + notes +
                (verbose ? QStringLiteral(" (notes, listed above)")
                         : QStringLiteral(" (notes: --verbose lists them)"));
    QString line =
        QStringLiteral("%1: %2, %3, %4%5; the menu reads %6 before its window shows, %7 in all")
            .arg(verdict(problems), countOf(groups, "group", "groups"),
                 countOf(items, "item", "items"),
                 countOf((pictures | skinPictures).size(), "picture", "pictures"), notes,
                 countOf(beforeWindow, "byte", "bytes"), countOf(inAll, "byte", "bytes"));
    // The pictures were then read on the tool's own thread: a drive holding a read up would
    // have held the tool up with it.
    if (platform::fileFetchersFellBack())
        line += QStringLiteral(
            "; no reading helper could be started, so the tool read the "
            "disc itself");
    return line;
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
    std::vector<NodeSource> sources;
    if (const IniFile* catalogue = window.catalogue()) {
        collectSources(*catalogue, nullptr, window.TreeView1, QStringLiteral("Grupa"), 0, sources);
        SeenCheck seen(window, *catalogue, sink);
        QHash<const Picture::Data*, QString> drawn;
        QSet<const Picture::Data*> cutShort;
        for (const NodeSource& s : sources) {
            checkPictureData(window, s, *catalogue, window.appPath(), sink, drawn, cutShort);
            seen.check(s);
        }
    }
    // The pass stops at the first broken skin value; the author wants to hear of all of them.
    // What the pass already told is not told twice (the sink drops repeats).
    for (const Diagnostic& d : checkSkinFile(window.appPath())) sink.report(d);

    QJsonObject details;
    bool selected = true;
    if (!options.select.isEmpty()) {
        QString why;
        if (QTreeWidgetItem* node =
                selectPath(*window.TreeView1, options.select.split(QLatin1Char('/')), &why)) {
            // Opened down to the node, as a person would have opened it to select it.
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
            window.TreeView1->setCurrentItem(node);
            // As the tree does when a person moves to a node: the window is not on a screen,
            // so the view would not follow the selection by itself.
            window.TreeView1->scrollToItem(node);
            const QRect row = window.TreeView1->visualItemRect(node);
            details["selectedShown"] =
                !row.isEmpty() && window.TreeView1->viewport()->rect().contains(row);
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
            selected = false;
            report.usageErrors << why;
        }
    }
    // A picture of something else than what was asked for would mislead: none at all then.
    if (!options.screenshot.isEmpty() && selected) {
        const QImage shot = window.grab().toImage();
        const auto shown = std::find_if(sources.begin(), sources.end(), [&](const NodeSource& n) {
            return n.node == window.TreeView1->currentItem();
        });
        if (window.imgPicture->drawError() && shown != sources.end()) {
            const Written v = pictureValue(*window.catalogue(), *shown);
            sink.error(window.catalogue()->fileName(), v.line,
                       QStringLiteral("[%1] %2: picture \"%3\" as drawn: %4")
                           .arg(v.section, v.key, v.text, window.imgPicture->drawError()->message));
        }
        if (!shot.save(options.screenshot, "PNG"))
            report.usageErrors << QStringLiteral("cannot write %1").arg(options.screenshot);
    }
    setCaughtErrorHook({});

    // Authors open the files in their own system's form.
    report.diagnostics = sink.items();
    for (Diagnostic& d : report.diagnostics) d.file = platform::toNative(d.file);
    // In the order the author reads the files: the walk, the checks after it and the skin pass
    // each report as they go.
    std::stable_sort(report.diagnostics.begin(), report.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return std::pair(a.file, a.line) < std::pair(b.file, b.line);
                     });
    report.summary = summaryLine(window, sources, report.diagnostics, options.verbose);

    QJsonObject controls;
    for (QWidget* w : window.controls().inOrder())
        controls[w->objectName()] = controlJson(window, w);
    const StartupInfo& s = window.startupInfo();
    const std::optional<CaughtError>& ended = s.createError ? s.createError : s.skinError;

    report.json["appFolder"] = platform::toNative(window.appPath());
    report.json["catalogue"] = platform::toNative(catalogueFilePath(window.appPath()));
    report.json["tree"] = treeJson(window);
    report.json["controls"] = controls;
    if (!options.select.isEmpty()) report.json["details"] = details;
    report.json["startup"] =
        // Opened means read: a missing, unreadable or folder catalogue gives the menu nothing.
        QJsonObject{{"catalogueOpened",
                     s.catalogueOpened && window.catalogue() && window.catalogue()->fileExists()},
                    {"error", ended ? QJsonValue(ended->message) : QJsonValue(QJsonValue::Null)}};
    report.json["caught"] = caught;
    report.json["diagnostics"] = diagnosticsJson(report.diagnostics);
    report.json["summary"] = report.summary;
    return report;
}

}  // namespace dravix::check
