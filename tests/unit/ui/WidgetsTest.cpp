/*
 * Exercises the text label, the picture control, the error guard and the content tree on their
 * own, without the main window. Painting is checked by rendering a widget into an image and
 * reading pixels, against strong flat colours where possible. Input is checked by sending
 * synthetic mouse, key, wheel and help events and then looking at signal counts, the selection or
 * the tip. GreenParent and TreeWindow give a test a fresh window around its control, and the label
 * helpers share one font and canvas size so that their images can be compared.
 */
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>
#include <stdexcept>

#include "UiFixture.h"
#include "catalogue/Catalogue.h"

namespace dravix::test {
namespace {

// ---- Labels ---------------------------------------------------------------------------------

QFont labelFont() {
    // The size is in pixels, not points, so it does not depend on the screen's resolution; the
    // tests below rely on fixed pixel rows and widths.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(16);
    return f;
}

// Uses the same 240 x 30 black canvas, font and white pen as renderLiteral(), so that equal text
// gives equal images.
QImage renderLabel(const QString& text) {
    TextLabel label;
    label.resize(240, 30);
    label.setFont(labelFont());
    label.setTextColor(Qt::white);
    label.setText(text);
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    // With DrawChildren alone the widget's window background is left out, and the black fill stays
    // behind the text.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The same text drawn with no mnemonic handling at all.
QImage renderLiteral(const QString& text) {
    QImage image(QSize(240, 30), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    // Without Qt::TextShowMnemonic an ampersand is an ordinary character here. The alignment has
    // to match the label's, or the exact image comparison fails.
    p.drawText(QRect(0, 0, 240, 30), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text);
    return image;
}

// Counts pixels with a grey value above 60 of 255, which leaves out the faint edges of smoothed
// letters. The comparison adds 0 or 1 for a pixel.
int litPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) > 60;
    return n;
}

TEST(TextLabel, TwoAmpersandsDrawOne) {
    const QImage doubled = renderLabel(QStringLiteral("A&&B"));
    // Two black images would be equal as well, so the label must be seen to draw something before
    // the comparison means anything.
    EXPECT_GT(litPixels(doubled), 0);
    EXPECT_EQ(doubled, renderLiteral(QStringLiteral("A&B")));
    EXPECT_NE(doubled, renderLiteral(QStringLiteral("A&&B")));
}

// Goes through the columns from the right edge and returns the first that holds a lit pixel, or -1
// for a dark image. On text aligned left this measures how far the drawing reaches.
int rightmostLit(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) > 60) return x;
    return -1;
}

TEST(TextLabel, OneAmpersandUnderlinesTheNextLetterAndIsNotDrawn) {
    const QImage marked = renderLabel(QStringLiteral("&Title"));
    const QImage plain = renderLiteral(QStringLiteral("Title"));
    const QImage literal = renderLiteral(QStringLiteral("&Title"));
    // The mark takes no room.
    EXPECT_NEAR(rightmostLit(marked), rightmostLit(plain), 1);
    // A drawn ampersand shifts the word by more than 5 pixels, well beyond the 1 pixel tolerated
    // above, so the two outcomes cannot be confused.
    EXPECT_GT(rightmostLit(literal), rightmostLit(plain) + 5);
    // Below the baseline "Title" draws nothing; the marked text draws an underline there, under
    // its first letter only.
    const int baseline = QFontMetrics(labelFont()).ascent();
    const int letterWidth = QFontMetrics(labelFont()).horizontalAdvance(QLatin1Char('T'));
    // The text is drawn from the top edge, so its baseline lies at the font's ascent. From there
    // down the plain image must be dark, and a lit pixel in the marked image can be put down to
    // the underline.
    int underline = 0;
    for (int y = baseline; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            EXPECT_LE(qGray(plain.pixel(x, y)), 60) << x << "," << y;
            if (qGray(marked.pixel(x, y)) <= 60) continue;
            ++underline;
            EXPECT_LE(x, letterWidth + 1) << "underline beyond the first letter at " << x;
        }
    }
    // The count runs over all rows below the baseline, so a thicker underline counts more than
    // once; that is why there is a lower bound and no exact number.
    EXPECT_GE(underline, letterWidth - 2);
}

