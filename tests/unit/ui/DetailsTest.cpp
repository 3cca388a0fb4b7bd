#include <QImage>
#include <QPainter>

#include "UiFixture.h"
#include "catalogue/Catalogue.h"
#include "ui/Controls.h"

namespace dravix::test {
namespace {

// A small disc: a group of items with every kind of detail, a group with a banner, a subgroup
// whose item picture cannot be loaded (which ends the fill there).
const QByteArray kCatalogue =
    "[Grupa]\n"
    "Games=\n"
    "Banner=\n"
    "!More=\n"
    "[Games]\n"
    "Rated=\n"
    "Unrated=\n"
    "ParamOnly=\n"
    "Amp=\n"
    "Damaged=\n"
    "[Rated]\n"
    "Naslov=Rated game\n"
    "Opis=Line one<BR>line two\n"
    "Ocjena=5+\n"
    "CMDPath=\\games\\rated.exe\n"
    "CMDParam=\\docs\\read me.txt\n"
    "PicPath=\\pics\\rated.bmp\n"
    "[Unrated]\n"
    "Naslov=Plain\n"
    "CMDPath=\\plain.exe\n"
    "[ParamOnly]\n"
    "CMDParam=\\docs\\manual.pdf\n"
    "[Amp]\n"
    "Naslov=Tom &Jerry && Co\n"
    "[Damaged]\n"
    "Naslov=Damaged picture\n"
    "PicPath=\\pics\\damaged.jpg\n"
    "[Banner]\n"
    ".PicPath=\\banner.bmp\n"
    "Inside=\n"
    "[!More]\n"
    "Sub=\n"
    "[Sub]\n"
    "Broken=\n"
    "Later=\n"
    "[Broken]\n"
    "Naslov=Never stored\n"
    "PicPath=\\pics\\missing.bmp\n";

// A JPEG whose header is whole and whose image data stop early.
QByteArray damagedJpeg() {
    QImage image(QSize(160, 120), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x ^ y) & 255));
    const QByteArray bytes = encoded(image, "JPG", 90);
    return bytes.left(bytes.size() / 2);
}

class Details : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeCatalogue(kCatalogue);
        // Banners are named relative to the application folder, item pictures relative to the
        // content root.
        folder.write(QStringLiteral("banner.bmp"), DiscFolder::bmp(QSize(6, 4), Qt::blue));
        folder.writeContent(QStringLiteral("pics/rated.bmp"),
                            DiscFolder::bmp(QSize(8, 6), Qt::red));
        folder.writeContent(QStringLiteral("pics/damaged.jpg"), damagedJpeg());
        w = showMainWindow(folder);
        // An item node whose record was never stored (its fill ended before): the same walk
        // again, with such a node added.
        FillContext c;
        c.appPath = w->session().appPath();
        c.catalogue = w->session().catalogueFile();
        auto catalogue = std::make_shared<Catalogue>(walkCatalogue(c));
        ASSERT_FALSE(catalogue->topLevel.empty());
        auto games = std::find_if(catalogue->topLevel.begin(), catalogue->topLevel.end(),
                                  [](const CatalogueEntry& e) { return e.text == "Games"; });
        ASSERT_NE(games, catalogue->topLevel.end());
        games->children.emplace_back().text = QStringLiteral("Orphan");
        linkCatalogue(*catalogue);
        // Shown as a reload would show it: its pictures read again from the disc.
        w->session().setCatalogue(catalogue);
        ASSERT_TRUE(waitUntil([&] { return w->session().picturesSettled(); }));
    }

    QModelIndex node(const QString& path) {
        const QModelIndex n = nodeAt(treeOf(*w), path.split(QLatin1Char('/')));
        EXPECT_TRUE(n.isValid()) << path.toStdString();
        return n;
    }
    void select(const QString& path) {
        const QModelIndex n = node(path);
        ASSERT_TRUE(n.isValid());
        clickNode(*w, n);
        ASSERT_EQ(treeOf(*w)->currentIndex(), n);
    }
    QString resolved(const QString& written) const {
        return folder.appPath() + QStringLiteral("\\..") + written;
    }

    DiscFolder folder;
    std::unique_ptr<TfrmMain> w;
};

