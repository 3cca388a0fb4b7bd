/*
 * Runs FillTreeView on small catalogues written into a temporary folder and compares the resulting
 * tree, as text, with the expected one. A test describes its disc through Disc, calls fill(), and
 * then looks at the dump, at single records or at the diagnostics. fill() parses the catalogue
 * anew and makes a new PictureReader each time, but the tree and the list of cursor changes live
 * as long as the Disc. Expected line numbers count the lines of the catalogue text in the test,
 * starting at 1, so adding a line there shifts them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueModel.h"
#include "catalogue/PictureReader.h"
#include "ui/ContentTree.h"

namespace dravix {
namespace {

// A disc in a temporary folder: the application folder "Menu" inside the content root.
class Disc {
  public:
    Disc() { appNative_ = root_.path() + "/Menu"; }
    // Takes text with plain line feeds, which test::crlf converts for the file. No catalogue
    // exists until this is called, and one test relies on that.
    void catalogue(const QByteArray& text) {
        test::writeFile(appNative_, "CDIndex.inf", test::crlf(text));
    }
    // The default content is a single byte, enough where only the file's existence and name
    // matter.
    void file(const QString& relativeToRoot, const QByteArray& bytes = "x") {
        test::writeFile(root_.path(), relativeToRoot, bytes);
    }
    void picture(const QString& relativeToRoot, QSize size = QSize(8, 6)) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = root_.path() + "/" + relativeToRoot;
        // QImage::save does not create folders, so the file is first laid down by writeFile and
        // then overwritten with the image.
        test::writeFile(root_.path(), relativeToRoot, "");
        // The format is given by name, so the file is a BMP whatever its suffix says.
        ASSERT_TRUE(img.save(path, "BMP"));
    }
    // The prefix of picture paths in the records, so expected paths are built from it and not from
    // the native path.
    QString appPath() const { return test::catalogueForm(appNative_); }

    // Fills a fresh tree and returns a dump of it. The pictures are read as the walk names
    // them, as the author tool reads them; or, as in the menu, not at all.
    enum Pictures { ReadDuringTheWalk, NotRead };
    // Parsing again on each call lets a test change files on the disc and fill once more. The sink
    // may be null, and then nobody collects the diagnostics.
    QString fill(DiagnosticSink* sink = nullptr, Pictures pictures = ReadDuringTheWalk) {
        ini_ = IniFile(appPath() + "\\CDIndex.inf");
        // A new reader remembers no pictures of an earlier fill, so a changed file is really read
        // again.
        pictures_ = std::make_unique<PictureReader>();
        FillContext c;
        c.appPath = appPath();
        c.catalogue = &ini_;
        c.sink = sink;
        // Records each change instead of touching the real cursor. The list is not cleared between
        // fills.
        c.setBusyCursor = [this](bool busy) { cursor_.push_back(busy); };
        // For NotRead the field stays as FillContext sets it up, and the walk gets no reader.
        if (pictures == ReadDuringTheWalk) c.readPicturesNow = pictures_.get();
        FillTreeView(&tree_, c);
        QString out;
        const QAbstractItemModel* m = tree_.model();
        for (int i = 0; i < m->rowCount(); ++i) dump(m->index(i, 0), 0, &out);
        return out;
    }
    ContentTree& tree() { return tree_; }
    const std::vector<bool>& cursorChanges() const { return cursor_; }
    QModelIndex find(const QStringList& path) { return findNode(tree_, path); }
    // A dump of every record: its texts and the picture it names.
    QString records() {
        // Covers nodes at all levels but without indentation, so it complements the dump from
        // fill(), which shows the nesting and not the record texts.
        QString out;
        const QAbstractItemModel* m = tree_.model();
        for (int i = 0; i < m->rowCount(); ++i) dumpRecords(m->index(i, 0), &out);
        return out;
    }
    // The picture a node's record names, as read.
    Picture pictureAt(const QStringList& path) {
        // Needs an earlier fill(), which creates pictures_. The record holds an index, negative
        // when it names no picture; a node without a record gives an empty Picture as well.
        const TMyRec* r = recordOf(find(path));
        return r && r->picture >= 0 ? pictures_->state(r->picture).picture : Picture();
    }

  private:
    // One line per node: indentation, text, images, and "*" when it carries a record.
    static void dump(const QModelIndex& node, int depth, QString* out) {
        *out += QString(depth * 2, QLatin1Char(' ')) + node.data().toString() +
                QStringLiteral(" %1/%2")
                    .arg(node.data(CatalogueModel::kImageIndexRole).toInt())
                    .arg(node.data(CatalogueModel::kSelectedImageIndexRole).toInt()) +
                (recordOf(node) ? QStringLiteral(" *") : QString()) + QLatin1Char('\n');
        for (int i = 0; i < node.model()->rowCount(node); ++i)
            dump(node.model()->index(i, 0, node), depth + 1, out);
    }

    static void dumpRecords(const QModelIndex& node, QString* out) {
        // A node without a record adds no line, but its children are still visited. The picture's
        // index and line are part of the text, so two equal dumps also agree on those.
        if (const TMyRec* r = recordOf(node))
            *out += QStringList{node.data().toString(),
                                r->Naslov,
                                r->Opis,
                                r->Ocjena,
                                r->CMDPath,
                                r->CMDParam,
                                r->PicPath,
                                QString::number(r->picture),
                                QString::number(r->pictureLine)}
                        .join(QLatin1Char('|')) +
                    QLatin1Char('\n');
        for (int i = 0; i < node.model()->rowCount(node); ++i)
            dumpRecords(node.model()->index(i, 0, node), out);
    }

    // Declared first and therefore destroyed last, so the folder is removed after the reader and
    // the tree are gone.
    QTemporaryDir root_;
    QString appNative_;
    // A member because the FillContext only points to it.
    IniFile ini_;
    std::unique_ptr<PictureReader> pictures_;
    ContentTree tree_;
    std::vector<bool> cursor_;
};

TEST(FillTreeView, BuildsGroupsSubgroupsAndItemsInFileOrder) {
    Disc d;
    d.catalogue(
        "[Disk]\nNaziv=ignored\n"
        "[Grupa]\nG=\n!S=\n"
        "[G]\nItem1=\nItem2=\n"
        "[!S]\nT=\n"
        "[T]\nItem3=\n"
        "[Item1]\nNaslov=Prvi\n");
    // [Disk] is absent because no key below [Grupa] leads to it. S is shown without its mark, and
    // only the items carry a record here, since neither group has a banner.
    EXPECT_EQ(d.fill(),
              "G 0/1\n"
              "  Item1 0/1 *\n"
              "  Item2 0/1 *\n"
              "S 0/1\n"
              "  T 0/1\n"
              "    Item3 0/1 *\n");
    EXPECT_EQ(recordOf(d.find({"G", "Item1"}))->Naslov, "Prvi");
    EXPECT_EQ(recordOf(d.find({"G", "Item2"}))->Naslov, "");  // no section: empty record
    EXPECT_EQ(d.tree().isExpanded(d.find({"G"})), false);
}

TEST(FillTreeView, KeyRulesInGroupSections) {
    Disc d;
    d.catalogue(
        "[Grupa]\nG=\n"
        "[G]\n.picpath=\n!D=\nA=\nA=\n"
        "[.picpath]\nNaslov=not a banner\n"
        "[!D]\nNaslov=marked\n"
        "[A]\nNaslov=same\nOpis=one<BR>two <br> stays\nOcjena=5/5\nCMDPath=\\x.exe\nCMDParam=\\d o "
        "c.pdf\n");
    // Inside a group these keys are all items: ".picpath" differs in case from the banner key, and
    // "!" marks a subgroup only in [Grupa] and in subgroup sections. The repeated A gives two
    // nodes, both filled from [A].
    EXPECT_EQ(d.fill(),
              "G 0/1\n"
              "  .picpath 0/1 *\n"
              "  !D 0/1 *\n"
              "  A 0/1 *\n"
              "  A 0/1 *\n");
    EXPECT_EQ(recordOf(d.find({"G", ".picpath"}))->Naslov, "not a banner");
    EXPECT_EQ(recordOf(d.find({"G", "!D"}))->Naslov, "marked");
    const QAbstractItemModel* m = d.tree().model();
    // The two nodes have the same text, so they are reached by row: ".picpath" is 0, "!D" is 1,
    // and the two A are 2 and 3.
    const TMyRec* a1 = recordOf(m->index(2, 0, m->index(0, 0)));
    const TMyRec* a2 = recordOf(m->index(3, 0, m->index(0, 0)));
    ASSERT_TRUE(a1 && a2);
    EXPECT_NE(a1, a2);  // each node its own record
    // Only the upper-case <BR> becomes a line break.
    EXPECT_EQ(a1->Opis, "one\r\ntwo <br> stays");
    EXPECT_EQ(a1->Ocjena, "5/5");
    EXPECT_EQ(a1->CMDPath, "\\x.exe");  // as written, resolved only on selection
    EXPECT_EQ(a1->CMDParam, "\\d o c.pdf");
}

TEST(FillTreeView, BannersAndPicturesUseTheirOwnBaseFolders) {
    Disc d;
    // The two pictures differ in size so that the checks below can tell which file was read.
    d.picture("Menu/Slike/banner.bmp", QSize(20, 10));
    d.picture("Slike/item.bmp", QSize(7, 5));
    d.catalogue(
        "[Grupa]\nG=\nE=\n!S=\n"
        "[!S]\n.PicPath=\\Slike\\banner.bmp\n"
        "[G]\n.PicPath=\\Slike\\banner.bmp\nI=\n"
        "[E]\n.PicPath=\n"
        "[I]\nPicPath=\\Slike\\item.bmp\n");
    // E has a record although its banner value is empty: the presence of the key decides, not its
    // value.
    EXPECT_EQ(d.fill(), "G 0/1 *\n  I 0/1 *\nE 0/1 *\nS 0/1 *\n");
    EXPECT_EQ(recordOf(d.find({"G"}))->PicPath, d.appPath() + "\\Slike\\banner.bmp");
    // An item's path starts one folder above the application folder, and the ".." stays in the
    // stored path.
    EXPECT_EQ(recordOf(d.find({"G", "I"}))->PicPath, d.appPath() + "\\..\\Slike\\item.bmp");
    EXPECT_EQ(d.pictureAt({"G"}).size(), QSize(20, 10));
    EXPECT_EQ(d.pictureAt({"S"}).size(), QSize(20, 10));
    EXPECT_EQ(d.pictureAt({"G", "I"}).size(), QSize(7, 5));
    const TMyRec* empty = recordOf(d.find({"E"}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->PicPath.isEmpty());
    EXPECT_EQ(empty->picture, -1);
    // Each file once, in the order the walk first names it.
    ASSERT_NE(d.tree().catalogue(), nullptr);
    // G and S name the same banner, so it takes one place, ahead of the item's picture that the
    // walk meets after it.
    EXPECT_EQ(d.tree().catalogue()->pictures, QStringList({d.appPath() + "\\Slike\\banner.bmp",
                                                           d.appPath() + "\\..\\Slike\\item.bmp"}));
}

TEST(FillTreeView, ABadPictureNoLongerEndsTheFill) {
    Disc d;
    d.file("Slike/pic.tga", "not a known format");
    d.catalogue(
        "[Grupa]\nG=\nH=\n"
        "[G]\nBad=\nMissing=\nAfter=\n"
        "[H]\n.PicPath=\\nowhere.jpg\nLast=\n"
        "[Bad]\nNaslov=bad one\nPicPath=\\Slike\\pic.tga\n"
        "[Missing]\nNaslov=missing one\nPicPath=\\Slike\\none.bmp\n"
        "[After]\nNaslov=after\n"
        "[Last]\nNaslov=last\n");
    DiagnosticSink sink;
    // H keeps its record although its banner is missing, and After and Last, which follow the
    // failures, are still filled.
    EXPECT_EQ(d.fill(&sink),
              "G 0/1\n  Bad 0/1 *\n  Missing 0/1 *\n  After 0/1 *\nH 0/1 *\n  Last 0/1 *\n");
    EXPECT_EQ(recordOf(d.find({"G", "Bad"}))->Naslov, "bad one");
    EXPECT_TRUE(d.pictureAt({"G", "Bad"}).isEmpty());
    EXPECT_TRUE(d.pictureAt({"H"}).isEmpty());
    ASSERT_EQ(sink.items().size(), 3u);
    EXPECT_EQ(sink.items()[0].line, 13);
    EXPECT_TRUE(sink.items()[0].message.contains("pic.tga"));
    EXPECT_TRUE(sink.items()[1].message.contains("none.bmp"));
    EXPECT_EQ(sink.items()[2].line, 9);
}

// The menu's walk only names the pictures: the tree, its records and the pictures they name are
// the same whether the files can be read or not, and none is opened.
TEST(FillTreeView, TheTreeIsTheSameWhetherOrNotItsPicturesCanBeRead) {
    Disc d;
    d.picture("Menu/banner.bmp");
    d.picture("Slike/a.bmp");
    d.picture("Slike/b.bmp");
    d.catalogue(
        "[Grupa]\nG=\n!S=\n"
        "[G]\n.PicPath=\\banner.bmp\nA=\nB=\nA2=\n"
        "[!S]\nH=\n[H]\nB2=\n"
        "[A]\nNaslov=a\nPicPath=\\Slike\\a.bmp\n"
        "[B]\nNaslov=b\nPicPath=\\Slike\\b.bmp\n"
        "[A2]\nPicPath=\\Slike\\a.bmp\n"
        "[B2]\nPicPath=\\Slike\\gone.gif\n");
    int opened = 0;
    // The loader is set for the class, not for one reader, so it reaches the readers that fill()
    // creates. The lambda refers to a local counter, so it must be taken out again before the test
    // ends.
    PictureReader::setDefaultLoad([&opened](const QString& path) {
        ++opened;
        return loadPicture(path);
    });
    const QString tree = d.fill(nullptr, Disc::NotRead);
    const QString records = d.records();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(tree, "G 0/1 *\n  A 0/1 *\n  B 0/1 *\n  A2 0/1 *\nS 0/1\n  H 0/1\n    B2 0/1 *\n");
    const QString app = d.appPath();
    EXPECT_EQ(d.tree().catalogue()->pictures,
              QStringList({app + "\\banner.bmp", app + "\\..\\Slike\\a.bmp",
                           app + "\\..\\Slike\\b.bmp", app + "\\..\\Slike\\gone.gif"}));
    // Both items name a.bmp, so their records hold the same index into the picture list.
    EXPECT_EQ(recordOf(d.find({"G", "A2"}))->picture, recordOf(d.find({"G", "A"}))->picture);
    EXPECT_EQ(recordOf(d.find({"G", "B"}))->pictureLine, 18);
    EXPECT_EQ(recordOf(d.find({"G"}))->pictureLine, 5);
    // Every picture gone from the disc, or never readable: the same tree, the same records.
    for (const char* f : {"Menu/banner.bmp", "Slike/a.bmp", "Slike/b.bmp"})
        d.file(f, "not a picture any more");
    EXPECT_EQ(d.fill(nullptr, Disc::NotRead), tree);
    EXPECT_EQ(d.records(), records);
    // And read as the author tool reads them, too.
    DiagnosticSink sink;
    EXPECT_EQ(d.fill(&sink), tree);
    EXPECT_EQ(d.records(), records);
    PictureReader::setDefaultLoad({});
    // All four come from the last fill: banner, a, b and gone.gif are each tried once, although
    // a.bmp is named by two items. The reports below count lines instead: 5, 15, 18, 20 and 22.
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(sink.items().size(), 5u);  // each line naming a picture that cannot be read
}

TEST(FillTreeView, SubgroupLoopsAndDeepChainsEnd) {
    Disc d;
    d.catalogue("[Grupa]\n!A=\n[!A]\n!B=\n[!B]\n!A=\nG=\n[G]\nI=\n[I]\nNaslov=i\n");
    DiagnosticSink sink;
    EXPECT_EQ(d.fill(&sink), "A 0/1\n  B 0/1\n    A 0/1\n    G 0/1\n      I 0/1 *\n");
    ASSERT_EQ(sink.items().size(), 1u);
    EXPECT_EQ(sink.items()[0].line, 6);
    EXPECT_TRUE(sink.items()[0].message.contains("contains itself"));

    // A chain without a loop, L0 inside [Grupa] and each level naming the next, which has to be
    // longer than the depth limit for the cut to show.
    QByteArray chain = "[Grupa]\n!L0=\n";
    for (int i = 0; i < 200; ++i)
        chain += "[!L" + QByteArray::number(i) + "]\n!L" + QByteArray::number(i + 1) + "=\n";
    Disc deep;
    deep.catalogue(chain);
    DiagnosticSink deepSink;
    deep.fill(&deepSink);
    int depth = 0;
    const QAbstractItemModel* m = deep.tree().model();
    // Following the first child is enough, because each level of the chain has just one.
    for (QModelIndex it = m->index(0, 0); it.isValid(); it = m->index(0, 0, it)) ++depth;
    EXPECT_EQ(depth, kMaxSubgroupDepth + 1);  // the last node is added but gets no children
    EXPECT_TRUE(deepSink.items().back().message.contains("deeper"));
}

// Counts all nodes below `parent` but not `parent` itself. An invalid index stands for the root,
// so the overload below gets the whole tree.
int countNodes(const QAbstractItemModel& m, const QModelIndex& parent) {
    int n = 0;
    for (int i = 0; i < m.rowCount(parent); ++i) n += 1 + countNodes(m, m.index(i, 0, parent));
    return n;
}

int countNodes(const ContentTree& tree) {
    return countNodes(*tree.model(), QModelIndex());
}

TEST(FillTreeView, SectionsListedMoreThanOnceAreFilledEachTimeWithinALimit) {
    // A subgroup and a group listed in two places are filled in both, and nobody is told.
    Disc shared;
    // The sections [X] and [Y] are empty but present, because a missing section would be reported
    // and the sink has to stay empty.
    shared.catalogue(
        "[Grupa]\n!A=\n!B=\n[!A]\n!Dodaci=\n[!B]\n!Dodaci=\n"
        "[!Dodaci]\nAlati=\n[Alati]\nX=\nY=\n[X]\n[Y]\n");
    DiagnosticSink sharedSink;
    const QString sharedTree = shared.fill(&sharedSink);
    EXPECT_EQ(sharedTree.count(QStringLiteral("Alati")), 2) << sharedTree.toStdString();
    // The spaces around the letter bind the match to a node's line: indentation before it, image
    // numbers after it.
    EXPECT_EQ(sharedTree.count(QStringLiteral("  Y ")), 2);
    EXPECT_TRUE(sharedSink.items().empty());

    // Each level lists the next twice, in either letter case: 2^41 nodes asked for by a few
    // hundred bytes. The repeats stop at the limit, the author hears of it once, and the group
    // listed after them is still filled whole.
    QByteArray bomb = "[Grupa]\n!L0=\nPosljednja=\n";
    // Each section lists its successor as "!L1" and "!l1", for instance, which both lead to [!L1],
    // so the number of visits doubles per level while the text grows by a few lines.
    for (int i = 0; i < 40; ++i) {
        const QByteArray next = "L" + QByteArray::number(i + 1);
        bomb += "[!L" + QByteArray::number(i) + "]\n!" + next + "=\n!" + next.toLower() + "=\n";
    }
    // [Druga] is written out empty so that no report about a missing section joins the single one
    // expected below.
    bomb +=
        "[!L40]\nStavka=\n[Stavka]\nJedna=\nDruga=\n[Jedna]\nNaslov=1\n[Druga]\n"
        "[Posljednja]\nZadnja=\n[Zadnja]\nNaslov=z\n";
    Disc d;
    d.catalogue(bomb);
    DiagnosticSink sink;
    d.fill(&sink);
    const int nodes = countNodes(d.tree());
    EXPECT_GT(nodes, kMaxRepeatedNodes);        // the repeats were filled up to the limit...
    // The margin leaves room for nodes still added once the limit is reached, such as the last
    // group and its item.
    EXPECT_LE(nodes, kMaxRepeatedNodes + 200);  // ...and no further
    ASSERT_EQ(sink.items().size(), 1u);
    EXPECT_TRUE(sink.items()[0].message.contains("listed more than once"));
    EXPECT_GT(sink.items()[0].line, 3);
    ASSERT_TRUE(d.find({"Posljednja", "Zadnja"}).isValid());
    EXPECT_EQ(recordOf(d.find({"Posljednja", "Zadnja"}))->Naslov, "z");
}

TEST(FillTreeView, APictureNamedByManyItemsIsLoadedOnce) {
    Disc d;
    d.picture("Slike/zajednicka.bmp");
    QByteArray text = "[Grupa]\nG=\n[G]\n";
    for (int i = 0; i < 5; ++i) text += "S" + QByteArray::number(i) + "=\n";
    // S0 to S3 name the shared picture and S4 one that does not exist.
    for (int i = 0; i < 5; ++i) {
        text += "[S" + QByteArray::number(i) + "]\nPicPath=\\Slike\\" +
                (i == 4 ? "nema.bmp" : "zajednicka.bmp") + "\n";
    }
    text += "[S5]\n";
    d.catalogue(text + "[Grupa2]\n");
    DiagnosticSink sink;
    d.fill(&sink);
    const Picture::Data* first = d.pictureAt({"G", "S0"}).data();
    ASSERT_NE(first, nullptr);
    for (const char* item : {"S1", "S2", "S3"}) {
        EXPECT_EQ(recordOf(d.find({"G", item}))->picture, recordOf(d.find({"G", "S0"}))->picture)
            << item;
        // Comparing addresses, not sizes or pixels, shows that the items share one loaded picture
        // and not equal copies.
        EXPECT_EQ(d.pictureAt({"G", item}).data(), first) << item;
    }
    EXPECT_EQ(d.tree().catalogue()->pictures.size(), 2);  // the shared one and the missing one
    // A picture that cannot be loaded is still reported at every line that names it.
    Disc missing;
    missing.catalogue("[Grupa]\nG=\n[G]\nA=\nB=\n[A]\nPicPath=\\x.bmp\n[B]\nPicPath=\\x.bmp\n");
    DiagnosticSink missingSink;
    missing.fill(&missingSink);
    ASSERT_EQ(missingSink.items().size(), 2u);
    EXPECT_EQ(missingSink.items()[0].line, 7);
    EXPECT_EQ(missingSink.items()[1].line, 9);
}

TEST(FillTreeView, MissingCatalogueOrRootLeavesTheTreeEmpty) {
    // No catalogue is ever written for this disc, whereas the one below has a file without the
    // root section.
    Disc none;
    DiagnosticSink sink;
    EXPECT_EQ(none.fill(&sink), "");
    ASSERT_EQ(sink.items().size(), 1u);
    EXPECT_TRUE(sink.items()[0].message.contains("does not exist"));

    Disc noRoot;
    noRoot.catalogue("[Other]\nG=\n");
    DiagnosticSink rootSink;
    EXPECT_EQ(noRoot.fill(&rootSink), "");
    EXPECT_TRUE(rootSink.items().at(0).message.contains("[Grupa]"));
}

TEST(FillTreeView, NeverOpenedCatalogueAddsNothingAndShowsNoHourglass) {
    ContentTree tree;
    // Gives the tree a row beforehand, so that the final count of 0 shows that the fill cleared
    // it. The catalogue is linked before it is shown.
    auto old = std::make_shared<Catalogue>();
    old->topLevel.emplace_back().text = QStringLiteral("old");
    linkCatalogue(*old);
    tree.showCatalogue(old);
    ASSERT_EQ(tree.model()->rowCount(), 1);
    bool busy = false;
    FillContext c;
    // Remembers a single busy call even if a later one sets the cursor back.
    c.setBusyCursor = [&](bool b) { busy = busy || b; };
    FillTreeView(&tree, c);
    EXPECT_EQ(tree.model()->rowCount(), 0);
    EXPECT_FALSE(busy);
}

TEST(FillTreeView, EveryPassPutsTheDefaultCursorBack) {
    Disc d;
    d.catalogue("[Grupa]\n!S=\nG=\n[!S]\nT=\n");
    d.fill();
    const auto& c = d.cursorChanges();
    // Two passes, each turning the busy cursor on and off again, make four changes. This counts on
    // a single fill, since the list keeps growing.
    ASSERT_EQ(c.size(), 4u);  // root pass and subgroup pass
    EXPECT_EQ(std::count(c.begin(), c.end(), true), 2);
    EXPECT_FALSE(c.back());
}

TEST(FillTreeView, AuthorHearsOfMissingSectionsFilesAndLetterCase) {
    Disc d;
    d.file("Programi/Setup.exe");
    d.catalogue(
        "[Grupa]\nG=\nNoSection=\n!NoSub=\n"
        "[G]\nI=\nJ=\n"
        "[I]\nCMDPath=\\programi\\setup.exe\nCMDParam=\\Dokumenti\\none.pdf\n");
    DiagnosticSink sink;
    d.fill(&sink);
    // Line number and message are joined so that a pattern beginning with "^9 " ties the text to
    // its line. Neither the order of the reports nor additional ones matter here.
    QStringList messages;
    for (const auto& item : sink.items())
        messages << QString::number(item.line) + " " + item.message;
    const QString all = messages.join('\n');
    for (const char* pattern :
         {"^9 .*letter case", "^10 .*none.pdf.*does not exist", "^7 .*\\[J\\] does not exist",
          "^3 \\[Grupa\\] NoSection: section \\[NoSection\\] does not exist",
          "^4 .*\\[!NoSub\\] does not exist"})
        EXPECT_TRUE(test::someLineMatches(all, pattern)) << pattern << "\n" << all.toStdString();
}

TEST(FillTreeView, TenThousandItems) {
    QByteArray text = "[Grupa]\nG=\n[G]\n";
    // All keys come before all sections, so each item's section lies far from the key that names
    // it.
    for (int i = 0; i < 10000; ++i) text += "I" + QByteArray::number(i) + "=\n";
    for (int i = 0; i < 10000; ++i)
        text += "[I" + QByteArray::number(i) + "]\nNaslov=T" + QByteArray::number(i) + "\n";
    Disc d;
    d.catalogue(text);
    d.fill();
    const QModelIndex g = d.find({"G"});
    ASSERT_TRUE(g.isValid());
    ASSERT_EQ(d.tree().model()->rowCount(g), 10000);
    // Rows follow the file's order, so the last row must hold I9999 with the title from its own
    // section.
    EXPECT_EQ(recordOf(d.tree().model()->index(9999, 0, g))->Naslov, "T9999");
}

}  // namespace
}  // namespace dravix
