// Qt's own style pictures (the standard icons of message boxes, file dialogs, dock widgets and
// title bars: 0.36 MB) are not linked into the programs built against a static Qt (Windows, the
// portable Linux build): no window of ours shows one, every picture on the screen is the disc's
// or our own, and the program is read from a CD at every start. QApplication still registers
// them as it starts; these registrations have nothing to add. cmake/Windows.cmake and
// cmake/Portable.cmake leave Qt's compiled pictures out of the link.
int qInitResources_qstyle() {
    return 1;
}
int qCleanupResources_qstyle() {
    return 1;
}
int qInitResources_qstyle1() {
    return 1;
}
int qCleanupResources_qstyle1() {
    return 1;
}
int qInitResources_qmessagebox() {
    return 1;
}
int qCleanupResources_qmessagebox() {
    return 1;
}