struct Shown {
    const char* path;
    QString debug, naslov, ocjena, opis, cmdPath, param;
    bool captionShown;
    bool hasPicture;
};

TEST_F(Details, SelectingANodeShowsItsRecord) {
    ASSERT_FALSE(w->startupInfo().showError.has_value() && !treeOf(*w)->model()->rowCount());
    const Shown cases[] = {
        {"Games/Rated", "\\games\\rated.exe", "Rated game", "5+", "Line one\r\nline two",
         resolved("\\games\\rated.exe"), resolved("\\docs\\read me.txt"), true, true},
        {"Games/Unrated", "\\plain.exe", "Plain", "", "", resolved("\\plain.exe"), "", false,
         false},
        {"Games/ParamOnly", "", "", "", "", "", resolved("\\docs\\manual.pdf"), false, false},
        {"Games", "", "", "", "", "", "", false, false},  // a group without a banner
        {"Games/Rated", "\\games\\rated.exe", "Rated game", "5+", "Line one\r\nline two",
         resolved("\\games\\rated.exe"), resolved("\\docs\\read me.txt"), true, true},
        {"Banner", "", "", "", "", "", "", false, true},  // a banner: only its picture
        {"More/Sub/Broken", "", "Never stored", "", "", "", "", false, false},  // picture missing
        {"Games/Rated", "\\games\\rated.exe", "Rated game", "5+", "Line one\r\nline two",
         resolved("\\games\\rated.exe"), resolved("\\docs\\read me.txt"), true, true},
        {"Games/Orphan", "", "", "", "", "", "", false, false},  // its record was never stored
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.path);
        select(QString::fromLatin1(c.path));
        EXPECT_EQ(labelNamed(*w, "lblDEBUG")->text(), c.debug);
        EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), c.naslov);
        EXPECT_EQ(labelNamed(*w, "lblOcjena")->text(), c.ocjena);
        EXPECT_EQ(controlNamed<MemoControl>(*w, "memOpis")->text(), c.opis);
        EXPECT_EQ(labelNamed(*w, "lblOpis")->text(), c.opis);
        EXPECT_EQ(labelNamed(*w, "lblCMDPath")->text(), c.cmdPath);
        EXPECT_EQ(labelNamed(*w, "lblParam")->text(), c.param);
        EXPECT_EQ(labelNamed(*w, "lblTitleOcjena")->isVisible(), c.captionShown);
        EXPECT_EQ(!pictureNamed(*w, "imgPicture")->picture().isEmpty(), c.hasPicture);
        // The hidden holders stay hidden.
        EXPECT_FALSE(labelNamed(*w, "lblCMDPath")->isVisible() ||
                     labelNamed(*w, "lblParam")->isVisible() ||
                     controlNamed<MemoControl>(*w, "memOpis")->isVisible());
    }
}

TEST_F(Details, ThePictureIsShownStretchedAndClearedByAGroup) {
    select(QStringLiteral("Games/Rated"));
    ASSERT_EQ(pictureNamed(*w, "imgPicture")->picture().size(), QSize(8, 6));
    QImage shot = pictureNamed(*w, "imgPicture")->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(260, 190)), QColor(Qt::red));  // stretched to the control
    select(QStringLiteral("Games"));
    EXPECT_TRUE(pictureNamed(*w, "imgPicture")->picture().isEmpty());
    shot = pictureNamed(*w, "imgPicture")->grab().toImage();
    // Nothing painted: the black of the page shows through.
    EXPECT_EQ(QColor(shot.pixel(130, 100)), QColor(Qt::black));
}