TEST(TextLabel, IsTransparentUnlessItHasAColour) {
    QWidget parent;
    parent.resize(100, 40);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    auto* label = new TextLabel(&parent);
    label->setGeometry(0, 0, 100, 20);
    auto* filled = new TextLabel(&parent);
    filled->setGeometry(0, 20, 100, 20);
    filled->setBackgroundColor(QColor(0, 120, 215));
    // Neither label has a text, so the sampled pixels show pure background: (50, 10) lies in the
    // upper label, where the parent's green must come through, and (50, 30) in the filled one.
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(50, 10)), QColor(Qt::green));
    EXPECT_EQ(QColor(shot.pixel(50, 30)), QColor(0, 120, 215));
}

TEST(TextLabel, LongDescriptionsWrapAndAreCutAtTheLowerEdge) {
    TextLabel label;
    label.resize(120, 30);
    label.setFont(labelFont());
    label.setTextColor(Qt::white);
    label.setWordWrap(true);
    label.setText(QStringLiteral("one two three four five six seven eight nine ten"));
    // The image is twice as high as the label, which leaves rows 30 to 59 for looking below its
    // lower edge. Rows 18 to 29 are where the second line of 16 pixel text falls.
    QImage image(QSize(120, 60), QImage::Format_RGB32);
    image.fill(Qt::black);
    label.render(&image);
    int below = 0, second = 0;
    for (int x = 0; x < 120; ++x) {
        for (int y = 30; y < 60; ++y) below += qGray(image.pixel(x, y)) > 60;
        for (int y = 18; y < 30; ++y) second += qGray(image.pixel(x, y)) > 60;
    }
    EXPECT_GT(second, 0);  // wrapped onto a second line
    EXPECT_EQ(below, 0);   // and nothing below the label
}

// A label set up while its window is still hidden (the main window is built before the splash
// shows) tips its whole cut text once shown, and follows changes after that.
TEST(TextLabel, ALabelSetUpHiddenTipsItsCutTextOnceShown) {
    QWidget window;
    window.resize(200, 40);
    // Geometry, font, eliding and text are all set before the window is shown, so the tip must be
    // right without another setText() after showing.
    auto* label = new TextLabel(&window);
    label->setGeometry(0, 0, 60, 20);
    label->setFont(labelFont());
    label->setElide(true);
    const QString whole = QStringLiteral("A title far wider than sixty pixels");
    label->setText(whole);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(label->isElided());
    EXPECT_EQ(label->toolTip(), whole);
    // Going to a text that fits and back to the long one shows that the tip is both cleared and
    // set again while the label is visible.
    label->setText(QStringLiteral("ok"));
    EXPECT_TRUE(label->toolTip().isEmpty());
    label->setText(whole);
    EXPECT_EQ(label->toolTip(), whole);
}

// ---- Picture controls -----------------------------------------------------------------------

Picture bmpPicture(QSize size, QColor color) {
    // Encodes a flat bitmap and sends it through the real loader. On failure the error text is
    // reported and an empty picture returned, so value() is not called on a failed result; error()
    // is evaluated only when the expectation fails.
    Result<Picture> p = loadPictureFromBytes(DiscFolder::bmp(size, color), QStringLiteral("bmp"));
    EXPECT_TRUE(p.ok()) << p.error().describe().toStdString();
    return p.ok() ? p.value() : Picture();
}

// A 60 x 60 green window with a 30 x 30 control at (10, 10), covering pixels 10 to 39 both ways.
// Green inside that area means the control drew nothing there. The parent owns the control, so the
// raw pointer needs no delete.
struct GreenParent {
    GreenParent() {
        parent.resize(60, 60);
        parent.setAutoFillBackground(true);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, Qt::green);
        parent.setPalette(pal);
        control = new PictureControl(&parent);
        control->setGeometry(10, 10, 30, 30);
    }
    // Grabs the parent anew for every call, so it sees the latest state; the coordinates are the
    // parent's, not the control's.
    QColor at(int x, int y) { return QColor(parent.grab().toImage().pixel(x, y)); }
    QWidget parent;
    PictureControl* control;
};

