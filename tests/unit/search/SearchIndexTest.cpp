// The catalogue as the search sees it: each entry's source, the model over it, folding,
// matching and ranking.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueModel.h"
#include "catalogue/SearchIndex.h"
#include "common/IniFile.h"

namespace dravix {
namespace {

// The catalogue a UTF-8 text walks into (the test's own text, saved with a byte-order mark).
struct Walked {
    // Each test writes its catalogue as plain text. The byte-order mark and the CRLF line ends are
    // added here, so line numbers expected elsewhere count from 1 at the text's own first line.
    // The order of steps matters: the walk reads through a pointer to ini, and the index is built
    // from the finished catalogue.
    explicit Walked(const QByteArray& text)
        : ini(IniFile::fromBytes("\xEF\xBB\xBF" + test::crlf(text),
                                 QStringLiteral("CDIndex.inf"))) {
        FillContext c;
        c.appPath = QStringLiteral("\\disc\\Menu");
        c.catalogue = &ini;
        catalogue = walkCatalogue(c);
        index = SearchIndex(catalogue);
    }
    // The titles found, in order.
    QStringList titles(const QString& query) const {
        // Hits are kept in the order the search ranked them, so comparing this list with an
        // expected one checks the ranking as well as the matches.
        QStringList out;
        for (const SearchHit& h : index.search(query)) out << resultTitle(*h.entry);
        return out;
    }
    // Declared in the order they are built from one another. Members are destroyed in reverse, so
    // the index goes first and the text it all came from goes last.
    IniFile ini;
    Catalogue catalogue;
    SearchIndex index;
};

// Six items, four of them two groups deep. Words are shared on purpose: "šah" stands in one item's
// title and another's description, and "Đurđevac" is a section name and a word of the description
// but not of the shown title, "Legenda o Picokima".
const QByteArray kDisc =
    "[Grupa]\n!Obrazovanje=\nIgre=\n"
    "[!Obrazovanje]\nHrvatski jezik=\nMatematika=\n"
    "[Hrvatski jezik]\nPravopis=\nČitanka=\n"
    "[Matematika]\nTablica množenja=\n"
    "[Igre]\nŠah i dama=\nĐurđevac=\nSlagalica=\n"
    "[Pravopis]\nNaslov=Hrvatski pravopis\nOpis=Kratki pregled pravila: č i ć, đ i dž.\n"
    "[Čitanka]\nNaslov=Čitanka za treći razred\nOcjena=5+\n"
    "[Tablica množenja]\nNaslov=Tablica množenja\nOpis=Vježbe do deset, i šah u brojevima.\n"
    "[Šah i dama]\nNaslov=Šah && dama\nOpis=Dvije igre na ploči.\n"
    "[Đurđevac]\nNaslov=Legenda o Picokima\nOpis=Grad Đurđevac i njegova utvrda.\n"
    "[Slagalica]\nNaslov=Slagalica\nOpis=Složi sliku.<BR>Za djecu.\n";

TEST(CatalogueSource, EveryEntryKnowsTheKeyThatMadeItAndItsValuesLines) {
    Walked w(
        "[Grupa]\nG=\n!S=\n[G]\n.PicPath=\\b.bmp\nItem=\n[!S]\nT=\n[T]\n[Item]\n"
        "Naslov=Prvi\nOcjena=4\nOpis=o\nCMDPath=\\p.exe\nCMDParam=\\d.txt\nPicPath=\\i.jpg\n");
    struct Expected {
        QStringList path;
        CatalogueEntry::Kind kind;
        const char* section;  // that lists it
        const char* key;
        int line;
    };
    // Paths use the shown names, while section and key keep the "!" as written: S is found without
    // it, yet its key is "!S" and T's section is "!S". T has a section with no lines in it and
    // still counts as a group. Lines count from 1, section headers included, so "[Grupa]" is 1 and
    // "G=" is 2.
    const Expected cases[] = {
        {{"G"}, CatalogueEntry::Kind::Group, "Grupa", "G", 2},
        {{"S"}, CatalogueEntry::Kind::Subgroup, "Grupa", "!S", 3},
        {{"G", "Item"}, CatalogueEntry::Kind::Item, "G", "Item", 6},
        {{"S", "T"}, CatalogueEntry::Kind::Group, "!S", "T", 8},
    };
    CatalogueModel model;
    // This empties w.catalogue, so from here on only the model is asked, not w.index.
    model.setCatalogue(std::make_shared<Catalogue>(std::move(w.catalogue)));
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.path.join('/').toStdString());
        const QModelIndex index = model.find(c.path);
        ASSERT_TRUE(index.isValid());
        const CatalogueEntry* e = CatalogueModel::entryAt(index);
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->source.section, QString::fromUtf8(c.section));
        EXPECT_EQ(e->source.key, QString::fromUtf8(c.key));
        EXPECT_EQ(e->source.line, c.line);
        EXPECT_EQ(e->source.file, QStringLiteral("CDIndex.inf"));
        // The model's parent and row lead back to the same node.
        EXPECT_EQ(model.indexOf(e), index);
        // The cases are at most two levels deep, so the first path element is the whole parent
        // path. A top-level entry has the invalid index as its parent.
        EXPECT_EQ(model.parent(index),
                  c.path.size() > 1 ? model.find(c.path.mid(0, 1)) : QModelIndex());
    }
    const TMyRec* item = CatalogueModel::entryAt(model.find({"G", "Item"}))->record.get();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->lines.Naslov, 11);
    EXPECT_EQ(item->lines.Ocjena, 12);
    EXPECT_EQ(item->lines.Opis, 13);
    EXPECT_EQ(item->lines.CMDPath, 14);
    EXPECT_EQ(item->lines.CMDParam, 15);
    EXPECT_EQ(item->pictureLine, 16);
    EXPECT_EQ(item->pictureWritten, QStringLiteral("\\i.jpg"));
    const TMyRec* banner = CatalogueModel::entryAt(model.find({"G"}))->record.get();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->pictureLine, 5);
    EXPECT_EQ(banner->pictureWritten, QStringLiteral("\\b.bmp"));
    // Outside the tree there is nothing.
    EXPECT_FALSE(model.index(2, 0).isValid());
    // G and S fill rows 0 and 1 of the single column, so row 2 and column 1 are the first places
    // outside.
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_EQ(model.rowCount(model.find({"S", "T"})), 0);
}

