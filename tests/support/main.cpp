#include <gtest/gtest.h>

#include <QApplication>

#include "platform/CodePage.h"
#include "platform/FileFetch.h"
#include "ui/Fonts.h"

int main(int argc, char** argv) {
    // A test that allows reading helpers starts this program again as one.
    dravix::platform::serveIfFileFetcher(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dravix::platform::prepareOffscreenFonts();
    QApplication app(argc, argv);
    // Arial, Verdana and MS Sans Serif as the menu draws them where they are missing.
    dravix::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