TEST(PictureControl, WithoutAPictureItIsTransparent) {
    GreenParent g;
    EXPECT_EQ(g.at(25, 25), QColor(Qt::green));
}

TEST(PictureControl, StretchScalesAndNaturalSizeClips) {
    GreenParent g;
    // Unstretched, the picture covers x 10 to 17 and y 10 to 15 of the parent: (12, 12) is inside
    // it, (25, 25) is not. Stretched, it reaches the control's last pixel at (39, 39).
    g.control->setPicture(bmpPicture(QSize(8, 6), Qt::red));
    EXPECT_EQ(g.at(12, 12), QColor(Qt::red));
    EXPECT_EQ(g.at(25, 25), QColor(Qt::green));  // beyond the natural 8 x 6
    g.control->setStretch(true);
    EXPECT_EQ(g.at(25, 25), QColor(Qt::red));
    EXPECT_EQ(g.at(39, 39), QColor(Qt::red));
    EXPECT_EQ(g.at(41, 41), QColor(Qt::green));  // clipped to the control
}

// A skin can make a control far larger than its window: only the part inside is drawn, and it
// looks as that part of the whole drawing would, even where the whole would be beyond the pixel
// budget (20000 x 20000 here).
TEST(PictureControl, AControlMostlyOutsideItsWindowDrawsOnlyWhatShows) {
    // Red at the upper left, yellow at the lower right and blue in the other two quarters, so a
    // part taken from the wrong place shows in the colour.
    QImage quarters(QSize(16, 16), QImage::Format_RGB32);
    quarters.fill(Qt::blue);
    QPainter(&quarters).fillRect(0, 0, 8, 8, Qt::red);
    QPainter(&quarters).fillRect(8, 8, 8, 8, Qt::yellow);
    for (const char* format : {"bmp", "jpg"}) {
        SCOPED_TRACE(format);
        Result<Picture> picture =
            loadPictureFromBytes(encoded(quarters, format, 100), QString::fromLatin1(format));
        ASSERT_TRUE(picture.ok());
        GreenParent g;
        g.control->setStretch(true);
        g.control->setPicture(*picture);

        // The window's corner is the control's point (9970, 10000), hence the expected origin. The
        // picture's middle, 10000, falls on window column 30 and row 0, so the window looks at the
        // lower half, with blue on the left and yellow from about column 30 on. The unequal
        // offsets would expose swapped axes.
        g.control->setGeometry(-9970, -10000, 20000, 20000);
        EXPECT_EQ(g.control->renderedImage().size(), QSize(60, 60));
        EXPECT_EQ(g.control->renderedOrigin(), QPoint(9970, 10000));
        EXPECT_NE(g.at(30, 30), QColor(Qt::green));  // drawn, not refused

        // Small enough to draw whole: the part shown is the same part of the whole drawing.
        g.control->setGeometry(-100, -110, 200, 200);
        const QImage whole =
            picture->render(QSize(200, 200), true).value.convertToFormat(QImage::Format_RGB32);
        const QImage shown = g.parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(g.control->renderedImage().size(), QSize(60, 60));
        // Holds the largest difference found in one colour channel of one pixel, so a single badly
        // wrong pixel is enough to fail.
        int worst = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                // With the control at (-100, -110), window pixel (x, y) is pixel (x + 100, y +
                // 110) of the whole drawing.
                const QRgb a = shown.pixel(x, y), b = whole.pixel(x + 100, y + 110);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 48);  // two smooth scalers differ only at the edges between colours
        EXPECT_EQ(g.at(5, 5), QColor(whole.pixel(105, 115)));

        // Wholly inside, it is drawn whole.
        g.control->setGeometry(10, 10, 30, 30);
        EXPECT_EQ(g.control->renderedImage().size(), QSize(30, 30));
        EXPECT_EQ(g.control->renderedOrigin(), QPoint(0, 0));
    }
}

