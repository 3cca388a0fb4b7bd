#include "tools/check/CheckRun.h"

#include "tools/check/Listing.h"
#include "tools/check/NamedPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QPushButton>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

#include "catalogue/Catalogue.h"
#include "common/Advice.h"
#include "common/Paths.h"
#include "common/Picture.h"
#include "common/Text.h"
#include "platform/FileFetch.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "ui/ContentTree.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/PictureControl.h"
#include "ui/SearchPage.h"
#include "ui/TextLabel.h"
#include "ui/UnitMain.h"

namespace dravix::check {

QStringList Report::problemLines(bool withNotes) const {
    return listedLines(diagnostics, withNotes);
}

QStringList Report::searchLines(const QString& query, bool all) const {
    QStringList lines{QStringLiteral("search \"%1\": %2")
                          .arg(query, searchResults.isEmpty()
                                          ? QStringLiteral("nothing found")
                                          : QStringLiteral("%1 found").arg(searchResults.size()))};
    const qsizetype shown = all ? searchResults.size()
                                : std::min<qsizetype>(searchResults.size(), kShownResults);
    for (qsizetype i = 0; i < shown; ++i) lines << QStringLiteral("  ") + searchResults[i];
    if (shown < searchResults.size())
        lines << QStringLiteral("  and %1 more (--verbose or --json lists every one)")
                     .arg(searchResults.size() - shown);
    return lines;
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

static QJsonObject nodeJson(const TfrmMain& window, const CatalogueEntry& entry) {
    QJsonObject o;
    o["text"] = entry.text;
    o["image"] = entry.imageIndex;
    o["selectedImage"] = entry.selectedImageIndex;
    if (const TMyRec* r = entry.record.get()) {
        o["record"] = QJsonObject{
            {"Naslov", r->Naslov},     {"Opis", r->Opis},
            {"Ocjena", r->Ocjena},     {"CMDPath", r->CMDPath},
            {"CMDParam", r->CMDParam}, {"picture", pictureJson(window.session().pictureOf(*r))}};
    } else {
        o["record"] = QJsonValue::Null;
    }
    QJsonArray children;
    for (const CatalogueEntry& c : entry.children) children.append(nodeJson(window, c));
    o["children"] = children;
    return o;
}

QJsonArray treeJson(const TfrmMain& window) {
    QJsonArray a;
    if (const Catalogue* catalogue = window.session().catalogue())
        for (const CatalogueEntry& e : catalogue->topLevel) a.append(nodeJson(window, e));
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

bool holdsCatalogue(const QString& nativeFolder) {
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

// Where a line-break mark of any spelling starting at from ("<br>", "<BR />", "<Br/>") ends, or
// -1: "<", "br" in either case, any spaces, an optional "/", ">".
qsizetype lineBreakMarkEnd(const QString& text, qsizetype from) {
    if (text.mid(from + 1, 2).compare(QLatin1String("br"), Qt::CaseInsensitive) != 0) return -1;
    qsizetype i = from + 3;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    if (i < text.size() && text[i] == QLatin1Char('/')) ++i;
    return i < text.size() && text[i] == QLatin1Char('>') ? i + 1 : -1;
}

// What a tool needs to know of a control without knowing the layout's names.
QString roleOf(const TfrmMain& window, QWidget* w) {
    if (w == window.controls().find(QStringLiteral("cmdTitleBar")))
        return QStringLiteral("title bar");
    if (auto* pic = qobject_cast<PictureControl*>(w))
        return pic->cursor().shape() == Qt::PointingHandCursor ? QStringLiteral("button")
                                                               : QStringLiteral("picture");
    if (qobject_cast<QPushButton*>(w)) return QStringLiteral("button");
    if (qobject_cast<SearchField*>(w)) return QStringLiteral("search field");
    if (qobject_cast<ResultList*>(w)) return QStringLiteral("search results");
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

// What the details page shows of the selection, by the control that shows it: the session's
// details, and the rating's caption, which is the control's own.
void detailsJson(const TfrmMain& window, QJsonObject& out) {
    const EntryDetails& d = window.session().details();
    const auto* caption = window.controls().get<TextLabel>(QStringLiteral("lblTitleOcjena"));
    const std::pair<const char*, QString> shown[] = {
        {"lblNaslov", d.title},         {"lblOcjena", d.rating},
        {"lblOpis", d.description},     {"lblTitleOcjena", caption->text()},
        {"lblDEBUG", d.command},        {"lblCMDPath", d.launchCommand},
        {"lblParam", d.launchDocument}, {"memOpis", d.description}};
    for (const auto& [name, text] : shown) {
        const QWidget* w = window.controls().find(QString::fromLatin1(name));
        out[QString::fromLatin1(name)] = QJsonObject{{"text", text}, {"visible", !w->isHidden()}};
    }
    const Picture& p = d.picture;
    out["imgPicture"] =
        p.isEmpty() ? QJsonValue(QJsonValue::Null)
                    : QJsonObject{{"width", p.size().width()}, {"height", p.size().height()}};
}

// Every node of the catalogue, in walk order.
std::vector<const CatalogueEntry*> allEntries(const Catalogue* catalogue) {
    std::vector<const CatalogueEntry*> out;
    if (catalogue)
        forEachEntry(*catalogue, [&out](const CatalogueEntry& e) {
            out.push_back(&e);
            return true;
        });
    return out;
}

// Where a value came from, for a message about it.
struct Written {
    QString section, key, text;
    int line = 0;
};

// The picture's value of a node that has a record: an item's "PicPath", a group's banner.
Written pictureValue(const CatalogueEntry& e) {
    const TMyRec& r = *e.record;
    return {e.section(), e.isItem() ? QStringLiteral("PicPath") : QStringLiteral(".PicPath"),
            r.pictureWritten, r.pictureLine};
}

QString pictureBase(const QString& appPath, const CatalogueEntry& e) {
    return e.isItem() ? contentRoot(appPath) : appPath;
}

class SeenCheck {
  public:
    SeenCheck(const TfrmMain& w, DiagnosticSink& sink) : w_(w), sink_(sink) {}

    void check(const CatalogueEntry& e) {
        const TMyRec* r = e.record.get();
        if (!r) return;
        file_ = e.source.file;
        if (e.isItem()) {
            checkWidth(e.section(), QStringLiteral("Naslov"), r->lines.Naslov,
                       QStringLiteral("title"), "title ends in \"…\"|titles end in \"…\"",
                       r->Naslov, label("lblNaslov"));
            checkWidth(e.section(), QStringLiteral("Ocjena"), r->lines.Ocjena,
                       QStringLiteral("rating"), "rating ends in \"…\"|ratings end in \"…\"",
                       r->Ocjena, label("lblOcjena"));
            checkHeight(e.section(), r->lines.Opis, r->Opis);
            checkLineBreaks(e.section(), r->lines.Opis, r->Opis);
        }
        if (const Picture picture = w_.session().pictureOf(*r); !picture.isEmpty())
            checkPicture(e, picture);
    }

  private:
    const TextLabel& label(const char* name) const {
        return *w_.controls().get<TextLabel>(QString::fromLatin1(name));
    }
    void warn(const QString& section, const QString& key, int line, const QString& message) {
        sink_.warning(file_, line, QStringLiteral("[%1] %2: %3").arg(section, key, message));
    }
    // What the person sees as the author most likely meant it: counted, listed on request.
    void note(const QString& section, const QString& key, int line, const char* kind,
              const QString& message) {
        sink_.note(file_, line, QString::fromUtf8(kind),
                   QStringLiteral("[%1] %2: %3").arg(section, key, message));
    }

    void checkWidth(const QString& section, const QString& key, int line, const QString& what,
                    const char* kind, const QString& text, const TextLabel& label) {
        const int need = label.neededSize(text).width();
        if (need <= label.width()) return;
        note(section, key, line, kind,
             QStringLiteral("the %1 is %2 pixels wide, but its label shows %3: the end is cut "
                            "off with \"…\" and shows whole as a tip; shorten it if that is not "
                            "what you want")
                 .arg(what)
                 .arg(need)
                 .arg(label.width()));
    }

    // "<BR>" starts a new line only in capitals; any other spelling stays on the screen.
    void checkLineBreaks(const QString& section, int line, const QString& description) {
        QStringList seen;
        for (qsizetype i = description.indexOf(QLatin1Char('<')); i >= 0;
             i = description.indexOf(QLatin1Char('<'), i + 1)) {
            const qsizetype end = lineBreakMarkEnd(description, i);
            if (end < 0) continue;
            const QString found = description.mid(i, end - i);
            if (found != QLatin1String("<BR>") && !seen.contains(found)) seen << found;
        }
        if (seen.isEmpty()) return;
        QStringList quoted;
        for (const QString& f : seen) quoted << QLatin1Char('"') + f + QLatin1Char('"');
        warn(section, QStringLiteral("Opis"), line,
             QStringLiteral("%1 shows as written, because only \"<BR>\", exactly so in capitals, "
                            "starts a new line; write \"<BR>\"")
                 .arg(quoted.join(QStringLiteral(", "))));
    }

    void checkHeight(const QString& section, int line, const QString& description) {
        const TextLabel& label = this->label("lblOpis");
        const int need = label.neededSize(description).height();
        if (need <= label.height()) return;
        const int spacing = std::max(1, QFontMetrics(label.font()).lineSpacing());
        note(section, QStringLiteral("Opis"), line, "description scrolls|descriptions scroll",
             QStringLiteral("the description takes %1 lines, but its box shows %2 (%3 pixels "
                            "high): the rest shows when scrolled")
                 .arg((need + spacing - 1) / spacing)
                 .arg(label.height() / spacing)
                 .arg(label.height()));
    }

    void checkPicture(const CatalogueEntry& e, const Picture& picture) {
        if (picture.drawsAtOwnSize()) return;  // icons keep their size and shape
        const QSize box = w_.controls().find(QStringLiteral("imgPicture"))->size();
        const QSize size = picture.size();
        if (size.isEmpty() || box.isEmpty()) return;
        const Written v = pictureValue(e);
        // One arg() for all: a value holding "%2" must come out as written.
        const QString named =
            QStringLiteral("picture \"%1\" is %2 × %3")
                .arg(v.text, QString::number(size.width()), QString::number(size.height()));
        const QString boxSize = QStringLiteral("%1 × %2").arg(box.width()).arg(box.height());
        const double sx = double(box.width()) / size.width();
        const double sy = double(box.height()) / size.height();
        const double change = std::max(sx, sy) / std::min(sx, sy) - 1;
        if (change > kMaxShapeChange) {
            warn(v.section, v.key, v.line,
                 QStringLiteral("%1, and the picture box stretches it to %2, changing its shape "
                                "by %3 %: crop it to the box's shape")
                     .arg(named, boxSize, QString::number(std::lround(change * 100))));
        }
        const bool vector =
            picture.format() == PictureFormat::Wmf || picture.format() == PictureFormat::Emf;
        if (!vector && (sx > kMaxEnlargement || sy > kMaxEnlargement)) {
            warn(v.section, v.key, v.line,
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
    DiagnosticSink& sink_;
    QString file_;
};

// The menu finds damage in a picture's data only when it draws it (a JPEG is not even decoded
// before); the author hears of it now, at every value that names it. A picture file named many
// times is loaded once, and drawn here once.
void checkPictureData(const TfrmMain& window, const CatalogueEntry& e, const QString& appPath,
                      DiagnosticSink& sink, QHash<const Picture::Data*, QString>& drawn,
                      QSet<const Picture::Data*>& cutShort) {
    const TMyRec* r = e.record.get();
    const Picture picture = r ? window.session().pictureOf(*r) : Picture();
    if (picture.isEmpty()) return;
    auto known = drawn.constFind(picture.data());
    if (known == drawn.cend()) {
        const std::optional<Error> damage =
            picture.render(TfrmMain::kPictureBoxSize, true).damage;
        known = drawn.insert(picture.data(), damage ? damage->message : QString());
        if (damage && damage->kind == ErrorKind::Truncated) cutShort.insert(picture.data());
    }
    const QString& damage = *known;
    if (damage.isEmpty()) return;
    const Written v = pictureValue(e);
    sink.error(
        e.source.file, v.line,
        QStringLiteral("[%1] %2: picture %3 cannot be drawn whole: %4; %5")
            .arg(v.section, v.key,
                 writtenAndLookedFor(v.text, joinPath(pictureBase(appPath, e), v.text)), damage,
                 cutShort.contains(picture.data())
                     ? QStringLiteral("the file is cut short, and the menu leaves the picture "
                                      "out; copy it onto the disc again, or save it again from "
                                      "its original")
                     : QStringLiteral("the menu draws what it can of it; save it again from "
                                      "its original")));
}

// Follows node texts level by level; at the level where a text names no node, says which
// names are there.
Result<const CatalogueEntry*> selectPath(const Catalogue* catalogue, const QStringList& texts) {
    static const std::vector<CatalogueEntry> none;
    const CatalogueEntry* found = nullptr;
    for (const QString& text : texts) {
        const std::vector<CatalogueEntry>& level = found       ? found->children
                                                   : catalogue ? catalogue->topLevel
                                                               : none;
        const size_t n = level.size();
        QStringList there;
        const CatalogueEntry* next = nullptr;
        for (size_t i = 0; i < n && !next; ++i) {
            const CatalogueEntry& c = level[i];
            if (c.text == text) next = &c;
            there << QLatin1Char('"') + c.text + QLatin1Char('"');
        }
        if (!next) {
            const QString where = found ? QStringLiteral("under \"%1\"").arg(found->text)
                                        : QStringLiteral("at the top of the tree");
            return Error{ErrorKind::NotFound, QString(), 0,
                         n == 0 ? QStringLiteral("--select: no node \"%1\" %2, which holds nothing")
                                      .arg(text, where)
                                : QStringLiteral("--select: no node \"%1\" %2; there are: %3")
                                      .arg(text, where, there.join(QStringLiteral(", ")))};
        }
        found = next;
    }
    return found;
}

// The format a screenshot's name asks for; null for a name that names none of them.
const char* screenshotFormat(const QString& file) {
    const QString extension = extensionOf(file);
    if (extension == QLatin1String("png")) return "PNG";
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return "JPEG";
    return nullptr;
}

// Whether this build can write a format at all: Qt's JPEG writer is a plugin that a build may
// leave out (the Windows tool carries only what the menu reads), and finding that out after the
// whole check would waste the author's run.
bool canWrite(const char* format) {
    QBuffer probe;
    probe.open(QIODevice::WriteOnly);
    return QImage(1, 1, QImage::Format_RGB32).save(&probe, format);
}

// Only what the menu can read counts: a folder or a file it may not read gives it nothing.
qint64 fileSize(const QString& cataloguePath) {
    const platform::NativeLookup found = platform::lookupNative(cataloguePath);
    const QFileInfo info(found.path);
    return found.exists && info.isFile() && info.isReadable() ? info.size() : 0;
}

// What the menu reads before its window shows: the two INI files and the skin's pictures, as
// the window stands once started, before --select or --search shows anything of their own.
struct StartupReads {
    QSet<QString> skinPictures;
    qint64 bytes = 0;
};

StartupReads startupReads(const TfrmMain& window) {
    StartupReads reads;
    for (QWidget* w : window.controls().inOrder()) {
        auto* pic = qobject_cast<PictureControl*>(w);
        // Built-in pictures come from the program itself, not from the disc.
        if (pic && !pic->picture().isEmpty() &&
            !pic->picture().sourceFile().startsWith(QLatin1Char(':')))
            reads.skinPictures.insert(pic->picture().sourceFile());
    }
    const bool catalogueRead =
        window.session().catalogueFile() && window.session().catalogueFile()->fileExists();
    reads.bytes = (catalogueRead ? fileSize(catalogueFilePath(window.session().appPath())) : 0) +
                  fileSize(skinFilePath(window.session().appPath()));
    for (const QString& p : reads.skinPictures) reads.bytes += fileSize(p);
    return reads;
}

// What the disc holds and what the menu reads from it: before its window shows (startup); after,
// in the background, every picture the catalogue names. Each file counts once.
QString summaryLine(const TfrmMain& window, const std::vector<const CatalogueEntry*>& entries,
                    const StartupReads& startup, const std::vector<Diagnostic>& problems,
                    bool verbose) {
    qint64 groups = 0, subgroups = 0, items = 0;
    QSet<QString> pictures;  // item pictures and banners
    const QSet<QString>& skinPictures = startup.skinPictures;
    for (const CatalogueEntry* e : entries) {
        (e->isItem()                                     ? items
         : e->kind == CatalogueEntry::Kind::Subgroup ? subgroups
                                                         : groups) += 1;
        if (const TMyRec* r = e->record.get(); r && !window.session().pictureOf(*r).isEmpty())
            pictures.insert(window.session().pictureOf(*r).sourceFile());
    }
    const qint64 beforeWindow = startup.bytes;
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
            .arg(verdict(problems),
                 countOf(groups, "group", "groups") +
                     (subgroups ? QStringLiteral(", ") + countOf(subgroups, "subgroup", "subgroups")
                                : QString()),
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

// What the person sees of each node checked against the window that shows it: the labels'
// widths, the description's height, the picture box; and every skin value.
void checkWhatIsShown(const TfrmMain& window, const std::vector<const CatalogueEntry*>& entries,
                      DiagnosticSink& sink) {
    SeenCheck seen(window, sink);
    QHash<const Picture::Data*, QString> drawn;
    QSet<const Picture::Data*> cutShort;
    for (const CatalogueEntry* e : entries) {
        checkPictureData(window, *e, window.session().appPath(), sink, drawn, cutShort);
        seen.check(*e);
    }
    // The pass stops at the first broken skin value; the author wants to hear of all of them.
    // What the pass already told is not told twice (the sink drops repeats).
    for (const Diagnostic& d : checkSkinFile(window.session().appPath())) sink.report(d);
}

// What the search page lists, in its order, one line and one JSON object each.
void listSearchResults(const SearchResultsModel& results, const QString& query, Report& report) {
    QJsonArray found;
    for (int row = 0; row < results.rowCount(); ++row) {
        const CatalogueEntry* e = results.entryAt(row);
        QStringList path;
        for (const CatalogueEntry* n = e; n; n = n->parent) path.prepend(n->text);
        const QString title = resultTitle(*e);
        const QString groups = resultGroupPath(*e);
        report.searchResults << QStringLiteral("%1. %2 (%3): --select \"%4\"")
                                    .arg(QString::number(row + 1), title, groups,
                                         path.join(QLatin1Char('/')));
        found.append(QJsonObject{
            {"title", title}, {"groups", groups}, {"select", path.join(QLatin1Char('/'))}});
    }
    report.json["search"] = QJsonObject{{"query", query}, {"results", found}};
}

// Authors open the files in their own system's form, and read them in file order: the walk,
// the checks after it and the skin pass each report as they go.
std::vector<Diagnostic> forTheAuthor(std::vector<Diagnostic> diagnostics) {
    for (Diagnostic& d : diagnostics) d.file = platform::toNative(d.file);
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return std::pair(a.file, a.line) < std::pair(b.file, b.line);
                     });
    // Where paths are named from is explained once, at the first message that needs it.
    const QString roots = twoRootsExplained();
    bool explained = false;
    for (Diagnostic& d : diagnostics) {
        if (!d.message.contains(roots)) continue;
        if (explained) d.message.remove(roots);
        explained = true;
    }
    return diagnostics;
}

// The JSON form: the window as built (tree, controls, start-up), the details of --select (when
// given), what the event guard caught, the problems and the summary.
void addWindowJson(Report& report, TfrmMain& window, const QJsonObject* details,
                   const QJsonArray& caught) {
    QJsonObject controls;
    window.searchField();  // made as the menu makes it when search is first opened
    for (QWidget* w : window.controls().inOrder())
        controls[w->objectName()] = controlJson(window, w);
    const StartupInfo& s = window.startupInfo();
    const std::optional<CaughtError>& ended = s.createError ? s.createError : s.skinError;

    report.json["appFolder"] = platform::toNative(window.session().appPath());
    report.json["catalogue"] = platform::toNative(catalogueFilePath(window.session().appPath()));
    report.json["tree"] = treeJson(window);
    report.json["controls"] = controls;
    if (details) report.json["details"] = *details;
    report.json["startup"] =
        // Opened means read: a missing, unreadable or folder catalogue gives the menu nothing.
        QJsonObject{{"catalogueOpened", s.catalogueOpened && window.session().catalogueFile() &&
                                            window.session().catalogueFile()->fileExists()},
                    {"error", ended ? QJsonValue(ended->message) : QJsonValue(QJsonValue::Null)}};
    report.json["caught"] = caught;
    report.json["diagnostics"] = diagnosticsJson(report.diagnostics);
    report.json["summary"] = report.summary;
}

// A screenshot is refused before anything is read when its name gives no format this build
// writes.
std::optional<QString> screenshotProblem(const QString& screenshot) {
    if (screenshot.isEmpty()) return std::nullopt;
    if (!screenshotFormat(screenshot))
        return QStringLiteral(
                   "--screenshot %1: the name must end in .png or .jpg (or .jpeg), "
                   "the format the picture is written in")
            .arg(screenshot);
    if (!canWrite(screenshotFormat(screenshot)))
        return QStringLiteral(
                   "--screenshot %1: this build of the tool cannot write %2; "
                   "name the file .png")
            .arg(screenshot, QLatin1String(screenshotFormat(screenshot)));
    return std::nullopt;
}

// --select: false when the path names no node (told as a usage error).
bool selectNode(TfrmMain& window, const QString& select, QJsonObject& details, Report& report) {
    const Result<const CatalogueEntry*> chosen =
        selectPath(window.session().catalogue(), select.split(QLatin1Char('/')));
    const CatalogueEntry* node = chosen ? *chosen : nullptr;
    if (!node) {
        report.usageErrors << chosen.error().message;
        return false;
    }
    // Opened down to the node and scrolled to it, as when a person selects it.
    ContentTree& tree = *window.controls().get<ContentTree>(QStringLiteral("TreeView1"));
    tree.selectEntry(node);
    const QRect row = tree.visualRect(tree.indexOf(node));
    details["selectedShown"] = !row.isEmpty() && tree.viewport()->rect().contains(row);
    detailsJson(window, details);
    return true;
}

// The search page as the person would see it after typing the query; the result chosen there
// is the selection the screenshot shows.
void showSearch(TfrmMain& window, const Options& options, Report& report) {
    if (!options.select.isEmpty())
        report.usageErrors << QStringLiteral(
            "--search and --select both choose what is "
            "shown; give one of them");
    window.openSearch();
    window.searchField()->setText(options.search);
    window.session().waitForSearchIndex();
    listSearchResults(*window.searchResults(), options.search, report);
}

// The window as drawn; a picture that failed only when drawn is told as the catalogue's error.
void takeScreenshot(TfrmMain& window, const QString& screenshot, DiagnosticSink& sink,
                    Report& report) {
    const QImage shot = window.grab().toImage();
    const CatalogueEntry* shown = window.session().selected();
    const auto& drawError =
        window.controls().get<PictureControl>(QStringLiteral("imgPicture"))->drawError();
    if (drawError && shown && shown->record) {
        const Written v = pictureValue(*shown);
        sink.error(shown->source.file, v.line,
                   QStringLiteral("[%1] %2: picture \"%3\" as drawn: %4")
                       .arg(v.section, v.key, v.text, drawError->message));
    }
    if (!shot.save(screenshot, screenshotFormat(screenshot)))
        report.usageErrors << QStringLiteral("cannot write %1").arg(screenshot);
}

}  // namespace

Report run(const Options& options) {
    Report report;
    if (std::optional<QString> problem = screenshotProblem(options.screenshot)) {
        report.usageErrors << *problem;
        return report;
    }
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
    // What the walk found, each node knowing where it came from: nothing here reads the
    // catalogue file again.
    const std::vector<const CatalogueEntry*> entries = allEntries(window.session().catalogue());
    checkWhatIsShown(window, entries, sink);

    const StartupReads startup = startupReads(window);

    QJsonObject details;
    const bool selected =
        options.select.isEmpty() || selectNode(window, options.select, details, report);
    if (!options.search.isNull()) showSearch(window, options, report);
    // A picture of something else than what was asked for would mislead: none at all then.
    if (!options.screenshot.isEmpty() && selected)
        takeScreenshot(window, options.screenshot, sink, report);
    setCaughtErrorHook({});
    report.diagnostics = forTheAuthor(sink.items());
    report.summary = summaryLine(window, entries, startup, report.diagnostics, options.verbose);
    // What the disc, when made, must hold: from this walk, not from one of its own.
    if (options.making)
        report.namedPaths = namedPaths(window.session().catalogue(), window.session().appPath());
    report.appPath = window.session().appPath();
    addWindowJson(report, window, options.select.isEmpty() ? nullptr : &details, caught);
    return report;
}

}  // namespace dravix::check
