#pragma once

#include <QString>
#include <QTextStream>
#include <optional>
#include <vector>

#include "tools/check/NamedPaths.h"

namespace dravix::check {

// What the image is for; the size each holds (a stick: no limit here).
enum class Medium { Cd, Dvd, DvdDl, Usb };
std::optional<Medium> mediumNamed(const QString& name);  // "cd", "dvd", "dvd-dl", "usb"

struct DiscOptions {
    QString appFolder;       // absolute, native
    QString image;           // --image OUT.iso, or empty
    QString folder;          // --folder OUT, or empty
    QString windowsProgram;  // --windows-program, or empty: the one beside this tool, if any
    QString linuxProgram;    // --linux-program, or empty: none
    QString label;           // --label, or empty: the disc folder's name
    QString toolFolder;      // where this tool is
    Medium medium = Medium::Cd;
    bool force = false;
    int catalogueErrors = 0;  // errors the catalogue check found
    // What the check's walk found named, and the application folder (catalogue form) it was
    // resolved from: the disc is not walked again.
    std::vector<NamedPath> named;
    QString namedFrom;
};

// Makes the disc: the menu programs and the autorun files added, every check of the layout
// done before anything is written, then the image (or folder) written. Problems and what was
// done go to `out`, usage mistakes to `err` ("dravixcd-check: ..."). Returns the exit status:
// 0 written with nothing to say, 1 problems (written or not), 2 bad usage.
int makeDisc(const DiscOptions& options, QTextStream& out, QTextStream& err);

// The autorun.sh the disc gets: starts the Linux menu PROGRAM in FOLDER (from the disc's root).
QByteArray autorunSh(const QString& folder, const QString& program);

struct VolumeLabel {
    QString label;  // A-Z, 0-9 and "_", 1 to 32 of them
    bool changed = false;
};
// The volume label ISO 9660 allows closest to `wanted`.
VolumeLabel volumeLabel(const QString& wanted);

}  // namespace dravix::check
