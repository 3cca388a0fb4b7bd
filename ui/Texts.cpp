#include "ui/Texts.h"

#include <QCoreApplication>

namespace dravix {

namespace {

// A text as written in the source language; QT_TRANSLATE_NOOP marks each for lupdate. A new
// UiText without a case here draws a warning (-Wswitch).
const char* sourceOf(UiText text) {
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
    }
    return "";
}

}  // namespace

QString uiText(UiText text) {
    return QCoreApplication::translate("DravixCD", sourceOf(text));
}

}  // namespace dravix