TEST(SearchFolding, LettersFoldWithoutCaseOrMarks) {
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"Čačak ćevap", "cacak cevap"},
        {"ŠUMA žaba ĐAK", "suma zaba dak"},
        {"Đurđevac Djurdjevac Durdevac", "durdevac durdevac durdevac"},
        {"Tom & Jerry, 2. dio!", "tom jerry 2 dio"},
        {"c\xcc\x8c"
         "a",
         "ca"},  // c + combining caron
        {"  ", ""},
        {"\x01\x02"
         "abc\x7f",
         "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList folded;
        // Joining with one blank checks the word boundaries too: punctuation, blanks and control
        // characters must leave no empty words behind, or doubled blanks would show up in the
        // result.
        for (const FoldedWord& w : foldedWords(QString::fromUtf8(c.text))) folded << w.text;
        EXPECT_EQ(folded.join(' '), QString::fromUtf8(c.words));
    }
    // Where a folded word lies in the original, for marking: "Đurđ" of "Đurđevac" is four
    // letters, and its folded "dur" ends after the third.
    const std::vector<FoldedWord> w = foldedWords(u"x Đurđevac");
    // Positions count from the start of the whole text, not of the word: "x" is 0, the blank 1,
    // "Đ" 2. The third folded letter, "r", is at 4, so its end is 5, one past it.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].from, 2);
    EXPECT_EQ(w[1].length, 8);
    EXPECT_EQ(w[1].ends[2], 5);
}

