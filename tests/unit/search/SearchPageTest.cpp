// The search page on the real main window: keys, mouse, the screen reader's view, the skin.
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "catalogue/Catalogue.h"
#include "ui/Controls.h"
#include "ui/SearchPage.h"
#include "ui/TextLabel.h"
#include "unit/ui/UiFixture.h"

namespace dravix::test {
namespace {

// Grupa lists the groups, a group's section lists its items, and an item's section holds its
// details. The word "šah" is in the title of one item and only in the description of another,
// Tablica, so one query tests both the match and the order. Slagalica alone has a picture; Tablica
// has CMDParam and no CMDPath, so two kinds of launch can be compared.
const QByteArray kCatalogue =
    "\xEF\xBB\xBF"
    "[Grupa]\nIgre=\nŠkola=\n"
    "[Igre]\nŠah i dama=\nSlagalica=\n"
    "[Škola]\nTablica=\nČitanka=\n"
    "[Šah i dama]\nNaslov=Šah && dama\nOpis=Dvije igre na ploči.\nCMDPath=\\igre\\sah.exe\n"
    "[Slagalica]\nNaslov=Slagalica\nOpis=Složi sliku.\nCMDPath=\\igre\\slagalica.exe\n"
    "PicPath=\\slike\\slagalica.bmp\n"
    "[Tablica]\nNaslov=Tablica množenja\nOpis=Vježbe, i šah u brojevima.\n"
    "CMDParam=\\skola\\tablica.txt\n"
    "[Čitanka]\nNaslov=Čitanka\nOcjena=5\n";

// Every test gets a main window of its own over a freshly written disc folder, with the keyboard
// on the tree. Keys go to whichever widget has the focus, as they would for a person, so a test
// also fails when the focus is not where it should be.
class SearchPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The files have to be there before the window is shown, since it reads the catalogue from
        // the folder.
        folder.writeCatalogue(kCatalogue);
        // The odd size of 10 by 6 lets a test recognise this picture by its size alone.
        folder.writeContent(QStringLiteral("slike/slagalica.bmp"),
                            DiscFolder::bmp(QSize(10, 6), Qt::green));
        w = showMainWindow(folder);
        treeOf(*w)->setFocus(Qt::OtherFocusReason);
    }
    QWidget* keyboard() const { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // to its next line.
        ASSERT_NE(keyboard(), nullptr);
        QTest::keyClick(keyboard(), Qt::Key(k), mods);
    }
    // As a keyboard types it, letters outside Latin-1 too.
    void type(const QString& text) {
        // The events below are sent straight to the field, so without this check typing would seem
        // to work even when a real keyboard would not reach it.
        ASSERT_EQ(keyboard(), w->searchField());
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w->searchField(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    QStringList shown() const {
        QStringList out;
        const QAbstractItemModel* m = controlNamed<ResultList>(*w, "lstRezultati")->model();
        // Rows are read in the model's order, best match first, so comparing the list also tests
        // the ranking.
        for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data().toString();
        return out;
    }
    QString current() const {
        // With no current row the index is invalid and this gives an empty string.
        return controlNamed<ResultList>(*w, "lstRezultati")->currentIndex().data().toString();
    }
    bool pageShown(QWidget* page) const { return page->isVisible(); }

    // Members are destroyed in reverse order: the window goes first, while the folder and the
    // recording shell still exist.
    DiscFolder folder;
    RecordingShell shell;
    std::unique_ptr<TfrmMain> w;
};

TEST_F(SearchPage, CtrlFOrF3OpensItAndEscapeGoesBackWithTheChoiceSelectedInTheTree) {
    ASSERT_TRUE(pageShown(controlNamed(*w, "TabSheet1")));
    ASSERT_FALSE(pageShown(controlNamed(*w, "TabSheet3")));  // out of the way until asked for
    // The second round starts from what the first left behind: "sah" still in the field and
    // Tablica selected in the tree. That is why the focus is set again and the field cleared
    // before typing.
    for (const auto& open : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
        SCOPED_TRACE(open.toString().toStdString());
        treeOf(*w)->setFocus(Qt::OtherFocusReason);
        key(open[0].key(), open[0].keyboardModifiers());
        EXPECT_TRUE(pageShown(controlNamed(*w, "TabSheet3")));
        EXPECT_FALSE(pageShown(controlNamed(*w, "TabSheet1")));
        EXPECT_EQ(keyboard(), w->searchField());
        w->searchField()->clear();
        type(QStringLiteral("sah"));
        // Typing plain "sah" finds "Šah". The title match comes first; Tablica follows because
        // only its description has the word. The catalogue's "&&" is shown in the list as a single
        // "&".
        EXPECT_EQ(shown(), (QStringList{"Šah & dama", "Tablica množenja"}));
        EXPECT_EQ(current(), "Šah & dama");  // the best one is chosen at once
        key(Qt::Key_Down);                   // from the field, in the results
        EXPECT_EQ(current(), "Tablica množenja");
        // Down moves the choice in the list while the focus stays in the field, so the person can
        // go on typing.
        EXPECT_EQ(keyboard(), w->searchField());
        key(Qt::Key_Escape);
        EXPECT_TRUE(pageShown(controlNamed(*w, "TabSheet1")));
        EXPECT_FALSE(pageShown(controlNamed(*w, "TabSheet3")));
        EXPECT_EQ(keyboard(), treeOf(*w));
        const CatalogueEntry* selected = treeOf(*w)->currentEntry();
        ASSERT_NE(selected, nullptr);
        // The tree shows the item's name from its group, "Tablica", while the details label shows
        // its Naslov, "Tablica množenja".
        EXPECT_EQ(selected->text, QStringLiteral("Tablica"));
        // The group has to be open, or the selected item would be hidden inside it.
        EXPECT_TRUE(treeOf(*w)->isExpanded(treeOf(*w)->currentIndex().parent()));
        EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Tablica množenja"));
    }
}

TEST_F(SearchPage, SelectingAResultShowsItsDetailsAndEnterLaunchesItAsPokreniDoes) {
    // What the launch zone does for each item, chosen in the tree.
    std::vector<platform::ShellRequest> byPokreni;
    // One item with a CMDPath and one with only a CMDParam. What the launch zone asks of the shell
    // is kept here and later compared whole with what Enter asks for.
    for (const char* path : {"Igre/Slagalica", "Škola/Tablica"}) {
        clickNode(*w, nodeAt(treeOf(*w), QString::fromUtf8(path).split('/')));
        QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                          middle(pictureNamed(*w, "cmdPokreni")));
        ASSERT_EQ(shell.requests.size(), 1u);
        byPokreni.push_back(shell.requests.front());
        // Cleared after each launch so that a size of 1 always means the launch just made.
        shell.requests.clear();
    }
    key(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("sli"));  // Slagalica's description: "Složi sliku."
    ASSERT_EQ(shown(), QStringList{"Slagalica"});
    // The details page follows the chosen result while the search page is still in front.
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Slagalica"));
    EXPECT_EQ(pictureNamed(*w, "imgPicture")->picture().size(), QSize(10, 6));
    // On the page itself: its picture and description under the list.
    EXPECT_TRUE(pictureNamed(*w, "imgRezultat")->isVisible());
    EXPECT_EQ(pictureNamed(*w, "imgRezultat")->picture().size(), QSize(10, 6));
    EXPECT_EQ(labelNamed(*w, "lblRezultat")->text(), QStringLiteral("Složi sliku."));
    key(Qt::Key_Return);
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0], byPokreni[0]);
    shell.requests.clear();

    // Another query; the mouse chooses; Enter in the list launches the choice.
    w->searchField()->selectAll();
    type(QStringLiteral("ž"));  // Tablica množenja has no word starting with ž; nothing
    EXPECT_TRUE(shown().isEmpty());
    // With no result to choose, Return must not launch the item that was shown for the query
    // before.
    key(Qt::Key_Return);
    EXPECT_TRUE(shell.requests.empty());
    w->searchField()->selectAll();
    type(QStringLiteral("TABLICA"));
    ASSERT_EQ(shown(), QStringList{"Tablica množenja"});
    const QRect row =
        controlNamed<ResultList>(*w, "lstRezultati")
            ->visualRect(controlNamed<ResultList>(*w, "lstRezultati")->model()->index(0, 0));
    // A click in the list moves the focus there, so the Enter that follows is handled by the list
    // and not by the field.
    QTest::mouseClick(controlNamed<ResultList>(*w, "lstRezultati")->viewport(), Qt::LeftButton, {},
                      row.center());
    EXPECT_EQ(keyboard(), controlNamed<ResultList>(*w, "lstRezultati"));
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Tablica množenja"));
    // The keypad's Enter is a different key code from Return, which was tried in the field above.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0], byPokreni[1]);
    // Typing in the list goes on in the field.
    key(Qt::Key_X);
    EXPECT_EQ(keyboard(), w->searchField());
    // The letter is added at the end; the query already there is not replaced.
    EXPECT_EQ(w->searchField()->text(), QStringLiteral("TABLICAx"));
}

