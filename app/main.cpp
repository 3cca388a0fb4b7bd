// dravixCD: the program entry.
#include <QApplication>

#include "ui/MenuStart.h"

int main(int, char** argv) {
    dravix::prepareMediumHelpers();
    dravix::silenceQtMessages();
    // The command line is not read, not even by Qt (which would act on "-reverse",
    // "-style" and the like): it sees the program's name alone.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const dravix::MenuWindows windows = dravix::openMenu(QCoreApplication::applicationFilePath());
    // Closing the window ends the program there and then, even while the medium holds up a
    // read of a picture.
    dravix::leaveMenu(app.exec());
}
