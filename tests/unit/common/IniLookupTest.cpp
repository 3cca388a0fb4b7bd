// The INI file's index and its byte-level line scanner: many sections, letter case in and out
// of ASCII, control characters inside long lines, and repeated lookups by the same string.
#include <gtest/gtest.h>

#include "common/IniFile.h"

namespace dravix {
namespace {

IniFile ini(const QByteArray& bytes) {
    return IniFile::fromBytes(bytes, QStringLiteral("t.inf"));
}

// Windows-1250 bytes of a section name holding Croatian letters (č ć ž).
QByteArray sectionName(int i) {
    return "Odjeljak " + QByteArray::number(i) + " \xE8\xE6\x9E";
}
QString sectionNameUpper(int i) {
    return QStringLiteral("ODJELJAK %1 ").arg(i) + QString::fromUtf8("ČĆŽ");
}

TEST(IniLookup, ThousandsOfSectionsAreFoundInAnyLetterCaseAndTheFirstWins) {
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "[" + sectionName(i) + "]\r\nKlju\xE8=" + QByteArray::number(i) + "\r\n";
    // Later spellings of names already seen are not sections of their own.
    text += "[ODJELJAK 7 \xC8\xC6\x8E]\r\nKlju\xE8=late\r\nnew=1\r\n";
    text += "[odjeljak 2999 \xE8\xE6\x9E]\r\nKlju\xE8=late\r\n";
    const IniFile f = ini(text);
    const QString key = QString::fromUtf8("KLJUČ");
    for (int i : {0, 1, 7, 8, 15, 16, 17, 1000, 2047, 2048, 2999}) {
        EXPECT_EQ(f.readString(sectionNameUpper(i), key), QString::number(i)) << i;
        EXPECT_EQ(f.sectionLine(sectionNameUpper(i)), 2 * i + 1) << i;
    }
    EXPECT_EQ(f.readString(sectionNameUpper(7), QStringLiteral("new")), QString());
    EXPECT_FALSE(f.hasSection(sectionNameUpper(3000)));
    EXPECT_FALSE(f.hasSection(QStringLiteral("Odjeljak 7")));
    EXPECT_FALSE(f.hasSection(QStringLiteral("Odjeljak 7 cc\u017E")));  // c, not č
}

TEST(IniLookup, LettersThatFoldIntoAsciiMatchAsQtComparesThem) {
    // KELVIN SIGN folds to "k", LATIN SMALL LETTER LONG S to "s".
    const IniFile f = ini("[Kelvin]\nklasa=1\nSigma=2\n");
    const QString kelvin = QStringLiteral("\u212Aelvin");
    ASSERT_EQ(kelvin.compare(QStringLiteral("Kelvin"), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(f.hasSection(kelvin));
    EXPECT_EQ(f.readString(kelvin, QStringLiteral("\u212Alasa")), "1");
    EXPECT_EQ(f.readString(QStringLiteral("KELVIN"), QStringLiteral("\u017Figma")), "2");

    // Beyond the basic plane: DESERET CAPITAL LETTER LONG I and its small letter, in UTF-8.
    const QString capital = QString::fromUtf8("\xF0\x90\x90\x80x"),
                  small = QString::fromUtf8("\xF0\x90\x90\xA8X");
    ASSERT_EQ(capital.compare(small, Qt::CaseInsensitive), 0);
    const IniFile u = ini("\xEF\xBB\xBF[" + capital.toUtf8() + "]\nk=1\n[" +
                          QByteArray("\xF0\x90\x90\x81") + "]\nk=2\n");
    EXPECT_EQ(u.readString(small, "k"), "1");
    EXPECT_EQ(u.readString(QString::fromUtf8("\xF0\x90\x90\xA9"), "k"), "2");
    EXPECT_FALSE(u.hasSection(QString::fromUtf8("\xF0\x90\x90\xAA")));
}

TEST(IniLookup, ControlCharactersInsideLongLinesDoNotEndThem) {
    // Lines longer than the scanner's eight-byte steps, with controls below CR at every offset.
    for (const char control : {'\t', '\v', '\f', '\x01', '\x08'}) {
        for (int at = 0; at < 9; ++at) {
            QByteArray value = "0123456789abcdef";
            value.insert(at, control);
            const IniFile f = ini("[S]\nlong=" + value + "\nnext=1\rlast=2");
            const QString expected = QString::fromLatin1(value).trimmed();
            EXPECT_EQ(f.readString("S", "long"),
                      control == '\t' ? expected : QString::fromLatin1(value))
                << int(control) << " at " << at;
            EXPECT_EQ(f.readString("S", "next"), "1");
            EXPECT_EQ(f.readValue("S", "last").line, 4);
        }
    }
    // A NUL past the first eight bytes still ends the content, and the line goes on.
    const QByteArray nul("[S]\nkey=0123456789\0hidden=1\nafter=2\n", 36);
    const IniFile f = ini(nul);
    EXPECT_EQ(f.readString("S", "key"), "0123456789");
    EXPECT_FALSE(f.readValue("S", "hidden").found);
    EXPECT_EQ(f.readValue("S", "after").line, 3);
}

TEST(IniLookup, RepeatedLookupsByOneStringFollowItsChanges) {
    const IniFile f = ini("[A]\nk=a\n[B]\nk=b\n");
    QString name = QStringLiteral("a");
    name.detach();  // heap data, as names read from a file are
    EXPECT_EQ(f.readString(name, "k"), "a");
    EXPECT_EQ(f.readString(name, "k"), "a");
    name[0] = QLatin1Char('b');
    EXPECT_EQ(f.readString(name, "k"), "b");
    name.resize(0);
    EXPECT_FALSE(f.hasSection(name));
    name += QLatin1Char('B');
    EXPECT_EQ(f.readString(name, "k"), "b");
    EXPECT_EQ(f.readString(QStringLiteral("A"), "k"), "a");
}

}  // namespace
}  // namespace dravix