TEST_F(SearchPage, EscapeWithNothingFoundLeavesTheTreesSelectionAsTheOneToOpen) {
    // A choice made in the tree before searching, to be found unchanged afterwards.
    clickNode(*w, nodeAt(treeOf(*w), {"Igre", "Slagalica"}));
    key(Qt::Key_F3);
    type(QStringLiteral("sah"));  // shows Šah && dama's details for a moment
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Šah && dama"));
    // Added to what is there, so the query is now "sahxyz".
    type(QStringLiteral("xyz"));  // then nothing
    ASSERT_TRUE(shown().isEmpty());
    key(Qt::Key_Escape);
    EXPECT_EQ(treeOf(*w)->currentEntry()->text, QStringLiteral("Slagalica"));
    // The details had moved to another item during the search; Escape has to bring them back to
    // the tree's item.
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Slagalica"));
    // The label alone would not prove it: the launch zone must also start the tree's item and not
    // the last result shown.
    QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdPokreni")));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_TRUE(shell.requests[0].file.endsWith(QStringLiteral("slagalica.exe")))
        << shell.requests[0].file.toStdString();
}

TEST_F(SearchPage, AScreenReaderHearsTheFieldTheListAndHowManyWereFound) {
    key(Qt::Key_F3);
    const auto said = [](QWidget* w, QAccessible::Text t) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A widget without an accessible interface gives an empty string, so the test fails with a
        // readable message instead of crashing.
        return a ? a->text(t) : QString();
    };
    EXPECT_EQ(said(w->searchField(), QAccessible::Name), QStringLiteral("Pretraživanje"));
    EXPECT_EQ(said(controlNamed<ResultList>(*w, "lstRezultati"), QAccessible::Name),
              QStringLiteral("Rezultati"));
    // Croatian changes the noun with the number, so one, two and none each have a text of their
    // own.
    const struct {
        const char* query;
        const char* count;
    } cases[] = {{"sah", "2 rezultata"}, {"citanka", "1 rezultat"}, {"qqq", "Nema rezultata"}};
    for (const auto& c : cases) {
        // Selecting the old query makes the first typed letter replace it.
        w->searchField()->selectAll();
        type(QString::fromUtf8(c.query));
        // The count is the list's accessible description, so it has to change with every query
        // while the name stays the same.
        EXPECT_EQ(said(controlNamed<ResultList>(*w, "lstRezultati"), QAccessible::Description),
                  QString::fromUtf8(c.count));
    }
    // A row is read as its title and its groups.
    w->searchField()->selectAll();
    type(QStringLiteral("dama"));
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(controlNamed<ResultList>(*w, "lstRezultati"));
    ASSERT_NE(list, nullptr);
    // Makes sure there is a row before child(0) is used.
    ASSERT_GE(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Šah & dama, Igre"));
}

