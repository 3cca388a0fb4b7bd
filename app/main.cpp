// dravixCD: the program entry.
#include <QApplication>

#include "ui/MenuStart.h"

int main(int, char** argv) {
    dravix::silenceQtMessages();
    // The command line is not read, not even by Qt (which would act on "-reverse",
    // "-style" and the like): it sees the program's name alone.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const dravix::MenuWindows windows = dravix::openMenu(QCoreApplication::applicationFilePath());
    return app.exec();  // the windows go before the application object
}
