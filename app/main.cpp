// dravixCD: the program entry.
#include "ui/MenuStart.h"

int main(int argc, char** argv) {
    dravix::prepareMediumHelpers(argc, argv);
    dravix::silenceQtMessages();
    return dravix::runMenu(argv);
}
