// dravixCD: the program entry.
#include <cstdio>
#include <cstring>

#include "platform/Process.h"
#include "platform/Terminal.h"
#include "ui/MenuStart.h"
#include "version/Version.h"

DRAVIX_FIRST_THING

int main(int argc, char** argv) {
    dravix::prepareMediumHelpers(argc, argv);
    // The menu takes no command line; its version is asked for alone.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        dravix::platform::writeToParentConsole();
        std::fputs(DRAVIX_VERSION_LINE("dravixcd"), stdout);
        return 0;
    }
    dravix::noteIgnoredArguments(argc, argv);
    dravix::silenceQtMessages();
    return dravix::runMenu(argv);
}
