#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/Error.h"
#include "common/Text.h"

namespace dravix {

// An initialization file read with the semantics of the Windows profile functions, parsed once
// into an index: every read after the first is a lookup, never another pass over the file.
// Every read may come from any thread, at the same time as others.
//
// Choices where the profile functions' documentation is silent (the behaviour of Windows 10):
// - section and key names match without regard to letter case;
// - of two sections with the same name only the first is seen;
// - of two equal keys in a section the first gives the value, while the key list names both;
// - a line whose first non-blank character is ";" is a comment; "#" has no special meaning;
// - a line without "=" is not a key; keys before the first section belong to no section;
// - a section header runs from "[" to the last "]" on its line; a line starting with "[" that
//   has no "]" is read as an ordinary line;
// - names and values lose their surrounding blanks (spaces and tabs), and a value loses one
//   enclosing pair of double or single quotes, then is cut to 2047 characters;
// - a NUL byte ends the line's content, as it ends a C string;
// - a key with an empty name is left out: in the profile functions' list of names it would end
//   the list early;
// - the list of key names is complete (the profile functions cut it at 16384 bytes; we do not);
// - a UTF-8 byte-order mark is honoured (the profile functions read it as part of line 1).
//
// Our own reader rather than QSettings or inih: QSettings' INI format differs from the profile
// functions (escapes, "#" comments, groups, its own quoting), and neither keeps line numbers
// for the author tool nor the first-of-duplicates rules above.
class IniFile {
  public:
    static constexpr int kMaxValueLength = 2047;
    static constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;
    // Sections and keys kept: each costs far more memory than its shortest line ("a=") takes
    // in the file. What follows the line that reaches it is left out.
    static constexpr size_t kMaxEntries = 4'000'000;

    struct Value {
        QString text;
        int line = 0;  // 0 when the key is missing
        bool found = false;
        bool cut = false;  // longer than kMaxValueLength before cutting
    };

    struct KeyName {
        QString name;
        int line = 0;
    };

    // A line that holds something but gives no section or key, as inih reports its error
    // lines: the profile functions pass over it without a word, and the author should hear.
    struct SkippedLine {
        enum class Why : uint8_t {
            NoEquals,            // neither a section header nor "name=value"
            EmptyKeyName,        // "=value"
            BeforeFirstSection,  // a key (or anything else) above the first header
            RepeatedSection,     // a header naming a section seen before: its keys are not read
        };
        int line = 0;
        Why why = Why::NoEquals;
        int firstLine = 0;  // RepeatedSection: where the section that is read begins
    };
    // Skipped lines kept at the most; the rest are only counted.
    static constexpr size_t kMaxSkippedLines = 10'000;

    IniFile();  // an empty file
    // Names a file in the catalogue's backslash form; nothing is read until the first lookup.
    // A missing or unreadable file reads as an empty one.
    explicit IniFile(const QString& cataloguePath);
    static IniFile fromBytes(const QByteArray& bytes, const QString& displayName = QString());

    QString fileName() const;

    QString readString(const QString& section, const QString& key) const;
    Value readValue(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const;  // key names in file order
    std::vector<KeyName> readSectionWithLines(const QString& section) const;
    bool hasSection(const QString& section) const;
    // Every section the file holds (the first of each name), in file order, for the author tool.
    std::vector<KeyName> sectionNames() const;
    int sectionLine(const QString& section) const;  // 0 when missing

    // What the load found, for the author tool.
    bool fileExists() const;
    bool fileTooLarge() const;
    // The medium failed to give the file whole (read as empty then, as a missing file is);
    // fileReadErrorAt() is where, as readWholeFile's failedAt.
    bool fileReadError() const;
    qint64 fileReadErrorAt() const;
    int entryLimitLine() const;        // the line that reached kMaxEntries; 0 when none did
    const TextKind& textKind() const;  // the encoding and the hints
    // The whole text, decoded on the first call: lookups decode only what they return.
    const DecodedText& decoded() const;
    int lineCount() const;
    // In file order, at most kMaxSkippedLines of them; skippedLineCount() counts them all.
    const std::vector<SkippedLine>& skippedLines() const;
    qint64 skippedLineCount() const;

  private:
    struct Data;
    const Data& data() const;
    std::shared_ptr<Data> d_;
};

// Tells the author how a file was read: larger than the limit (and so read as empty; `what`
// names it), not read whole because the medium failed (`unreadable` says what the person at the
// menu sees then), in an encoding that looks wrong, cut at the entry limit, and each line that
// was skipped (a warning on its line). True when it was read, false when it is missing, too
// large or unreadable.
bool reportHowRead(const IniFile& file, const QString& what, DiagnosticSink& sink,
                   const QString& unreadable = QString());

}  // namespace dravix
