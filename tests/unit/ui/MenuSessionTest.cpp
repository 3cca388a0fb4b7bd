#include <QTest>
#include <mutex>

#include "UiFixture.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Launch.h"
#include "catalogue/PictureReader.h"
#include "catalogue/SearchIndex.h"
#include "ui/MenuSession.h"

namespace dravix::test {
namespace {

const QString kAppPath = QStringLiteral("\\media\\disc\\menu");

// One item as the walk makes it: its record and the slot of its picture.
struct Item {
    QString title, rating, description, command, document;
};

// A catalogue as the walk leaves it, made by hand: one group ("Igre") of items, item i naming
// the picture "\pics\<prefix><i>.bmp" in slot i.
std::shared_ptr<const Catalogue> makeCatalogue(const std::vector<Item>& items,
                                               const QString& prefix = QStringLiteral("p")) {
    auto c = std::make_shared<Catalogue>();
    c->file = QStringLiteral("CDIndex.inf");
    CatalogueEntry& group = c->topLevel.emplace_back();
    group.text = QStringLiteral("Igre");
    group.kind = CatalogueEntry::Kind::Group;
    for (size_t i = 0; i < items.size(); ++i) {
        CatalogueEntry& e = group.children.emplace_back();
        e.text = items[i].title;
        e.kind = CatalogueEntry::Kind::Item;
        e.nextPicture = int(i);  // the walk reaches the node before its record names its picture
        auto r = std::make_unique<TMyRec>();
        r->Naslov = items[i].title;
        r->Ocjena = items[i].rating;
        r->Opis = items[i].description;
        r->CMDPath = items[i].command;
        r->CMDParam = items[i].document;
        r->PicPath = QStringLiteral("\\pics\\%1%2.bmp").arg(prefix).arg(i);
        r->picture = int(i);
        c->pictures << r->PicPath;
        e.record = std::move(r);
    }
    linkCatalogue(*c);
    return c;
}

std::vector<Item> numberedItems(const QString& word, int count) {
    std::vector<Item> items;
    for (int i = 0; i < count; ++i)
        items.push_back({QStringLiteral("%1 %2").arg(word).arg(i), {}, {}, {}, {}});
    return items;
}

const CatalogueEntry& itemOf(const Catalogue& c, int i) {
    return c.topLevel.front().children[size_t(i)];
}

// Every picture read through this while it lives, in the order read: a picture 1 pixel high
// whose width tells its slot (slot + 1).
class RecordedReads {
  public:
    RecordedReads() {
        PictureReader::setDefaultLoad([this](const QString& path) -> Result<Picture> {
            // The Windows Qt is built without regular expressions: the digits before ".bmp".
            const QString stem = path.left(path.size() - 4);
            qsizetype first = stem.size();
            while (first > 0 && stem[first - 1].isDigit()) --first;
            const int slot = stem.mid(first).toInt();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                order_ << path;
            }
            return loadPictureFromBytes(DiscFolder::bmp(QSize(slot + 1, 1), Qt::red),
                                        QStringLiteral("bmp"), path);
        });
    }
    ~RecordedReads() { PictureReader::setDefaultLoad({}); }
    QStringList order() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return order_;
    }

  private:
    mutable std::mutex mutex_;
    QStringList order_;
};

// What a session told of its selection, in order.
struct Told {
    explicit Told(MenuSession& s) {
        QObject::connect(&s, &MenuSession::detailsChanged,
                         [this](const EntryDetails& d) { details.push_back(d); });
        QObject::connect(&s, &MenuSession::selectedPictureArrived,
                         [this](const Picture& p) { pictures.push_back(p); });
        QObject::connect(&s, &MenuSession::searchIndexReady, [this] { ++indexReady; });
        QObject::connect(&s, &MenuSession::catalogueChanged,
                         [this](std::shared_ptr<const Catalogue> c) { catalogues.push_back(c); });
    }
    std::vector<EntryDetails> details;
    std::vector<Picture> pictures;
    std::vector<std::shared_ptr<const Catalogue>> catalogues;
    int indexReady = 0;
};

QString resolved(const QString& written) {
    return written.isEmpty() ? QString() : kAppPath + QStringLiteral("\\..") + written;
}