TEST(PictureControl, AutoSizeFollowsThePicture) {
    PictureControl c;
    c.setGeometry(0, 0, 40, 30);
    c.setAutoSize(true);
    // The control shrinks as soon as the mode is switched on, without waiting for a picture.
    EXPECT_EQ(c.size(), QSize(0, 0));  // no picture: zero by zero
    c.setPicture(bmpPicture(QSize(8, 6), Qt::red));
    EXPECT_EQ(c.size(), QSize(8, 6));
    c.setControlWidth(50);
    c.setControlHeight(70);
    EXPECT_EQ(c.size(), QSize(8, 6));  // overridden while on
    c.setAutoSize(false);
    c.setControlWidth(50);
    // The height is 6, not 70: a size set while the mode is on is dropped, not kept for later.
    EXPECT_EQ(c.size(), QSize(50, 6));
    c.setControlLeft(7);
    c.setControlTop(9);
    EXPECT_EQ(c.pos(), QPoint(7, 9));
}

TEST(PictureControl, RenderedImageIsKeptUntilPictureOrSizeChanges) {
    PictureControl c;
    c.resize(30, 20);
    c.setStretch(true);
    c.setPicture(bmpPicture(QSize(8, 6), Qt::red));
    // The cache key stands for the image's data, so the same key from two calls means that the
    // kept image was handed out and not rendered again. One pixel more in width must give a new
    // one.
    const qint64 first = c.renderedImage().cacheKey();
    EXPECT_EQ(c.renderedImage().cacheKey(), first);
    c.resize(31, 20);
    const qint64 resized = c.renderedImage().cacheKey();
    EXPECT_NE(resized, first);
    EXPECT_EQ(c.renderedImage().size(), QSize(31, 20));
    c.setPicture(c.picture());  // a new copy is decoded afresh
    EXPECT_NE(c.renderedImage().cacheKey(), resized);
}

TEST(PictureControl, ClicksAndDoubleClicks) {
    PictureControl c;
    c.resize(40, 20);
    QSignalSpy clicked(&c, &PictureControl::clicked);
    QSignalSpy doubled(&c, &PictureControl::doubleClicked);
    QSignalSpy pressed(&c, &PictureControl::mousePressed);
    QSignalSpy released(&c, &PictureControl::mouseReleased);

    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(80, 5));  // left the control: no click
    EXPECT_EQ(clicked.count(), 1);
    // The first release belongs to the plain click, the second to the press that ended outside at
    // x = 80. The right click below adds the third, and the right release outside adds none.
    EXPECT_EQ(released.count(), 2);  // a captured release still arrives
    QTest::mouseClick(&c, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mousePress(&c, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&c, Qt::RightButton, {}, QPoint(80, 5));  // not captured: never arrives
    EXPECT_EQ(released.count(), 3);

    clicked.clear();
    QTest::mouseDClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_LE(clicked.count(), 1);  // the second half of a double-click is no click
    // The release that ends the double-click must not add a click, so the count is compared before
    // and after it.
    const int beforeRelease = clicked.count();
    QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), beforeRelease);
    EXPECT_GE(pressed.count(), 5);
}

// ---- The guard ------------------------------------------------------------------------------

TEST(ErrorGuard, CatchesEverythingAndTellsTheHook) {
    // One way of failing and what the guard must make of it; `ours` says whether the caught error
    // should carry the program's own Error, which only a DravixException brings along.
    struct Case {
        const char* name;
        std::function<void()> body;
        QString message;
        bool ours;
    };
    const Error ours{ErrorKind::NotFound, QStringLiteral("a.bmp"), 3, QStringLiteral("missing")};
    const Case cases[] = {
        {"ours", [&] { throw DravixException(ours); }, ours.describe(), true},
        {"standard", [] { throw std::runtime_error("boom"); }, QStringLiteral("boom"), false},
        {"anything", [] { throw 42; }, QStringLiteral("unknown exception"), false},
    };
    CaughtErrors hook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that exactly one item afterwards proves the hook was told once
        // for this failure.
        hook.items.clear();
        const std::optional<CaughtError> caught = guarded(QStringLiteral("Handler"), c.body);
        ASSERT_TRUE(caught.has_value());
        EXPECT_EQ(caught->handler, QStringLiteral("Handler"));
        EXPECT_EQ(caught->message, c.message);
        EXPECT_EQ(caught->error.has_value(), c.ours);
        if (c.ours) {
            EXPECT_EQ(caught->error->kind, ErrorKind::NotFound);
        }
        ASSERT_EQ(hook.items.size(), 1u);
        EXPECT_EQ(hook.items[0].message, c.message);
    }
    hook.items.clear();
    int ran = 0;
    // A body that does not throw runs once, gives no caught error and leaves the hook alone.
    EXPECT_FALSE(guarded(QStringLiteral("Quiet"), [&] { ++ran; }).has_value());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(hook.items.empty());
}

