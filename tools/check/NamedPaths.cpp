/*
 * Gathers paths from two sources into one list: first the catalogue's records, walked entry by
 * entry through addRecord, then the skin file's picture keys. Each result pairs the text as
 * written with the place it resolves to, plus the file and line to report. Nothing here tests
 * whether a path exists.
 */
#include "tools/check/NamedPaths.h"

#include "catalogue/Catalogue.h"
#include "common/IniFile.h"
#include "common/Paths.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"

namespace dravix::check {

namespace {

void addRecord(std::vector<NamedPath>& out, const CatalogueEntry& e, const QString& appPath) {
    const TMyRec& r = *e.record;
    const QString file = platform::toNative(e.source.file);
    // The values are references into the record, so this table is only good while the record
    // lives; push_back copies them out.
    const struct {
        const char* key;
        const QString& value;
        int line;
    } values[] = {{"CMDPath", r.CMDPath, r.lines.CMDPath},
                  {"CMDParam", r.CMDParam, r.lines.CMDParam}};
    for (const auto& v : values)
        if (!v.value.isEmpty())
            out.push_back({file, v.line,
                           QStringLiteral("[%1] %2").arg(e.text, QString::fromLatin1(v.key)),
                           v.value, resolveContentPath(appPath, v.value)});
    if (!r.PicPath.isEmpty()) {
        // The record holds the picture's path already resolved, so the written form is recovered
        // by cutting off the root. The second branch cuts by length alone and relies on PicPath
        // starting with appPath.
        const QString written = r.PicPath.startsWith(contentRoot(appPath))
                                    ? r.PicPath.mid(contentRoot(appPath).size())
                                    : r.PicPath.mid(appPath.size());
        out.push_back({file, r.pictureLine, QStringLiteral("picture"), written, r.PicPath});
    }
}

}  // namespace

std::vector<NamedPath> namedPaths(const Catalogue* catalogue, const QString& appPath) {
    std::vector<NamedPath> out;
    if (catalogue)
        forEachEntry(*catalogue, [&](const CatalogueEntry& e) {
            // addRecord dereferences the record unchecked, so entries without one must be skipped
            // here.
            if (e.record) addRecord(out, e, appPath);
            return true;
        });
    // Reached with a null catalogue too: the skin's pictures are then the whole result.
    const QString skinPath = skinFilePath(appPath);
    const IniFile skin(skinPath);
    for (const SkinSection& s : skinSections()) {
        const IniFile::Value v = skin.readValue(s.name, skinKeyName(SkinKey::Pic));
        if (!v.text.isEmpty())
            out.push_back({platform::toNative(skinPath), v.line,
                           QStringLiteral("[%1] .Pic").arg(s.name), v.text,
                           joinPath(appPath, v.text)});
    }
    return out;
}

}  // namespace dravix::check
