/*
 * Checks the interface texts in two states. Without a translator, uiText() gives the listed
 * Croatian wording. With the upper-casing translator installed, the captions, page titles and
 * accessible names checked on the main, splash and about windows come out in capitals, while
 * object names and placeholder captions do not change. The translator works for as long as its
 * object lives, so the second test creates it before it builds a window.
 */
#include <QCoreApplication>
#include <QPushButton>
#include <QTranslator>

#include "UiFixture.h"
#include "ui/Controls.h"
#include "ui/Texts.h"

namespace dravix::test {
namespace {

// A translation, as a .qm file would give one: every interface text in capitals.
class Capitals : public QTranslator {
  public:
    // Registers the object with the application, so lookups go through translate() from here on.
    // The destructor takes it out again, which gives later tests the source texts back.
    Capitals() { QCoreApplication::installTranslator(this); }
    ~Capitals() override { QCoreApplication::removeTranslator(this); }
    // The base class would answer true, since no .qm data is loaded, and Qt does not announce a
    // language change for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string tells Qt that this translator has no entry, so texts of other contexts
        // keep their wording.
        if (qstrcmp(context, "DravixCD") != 0) return QString();
        // The sources hold letters such as ž in UTF-8; decoded first, "Sadržaj" becomes "SADRŽAJ".
        return QString::fromUtf8(source).toUpper();
    }
};

TEST(InterfaceTexts, ComeInCroatianWithoutATranslation) {
    const struct {
        UiText text;
        const char* croatian;
    } cases[] = {
        {UiText::ProductName, "DravixCD"},
        {UiText::SplashCaption, "Dravix CD"},
        {UiText::AboutCaption, "About"},
        {UiText::InstallCaption, "Instaliraj"},
        {UiText::RatingCaption, "Ocjena :"},
        {UiText::ContentsPage, "Sadržaj CD-a"},
        {UiText::MediaPlayerPage, "Media Player"},
        {UiText::SearchPage, "Pretraživanje"},
        {UiText::LaunchButton, "Pokreni"},
        {UiText::AboutButton, "O programu"},
        {UiText::MinimizeButton, "Smanji"},
        {UiText::CloseButton, "Zatvori"},
        {UiText::CloseAboutButton, "Zatvori"},
        {UiText::ContinueButton, "Nastavi"},
        {UiText::TitleBar, "Naslovna traka"},
        {UiText::ContentsTree, "Sadržaj"},
        {UiText::TitleField, "Naslov"},
        {UiText::RatingField, "Ocjena"},
        {UiText::DescriptionField, "Opis"},
        {UiText::PictureField, "Slika"},
        {UiText::BackgroundPicture, "Pozadina"},
    };
    for (const auto& c : cases) EXPECT_EQ(uiText(c.text), QString::fromUtf8(c.croatian));
}

// A translator changes every caption of the three windows; the control names, which skins and
// the author tool go by, stay.
TEST(InterfaceTexts, ATranslationReachesEveryWindowWithoutTouchingIt) {
    // Declared first, so it is in place while the windows are constructed and is removed after
    // they are destroyed.
    Capitals capitals;
    DiscFolder folder;
    TfrmMain w(folder.exePath());
    TfrmSplash splash;
    TfrmAbout about;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("DRAVIXCD"));
    // The splash has a caption of its own with a space, "Dravix CD", unlike the product name in
    // the main window's title.
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("DRAVIX CD"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("ABOUT"));
    EXPECT_EQ(labelNamed(w, "Label2")->text(), QStringLiteral("INSTALIRAJ"));
    EXPECT_EQ(labelNamed(w, "lblTitleOcjena")->text(), QStringLiteral("OCJENA :"));
    EXPECT_EQ(controlNamed(w, "TabSheet1")->windowTitle(), QStringLiteral("SADRŽAJ CD-A"));
    EXPECT_EQ(controlNamed(w, "TabSheet2")->windowTitle(), QStringLiteral("MEDIA PLAYER"));
    EXPECT_EQ(controlNamed(w, "TabSheet3")->windowTitle(), QStringLiteral("PRETRAŽIVANJE"));
    EXPECT_EQ(labelNamed(w, "lblTitleOcjena")->objectName(), QStringLiteral("lblTitleOcjena"));
    EXPECT_EQ(controlNamed(w, "TabSheet1")->objectName(), QStringLiteral("TabSheet1"));
    // Placeholders and the names used as captions are not words: they stay as they are.
    EXPECT_EQ(controlNamed<QPushButton>(w, "Button1")->text(), QStringLiteral("Button1"));
    EXPECT_EQ(controlNamed<PanelControl>(w, "pnlPage")->caption(), QStringLiteral("pnlPage"));
    // What a screen reader says for the controls, too.
    EXPECT_EQ(pictureNamed(w, "cmdPokreni")->accessibleName(), QStringLiteral("POKRENI"));
    EXPECT_EQ(treeOf(w)->accessibleName(), QStringLiteral("SADRŽAJ"));
    // The splash picture carries the ContinueButton text, "Nastavi".
    EXPECT_EQ(splash.Image1->accessibleName(), QStringLiteral("NASTAVI"));
    EXPECT_EQ(about.imgClose->accessibleName(), QStringLiteral("ZATVORI"));
}

}  // namespace
}  // namespace dravix::test
