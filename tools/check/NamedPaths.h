#pragma once

#include <QString>
#include <vector>

namespace dravix {
struct Catalogue;
}

namespace dravix::check {

// A path the catalogue or the skin names, as the check's walk found it: what makes a file on
// the disc one that something names, and what must lie inside the disc's root.
struct NamedPath {
    QString file;  // the INI file that names it (native)
    int line = 0;
    QString what;      // "[Section] Key", "picture"
    QString written;   // as written
    QString resolved;  // where it was looked for (catalogue form)
};

// Every path the walk's records name (an item's program, parameter and picture, a group's
// banner) and every skin picture, in walk order; `appPath` in the catalogue's form.
std::vector<NamedPath> namedPaths(const Catalogue* catalogue, const QString& appPath);

}  // namespace dravix::check
