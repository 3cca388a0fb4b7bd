/*
 * Turns the text values of an ini skin file into typed values, and checks such a file for its
 * author. One static table of sections and keys drives everything: forEachSkinValue walks it,
 * reads each value, has convertSkinValue turn it into a picture, integer, boolean or colour, and
 * hands the result to a callback that decides whether to go on. The menu's pass and checkSkinFile
 * share that walk, so both see the same values in the same order. checkSkinFile adds what a walk
 * by table cannot see, namely names in the file that the table lacks, and returns its findings
 * sorted by line.
 */
#include "skin/SkinFile.h"

#include <QHash>

#include "common/Advice.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "skin/SkinValues.h"

namespace dravix {

// The leading dot belongs to the name. These strings are what forEachSkinValue looks up in the
// file and what checkKeyNames compares and suggests, so changing one changes which keys are
// recognised as well as the messages.
QString skinKeyName(SkinKey key) {
    switch (key) {
        case SkinKey::Pic:
            return QStringLiteral(".Pic");
        case SkinKey::Top:
            return QStringLiteral(".Top");
        case SkinKey::Left:
            return QStringLiteral(".Left");
        case SkinKey::Width:
            return QStringLiteral(".Width");
        case SkinKey::Height:
            return QStringLiteral(".Height");
        case SkinKey::AutoSize:
            return QStringLiteral(".AutoSize");
        case SkinKey::Stretch:
            return QStringLiteral(".Stretch");
        case SkinKey::Visible:
            return QStringLiteral(".Visible");
        case SkinKey::Color:
            return QStringLiteral(".Color");
        case SkinKey::FontColor:
            return QStringLiteral(".FontColor");
    }
    return QString();
}

// The kind picks the parser in convertSkinValue and so the alternative the variant holds. The
// appliers in SkinPass.cpp fetch that alternative with std::get by key, so a kind changed here
// without them makes std::get throw.
SkinValueKind skinValueKind(SkinKey key) {
    switch (key) {
        case SkinKey::Pic:
            return SkinValueKind::Picture;
        case SkinKey::Top:
        case SkinKey::Left:
        case SkinKey::Width:
        case SkinKey::Height:
            return SkinValueKind::Integer;
        case SkinKey::AutoSize:
        case SkinKey::Stretch:
        case SkinKey::Visible:
            break;
        case SkinKey::Color:
        case SkinKey::FontColor:
            return SkinValueKind::Color;
    }
    // The three yes/no keys leave the switch by break and get their kind here.
    return SkinValueKind::Boolean;
}

const std::vector<SkinSection>& skinSections() {
    using K = SkinKey;
    using T = SkinTarget;
    // Shared by the seven picture sections. .Pic comes first, so a picture that fails to load ends
    // the menu's pass before any position, size or flag of that section is applied.
    static const std::vector<SkinKey> picture = {K::Pic,    K::Top,      K::Left,    K::Width,
                                                 K::Height, K::AutoSize, K::Stretch, K::Visible};
    // Keys must suit the code that applies them. TREE, PANEL, SEARCH and RESULTS go to
    // applyToWidget, which takes every key except the two colours as a qint32; giving one of them
    // .Visible would make std::get throw on the bool.
    static const std::vector<SkinSection> table = {
        {QStringLiteral("SKIN"), T::imgSkin, picture},
        {QStringLiteral("cmdABOUT"), T::cmdAbout, picture},
        {QStringLiteral("cmdPOKRENI"), T::cmdPokreni, picture},
        {QStringLiteral("cmdMINIMIZE"), T::cmdMinimize, picture},
        {QStringLiteral("cmdCLOSE"), T::cmdClose, picture},
        {QStringLiteral("cmdTITLEBAR"), T::cmdTitleBar, picture},
        {QStringLiteral("TREE"), T::TreeView1, {K::Top, K::Left, K::Width, K::Height}},
        {QStringLiteral("PANEL"), T::pnlPage, {K::Top, K::Left}},
        // The search page's: the spare hot zone, which opens it once it has a picture, and the
        // page's field and result list (placed within the page).
        {QStringLiteral("cmdREZERVA"), T::cmdRezerva, picture},
        {QStringLiteral("SEARCH"),
         T::edtPretrazivanje,
         {K::Top, K::Left, K::Width, K::Height, K::Color, K::FontColor}},
        {QStringLiteral("RESULTS"),
         T::lstRezultati,
         {K::Top, K::Left, K::Width, K::Height, K::Color, K::FontColor}},
    };
    return table;
}

QString skinFilePath(const QString& appPath) {
    return joinPath(appPath, QStringLiteral("\\") + QString::fromLatin1(kSkinFileName));
}

namespace {

// What the author most likely meant by a value the syntax refuses: a unit after the number
// ("10px"), the letter O for a zero or l for a one ("O4"), a colour without its "#" or by its
// name. Empty when nothing near is a value.
QString integerMeant(const QString& text) {
    QString t = text.trimmed();
    static const char* const units[] = {"px", "pt", "pixels", "pixel", "%"};
    for (const char* unit : units) {
        // At most one unit is taken off, and the second trim removes a blank before it: "10 px"
        // becomes "10 " and then "10".
        if (t.endsWith(QLatin1String(unit), Qt::CaseInsensitive)) {
            t.chop(qsizetype(qstrlen(unit)));
            t = t.trimmed();
            break;
        }
    }
    // Letters are swapped one by one without regard to their neighbours, so a word may turn into
    // nonsense here; the parse at the end rejects it.
    QString digits;
    for (const QChar c : t) {
        if (c == QLatin1Char('O') || c == QLatin1Char('o'))
            digits += QLatin1Char('0');
        else if (c == QLatin1Char('l') || c == QLatin1Char('I'))
            digits += QLatin1Char('1');
        else
            digits += c;
    }
    // Done after the letters are replaced, so "1O.O" becomes "10.0" and then "10".
    if (digits.endsWith(QLatin1String(".0"))) digits.chop(2);
    // Text that comes out unchanged is no suggestion, and a changed one is offered only if the
    // skin's own parser takes it, so the advice cannot lead to the same error again.
    return digits != text && parseSkinInteger(digits) ? digits : QString();
}

// Returns the spelling to write, True or False, or an empty string when no word matches. The whole
// trimmed text must equal a word, in any letter case: " DA " gives True, while "yes please" gives
// nothing.
QString booleanMeant(const QString& text) {
    static const char* const yes[] = {"yes", "da", "on", "y", "d"};
    static const char* const no[] = {"no", "ne", "off", "n"};
    for (const char* w : yes)
        if (text.trimmed().compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return QStringLiteral("True");
    for (const char* w : no)
        if (text.trimmed().compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return QStringLiteral("False");
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) return QStringLiteral("True");
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) return QStringLiteral("False");
    return QString();
}

QString colorMeant(const QString& text) {
    QString t = text.trimmed();
    // No break is needed: after one replacement the text starts with "#", which none of the
    // prefixes does. "$FF8000" becomes "#FF8000".
    for (const char* prefix : {"0x", "0X", "$", "&H", "&h"})
        if (t.startsWith(QLatin1String(prefix))) t = QLatin1Char('#') + t.mid(qsizetype(qstrlen(prefix)));
    if (!t.startsWith(QLatin1Char('#'))) t.prepend(QLatin1Char('#'));
    // Each arg call fills both places of its number, doubling the digit: "#FF0" becomes "#FFFF00".
    // A three-letter name passes through here too: "red" becomes "#rreedd", fails the parse below
    // and is then found as a name.
    if (t.size() == 4)  // "#FF0", as web pages write it
        t = QStringLiteral("#%1%1%2%2%3%3").arg(t[1]).arg(t[2]).arg(t[3]);
    if (parseSkinColor(t)) return t.toUpper();
    const QColor named = QColor::fromString(text.trimmed());
    // QColor also reads "#" forms of other lengths, such as eight digits with alpha, and name()
    // would silently drop the alpha. Text that starts with "#" is therefore not taken as a name.
    if (named.isValid() && !text.trimmed().startsWith(QLatin1Char('#')))
        return named.name().toUpper();
    return QString();
}

// Brings its own ": write " so that callers can append the result directly; without a suggestion
// the message simply ends.
QString writeInstead(const QString& meant) {
    return meant.isEmpty() ? QString() : QStringLiteral(": write %1").arg(meant);
}

}  // namespace

Result<SkinValue> convertSkinValue(const IniFile& skin, const SkinSection& section, SkinKey key,
                                   const IniFile::Value& value, const QString& appPath) {
    const QString where = QStringLiteral("[%1] %2: ").arg(section.name, skinKeyName(key));
    // Builds each error with the same file, line and "[section] key: " prefix, so a branch
    // supplies only the kind and the reason.
    auto fail = [&](ErrorKind kind, const QString& why) {
        return Error{kind, skin.fileName(), value.line, where + why};
    };
    switch (skinValueKind(key)) {
        case SkinValueKind::Integer:
            if (const auto v = parseSkinInteger(value.text)) return SkinValue(*v);
            // Both texts go into a single arg call, here and in the cases below. Chained calls
            // would search the inserted value for markers again, and a value such as "5%2" would
            // swallow the suggestion.
            return fail(ErrorKind::Malformed,
                        QStringLiteral("\"%1\" is not an integer%2")
                            .arg(value.text, writeInstead(integerMeant(value.text))));
        case SkinValueKind::Boolean:
            if (const auto v = parseSkinBoolean(value.text)) return SkinValue(*v);
            return fail(ErrorKind::Malformed,
                        QStringLiteral("\"%1\" is not a boolean (True, False or a number)%2")
                            .arg(value.text, writeInstead(booleanMeant(value.text))));
        case SkinValueKind::Color:
            if (const auto v = parseSkinColor(value.text)) return SkinValue(QColor(*v));
            return fail(ErrorKind::Malformed,
                        QStringLiteral("\"%1\" is not a colour (#RRGGBB, six hexadecimal digits)%2")
                            .arg(value.text, writeInstead(colorMeant(value.text))));
        case SkinValueKind::Picture:
            break;
    }
    const QString path = joinPath(appPath, value.text);
    Result<Picture> picture = loadPicture(path);
    if (picture) return SkinValue(std::move(*picture));
    // The loader's own error kind is passed on, unlike the parse failures above, which are all
    // Malformed.
    return fail(picture.error().kind, pictureProblem(value.text, path, picture.error()));
}

// Each value is converted just before its visit, so stopping early also spares loading the
// pictures that follow. The item refers to locals of this loop; a visitor that needs the value or
// the result later must copy it.
void forEachSkinValue(const IniFile& skin, const QString& appPath,
                      const std::function<bool(const SkinItem&)>& visit) {
    for (const SkinSection& section : skinSections()) {
        for (const SkinKey key : section.keys) {
            const IniFile::Value value = skin.readValue(section.name, skinKeyName(key));
            // Skipped before conversion, so a key with nothing after it neither counts as a
            // malformed number nor ends the menu's pass.
            if (value.text.isEmpty()) continue;
            const Result<SkinValue> converted =
                convertSkinValue(skin, section, key, value, appPath);
            // Leaves both loops: the remaining sections are not visited either.
            if (!visit(SkinItem{section, key, value, converted})) return;
        }
    }
}

namespace {

// What the menu ignores without a word: keys its table does not name for a section, and the
// second of two equal keys.
void checkKeyNames(const IniFile& skin, const SkinSection& section, DiagnosticSink& out) {
    QHash<QString, int> seen;  // folded name -> line of its first use
    for (const IniFile::KeyName& k : skin.readSectionWithLines(section.name)) {
        const QString folded = foldName(k.name);
        if (const auto it = seen.constFind(folded); it != seen.constEnd()) {
            out.warning(skin.fileName(), k.line,
                        QStringLiteral("[%1] %2: written twice, on lines %3 and %4: the menu uses "
                                       "the value on line %3 and ignores this one; keep one of "
                                       "them")
                            .arg(section.name, k.name)
                            .arg(*it)
                            .arg(k.line));
            continue;
        }
        seen.insert(folded, k.line);
        bool known = false;
        for (const SkinKey key : section.keys) known = known || sameName(k.name, skinKeyName(key));
        if (!known) {
            QStringList names;
            for (const SkinKey key : section.keys) names << skinKeyName(key);
            const QString near = nearestName(k.name, names);
            out.warning(skin.fileName(), k.line,
                        QStringLiteral("[%1] %2: not a key of this section, ignored; %3 (known: %4)")
                            .arg(section.name, k.name,
                                 near.isEmpty() ? QStringLiteral("remove it or name a key below")
                                                : QStringLiteral("did you mean %1?").arg(near),
                                 names.join(QStringLiteral(", "))));
        }
    }
}

// A section the table does not name changes nothing, however right its keys: the control it
// was meant for keeps its place while the skin's picture moves on.
void checkSectionNames(const IniFile& skin, DiagnosticSink& out) {
    QStringList known;
    for (const SkinSection& section : skinSections()) known << section.name;
    for (const IniFile::KeyName& s : skin.sectionNames()) {
        bool found = false;
        for (const QString& k : known) found = found || sameName(s.name, k);
        if (found) continue;
        const QString near = nearestName(s.name, known);
        // The bare names serve for comparing and for the nearest match; brackets are added only
        // for the list shown to the author.
        QStringList listed;
        for (const QString& k : known) listed << QLatin1Char('[') + k + QLatin1Char(']');
        const QString advice = near.isEmpty()
                                   ? QStringLiteral("rename it to the control it is meant for")
                                   : QStringLiteral("did you mean [%1]?").arg(near);
        out.warning(skin.fileName(), s.line,
                    QStringLiteral("[%1]: names no control, so the menu ignores the whole "
                                   "section; %2 (the controls: %3)")
                        .arg(s.name, advice, listed.join(QStringLiteral(", "))));
    }
}

}  // namespace

bool reportSkinFileRead(const IniFile& skin, DiagnosticSink& sink) {
    return reportHowRead(skin, QStringLiteral("skin file"), sink,
                         QStringLiteral("the menu shows its own look, as when there is no skin "
                                        "file; copy the file again"));
}

std::vector<Diagnostic> checkSkinFile(const QString& appPath) {
    DiagnosticSink out;
    const IniFile skin(skinFilePath(appPath));
    const QString file = skin.fileName();
    // Nothing below makes sense for a file that was not read, so the report ends with whatever was
    // noted about the reading.
    if (!reportSkinFileRead(skin, out)) return out.items();
    checkSectionNames(skin, out);
    for (const SkinSection& section : skinSections()) checkKeyNames(skin, section, out);

    // Set at the first failed conversion, where the menu's pass would return. Later failures are
    // still reported as errors, but only the first gets the warning about stopping.
    bool stopped = false;
    forEachSkinValue(skin, appPath, [&](const SkinItem& item) {
        const QString key = skinKeyName(item.key);
        // Tested apart from the conversion, because a shortened value may still convert; if it
        // does not, both findings are reported.
        if (item.value.cut) {
            out.warning(file, item.value.line,
                        cutValueMessage(skin, item.section.name, key, item.value));
        }
        if (!item.converted) {
            const Error& e = item.converted.error();
            out.error(e.file, e.line, e.message);
            if (!stopped) {
                stopped = true;
                out.warning(e.file, e.line,
                            QStringLiteral("[%1] %2: the menu stops applying the skin here: "
                                           "nothing after this key is applied")
                                .arg(item.section.name, key));
            }
        } else if (item.key == SkinKey::Pic) {
            // Reached only for a picture that loaded. An empty one is an error for the author but
            // leaves `stopped` alone, since the menu's pass ends only on a failed conversion.
            if (const QString empty =
                    emptyPictureProblem(item.value.text, joinPath(appPath, item.value.text));
                !empty.isEmpty()) {
                out.error(file, item.value.line,
                          QStringLiteral("[%1] %2: %3").arg(item.section.name, key, empty));
                // Goes on to the next key and skips the check of the written path, so a picture
                // reported as empty gets no second message about its spelling.
                return true;
            }
            const WrittenPathCheck where =
                checkWrittenPath(item.value.text, joinPath(appPath, item.value.text),
                                 PathUse::Picture);
            if (!where.problem.isEmpty())
                out.warning(
                    file, item.value.line,
                    QStringLiteral("[%1] %2: %3").arg(item.section.name, key, where.problem));
        }
        return true;
    });

    // Keep the report in file order: the walk goes by section table, the author reads by line.
    std::vector<Diagnostic> items = out.items();
    // The stable sort keeps findings on the same line in their existing order, so the error for a
    // value stays ahead of the warning that the menu stops there.
    std::stable_sort(items.begin(), items.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return items;
}

}  // namespace dravix
