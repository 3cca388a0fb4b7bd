#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <variant>
#include <vector>

#include "common/Error.h"
#include "common/IniFile.h"
#include "common/Picture.h"

namespace dravix {

// What the skin file may say: one table, read by the menu's pass (which stops at the first
// error) and by the author tool's check (which goes on and reports everything).

enum class SkinKey { Pic, Top, Left, Width, Height, AutoSize, Stretch, Visible, Color, FontColor };
QString skinKeyName(SkinKey key);  // ".Pic", ".Top", ...

enum class SkinValueKind { Picture, Integer, Boolean, Color };
SkinValueKind skinValueKind(SkinKey key);

// The controls a section changes: the members of SkinTargets of the same name.
enum class SkinTarget {
    imgSkin,
    cmdAbout,
    cmdPokreni,
    cmdMinimize,
    cmdClose,
    cmdTitleBar,
    TreeView1,
    pnlPage,
    cmdRezerva,
    edtPretrazivanje,
    lstRezultati
};

struct SkinSection {
    QString name;  // as the skin file spells it; matched without regard to letter case
    SkinTarget target;
    std::vector<SkinKey> keys;  // in the order they are applied
};

// In the order the pass applies them.
const std::vector<SkinSection>& skinSections();

// The skin file's name, and its path: gbAppPath + "\DravixCD.inf".
inline constexpr char kSkinFileName[] = "DravixCD.inf";
QString skinFilePath(const QString& appPath);

using SkinValue = std::variant<Picture, qint32, bool, QColor>;

// Converts one non-empty value as its key requires; a ".Pic" value names a file relative to the
// application folder and is loaded. The error names the skin file, the key's line, the section,
// the key and the value.
Result<SkinValue> convertSkinValue(const IniFile& skin, const SkinSection& section, SkinKey key,
                                   const IniFile::Value& value, const QString& appPath);

struct SkinItem {
    const SkinSection& section;
    SkinKey key;
    const IniFile::Value& value;  // never empty
    const Result<SkinValue>& converted;
};

// Every key of the table in the order of application, skipping empty values (only a value of
// length zero is empty); returns false from `visit` to stop.
void forEachSkinValue(const IniFile& skin, const QString& appPath,
                      const std::function<bool(const SkinItem&)>& visit);

// The author tool's check of gbAppPath + "\DravixCD.inf", needing no window: every value that
// cannot be converted and every picture that cannot be loaded (errors, with the skin file and
// the key's line), plus what the menu passes over in silence (warnings): keys a section does
// not know, repeated keys, values cut at the length limit, pictures found only by ignoring
// letter case, the text encoding, and where the menu's pass would stop. A missing skin file is
// no problem: the skin is optional.
std::vector<Diagnostic> checkSkinFile(const QString& appPath);

// How the skin file was read (reportHowRead), with what the person at the menu sees when the
// medium would not give it whole. False when it was not read.
bool reportSkinFileRead(const IniFile& skin, DiagnosticSink& sink);

}  // namespace dravix