TEST(MenuSession, ASelectionToldItsDetailsAndTheLaunchTarget) {
    MenuSession s({});
    s.setAppPath(kAppPath);
    const auto c = makeCatalogue({
        {"Šah", "5+", "Two lines\r\nof text", "\\games\\chess.exe", "\\docs\\chess.txt"},
        {"Plain", "", "", "\\plain.exe", ""},
        {"", "", "", "", "\\docs\\manual.pdf"},
    });
    s.setCatalogue(c);
    Told told(s);
    RecordingShell shell;

    struct Case {
        const CatalogueEntry* entry;
        Item shown;
    };
    const Case cases[] = {
        {&itemOf(*c, 0),
         {"Šah", "5+", "Two lines\r\nof text", "\\games\\chess.exe", "\\docs\\chess.txt"}},
        {&itemOf(*c, 1), {"Plain", "", "", "\\plain.exe", ""}},
        {&itemOf(*c, 2), {"", "", "", "", "\\docs\\manual.pdf"}},
        {&c->topLevel.front(), {}},  // a group without a banner: nothing to show or launch
        {nullptr, {}},
        {&itemOf(*c, 0),
         {"Šah", "5+", "Two lines\r\nof text", "\\games\\chess.exe", "\\docs\\chess.txt"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry ? k.entry->text.toStdString() : "none");
        const size_t before = told.details.size();
        s.select(k.entry);
        ASSERT_EQ(told.details.size(), before + 1);  // told once for each selection
        const EntryDetails& d = told.details.back();
        EXPECT_EQ(s.selected(), k.entry);
        EXPECT_EQ(d.title, k.shown.title);
        EXPECT_EQ(d.rating, k.shown.rating);
        EXPECT_EQ(d.description, k.shown.description);
        EXPECT_EQ(d.command, k.shown.command);
        EXPECT_EQ(d.launchCommand, resolved(k.shown.command));
        EXPECT_EQ(d.launchDocument, resolved(k.shown.document));
        EXPECT_EQ(s.details().launchCommand, d.launchCommand);

        // Launching opens what the details said, and nothing where they say nothing.
        shell.requests.clear();
        s.launch();
        const auto expected = buildLaunchRequest(d.launchCommand, d.launchDocument);
        ASSERT_EQ(shell.requests.size(), expected ? 1u : 0u);
        if (expected) {
            EXPECT_EQ(shell.requests.front(), *expected);
        }
    }
}

TEST(MenuSession, PicturesAreReadSelectionFirstThenTheNodesThatFollowIt) {
    RecordedReads reads;
    MenuSession s({});
    const auto c = makeCatalogue(numberedItems(QStringLiteral("Item"), 8));
    s.setCatalogue(c);
    Told told(s);
    // Nothing is read before the window asks: the medium serves the window first.
    QTest::qWait(20);
    EXPECT_TRUE(reads.order().isEmpty());

    s.select(&itemOf(*c, 4));
    EXPECT_TRUE(told.details.back().picture.isEmpty());  // not read yet
    s.startReadingPictures();
    ASSERT_TRUE(waitUntil([&] { return s.picturesSettled(); }));
    const auto path = [](int i) { return QStringLiteral("\\pics\\p%1.bmp").arg(i); };
    // The selection's own, the three after it, the one before it, then the catalogue's order.
    const QStringList expected{path(4), path(5), path(6), path(7),
                               path(3), path(0), path(1), path(2)};
    EXPECT_EQ(reads.order(), expected);
    // The selection's picture was told of once, when it came.
    ASSERT_TRUE(waitUntil([&] { return !told.pictures.empty(); }));
    EXPECT_EQ(told.pictures.size(), 1u);
    EXPECT_EQ(told.pictures.front().size(), QSize(5, 1));
    EXPECT_EQ(s.details().picture.size(), QSize(5, 1));

    // Selected once it is there, a picture comes with the details at once.
    s.select(&itemOf(*c, 6));
    EXPECT_EQ(told.details.back().picture.size(), QSize(7, 1));
    EXPECT_EQ(s.pictureOf(*itemOf(*c, 2).record).size(), QSize(3, 1));
}

TEST(MenuSession, ANewCatalogueDropsTheSelectionAndTheSearchIndexBuiltForTheOldOne) {
    // Every index built aside, as a large catalogue's is.
    MenuSession s({.searchIndexAtOnceChars = 0});
    Told told(s);
    const auto a = makeCatalogue(numberedItems(QStringLiteral("Alfa"), 20), QStringLiteral("a"));
    const auto b = makeCatalogue(numberedItems(QStringLiteral("Beta"), 3), QStringLiteral("b"));
    s.setCatalogue(a);
    ASSERT_EQ(told.catalogues.size(), 1u);
    EXPECT_EQ(told.catalogues.back(), a);
    EXPECT_TRUE(s.prepareSearchIndex());
    EXPECT_FALSE(s.hasSearchIndex());  // on its way, not there yet
    const quint64 first = s.searchIndexGeneration();
    s.select(&itemOf(*a, 3));
    ASSERT_EQ(told.details.back().title, QStringLiteral("Alfa 3"));

    s.setCatalogue(b);
    EXPECT_EQ(told.catalogues.back(), b);
    EXPECT_EQ(s.catalogue(), b.get());
    // Nothing points into the catalogue that went: the selection is none, and said so.
    EXPECT_EQ(s.selected(), nullptr);
    EXPECT_TRUE(told.details.back().title.isEmpty());
    EXPECT_TRUE(told.details.back().launchCommand.isEmpty());
    // Whatever news of the old build was on its way, its index is never taken.
    QTest::qWait(50);
    EXPECT_FALSE(s.hasSearchIndex());
    EXPECT_EQ(told.indexReady, 0);
    EXPECT_TRUE(s.search(QStringLiteral("alfa")).empty());

    // The new catalogue gets an index of its own, a new build, once.
    EXPECT_TRUE(s.prepareSearchIndex());
    EXPECT_GT(s.searchIndexGeneration(), first);
    ASSERT_TRUE(waitUntil([&] { return told.indexReady > 0; }));
    EXPECT_EQ(told.indexReady, 1);
    EXPECT_FALSE(s.prepareSearchIndex());
    EXPECT_TRUE(s.search(QStringLiteral("alfa")).empty());
    const std::vector<SearchHit> hits = s.search(QStringLiteral("beta 2"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front().entry, &itemOf(*b, 2));
}

TEST(MenuSession, ASmallCatalogueIsIndexedAtOnceAndWaitingTakesALargeOnesIndex) {
    for (const qint64 atOnce : {MenuSession::kSearchIndexAtOnceChars, qint64(0)}) {
        SCOPED_TRACE(atOnce);
        MenuSession s({.searchIndexAtOnceChars = atOnce});
        Told told(s);
        EXPECT_FALSE(s.prepareSearchIndex());  // no catalogue, nothing to index
        s.setCatalogue(makeCatalogue(numberedItems(QStringLiteral("Gama"), 4)));
        EXPECT_TRUE(s.prepareSearchIndex());
        EXPECT_EQ(s.hasSearchIndex(), atOnce > 0);
        s.waitForSearchIndex();
        EXPECT_TRUE(s.hasSearchIndex());
        EXPECT_EQ(told.indexReady, atOnce > 0 ? 0 : 1);
        EXPECT_EQ(s.search(QStringLiteral("gama")).size(), 4u);
        QTest::qWait(20);  // the build's own news, after the wait, changes nothing
        EXPECT_EQ(told.indexReady, atOnce > 0 ? 0 : 1);
    }
}

TEST(MenuSession, TheFillToldItsProgressAndItsEndOnceThePicturesAreIn) {
    RecordedReads reads;
    DiscFolder folder;
    folder.writeCatalogue(
        "[Grupa]\nIgre=\n[Igre]\nA=\nB=\nC=\n"
        "[A]\nNaslov=A\nPicPath=\\pics\\p0.bmp\n"
        "[B]\nNaslov=B\nPicPath=\\pics\\p1.bmp\n"
        "[C]\nNaslov=C\nPicPath=\\pics\\p0.bmp\n");
    MenuSession s({});
    Told told(s);
    std::vector<std::pair<int, int>> progress;
    int ended = 0;
    QObject::connect(&s, &MenuSession::startupProgress,
                     [&](int done, int total) { progress.emplace_back(done, total); });
    QObject::connect(&s, &MenuSession::startupProgressEnded, [&] { ++ended; });
    std::vector<bool> busy;

    s.setAppPath(folder.appPath());
    s.openCatalogueFile();
    ASSERT_NE(s.catalogueFile(), nullptr);
    s.fill([&](bool b) { busy.push_back(b); });
    // The tree is emptied for the walk, then shows what it found.
    ASSERT_EQ(told.catalogues.size(), 2u);
    EXPECT_EQ(told.catalogues.front(), nullptr);
    ASSERT_NE(s.catalogue(), nullptr);
    EXPECT_EQ(told.catalogues.back().get(), s.catalogue());
    EXPECT_EQ(s.catalogue()->pictures.size(), 2);
    ASSERT_FALSE(busy.empty());
    EXPECT_TRUE(busy.front());
    EXPECT_FALSE(busy.back());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(ended, 0);  // two pictures still to come from the medium

    s.startReadingPictures();
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }));
    EXPECT_EQ(ended, 1);
    // A picture counts as a hundred items: the bar is full at its end.
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_GE(progress.back().second, 200);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
    EXPECT_EQ(reads.order().size(), 2);
}

}  // namespace
}  // namespace dravix::test
