// Our INI reader against the system's own profile functions: the same bytes, written to a file,
// read through GetPrivateProfileStringW and through IniFile, must give the same key lists and
// values. A table of tricky files, then a few hundred generated ones.
//
// Where Wine, standing in for Windows here, is known to differ from Windows, our reader keeps
// Windows' behaviour and the generated files leave the construct out:
// - Wine folds only ASCII letters when it compares names ("[ŠAH]" does not find "[šah]");
//   Windows folds every letter, and so do we: names differ only in ASCII case here.
// - Wine reads a file with CR-only line ends as one line; Windows and we end a line at a lone
//   CR: every line here ends in CR LF or LF.
// Where our reader differs from the profile functions on purpose, the case says why and is not
// compared: a key with an empty name (in the profile functions' key list it ends the list) and
// key lists past 16 KiB (we list every key).
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/IniFile.h"

namespace dravix {
namespace {

LPCWSTR wide(const QString& s) {
    return reinterpret_cast<LPCWSTR>(s.utf16());
}

// The characters as they are: QString::fromWCharArray would drop a U+FEFF at the start.
QString fromWide(const wchar_t* text, DWORD n) {
    return QStringView(reinterpret_cast<const char16_t*>(text), qsizetype(n)).toString();
}

// What the profile functions give, through the buffer sizes the menu's own reads use.
struct Profile {
    QString path;

    QStringList keys(const QString& section) const {
        std::vector<wchar_t> buffer(16384);
        const DWORD n = GetPrivateProfileStringW(wide(section), nullptr, L"", buffer.data(),
                                                 DWORD(buffer.size()), wide(path));
        QStringList names;
        const QString all = fromWide(buffer.data(), n);
        for (const QString& name : all.split(QChar(0), Qt::SkipEmptyParts)) names << name;
        return names;
    }
    QString value(const QString& section, const QString& key) const {
        wchar_t buffer[2048];
        const DWORD n = GetPrivateProfileStringW(wide(section), wide(key), L"", buffer, 2048,
                                                 wide(path));
        return fromWide(buffer, n);
    }
};

class Differential : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    int fileNumber = 0;

    // Every section and key the file may hold is asked of both readers, under its own name
    // and in other letter cases; so are names that are not there.
    void compare(const QByteArray& bytes, const QStringList& sections, const QStringList& keys) {
        // A new name each time: the profile functions keep a file they have read in a cache.
        const QString path =
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("t%1.ini").arg(++fileNumber)));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const Profile profile{path};
        const IniFile ours = IniFile::fromBytes(bytes, path);
        QStringList askedSections = sections;
        for (const QString& s : sections) askedSections << s.toUpper() << s.toLower();
        askedSections << QStringLiteral("Missing");
        for (const QString& section : askedSections) {
            SCOPED_TRACE(("[" + section + "] in\n" + QString::fromLatin1(bytes)).toStdString());
            EXPECT_EQ(ours.readSection(section), profile.keys(section));
            QStringList askedKeys = keys;
            for (const QString& k : keys) askedKeys << k.toUpper();
            askedKeys << QStringLiteral("Missing");
            for (const QString& key : askedKeys)
                EXPECT_EQ(ours.readString(section, key), profile.value(section, key))
                    << "key " << key.toStdString();
        }
    }
};

