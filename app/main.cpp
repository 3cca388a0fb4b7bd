// dravixCD: the program entry.
#include "platform/Process.h"
#include "ui/MenuStart.h"

DRAVIX_FIRST_THING

int main(int argc, char** argv) {
    dravix::prepareMediumHelpers(argc, argv);
    dravix::noteIgnoredArguments(argc, argv);
    dravix::silenceQtMessages();
    return dravix::runMenu(argv);
}