TEST(ErrorGuard, AFailingHookStaysInside) {
    setCaughtErrorHook([](const CaughtError&) { throw std::logic_error("hook"); });
    EXPECT_NO_THROW(guarded(QStringLiteral("H"), [] { throw 1; }));
    // The hook is global and would stay for later tests, so the throwing one must be taken out
    // here.
    setCaughtErrorHook({});
    EXPECT_TRUE(guarded(QStringLiteral("H"), [] { throw 1; }).has_value());  // discarded, no hook
}

// ---- The content tree -----------------------------------------------------------------------

QPixmap solid(QColor c) {
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

// Builds and shows a tree above a line edit that serves as a second place for the focus. White
// text on black keeps the pixel checks independent of the desktop's colours. Qt's parent and
// layout ownership frees both widgets.
struct TreeWindow {
    // A (with a1 and a2) and B; B's text and images as given.
    explicit TreeWindow(const QString& bText = QStringLiteral("B"), int bImage = 0,
                        int bSelectedImage = 0) {
        window.resize(220, 200);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        tree = new ContentTree;
        QPalette pal = tree->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, Qt::white);
        tree->setPalette(pal);
        tree->viewport()->setPalette(pal);
        edit = new QLineEdit;
        layout->addWidget(tree);
        layout->addWidget(edit);
        auto catalogue = std::make_shared<Catalogue>();
        // A is filled completely before B is added, so its reference is not used again after
        // topLevel has grown.
        CatalogueEntry& ea = catalogue->topLevel.emplace_back();
        ea.text = QStringLiteral("A");
        ea.children.emplace_back().text = QStringLiteral("a1");
        ea.children.emplace_back().text = QStringLiteral("a2");
        CatalogueEntry& eb = catalogue->topLevel.emplace_back();
        eb.text = bText;
        eb.imageIndex = bImage;
        eb.selectedImageIndex = bSelectedImage;
        linkCatalogue(*catalogue);
        tree->showCatalogue(catalogue);
        const QAbstractItemModel* m = tree->model();
        // These are plain indexes, not persistent ones: they hold only while the model stays as it
        // is, so a test must not show another catalogue and go on using them.
        a = m->index(0, 0);
        a1 = m->index(0, 0, a);
        a2 = m->index(1, 0, a);
        b = m->index(1, 0);
        tree->expand(a);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QImage shot() { return tree->viewport()->grab().toImage(); }
    // visualRect() starts to the right of the indentation, where the lines are drawn; the row is
    // widened to the whole viewport to take them in.
    QRect row(const QModelIndex& node) {
        QRect r = tree->visualRect(node);
        return QRect(0, r.top(), tree->viewport()->width(), r.height());
    }
    bool isSelected(const QModelIndex& node) const {
        return tree->selectionModel()->isSelected(node);
    }
    qsizetype selectedCount() const { return tree->selectionModel()->selectedIndexes().size(); }
    QWidget window;
    ContentTree* tree;
    QLineEdit* edit;
    QModelIndex a, a1, a2, b;
};

bool isLine(QRgb p) {
    return QColor(p) == QColor(128, 128, 128);
}

int linePixels(const QImage& image, QRect area) {
    int n = 0;
    // Clips the area to the image, so pixel() is never asked for a point outside. An area wholly
    // outside counts as 0, which a check for "no lines" would accept.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += isLine(image.pixel(x, y));
    return n;
}

TEST(ContentTree, LinesJoinChildrenButNotTheRoot) {
    TreeWindow t;
    t.tree->setImageList({});  // only lines and text in the picture
    const QImage image = t.shot();
    // The division gives column 9. The loop below goes down it in steps of two and accepts either
    // of two neighbouring pixels, so a dotted line passes whether its dots fall on odd or even
    // rows.
    const int column = 19 / 2;  // the first level's line column
    const QRect a1 = t.row(t.a1), a2 = t.row(t.a2), a = t.row(t.a), b = t.row(t.b);
    // a1 has a sibling below: the line runs through its whole row.
    for (int y = a1.top() + 1; y < a1.bottom(); y += 2)
        EXPECT_TRUE(isLine(image.pixel(column, y)) || isLine(image.pixel(column, y + 1))) << y;
    // Horizontal stubs to each child.
    EXPECT_GT(linePixels(image, QRect(column + 1, a1.center().y() - 1, 8, 3)), 2);
    EXPECT_GT(linePixels(image, QRect(column + 1, a2.center().y() - 1, 8, 3)), 2);
    // a2 is the last child: nothing below its middle.
    EXPECT_EQ(linePixels(image, QRect(column - 1, a2.center().y() + 2, 3,
                                      a2.bottom() - a2.center().y() - 1)),
              0);
    // No lines at the root.
    EXPECT_EQ(linePixels(image, a), 0);
    EXPECT_EQ(linePixels(image, b), 0);
}

TEST(ContentTree, SelectionUsesTheSelectedImageAndIsHighlightedOnlyWithFocus) {
    // B has image 2, blue, and selected image 1, green, so the colour alone tells which index was
    // used.
    TreeWindow t(QStringLiteral("B"), 2, 1);
    t.tree->setImageList({solid(Qt::red), solid(Qt::green), solid(Qt::blue)});
    auto imageAt = [&](const QModelIndex& node) {
        const QRect r = t.tree->visualRect(node);
        // The images are 16 pixels wide, so 8 from the left edge is the middle of the image.
        return QColor(t.shot().pixel(r.left() + 8, r.center().y()));
    };
    EXPECT_EQ(imageAt(t.b), QColor(Qt::blue));
    EXPECT_EQ(imageAt(t.a1), QColor(Qt::red));

    t.tree->setFocus();
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, centreOf(t.tree, t.b));
    ASSERT_TRUE(t.isSelected(t.b));
    EXPECT_EQ(imageAt(t.b), QColor(Qt::green));
    const QRect box = t.tree->textBoxRect(t.b);
    const QColor highlight = t.tree->palette().color(QPalette::Active, QPalette::Highlight);
    // One pixel in from the box's corner lies beside the letters, so it shows the background and
    // not the text.
    EXPECT_EQ(QColor(t.shot().pixel(box.left() + 1, box.top() + 1)), highlight);

    // Moving the focus to the line edit must take away the highlight but not the selection: the
    // background returns to black and the image stays green.
    t.edit->setFocus();
    ASSERT_FALSE(t.tree->hasFocus());
    EXPECT_EQ(QColor(t.shot().pixel(box.left() + 1, box.top() + 1)), QColor(Qt::black));
    EXPECT_EQ(imageAt(t.b), QColor(Qt::green));  // still the selected node
}