TEST_F(Differential, TrickyFiles) {
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList sections;
        QStringList keys;
    } cases[] = {
        {"blanks and quotes",
         "[Main]\r\n  Plain = value with spaces  \r\nDouble=\"quoted\"\r\nSingle='quoted'\r\n"
         "Mixed=\"not stripped'\r\nTwice=\"\"inner\"\"\r\nOneQuote=\"\r\nEmpty=\r\nBlank=   \r\n"
         "OnlyQuotes=\"\"\r\nEquals=a=b\r\nTab=\tx\t\r\n",
         {"Main"},
         {"Plain", "Double", "Single", "Mixed", "Twice", "OneQuote", "Empty", "Blank",
          "OnlyQuotes", "Equals", "Tab"}},
        {"comments and lines that are not keys",
         "; a comment\r\n[Main]\r\n; Comment=1\r\n  ;Indented=1\r\n#Hash=1\r\nno equals\r\nK=v\r\n",
         {"Main"},
         {"Comment", "Indented", "#Hash", "no equals", "K"}},
        {"first section and first key win",
         "[A]\r\nk=1\r\nk=2\r\nj=3\r\n[a]\r\nk=4\r\nz=5\r\n",
         {"A"},
         {"k", "j", "z"}},
        {"section headers",
         "[ Spaced ]\r\nk=1\r\n[Brackets]]\r\nk=2\r\n[Trailing] junk\r\nk=3\r\n[Open\r\nk=4\r\n",
         {"Spaced", "Brackets]", "Brackets", "Trailing", "Open"},
         {"k"}},
        // Keys before the first section: Wine files them under a section with an empty name. The
        // menu never asks for one (a section is named by a key, and a key never has an empty
        // name), so only the named section is compared.
        {"keys before the first section and LF line ends",
         "early=1\n[S]\nk=v\nlast=no newline",
         {"S"},
         {"early", "k", "last"}},
        {"Croatian letters in code page 1250",
         "[\x8Aah i dama]\r\nNaslov=\x8A" "ah && dama\r\nOpis=\xE8\xE6\x9E\x9A\xF0 \xC8\xC6\x8E\x8A\xD0\r\n",
         {QString::fromUtf8("Šah i dama")},
         {"Naslov", "Opis"}},
        // Found by fuzzing our reader ("[]", a lone CR, a mark, "="): U+FEFF, the byte-order
        // mark's character, in names and values inside a UTF-8 file is a character of them.
        // CR LF here, as Wine takes a lone CR for no line end; the section "[]" is not compared
        // (Wine lists no keys of a section with an empty name, which the menu never asks for).
        {"byte-order marks in names and values",
         "\xEF\xBB\xBF[]\r\n\xEF\xBB\xBF=\r\n[S]\r\n\xEF\xBB\xBFK=v\r\nK=w\r\n"
         "\xEF\xBB\xBFV\xEF\xBB\xBF=\xEF\xBB\xBF x\xEF\xBB\xBF\r\n[\xEF\xBB\xBFT]\r\nk=1\r\n",
         {"S", "T", QString(QChar(0xFEFF)) + "T"},
         {QString(QChar(0xFEFF)), QString(QChar(0xFEFF)) + "K", "K", "V",
          QString(QChar(0xFEFF)) + "V" + QChar(0xFEFF), "k"}},
        {"a value longer than the buffer",
         "[S]\r\nlong=" + QByteArray(3000, 'x') + "\r\nquoted=\"" + QByteArray(2100, 'y') + "\"\r\n",
         {"S"},
         {"long", "quoted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compare(c.bytes, c.sections, c.keys);
    }
}

// Random files of the constructs above: names from a small pool, so that duplicates and
// case variants meet; blanks, quotes, comments and junk lines between them.
TEST_F(Differential, GeneratedFiles) {
    QRandomGenerator random(20261215);
    const QStringList names{"Grupa", "Igre", "Naslov", "Opis", "PicPath", "k", "Key Two", "x"};
    const QList<QByteArray> values{"", "v", "two words", "\"quoted\"", "'single'", "a=b",
                                   "\"half", "\xE8\xE6\x9E\x9A", "  padded  ", "\\Slike\\a.jpg"};
    const QList<QByteArray> blanks{"", " ", "\t", "  "};
    for (int file = 0; file < 300; ++file) {
        QByteArray bytes;
        const QByteArray eol = random.bounded(4) == 0 ? "\n" : "\r\n";
        const int lines = 1 + int(random.bounded(30));
        for (int i = 0; i < lines; ++i) {
            const QByteArray name = names[random.bounded(names.size())].toLatin1();
            const QByteArray cased = random.bounded(3) == 0 ? name.toUpper() : name;
            const QByteArray& b1 = blanks[random.bounded(blanks.size())];
            const QByteArray& b2 = blanks[random.bounded(blanks.size())];
            switch (random.bounded(8)) {
                case 0:
                case 1: bytes += b1 + "[" + cased + "]" + b2; break;
                case 2: bytes += "; " + cased + "=comment"; break;
                case 3: bytes += cased + " without equals"; break;
                case 4: bytes += b1; break;
                default:
                    bytes += b1 + cased + b2 + "=" + b1 + values[random.bounded(values.size())] + b2;
            }
            bytes += eol;
        }
        SCOPED_TRACE(file);
        compare(bytes, names, names);
        if (HasFailure()) break;  // one failing file says enough
    }
}

}  // namespace
}  // namespace dravix
