#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/IniFile.h"

namespace dravix {
namespace {

// Parses bytes without touching the disc. The name given here comes back as the file of each
// diagnostic, which the skipped-lines test compares with t.inf.
IniFile ini(const QByteArray& bytes) {
    return IniFile::fromBytes(bytes, QStringLiteral("t.inf"));
}

TEST(IniFile, ReadsValuesWithTheProfileFunctionsRules) {
    // Blanks around a value go first, then one pair of quotes if both ends carry the same kind. So
    // Twice loses its outer pair and keeps "inner" in quotes, Mixed keeps both marks, and OneQuote
    // keeps its single mark because one character cannot be a pair.
    const IniFile f =
        ini("[Main]\r\n"
            "  Plain = value with spaces  \r\n"
            "Double=\"quoted\"\r\n"
            "Single='quoted'\r\n"
            "Mixed=\"not stripped'\r\n"
            "Twice=\"\"inner\"\"\r\n"
            "OneQuote=\"\r\n"
            "Empty=\r\n"
            "Blank=   \r\n"
            "OnlyQuotes=\"\"\r\n"
            "Equals=a=b\r\n"
            "Tab=\tx\t\r\n"
            "; Comment=1\r\n"
            "  ;Indented=1\r\n"
            "#Hash=1\r\n"
            "no equals sign here\r\n"
            "=nameless\r\n");
    // The found flag tells an empty value from an absent key: Empty and Missing both read as an
    // empty text, but Empty is found and Missing is not.
    struct Case {
        const char* key;
        const char* value;
        bool found;
    } cases[] = {
        {"Plain", "value with spaces", true},
        {"plain", "value with spaces", true},
        {"Double", "quoted", true},
        {"Single", "quoted", true},
        {"Mixed", "\"not stripped'", true},
        {"Twice", "\"inner\"", true},
        {"OneQuote", "\"", true},
        {"Empty", "", true},
        {"Blank", "", true},
        {"OnlyQuotes", "", true},
        {"Equals", "a=b", true},
        {"Tab", "x", true},
        {"Comment", "", false},
        {"Indented", "", false},
        {"#Hash", "1", true},
        {"no equals sign here", "", false},
        {"Missing", "", false},
    };
    for (const auto& c : cases) {
        // The section is written [Main] and asked for as main, so each case also depends on
        // section names ignoring letter case.
        const auto v = f.readValue(QStringLiteral("main"), QString::fromLatin1(c.key));
        EXPECT_EQ(v.text, QString::fromLatin1(c.value)) << c.key;
        EXPECT_EQ(v.found, c.found) << c.key;
    }
    // Keys come in file order and in the file's own spelling. Only a semicolon starts a comment,
    // so #Hash is a key like the others, while the nameless line and the one without an equals
    // sign give none.
    EXPECT_EQ(f.readSection("MAIN"),
              QStringList({"Plain", "Double", "Single", "Mixed", "Twice", "OneQuote", "Empty",
                           "Blank", "OnlyQuotes", "Equals", "Tab", "#Hash"}));
}

TEST(IniFile, FirstSectionAndFirstKeyWinButTheKeyListNamesBoth) {
    const IniFile f =
        ini("[A]\nk=1\nK=2\nother=x\n"
            "[B]\nb=1\n"
            "[a]\nk=3\nlate=4\n");
    EXPECT_EQ(f.readString("A", "k"), "1");
    // The list keeps both spellings of the repeated key, although a lookup by either one reaches
    // the first.
    EXPECT_EQ(f.readSection("a"), QStringList({"k", "K", "other"}));
    EXPECT_EQ(f.readString("A", "late"), "");  // the second [a] is not seen
    EXPECT_EQ(f.readValue("A", "K").line, 2);
    EXPECT_EQ(f.sectionLine("b"), 5);
}

TEST(IniFile, LineEndsAndTheLastLine) {
    // The three line ends must give the same line numbers. The last line has no end at all and
    // must still be read.
    for (const QByteArray& eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        const IniFile f = ini("[S]" + eol + "a=1" + eol + eol + "b=2" + eol + "c=3");
        EXPECT_EQ(f.readSection("S"), QStringList({"a", "b", "c"})) << eol.toHex().constData();
        EXPECT_EQ(f.readString("S", "c"), "3");
        EXPECT_EQ(f.readValue("S", "b").line, 4);
    }
}

TEST(IniFile, SectionHeaders) {
    // Blanks are trimmed both outside the brackets and inside them, so the second line names the
    // section "Spaced Name".
    const IniFile f =
        ini("key=before any section\n"
            "  [ Spaced Name ]  \n"
            "x=1\n"
            "[Open\n"
            "y=2\n"
            "[a]b]\n"
            "z=3\n");
    EXPECT_EQ(f.readString("Spaced Name", "x"), "1");
    EXPECT_EQ(f.readString("Spaced Name", "y"), "2");  // "[Open" is no header
    EXPECT_EQ(f.readString("a]b", "z"), "3");          // up to the last bracket
    EXPECT_FALSE(f.hasSection("Open"));
}

TEST(IniFile, ValuesAreCutAt2047Characters) {
    const QByteArray longValue(5000, 'v');
    // The quoted value is 2049 characters in the file and exactly 2047 without its quotes, the
    // longest that is not cut. Cutting before unquoting would lose the closing quote and leave the
    // opening one in the value.
    const IniFile f =
        ini("[S]\nlong=" + longValue + "\nquoted=\"" + QByteArray(2047, 'q') + "\"\n");
    const auto v = f.readValue("S", "long");
    EXPECT_EQ(v.text.size(), 2047);
    EXPECT_TRUE(v.cut);
    const auto q = f.readValue("S", "quoted");
    EXPECT_EQ(q.text, QString(2047, QLatin1Char('q')));  // quotes go first, then the cut
    EXPECT_FALSE(q.cut);
}

TEST(IniFile, EveryKeyNameIsListedEvenPast16KiB) {
    QByteArray text = "[Big]\n";
    // Names of 20 to 23 characters, 5000 times over, come to about 114,000 characters, far past 16
    // KiB.
    for (int i = 0; i < 5000; ++i) text += "some_long_key_name_" + QByteArray::number(i) + "=x\n";
    const IniFile f = ini(text);
    const QStringList keys = f.readSection("big");
    ASSERT_EQ(keys.size(), 5000);
    EXPECT_EQ(keys.last(), "some_long_key_name_4999");
    EXPECT_EQ(f.readString("BIG", "SOME_LONG_KEY_NAME_4321"), "x");
}

TEST(IniFile, DecodesWindows1250AndHonoursByteOrderMarks) {
    // "Čćđšž" in code page 1250.
    const QByteArray cp1250 =
        "[Sadr\x9E"
        "aj]\nNaslov=\xC8\xE6\xF0\x9A\x9E\n";
    // The header literal above is split after \x9E because a hex escape would otherwise take the
    // following a as one more digit.
    const QString expected = QString::fromUtf8("Čćđšž");
    const IniFile a = ini(cp1250);
    EXPECT_EQ(a.readString(QString::fromUtf8("SADRŽAJ"), "naslov"), expected);  // letters fold too
    EXPECT_FALSE(a.decoded().looksLikeUtf8);

    const IniFile b = ini("\xEF\xBB\xBF[S]\nNaslov=" + expected.toUtf8() + "\n");
    EXPECT_EQ(b.readString("S", "Naslov"), expected);  // line 1 is a header, not spoiled
    EXPECT_EQ(b.decoded().encoding, TextEncoding::Utf8Bom);

    const QString utf16Text = QStringLiteral("[S]\r\nNaslov=") + expected + QStringLiteral("\r\n");
    // FF FE is the little-endian mark, so the loop writes the low byte of each code unit first: Č,
    // U+010C, becomes 0C 01.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : utf16Text) {
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    EXPECT_EQ(ini(utf16).readString("S", "Naslov"), expected);

    const IniFile noBom = ini("[S]\nNaslov=" + expected.toUtf8() + "\n");
    // Without a mark the encoding is worked out from the bytes, and looksLikeUtf8 stays set so
    // that this case can be told from a marked file.
    EXPECT_TRUE(noBom.decoded().looksLikeUtf8);  // the author tool still warns
    EXPECT_EQ(noBom.decoded().encoding, TextEncoding::Utf8NoBom);
    EXPECT_EQ(noBom.readString("S", "Naslov"), expected);
}

// U+FEFF, the byte-order mark's character, inside the text is a character of a name, as the
// profile functions take it (seen under Wine): the key list and the lookup agree on it. Found
// by fuzzing: the 7 bytes "[]", a lone CR, a mark and "=" listed a key (its name decoded
// without the mark) that could not be read back; so did a name ending in a UTF-8 sequence cut
// short (decoded without its replacement character).
TEST(IniFile, AByteOrderMarkInsideTheTextIsPartOfAName) {
    const QByteArray mark = "\xEF\xBB\xBF";
    const QString m(QChar(0xFEFF));
    const struct {
        const char* name;
        QByteArray bytes;
        QString section;
        QStringList keys;  // as listed
        QStringList values;
    } cases[] = {
        {"found by fuzzing", QByteArray("[]\r\xEF\xBB\xBF=", 7), QString(), {m}, {""}},
        {"after the file's own mark", mark + "[S]\r\n" + mark + "K=v\r\nK=w\r\n", "S",
         {m + "K", "K"}, {"v", "w"}},
        {"around a name, in a file without a mark",
         "[S]\n" + mark + "V" + mark + "=" + mark + "x" + mark + "\n", "S", {m + "V" + m},
         {m + "x" + m}},
        {"UTF-16", QByteArray("\xFF\xFE[\0S\0]\0\n\0\xFF\xFEK\0=\0v\0", 18), "S", {m + "K"}, {"v"}},
        {"a name ending in a cut sequence (fuzzing)", mark + "[S]\nK\xEA=v\n", "S",
         {QStringLiteral("K\uFFFD")}, {"v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile f = ini(c.bytes);
        EXPECT_EQ(f.readSection(c.section), c.keys);
        for (const IniFile::KeyName& k : f.readSectionWithLines(c.section))
            EXPECT_TRUE(f.readValue(c.section, k.name).found) << k.name.toStdString();
        for (qsizetype i = 0; i < c.keys.size() && i < c.values.size(); ++i)
            EXPECT_EQ(f.readString(c.section, c.keys[i]), c.values[i]);
    }
}

// Real Croatian text, saved both ways: UTF-8 without a mark is read as UTF-8, and the same text
// in Windows-1250 is never taken for UTF-8, whatever mix of letters it holds.
TEST(IniFile, Utf8WithoutMarkIsReadAsUtf8AndWindows1250NeverIs) {
    // The sentence starting with Uputa is pure ASCII and the others are not, so both outcomes of
    // the encoding check below are reached.
    const char* sentences[] = {
        "Čačak",
        "Đakovo i Šibenik",
        "Žuta kuća na brdu",
        "ĆEVAPČIĆI, ŠTRUKLI, ŽGANCI",
        "Uputa za instalaciju: pokrenite program i odaberite mapu.",
        "Ocjena: odličan (5) — č ć đ š ž Č Ć Đ Š Ž",
        "Igre<BR>Slagalica s riječima, križaljka i šah",
    };
    for (const char* sentence : sentences) {
        const QString text = QString::fromUtf8(sentence);
        SCOPED_TRACE(sentence);
        const QByteArray cp1250 = test::toWindows1250(text);
        const IniFile asCp1250 = ini("[S]\r\nNaslov=" + cp1250 + "\r\n");
        EXPECT_EQ(asCp1250.decoded().encoding, TextEncoding::Windows1250);
        EXPECT_FALSE(asCp1250.decoded().looksLikeUtf8);
        EXPECT_EQ(asCp1250.readString("S", "Naslov"), text);

        // Plain ASCII is the same either way, and stays Windows-1250.
        const bool ascii = text.toUtf8() == cp1250;
        // For the ASCII sentence these bytes equal the Windows-1250 ones above, so no reader could
        // tell the two files apart.
        const IniFile asUtf8 = ini("[S]\r\nNaslov=" + text.toUtf8() + "\r\n");
        EXPECT_EQ(asUtf8.decoded().encoding,
                  ascii ? TextEncoding::Windows1250 : TextEncoding::Utf8NoBom);
        EXPECT_EQ(asUtf8.readString("S", "Naslov"), text);
    }
    // Byte sequences a loose check would take for UTF-8, which the UTF-8 decoder would turn into
    // replacement characters: an overlong form, a surrogate, a code point above U+10FFFF.
    for (const QByteArray& loose : {QByteArray("x\xC0\xAFy"), QByteArray("x\xED\xA0\x80y"),
                                    QByteArray("x\xF4\x90\x80\x80y")}) {
        const IniFile f = ini("[S]\nNaslov=" + loose + "\n");
        EXPECT_EQ(f.decoded().encoding, TextEncoding::Windows1250) << loose.toHex().constData();
        // A single-byte code page gives one character per byte, so the sizes are 4, 5 and 6.
        // Decoding as UTF-8 would merge or replace bytes and could change the count.
        EXPECT_EQ(f.readString("S", "Naslov").size(), loose.size());
    }
}

TEST(IniFile, NulEndsTheLineAndBinaryGarbageIsSurvived) {
    // The explicit length carries the text past the embedded NUL, where a constructor working from
    // a plain C string would stop.
    QByteArray text("[S]\na=1\0hidden=2\nb=2\n", 22);
    const IniFile f = ini(text);
    EXPECT_EQ(f.readString("S", "a"), "1");
    // What follows the NUL is neither part of the value nor a key of its own, and reading picks up
    // again after the line end with b.
    EXPECT_EQ(f.readSection("S"), QStringList({"a", "b"}));

    QByteArray garbage;
    quint32 x = 12345;
    for (int i = 0; i < 100000; ++i) {
        // A fixed seed and unsigned wrap-around give the same garbage on each run, so a failure
        // can be repeated. The top byte is used because the low bits of such a generator repeat
        // after short periods.
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    const IniFile g = ini(garbage);
    // Nothing useful can be foretold about sections in noise, so the test asks for no more than a
    // finished parse and at least one line.
    EXPECT_GE(g.lineCount(), 1);
    (void)g.readSection("Grupa");
}

TEST(IniFile, MissingFileReadsAsEmptyAndTheFileIsParsedOnce) {
    // The directory is deleted when this object goes out of scope, so it is declared before the
    // files that read from it.
    QTemporaryDir dir;
    const IniFile missing(test::catalogueForm(dir.path()) + "\\nothing.inf");
    EXPECT_EQ(missing.readString("S", "k"), "");
    EXPECT_FALSE(missing.fileExists());

    const QString path = test::writeFile(dir.path(), "x.inf", "[S]\nk=1\n");
    const IniFile f(test::catalogueForm(path));
    // This read has to come before the file is rewritten below, since the first read fixes what f
    // holds.
    EXPECT_EQ(f.readString("S", "k"), "1");
    // The index is built once: a change on disc after the first read is not seen.
    test::writeFile(dir.path(), "x.inf", "[S]\nk=2\n");
    EXPECT_EQ(f.readString("S", "k"), "1");
    const IniFile copy = f;  // copies share the parsed file
    // The disc now says 2, so getting 1 shows that the copy did not read the file again.
    EXPECT_EQ(copy.readString("s", "K"), "1");
}

// Every line that holds something but gives no section or key is told to the author on its
// own line; comments, blank lines and keys that are read are not. Each line also says why.
TEST(IniFile, TellsTheAuthorEveryLineItSkipsWithItsLineNumber) {
    const IniFile f =
        ini("orphan=1\r\n"             // 1: before the first section
            "; a comment\r\n"          // 2
            "\r\n"                     // 3
            "stray words\r\n"          // 4: also before the first section
            "[Grupa]\r\n"              // 5
            "ok=1\r\n"                 // 6
            "no equals here\r\n"       // 7
            "  =nameless\r\n"          // 8
            "[Open\r\n"                // 9: no closing bracket, no "="
            "\t \r\n"                  // 10: blanks only
            "[Druga]\r\n"              // 11
            "x=2\r\n"                  // 12
            "[grupa]\r\n"              // 13: the same section again
            "late=3\r\n"               // 14: told once, at 13
            "also no equals\r\n");     // 15
    using Why = IniFile::SkippedLine::Why;
    const struct {
        int line;
        Why why;
        const char* told;
    } expected[] = {
        {1, Why::BeforeFirstSection, "before the first [section]"},
        {4, Why::BeforeFirstSection, "before the first [section]"},
        {7, Why::NoEquals, "neither a [section] nor a key=value"},
        {8, Why::EmptyKeyName, "has no name"},
        {9, Why::NoEquals, "neither a [section] nor a key=value"},
        {13, Why::RepeatedSection, "section repeated (first on line 5)"},
    };
    const auto& skipped = f.skippedLines();
    ASSERT_EQ(skipped.size(), std::size(expected));
    EXPECT_EQ(f.skippedLineCount(), qint64(std::size(expected)));
    DiagnosticSink sink;
    EXPECT_TRUE(reportHowRead(f, QStringLiteral("catalogue"), sink));
    // One diagnostic per skipped line and nothing more: the sizes must agree before the loop pairs
    // them by index.
    ASSERT_EQ(sink.items().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].line);
        EXPECT_EQ(skipped[i].line, expected[i].line);
        EXPECT_EQ(skipped[i].why, expected[i].why);
        const Diagnostic& d = sink.items()[i];
        EXPECT_EQ(d.file, QStringLiteral("t.inf"));
        EXPECT_EQ(d.line, expected[i].line);
        EXPECT_EQ(d.severity, Severity::Warning);
        EXPECT_TRUE(d.message.contains(QLatin1String(expected[i].told))) << qPrintable(d.message);
    }
    // What is read stays as it was.
    EXPECT_EQ(f.readSection("grupa"), QStringList({"ok"}));
    EXPECT_EQ(f.readString("Druga", "x"), "2");
}

// A file of nothing but bad lines keeps a bounded list, and the author hears how many more.
TEST(IniFile, SkippedLinesAreKeptBoundedAndCounted) {
    const int lines = int(IniFile::kMaxSkippedLines) + 250;
    QByteArray text = "[S]\n";
    // The text repeats but each line has its own number, so the sink does not take these reports
    // for repeats.
    for (int i = 0; i < lines; ++i) text += "x\n";
    const IniFile f = ini(text);
    EXPECT_EQ(f.skippedLines().size(), IniFile::kMaxSkippedLines);
    // The count goes on after the list is full, which is how the closing message can name the 250
    // left over.
    EXPECT_EQ(f.skippedLineCount(), lines);
    DiagnosticSink sink;
    reportHowRead(f, QStringLiteral("catalogue"), sink);
    ASSERT_EQ(sink.items().size(), IniFile::kMaxSkippedLines + 1);
    EXPECT_EQ(sink.items().back().line, int(IniFile::kMaxSkippedLines) + 1);
    EXPECT_TRUE(sink.items().back().message.contains(QStringLiteral("250 more lines skipped")))
        << qPrintable(sink.items().back().message);
}

TEST(IniFile, DoubledBackslashInThePathStillFindsTheFile) {
    QTemporaryDir dir;
    test::writeFile(dir.path(), "CDIndex.inf", "[Grupa]\nG=\n");
    // The literal holds two real backslashes between directory and name, and both together must
    // act as one separator.
    const IniFile f(test::catalogueForm(dir.path()) + "\\\\CDIndex.inf");
    // G has an empty value and is listed all the same. An unopened file would give an empty list,
    // so this also shows that the path was found.
    EXPECT_EQ(f.readSection("Grupa"), QStringList({"G"}));
}

}  // namespace
}  // namespace dravix
