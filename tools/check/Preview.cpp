#include "tools/check/Preview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/Process.h"
#include "ui/MenuStart.h"
#include "ui/Preview.h"
#include "ui/ProblemsWindow.h"

namespace dravix::check {

int runPreview(char** argv, const QString& appFolder, const QString& editor) {
    return runMenu(argv, appFolder, [&](MenuWindows& windows) {
        TfrmMain& menu = *windows.main;
        auto* live = new LivePreview(menu, qApp);
        // The tool checks the disc again as a program of its own: this one, off the screen.
        // Started from a stick it runs from a copy in memory, whose own name is no file: the
        // file is the one in the folder it was copied from.
        QString self = QCoreApplication::applicationFilePath();
        if (const QString own = QString::fromLocal8Bit(platform::programFolder().c_str());
            !own.isEmpty() && !QFileInfo(self).isFile())
            self = QDir(own).filePath(QStringLiteral("dravixcd-check"));
        auto* problems = new ProblemsWindow(self, appFolder, chosenEditor(editor));
        QObject::connect(live, &LivePreview::reloaded, problems,
                         [problems](const QString& fault) { problems->refresh(fault); });
        QObject::connect(problems, &ProblemsWindow::problemChosen, live,
                         [live](const Problem& p) {
                             live->selectProblem(p.file, p.line, p.section());
                         });
        // It goes with the menu: closing the menu ends the preview.
        QObject::connect(&menu, &TfrmMain::closed, problems, &QWidget::close);
        problems->placeBeside(menu);
        problems->show();
        problems->placeBeside(menu);  // again, now that its frame is known
        problems->refresh();
    });
}

}  // namespace dravix::check
