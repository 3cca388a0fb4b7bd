/*
 * Checks the catalogue file as a whole and sends at most one error to the sink, with the remedy in
 * its text. The checks run from the outside in: the path exists, it isn't a folder, it could be
 * read, it has sections, and one of them is the root section. Each failed check reports and
 * returns, so a later one can rely on those before it. A near-name search supplies the hint both
 * for a missing file and for a missing root section.
 */
#include "catalogue/CatalogueAdvice.h"

#include <QDir>
#include <QFileInfo>

#include "catalogue/Catalogue.h"
#include "common/Advice.h"
#include "common/Paths.h"
#include "platform/NativePath.h"

namespace dravix {

namespace {

const QString kRoot = QStringLiteral("Grupa");

// A file beside the menu that is most likely the catalogue under another name: Windows hides
// known extensions, so "CDIndex.inf.txt" shows as "CDIndex.inf" there.
QString catalogueNamedOtherwise(const QString& nativeFolder) {
    const QString name = QString::fromLatin1(kCatalogueFileName);
    // Sorting by name makes the first prefix match the same on each run, and hidden files count as
    // candidates too.
    const QStringList files = QDir(nativeFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The added dot keeps this to an extra extension: "cdindex.inf.txt" matches, while
    // "CDIndex.info" is left to the near-name search below.
    for (const QString& f : files)
        if (f.startsWith(name + QLatin1Char('.'), Qt::CaseInsensitive)) return f;
    return nearestName(name, files);
}

}  // namespace

void reportCatalogueState(const IniFile& ini, DiagnosticSink& sink) {
    if (ini.fileTooLarge()) return;
    const QString file = ini.fileName();
    const QString name = QString::fromLatin1(kCatalogueFileName);
    // The disc is examined through found.path, while messages keep the file name that the IniFile
    // carries.
    const platform::NativeLookup found = platform::lookupNative(file);
    const QString empty = QStringLiteral("the menu shows an empty tree");
    if (!found.exists) {
        const QString folder = QFileInfo(found.path).absolutePath();
        const QString other = catalogueNamedOtherwise(folder);
        // The first %1 is filled before the second half is appended, so the two halves can each
        // number their placeholders from %1.
        QString message = QStringLiteral("the catalogue file does not exist: %1; ").arg(empty);
        if (!other.isEmpty())
            message += QStringLiteral("the folder holds \"%1\": rename it to %2").arg(other, name);
        else
            message += QStringLiteral("write %1 beside the menu program, in %2").arg(name, folder);
        sink.error(file, 0, message);
        return;
    }
    const QFileInfo info(found.path);
    if (info.isDir()) {
        sink.error(file, 0,
                   QStringLiteral("%1 is a folder, not a file: %2; put the catalogue file %1 in "
                                  "its place")
                       .arg(name, empty));
        return;
    }
    // Something other than a folder is at the path, yet the IniFile did not load it. The file
    // information only serves to choose the reason, with "reading it failed" left for a regular
    // file that reports itself readable.
    if (!ini.fileExists()) {
        const QString why =
            !info.isFile()      ? QStringLiteral("it is a device or pipe, not a file")
            : !info.isReadable() ? QStringLiteral("this user may not read it")
                                 : QStringLiteral("reading it failed");
        sink.error(file, 0,
                   QStringLiteral("%1 is there but cannot be read (%2): %3; make it a readable "
                                  "file, or copy it onto the disc again")
                       .arg(name, why, empty));
        return;
    }
    if (ini.hasSection(kRoot)) return;
    const std::vector<IniFile::KeyName> sections = ini.sectionNames();
    if (sections.empty()) {
        sink.error(file, 0,
                   QStringLiteral("the catalogue is empty (%1 bytes, no sections): %2; write "
                                  "[Grupa], listing the top-level groups, and a section for each")
                       .arg(info.size())
                       .arg(empty));
        return;
    }
    QStringList names;
    for (const IniFile::KeyName& s : sections) names << s.name;
    const QString near = nearestName(kRoot, names);
    // Finds the section again by its name to get its line number. If no section bears the
    // suggested name, the loop ends without a report and the general message below is used.
    for (const IniFile::KeyName& s : sections) {
        if (s.name != near) continue;
        sink.error(file, s.line,
                   QStringLiteral("[%1]: no section [Grupa], where the tree begins: %2; this "
                                  "looks like it, so rename it to [Grupa]")
                       .arg(s.name, empty));
        return;
    }
    QStringList shown;
    // At most five sections are listed, so with eight the message shows five names and "3 more".
    for (qsizetype i = 0; i < names.size() && i < 5; ++i) shown << QLatin1Char('[') + names[i] + QLatin1Char(']');
    if (names.size() > 5) shown << QStringLiteral("%1 more").arg(names.size() - 5);
    sink.error(file, 0,
               QStringLiteral("not a catalogue: it holds no section [Grupa], where the tree "
                              "begins (its sections: %1): %2; add [Grupa], listing the top-level "
                              "groups")
                   .arg(shown.join(QStringLiteral(", ")), empty));
}

}  // namespace dravix
