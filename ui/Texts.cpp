/*
 * Turns the identifiers of the interface's texts into the words shown on screen. A switch gives
 * the source-language string for an identifier, and Qt's translation system then looks that string
 * up among the installed translators, falling back to the source itself. The result count is built
 * on the same path: its number picks one of three texts, and the figure is filled in after
 * translation. Nothing is cached, so each call follows the translators installed at that moment.
 */
#include "ui/Texts.h"

#include <QCoreApplication>

namespace dravix {

namespace {

// A text as written in the source language; QT_TRANSLATE_NOOP marks each for lupdate. A new
// UiText without a case here draws a warning (-Wswitch).
const char* sourceOf(UiText text) {
    // There is no default label on purpose: with one, -Wswitch would stay silent about a missing
    // case.
    switch (text) {
        case UiText::ProductName:
            return QT_TRANSLATE_NOOP("DravixCD", "DravixCD");
        case UiText::SplashCaption:
            return QT_TRANSLATE_NOOP("DravixCD", "Dravix CD");
        case UiText::AboutCaption:
            return QT_TRANSLATE_NOOP("DravixCD", "About");
        case UiText::InstallCaption:
            return QT_TRANSLATE_NOOP("DravixCD", "Instaliraj");
        case UiText::RatingCaption:
            return QT_TRANSLATE_NOOP("DravixCD", "Ocjena :");
        case UiText::ContentsPage:
            return QT_TRANSLATE_NOOP("DravixCD", "Sadržaj CD-a");
        case UiText::MediaPlayerPage:
            return QT_TRANSLATE_NOOP("DravixCD", "Media Player");
        case UiText::SearchPage:
            return QT_TRANSLATE_NOOP("DravixCD", "Pretraživanje");
        case UiText::LaunchButton:
            return QT_TRANSLATE_NOOP("DravixCD", "Pokreni");
        case UiText::AboutButton:
            return QT_TRANSLATE_NOOP("DravixCD", "O programu");
        case UiText::MinimizeButton:
            return QT_TRANSLATE_NOOP("DravixCD", "Smanji");
        case UiText::CloseButton:
            return QT_TRANSLATE_NOOP("DravixCD", "Zatvori");
        // Same context and source string as CloseButton, so both share one translation.
        case UiText::CloseAboutButton:
            return QT_TRANSLATE_NOOP("DravixCD", "Zatvori");
        case UiText::ContinueButton:
            return QT_TRANSLATE_NOOP("DravixCD", "Nastavi");
        case UiText::TitleBar:
            return QT_TRANSLATE_NOOP("DravixCD", "Naslovna traka");
        case UiText::ContentsTree:
            return QT_TRANSLATE_NOOP("DravixCD", "Sadržaj");
        case UiText::TitleField:
            return QT_TRANSLATE_NOOP("DravixCD", "Naslov");
        case UiText::RatingField:
            return QT_TRANSLATE_NOOP("DravixCD", "Ocjena");
        case UiText::DescriptionField:
            return QT_TRANSLATE_NOOP("DravixCD", "Opis");
        case UiText::PictureField:
            return QT_TRANSLATE_NOOP("DravixCD", "Slika");
        case UiText::BackgroundPicture:
            return QT_TRANSLATE_NOOP("DravixCD", "Pozadina");
        case UiText::SearchField:
            return QT_TRANSLATE_NOOP("DravixCD", "Pretraživanje");
        case UiText::SearchResults:
            return QT_TRANSLATE_NOOP("DravixCD", "Rezultati");
        case UiText::NoResults:
            return QT_TRANSLATE_NOOP("DravixCD", "Nema rezultata");
        case UiText::OneResult:
            // Croatian: 1, 21, 31, ... (but not 11) take the singular.
            return QT_TRANSLATE_NOOP("DravixCD", "%1 rezultat");
        case UiText::ManyResults:
            return QT_TRANSLATE_NOOP("DravixCD", "%1 rezultata");
    }
    // Reached only by a value that matches no case, such as one cast from an integer.
    return "";
}

}  // namespace

// The context must equal the one in the marks above, or the lookup finds no translation and the
// Croatian source is returned.
QString uiText(UiText text) {
    return QCoreApplication::translate("DravixCD", sourceOf(text));
}

QString resultCountText(int count) {
    if (count <= 0) return uiText(UiText::NoResults);
    // 21 leaves 1 and 21, so it is singular; 111 leaves 1 but also 11, so it is not.
    const bool singular = count % 10 == 1 && count % 100 != 11;
    // A translation must keep "%1", or the count has no place to go.
    return uiText(singular ? UiText::OneResult : UiText::ManyResults).arg(count);
}

}  // namespace dravix