TEST_F(SearchPage, MatchedWordsAreMarkedInTheRow) {
    // A range is a start and the position after its end. "sah" marks 0 to 3 in "Šah & dama"; in
    // "Vježbe, i šah" the "š" stands at position 10, so "s" marks 10 to 11. Positions are those of
    // the original text, accents included.
    EXPECT_EQ(markedRanges(QStringLiteral("Šah & dama"), {"sah"}),
              (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(markedRanges(QStringLiteral("Vježbe, i šah"), {"vj", "s"}),
              (std::vector<std::pair<int, int>>{{0, 2}, {10, 11}}));
    key(Qt::Key_F3);
    type(QStringLiteral("sah"));
    ASSERT_EQ(shown().size(), 2);
    const QImage image = controlNamed<ResultList>(*w, "lstRezultati")->viewport()->grab().toImage();
    // Counts pixels that are strongly red and green with little blue, which is the yellow of the
    // marking.
    const auto yellowIn = [&](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) > 200 &&
                     qBlue(image.pixel(x, y)) < 80;
        return n;
    };
    const QRect first =
        controlNamed<ResultList>(*w, "lstRezultati")
            ->visualRect(controlNamed<ResultList>(*w, "lstRezultati")->model()->index(0, 0));
    const QRect second =
        controlNamed<ResultList>(*w, "lstRezultati")
            ->visualRect(controlNamed<ResultList>(*w, "lstRezultati")->model()->index(1, 0));
    // A row has two lines of text, so half its height is the title's line.
    const int line = first.height() / 2;
    // "Šah" in the first title is marked; the second matched only in its description, which
    // the row does not show, so neither of its lines is.
    EXPECT_GT(yellowIn(QRect(first.left(), first.top(), 40, line)), 0);
    // Starts at 60, well past the marked word; the columns from 40 to 59 are left untested because
    // the exact width of "Šah" depends on the font.
    EXPECT_EQ(yellowIn(QRect(first.left() + 60, first.top(), first.width() - 60, line)), 0);
    EXPECT_EQ(yellowIn(second), 0);
}

TEST_F(SearchPage, AnyInputIsTakenWithoutHarm) {
    key(Qt::Key_F3);
    CaughtErrors caught;
    QString surrogates = QStringLiteral("sah");
    // Half a surrogate pair at each end, in places where neither can join with the other: not
    // valid text, but a QString can hold it.
    surrogates.prepend(QChar(0xD800));
    surrogates.append(QChar(0xDC00));
    QString control;
    // Control characters 1 to 31; zero is left out.
    for (char16_t c = 1; c < 32; ++c) control += QChar(c);
    for (const QString& text : {QString(10000, QLatin1Char('a')), QString(10000, QLatin1Char(' ')),
                                control + QStringLiteral("sah"), surrogates}) {
        // setText() puts the whole text in at once, as pasting would, and processEvents() lets
        // work queued by the change run before the next text comes.
        w->searchField()->setText(text);
        QCoreApplication::processEvents();
        // Whatever is put in, the field keeps at most 1024 characters.
        EXPECT_LE(w->searchField()->text().size(), 1024);
    }
    // This depends on the surrogate text being last in the list; the stray halves must not stop
    // "sah" from finding its two items.
    EXPECT_EQ(shown().size(), 2);  // the last one: "sah" between two halves of nothing
    key(Qt::Key_Return);
    EXPECT_EQ(shell.requests.size(), 1u);
    EXPECT_TRUE(caught.items.empty());
}

// A catalogue too large to index while the person waits: the page opens at once and takes the
// query; the results come when the index does, the best one chosen. Put away before that, the
// page leaves the tree's choice alone and finds on opening again; a window closed meanwhile ends
// without waiting for the index.
// The chosen result's description shows whole lines, as the details page's does, and the rest
// on the wheel: no line cut through the middle at the box's foot.
TEST(SearchPageDescription, ShowsWholeLinesAndTheRestOnScrolling) {
    DiscFolder folder;
    QByteArray opis = "Opis=";
    // Fourteen lines, meant to be more than the box can hold; the overflow check below fails the
    // test if it ever holds them.
    for (int i = 1; i <= 14; ++i) opis += "Redak " + QByteArray::number(i) + " opisa.<BR>";
    folder.writeCatalogue("[Grupa]\nIgre=\n[Igre]\nDuga=\n[Duga]\nNaslov=Duga igra\n" + opis +
                          "\n");
    const std::unique_ptr<TfrmMain> w = showMainWindow(folder);
    w->openSearch();
    QTest::keyClicks(w->searchField(), QStringLiteral("duga"));
    auto* label = labelNamed(*w, "lblRezultat");
    ASSERT_TRUE(label->isVisible());
    ASSERT_TRUE(label->text().contains(QStringLiteral("Redak 14")));
    ASSERT_TRUE(label->overflows());
    const int step = label->fontMetrics().lineSpacing();
    // Integer division drops the part line: a box 100 high with lines of 16 gives 6 lines, so
    // whole is 96 and the foot is the last 4 pixels.
    const int whole = label->height() / step * step;
    ASSERT_LT(whole, label->height()) << "the box holds whole lines anyway; the test shows nothing";
    // Below the last whole line nothing is drawn: the same pixels as with no text at all.
    const QRect foot(0, whole, label->width() - TextLabel::kScrollBarWidth - 1,
                     label->height() - whole);
    const QImage withText = label->grab(foot).toImage();
    const QString text = label->text();
    label->setText(QString());
    const QImage without = label->grab(foot).toImage();
    // The text is put back, as the checks below need the label as it was.
    label->setText(text);
    EXPECT_EQ(withText, without);
    // The counterpart of the check above: the whole lines do differ from an empty label, so the
    // equal feet do not come from a label that draws nothing.
    EXPECT_NE(label->grab(QRect(0, 0, foot.width(), whole)).toImage(),
              [&] {
                  label->setText(QString());
                  const QImage empty = label->grab(QRect(0, 0, foot.width(), whole)).toImage();
                  label->setText(text);
                  return empty;
              }());
    // The wheel brings the rest, a whole line at a time, to the very end.
    const QPointF at(label->width() / 2.0, label->height() / 2.0);
    // A delta of -120 is one notch down. Twenty notches are more than the text needs, so this also
    // shows that the offset stops at its maximum.
    for (int i = 0; i < 20; ++i) {
        QWheelEvent down(at, label->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {},
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(label, &down);
    }
    EXPECT_GT(label->scrollOffset(), 0);
    EXPECT_EQ(label->scrollOffset(), label->maxScrollOffset());
    // At the end of scrolling, the offset plus the visible whole lines comes within one line of
    // the text's full height, so the last lines can be read.
    EXPECT_GE(label->scrollOffset() + whole, label->neededSize(text).height() - step);
}

TEST(SearchPageLarge, TheIndexIsBuiltAsideAndTheResultsComeWhenItIs) {
    QByteArray catalogue = "[Grupa]\nVelika=\n[Velika]\n";
    // Item sections are collected apart and added at the end, because the names must all stand
    // together under [Velika] before the first item's section begins.
    QByteArray items;
    const QByteArray filler = QByteArray("Opis bez ikakve veze s upitom. ").repeated(60);  // 1,860
    for (int i = 0; i < 400; ++i) {
        const QByteArray name = "Stavka " + QByteArray::number(i);
        catalogue += name + "=\n";
        // Only item 321 has the words searched for below, so the right result is one row and it
        // can only be this one.
        items += "[" + name + "]\nNaslov=" + name + "\nOpis=" + filler +
                 (i == 321 ? "Rijetka riječ: zmajevo gnijezdo." : "") + "\n";
    }
    DiscFolder folder;
    folder.writeCatalogue(catalogue + items);
    {
        auto w = showMainWindow(folder);
        QTest::keyClick(treeOf(*w), Qt::Key_F, Qt::ControlModifier);
        // Typed at once, without waiting for the index: the query must be kept and answered when
        // the index is ready.
        QTest::keyClicks(w->searchField(), QStringLiteral("zmaj"));
        ASSERT_TRUE(controlNamed(*w, "TabSheet3")->isVisible());
        const QAbstractItemModel* results = controlNamed<ResultList>(*w, "lstRezultati")->model();
        // Runs the event loop until the row appears, for up to 20 seconds; a plain comparison here
        // could come before the index does.
        QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 1, 20000);
        EXPECT_EQ(controlNamed<ResultList>(*w, "lstRezultati")->currentIndex().data().toString(),
                  QStringLiteral("Stavka 321"));
        EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Stavka 321"));
    }
    {
        auto w = showMainWindow(folder);
        clickNode(*w, nodeAt(treeOf(*w), {"Velika", "Stavka 5"}));
        QTest::keyClick(treeOf(*w), Qt::Key_F3);
        QTest::keyClicks(w->searchField(), QStringLiteral("gnijezd"));
        // Escape straight after typing, meant to come before the results do.
        QTest::keyClick(w->searchField(), Qt::Key_Escape);
        QTest::qWait(500);  // long enough for the index to have come, most times
        // An index that arrives after the page is closed must not move the details away from the
        // tree's choice.
        EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Stavka 5"));
        // Nothing is typed this time: the query left in the field is answered on opening again.
        QTest::keyClick(treeOf(*w), Qt::Key_F3);
        QTRY_COMPARE_WITH_TIMEOUT(controlNamed<ResultList>(*w, "lstRezultati")->model()->rowCount(),
                                  1, 20000);
        EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Stavka 321"));
    }
    auto w = showMainWindow(folder);
    QTest::keyClick(treeOf(*w), Qt::Key_F3);
    // Destroyed here by hand, with the folder still in place, so that closing during the build is
    // what this step tests.
    w.reset();  // the build still running is given up and waited for
}

TEST(SearchPageSkin, TheSpareZoneOpensItOnlyWithAPictureAndTheSkinPlacesAndColoursIt) {
    DiscFolder plain;
    plain.writeCatalogue(kCatalogue);
    {
        // Without a picture the zone is dead: a click opens nothing and the cursor stays an arrow.
        // The second half repeats the click with a picture to show the difference.
        auto w = showMainWindow(plain);
        QTest::mouseClick(pictureNamed(*w, "cmdRezerva"), Qt::LeftButton, {},
                          middle(pictureNamed(*w, "cmdRezerva")));
        EXPECT_FALSE(controlNamed(*w, "TabSheet3")->isVisible());
        EXPECT_EQ(pictureNamed(*w, "cmdRezerva")->cursor().shape(), Qt::ArrowCursor);
    }
    DiscFolder skinned;
    skinned.writeCatalogue(kCatalogue);
    // The picture is written under the same name the skin gives in .Pic, and before the window is
    // shown.
    skinned.write(QStringLiteral("trazi.bmp"), DiscFolder::bmp(QSize(113, 34), Qt::blue));
    skinned.writeSkin(
        "[cmdREZERVA]\n.Pic=\\trazi.bmp\n"
        "[SEARCH]\n.Top=10\n.Left=20\n.Width=200\n.Color=#102030\n.FontColor=#FFFF00\n"
        "[RESULTS]\n.Height=100\n.Color=#000080\n.FontColor=#00ff00\n");
    auto w = showMainWindow(skinned);
    // QRect takes left before top, the other way round from the skin's lines. The skin gives no
    // height for the field, so 21 is the height it has without one.
    EXPECT_EQ(w->searchField()->geometry(), QRect(20, 10, 200, 21));
    EXPECT_EQ(w->searchField()->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(w->searchField()->palette().color(QPalette::Text), QColor(255, 255, 0));
    EXPECT_EQ(controlNamed<ResultList>(*w, "lstRezultati")->height(), 100);
    // The list's background is read from its viewport, the part that paints the rows, while the
    // text colour is read from the list itself.
    EXPECT_EQ(
        controlNamed<ResultList>(*w, "lstRezultati")->viewport()->palette().color(QPalette::Base),
        QColor(0, 0, 128));
    EXPECT_EQ(controlNamed<ResultList>(*w, "lstRezultati")->palette().color(QPalette::Text),
              QColor(0, 255, 0));
    EXPECT_EQ(pictureNamed(*w, "cmdRezerva")->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(pictureNamed(*w, "cmdRezerva"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdRezerva")));
    EXPECT_TRUE(controlNamed(*w, "TabSheet3")->isVisible());
    // Opening by the mouse also puts the keyboard in the field, as the shortcuts do.
    EXPECT_EQ(QApplication::focusWidget(), w->searchField());
}

}  // namespace
}  // namespace dravix::test
