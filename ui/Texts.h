#pragma once

#include <QString>

namespace dravix {

// Every text the windows show, by what it is for. The words are Croatian, the language the
// menu is written in; each goes through Qt's translation, so another language is a translation
// file and no change to the windows.
enum class UiText {
    ProductName,      // the application's title and the main window's caption
    SplashCaption,    // frmSplash
    AboutCaption,     // frmAbout
    InstallCaption,   // Label2, never shown
    RatingCaption,    // lblTitleOcjena
    ContentsPage,     // TabSheet1
    MediaPlayerPage,  // TabSheet2
    SearchPage,       // TabSheet3
    // What a screen reader says for the controls that have no words of their own.
    LaunchButton,       // cmdPokreni
    AboutButton,        // cmdAbout
    MinimizeButton,     // cmdMinimize
    CloseButton,        // cmdClose
    CloseAboutButton,   // imgClose of frmAbout
    ContinueButton,     // Image1 of frmSplash
    TitleBar,           // cmdTitleBar
    ContentsTree,       // TreeView1
    TitleField,         // lblNaslov
    RatingField,        // lblOcjena
    DescriptionField,   // lblOpis
    PictureField,       // imgPicture
    BackgroundPicture,  // imgSkin
    SearchField,        // edtPretrazivanje
    SearchResults,      // lstRezultati
    NoResults,          // what lstRezultati says of itself when nothing matches
    OneResult,          // ... a count that takes the singular: "%1" the count
    ManyResults,        // ... any other count
};

// The text in the language of the installed translators (Croatian without one).
QString uiText(UiText text);
// How many results a search found, in words.
QString resultCountText(int count);

}  // namespace dravix