TEST(ContentTree, ACutOffTextShowsWholeInATip) {
    const QString longText =
        QStringLiteral("A very long node text that the tree cannot show whole");
    TreeWindow t(longText);
    EXPECT_TRUE(t.tree->isTextCutOff(t.b));
    EXPECT_FALSE(t.tree->isTextCutOff(t.a));
    const QPoint at = t.tree->visualRect(t.b).center();
    // The help event goes straight to the viewport, so the test need not wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, t.tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(t.tree->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longText);
    // The tip is shared by the whole application and could otherwise still be there in a later
    // test.
    QToolTip::hideText();
}

TEST(ContentTree, ANarrowTreeNeverScrollsSideways) {
    // The column always fills the viewport exactly: a skin may make the tree very narrow, and
    // nothing a person does may then move its lines and images sideways.
    TreeWindow t;
    t.tree->setFixedWidth(14);
    // Lets the layout apply the new width before the viewport and the column are measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(t.tree->viewport()->width(), 14);
    EXPECT_EQ(t.tree->columnWidth(0), 14);
    t.tree->setFocus();
    t.tree->setCurrentIndex(t.b);  // a leaf, where the Right key would scroll
    QCoreApplication::processEvents();
    const QImage before = t.shot();
    QTest::keyClick(t.tree, Qt::Key_Right);
    EXPECT_EQ(t.tree->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(t.shot(), before);
    const QPoint at = t.tree->viewport()->rect().center();
    // One wheel notch sideways, given as -120 in the horizontal angle with no vertical part.
    QWheelEvent wheel(at, t.tree->viewport()->mapToGlobal(at), QPoint(), QPoint(-120, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(t.tree->viewport(), &wheel);
    EXPECT_EQ(t.tree->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(t.shot(), before);
}

TEST(ContentTree, TheSelectionFollowsTheCurrentNode) {
    // Focus and some keys move only the current node in a Qt view; in the window system's tree
    // the current node is always the selected one, and so it is here.
    TreeWindow t;
    // Starts with nothing selected. NoUpdate tells the selection model to move the current node
    // and leave the selection alone, so a selected a2 can only come from the tree itself.
    t.tree->clearSelection();
    t.tree->selectionModel()->setCurrentIndex(t.a2, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(t.isSelected(t.a2));
    EXPECT_EQ(t.selectedCount(), 1);
    t.tree->selectionModel()->setCurrentIndex(t.b, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(t.isSelected(t.b));
    EXPECT_FALSE(t.isSelected(t.a2));
}

TEST(ContentTree, NoClickOrKeyClearsTheSelection) {
    TreeWindow t;
    t.tree->setFocus();
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, centreOf(t.tree, t.a1));
    ASSERT_TRUE(t.isSelected(t.a1));
    // In Qt's usual handling of several selected items, Ctrl with a click, or with Space as below,
    // switches a selected item off; here it must stay selected.
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      centreOf(t.tree, t.a1));
    EXPECT_TRUE(t.isSelected(t.a1));
    QTest::keyClick(t.tree, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(t.isSelected(t.a1));
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      centreOf(t.tree, t.b));  // Ctrl on another node selects that one
    EXPECT_TRUE(t.isSelected(t.b));
    EXPECT_FALSE(t.isSelected(t.a1));
    EXPECT_EQ(t.selectedCount(), 1);
}

TEST(ContentTree, OnlyALeftPressOnTheNodeItselfSelects) {
    TreeWindow t;
    t.tree->setFocus();
    // Makes a1 the current node, which the presses that select nothing must leave in place.
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, centreOf(t.tree, t.a1));
    ASSERT_EQ(t.tree->currentIndex(), t.a1);
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPoint pos;
        QModelIndex expected;
    };
    // Measured once before the loop, which holds because none of the clicks is expected to scroll
    // the tree or open and close a node.
    const QRect bRow = t.tree->visualRect(t.b);
    const QRect bText = t.tree->textBoxRect(t.b);
    const QRect a2Row = t.tree->visualRect(t.a2);
    // The order counts, as the current node carries over from case to case: the four that must
    // change nothing come first and expect a1, then the text selects B and the image selects a2.
    const Case cases[] = {
        {"right button on a node", Qt::RightButton, bRow.center(), t.a1},
        {"middle button on a node", Qt::MiddleButton, bText.center(), t.a1},
        {"right of the text", Qt::LeftButton, QPoint(bText.right() + 10, bRow.center().y()), t.a1},
        {"in the indentation", Qt::LeftButton, QPoint(a2Row.left() - 5, a2Row.center().y()), t.a1},
        {"on the text", Qt::LeftButton, bText.center(), t.b},
        {"on the image", Qt::LeftButton, QPoint(a2Row.left() + 3, a2Row.center().y()), t.a2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(t.tree->viewport(), c.button, {}, c.pos);
        EXPECT_EQ(t.tree->currentIndex(), c.expected);
    }
}

}  // namespace
}  // namespace dravix::test
