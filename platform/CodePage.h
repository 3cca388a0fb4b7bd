#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace dravix::platform {

// Text in one of Windows' code pages (932, 949, 1251, ...), decoded with the system's own tables
// on Windows and with Qt's (ICU) elsewhere. Nothing when this system does not know the page.
std::optional<QString> decodeCodePage(int codePage, QByteArrayView bytes);

// Where a program that draws offscreen finds fonts. On Windows Qt's offscreen platform reads font
// files from one folder, by default one Qt does not ship: there it is the system's own Fonts
// folder unless QT_QPA_FONTDIR names another. Elsewhere fontconfig finds them; nothing to do.
// Called before the application object exists.
void prepareOffscreenFonts();

}  // namespace dravix::platform
