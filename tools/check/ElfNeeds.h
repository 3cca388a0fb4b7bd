#pragma once

#include <QString>
#include <QStringList>

namespace dravix::check {

// What a Linux program asks of the system that runs it: the shared libraries its dynamic section
// names (DT_NEEDED), read from the file without running it. Our own reader, not libelf's or
// binutils': the tool runs on Windows as well, where neither is at hand, and it needs the one
// list, which takes the program headers, the dynamic section and its strings. Only 64-bit little-endian programs
// (x86-64, the menu's) are read; `readable` is false for any other file, or one whose headers
// are cut short or point outside it.
struct ElfNeeds {
    bool readable = false;
    QStringList needed;
};
ElfNeeds readElfNeeds(const QString& path);

// The first library that only Debian's Qt build of the menu needs (Qt's, or libjpeg's, whose
// name differs between distributions), or empty: the portable build needs none.
QString sharedQtLibrary(const QStringList& needed);

}  // namespace dravix::check