// Half a picture over grey looks broken; none looks as if the item has no picture.
TEST_F(Details, AJpegCutShortIsLeftOutAndStaysSilent) {
    CaughtErrors caught;
    select(QStringLiteral("Games/Damaged"));
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Damaged picture"));
    ASSERT_EQ(pictureNamed(*w, "imgPicture")->picture().format(), PictureFormat::Jpeg);
    // Decoded when drawn: the selection repainted the picture at once.
    ASSERT_TRUE(pictureNamed(*w, "imgPicture")->drawError().has_value());
    EXPECT_EQ(pictureNamed(*w, "imgPicture")->drawError()->kind, ErrorKind::Truncated);
    EXPECT_TRUE(pictureNamed(*w, "imgPicture")->renderedImage().isNull());
    const QImage shot = pictureNamed(*w, "imgPicture")->grab().toImage();
    // Nothing painted, at the top (which was decoded) as below: the black of the page.
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(200, 150)), QColor(Qt::black));
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(Details, KeyboardSelectionReachesTheDetails) {
    const QModelIndex games = node(QStringLiteral("Games"));
    ASSERT_TRUE(games.isValid());
    treeOf(*w)->setFocus();
    clickNode(*w, games);
    QTest::keyClick(treeOf(*w), Qt::Key_Right);  // opens the group
    ASSERT_TRUE(treeOf(*w)->isExpanded(games));
    QTest::keyClick(treeOf(*w), Qt::Key_Down);
    const QModelIndex first = treeOf(*w)->model()->index(0, 0, games);
    EXPECT_EQ(treeOf(*w)->currentIndex(), first);
    EXPECT_TRUE(treeOf(*w)->selectionModel()->isSelected(first));
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Rated game"));
    QTest::keyClick(treeOf(*w), Qt::Key_Down);
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("Plain"));
    EXPECT_FALSE(labelNamed(*w, "lblTitleOcjena")->isVisible());
}

TEST_F(Details, AmpersandsInTheTitleAreMnemonicMarks) {
    select(QStringLiteral("Games/Amp"));
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(),
              QStringLiteral("Tom &Jerry && Co"));  // the text is kept
    EXPECT_TRUE(labelNamed(*w, "lblNaslov")->drawFlags() & Qt::TextShowMnemonic);
}

// ---- Launching from the main window ---------------------------------------------------------

TEST_F(Details, LaunchActionsOpenTheSelectedEntryOnce) {
    RecordingShell shell;
    const platform::ShellRequest rated{
        QStringLiteral("Open"), resolved("\\games\\rated.exe"),
        QLatin1Char('"') + resolved("\\docs\\read me.txt") + QLatin1Char('"'),
        folder.appPath() + QStringLiteral("\\..\\games"), 1};

    // Nothing selected yet: nothing to open.
    QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdPokreni")));
    EXPECT_TRUE(shell.requests.empty());

    select(QStringLiteral("Games/Rated"));
    QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdPokreni")));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0], rated);

    // A double-click on the hot zone launches once (its first click); one on the picture too.
    shell.requests.clear();
    doubleClick(pictureNamed(*w, "cmdPokreni"), middle(pictureNamed(*w, "cmdPokreni")));
    EXPECT_EQ(shell.requests.size(), 1u);
    shell.requests.clear();
    doubleClick(pictureNamed(*w, "imgPicture"), middle(pictureNamed(*w, "imgPicture")));
    EXPECT_EQ(shell.requests.size(), 1u);

    // A double-click on the node itself, and on the empty space below the last node.
    shell.requests.clear();
    const QModelIndex item = node(QStringLiteral("Games/Rated"));
    doubleClick(treeOf(*w)->viewport(), centreOf(treeOf(*w), item));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0], rated);
    shell.requests.clear();
    const QPoint below(40, treeOf(*w)->viewport()->height() - 5);
    ASSERT_FALSE(treeOf(*w)->indexAt(below).isValid());
    doubleClick(treeOf(*w)->viewport(), below);
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0], rated);
    EXPECT_EQ(treeOf(*w)->currentIndex(), item);
}

TEST_F(Details, DoubleClickOnAGroupOpensItAndLaunchesNothing) {
    RecordingShell shell;
    select(QStringLiteral("Games/Rated"));
    const QModelIndex banner = node(QStringLiteral("Banner"));
    ASSERT_FALSE(treeOf(*w)->isExpanded(banner));
    doubleClick(treeOf(*w)->viewport(), centreOf(treeOf(*w), banner));
    EXPECT_TRUE(treeOf(*w)->isExpanded(banner));
    EXPECT_TRUE(shell.requests.empty());
    doubleClick(treeOf(*w)->viewport(), centreOf(treeOf(*w), banner));
    EXPECT_FALSE(treeOf(*w)->isExpanded(banner));
    EXPECT_TRUE(shell.requests.empty());
}

}  // namespace
}  // namespace dravix::test
