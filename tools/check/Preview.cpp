#include "tools/check/Preview.h"

#include <QApplication>

#include "platform/Process.h"
#include "ui/MenuStart.h"
#include "ui/Preview.h"

namespace dravix::check {

int runPreview(char** argv, const QString& appFolder, const QString& editor) {
    return runMenu(argv, appFolder, [&](MenuWindows& windows) {
        TfrmMain& menu = *windows.main;
        auto* live = new LivePreview(menu, qApp);
        (void)live;
        (void)editor;
    });
}

}  // namespace dravix::check
