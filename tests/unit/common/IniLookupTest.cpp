// The INI file's index and its byte-level line scanner: many sections, letter case in and out
// of ASCII, control characters inside long lines, and repeated lookups by the same string.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "TestSupport.h"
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

// Windows-1250 and UTF-8 are read where their bytes lie, UTF-16 from its decoded text: the same
// file saved each way answers every question the same, letters outside ASCII included, and a
// value of many-byte characters is cut at the same character as one of single bytes.
TEST(IniLookup, TheSameFileReadsTheSameInEveryEncoding) {
    // Longer in UTF-8 than the reader decodes of a value it cuts.
    const QString longCyr = QString(5000, QChar(0x0436));  // two bytes each in UTF-8
    QString longAstral;                                    // four bytes, two code units each
    for (int i = 0; i < 3000; ++i) longAstral += QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString exact = QString(2047, QChar(0x010D));
    const QString text = QStringLiteral("[Sadržaj]\r\nNaslov = \"Čaša\"\r\nOPIS=riječ=ŠUMA\r\n") +
                         QStringLiteral("[Dugo]\r\ncyr=") + longCyr +
                         QStringLiteral("\r\nastral=") + longAstral +
                         QStringLiteral("\r\nexact='") + exact +
                         QStringLiteral("'\r\n[ŽUTO]\r\nk=1\r\n[žuto]\r\nk=2\r\n");
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    struct Encoded {
        const char* name;
        QByteArray bytes;
        bool holdsEverything;  // Windows-1250 has no Cyrillic and no emoji
    } files[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"UTF-8", text.toUtf8(), true},
        {"UTF-16", utf16, true},
        {"Windows-1250",
         test::toWindows1250(
             QString(text)
                 .replace(longCyr, QString(longCyr.size(), QLatin1Char('x')))
                 .replace(longAstral, QString(longAstral.size(), QLatin1Char('y')))),
         false},
    };
    for (const Encoded& e : files) {
        SCOPED_TRACE(e.name);
        const IniFile f = ini(e.bytes);
        const QString section = QString::fromUtf8("SADRŽAJ");
        EXPECT_EQ(f.readString(section, "naslov"), QString::fromUtf8("Čaša"));
        EXPECT_EQ(f.readString(QString::fromUtf8("sadržaj"), "Opis"),
                  QString::fromUtf8("riječ=ŠUMA"));
        EXPECT_EQ(f.readSection(section), QStringList({"Naslov", "OPIS"}));
        EXPECT_EQ(f.readValue(QString::fromUtf8("žuto"), "K").text, "1");
        EXPECT_EQ(f.sectionLine(QString::fromUtf8("Žuto")), 8);
        EXPECT_FALSE(f.hasSection(QString::fromUtf8("Sadrzaj")));
        const IniFile::Value ex = f.readValue("dugo", "exact");
        EXPECT_EQ(ex.text, exact);
        EXPECT_FALSE(ex.cut);
        for (const char* key : {"cyr", "astral"}) {
            const IniFile::Value v = f.readValue("Dugo", key);
            EXPECT_TRUE(v.cut) << key;
            ASSERT_EQ(v.text.size(), IniFile::kMaxValueLength) << key;
            if (e.holdsEverything) {
                EXPECT_EQ(v.text, (std::strcmp(key, "cyr") == 0 ? longCyr : longAstral)
                                      .left(IniFile::kMaxValueLength))
                    << key;
            }
        }
        // The whole text, decoded when asked for, is the file's.
        const QString whole = f.decoded().text;
        EXPECT_TRUE(whole.startsWith(QString::fromUtf8("[Sadržaj]"))) << qPrintable(whole.left(12));
        EXPECT_EQ(whole.size(), text.size());
    }
}

// Lookups from several threads at once into one file, from its very first one: sections large
// enough to be indexed on first use, each thread asking in its own order and alternating between
// sections by the same strings, as the walk does. Every answer must be the file's.
TEST(IniLookup, ManyThreadsLookUpAtOnce) {
    constexpr int kSections = 40;
    constexpr int kKeys = 64;  // more than a scan serves: each section gets an index
    QByteArray text;
    for (int s = 0; s < kSections; ++s) {
        text += "[S" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < kKeys; ++k)
            text += "K" + QByteArray::number(k) + "=" + QByteArray::number(s * 1000 + k) + "\r\n";
    }
    const IniFile f = ini(text);
    std::vector<QString> sections, keys;
    for (int s = 0; s < kSections; ++s) sections.push_back(QStringLiteral("s%1").arg(s));
    for (int k = 0; k < kKeys; ++k) keys.push_back(QStringLiteral("k%1").arg(k));
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < kSections * kKeys; ++i) {
                    const int s = (i * (t + 1) + round) % kSections;
                    const int k = (i + t) % kKeys;
                    const IniFile::Value v = f.readValue(sections[size_t(s)], keys[size_t(k)]);
                    if (v.text != QString::number(s * 1000 + k) ||
                        v.line != s * (kKeys + 1) + k + 2)
                        ++wrong;
                }
                if (f.readSection(sections[size_t((round + t) % kSections)]).size() != kKeys)
                    ++wrong;
            }
        });
    }
    go = true;
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace dravix