// The words of one query may match in different fields of the same item: "tablica sah" takes
// "tablica" from the title and "šah" from the description. "tablica pravopis" finds nothing
// because no single item has both. Items that match equally well stay in catalogue order, as the
// three under "obrazovanje" show.
TEST(Search, EveryWordMustStartAWordAnywhereInAnyOrder) {
    Walked w(kDisc);
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        {"sah", {"Šah & dama", "Tablica množenja"}},  // title first, then description
        {"ŠAH", {"Šah & dama", "Tablica množenja"}},
        {"dama sah", {"Šah & dama"}},
        {"ah", {}},  // not the start of a word
        {"mnoz", {"Tablica množenja"}},
        {"tablica vjezbe", {"Tablica množenja"}},
        {"tablica sah", {"Tablica množenja"}},
        {"tablica pravopis", {}},
        {"djurdjevac", {"Legenda o Picokima"}},  // "dj" is "đ"
        {"durdevac", {"Legenda o Picokima"}},
        {"đurđ", {"Legenda o Picokima"}},
        {"5", {"Čitanka za treći razred"}},                              // the rating
        {"djecu", {"Slagalica"}},                                        // after a line break
        {"hrvatski", {"Hrvatski pravopis", "Čitanka za treći razred"}},  // title, then group
        {"obrazovanje", {"Hrvatski pravopis", "Čitanka za treći razred", "Tablica množenja"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(w.titles(QString::fromUtf8(c.query)), c.titles);
    }
}

TEST(Search, TitlesRankAboveGroupsAboveDescriptions) {
    Walked w(
        "[Grupa]\nSvemir=\nOstalo=\n"
        "[Svemir]\nA=\n"
        "[Ostalo]\nB=\nC=\n"
        "[A]\nNaslov=Zvijezde\n"
        "[B]\nNaslov=Knjiga\nOpis=O svemiru i zvijezdama.\n"
        "[C]\nNaslov=Svemirski brod\n");
    // In catalogue order A, B, C; by rank C (title), A (group), B (description).
    EXPECT_EQ(w.titles(QStringLiteral("svemir")),
              (QStringList{"Svemirski brod", "Zvijezde", "Knjiga"}));
    // C drops out, having no word that starts with "zvijezd". A matches one word in its title and
    // one in its group, which puts it above B, where both words are only in the description.
    const std::vector<SearchHit> hits = w.index.search(u"svemir zvijezd");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(resultTitle(*hits[0].entry), QStringLiteral("Zvijezde"));  // title + group
    EXPECT_EQ(hits[0].inTitle, 1);
    EXPECT_EQ(hits[0].inGroups, 1);
    EXPECT_EQ(resultGroupPath(*hits[1].entry), QStringLiteral("Ostalo"));
}

TEST(Search, AnyQueryIsHandledAtOnce) {
    Walked w(kDisc);
    QString surrogates;
    surrogates += QChar(0xD800);  // a high surrogate alone
    surrogates += QStringLiteral("sah");
    surrogates += QChar(0xDC00);  // a low one alone
    QString control;
    // Starts at 0, so the query also holds a NUL in its middle; a QString carries its own length
    // and is not cut there.
    for (char16_t c = 0; c < 32; ++c) control += QChar(c);
    const QString cases[] = {
        QString(10000, QLatin1Char('a')),
        QString(10000, QLatin1Char(' ')),
        QStringLiteral("a ").repeated(5000),
        control + QStringLiteral("sah") + control,
        surrogates,
        QString(5000, QChar(0xD83D)),
        QString::fromUtf8("\xF0\x9F\x98\x80 sah"),
    };
    QElapsedTimer timer;
    for (const QString& q : cases) {
        // Restarted for each query, so the limit below applies to one search and not to the sum.
        timer.start();
        const std::vector<SearchHit> hits = w.index.search(q);
        // The catalogue has six items, so more hits would mean that one was listed twice.
        EXPECT_LE(hits.size(), 6u);
        // Generous: this is no benchmark, only no freeze.
        EXPECT_LT(timer.elapsed(), 2000) << q.left(20).toStdString();
    }
    // Control characters and lone surrogates are spaces between words.
    EXPECT_EQ(w.index.search(control + QStringLiteral("sah") + control).size(), 2u);
    EXPECT_EQ(w.index.search(surrogates).size(), 2u);
    // Five thousand copies of one word count as a single query word, which keeps a long repetitive
    // query cheap.
    EXPECT_EQ(queryWords(QStringLiteral("a ").repeated(5000)).size(), 1);
    // These are 34 different words, 26 single letters and 8 pairs, so dropping repeats alone does
    // not shorten the list.
    EXPECT_LE(queryWords(QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z "
                                        "aa bb cc dd ee ff gg hh"))
                  .size(),
              SearchIndex::kMaxQueryWords);
}

// The fuzzer's catalogues (deep, looping, repeated, cut) indexed, and searched with their own
// bytes read as UTF-16.
TEST(Search, TheFuzzersCataloguesAreIndexedAndSearchedWithTheirOwnBytes) {
    QDirIterator it(test::sourceDir() + QStringLiteral("/fuzz/seeds/catalogue"), QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const IniFile ini = IniFile::fromBytes(bytes, QStringLiteral("CDIndex.inf"));
        FillContext c;
        c.appPath = QStringLiteral("\\disc\\Menu");
        c.catalogue = &ini;
        const Catalogue catalogue = walkCatalogue(c);
        const SearchIndex index(catalogue);
        int items = 0;
        // Counts items by walking the tree independently of the index. Groups add 0, so an item
        // missed or indexed twice makes the two numbers differ.
        forEachEntry(catalogue, [&](const CatalogueEntry& e) {
            items += e.isItem();
            return true;
        });
        EXPECT_EQ(index.itemCount(), items);
        // Two bytes make one UTF-16 unit: a 7-byte file gives 3 units and its last byte is left
        // out, and 512 units is the most taken. The bytes are copied because a byte buffer may not
        // be read in place as char16_t.
        std::u16string query(std::min<size_t>(size_t(bytes.size()) / 2, 512), u' ');
        std::memcpy(query.data(), bytes.constData(), query.size() * sizeof(char16_t));
        // The file's bytes may well match nothing, so two plain one-letter queries are searched as
        // well.
        for (const QStringView q : {QStringView(query), QStringView(u"a"), QStringView(u"1")})
            for (const SearchHit& hit : index.search(q)) EXPECT_TRUE(hit.entry->isItem());
        ++files;
    }
    // A missing or empty seed folder would skip the loop and let the test pass without checking
    // anything.
    EXPECT_GT(files, 0);
}

// The query is a real word, so the empty result comes from the catalogue and not from an empty
// query.
TEST(Search, AnEmptyCatalogueFindsNothing) {
    Catalogue empty;
    SearchIndex index(empty);
    EXPECT_TRUE(index.search(u"a").empty());
    EXPECT_EQ(index.itemCount(), 0);
}

}  // namespace
}  // namespace dravix
