// dravixCD: the program entry.
#include "ui/MenuStart.h"

int main(int, char** argv) {
    dravix::prepareMediumHelpers();
    dravix::silenceQtMessages();
    return dravix::runMenu(argv);
}
