/*
 * Runs tables of texts through parseSkinInteger and parseSkinBoolean and compares what comes back,
 * where an empty optional means that the text is rejected. Results are turned into words first, so
 * a failed row reads as, say, "invalid" against "12". Integers are parsed without a locale;
 * booleans depend on one, so their table is judged under two locales, and a last test covers the
 * default.
 */
#include <gtest/gtest.h>

#include <climits>

#include "skin/SkinValues.h"

namespace dravix {

namespace {

// The text is UTF-8 and an empty expected value means that the parser must refuse it.
struct IntCase {
    const char* text;
    std::optional<qint32> expected;
};

// No number prints as "invalid", so a rejected text cannot be mistaken for a parsed value when the
// strings are compared.
std::string show(const std::optional<qint32>& v) {
    return v ? std::to_string(*v) : std::string("invalid");
}
std::string show(const std::optional<bool>& v) {
    return v ? (*v ? "true" : "false") : "invalid";
}

}  // namespace

// Decimal and hexadecimal texts have different limits. Decimal must fit a signed 32-bit integer,
// so 2147483648 is rejected. Hexadecimal gives the 32 bits themselves, so $80000000 is INT_MIN and
// $FFFFFFFE is -2, while $100000000 needs a 33rd bit and is rejected. Leading zeros do not count
// towards either limit.
TEST(SkinInteger, AcceptsExactlyTheSyntaxOfTheSkinFile) {
    const std::optional<qint32> bad;
    // The decimal text ending in 628 is 2^64 + 12: an accumulator that wrapped would return a
    // plausible 12, so overflow has to be noticed while the digits are read.
    const IntCase cases[] = {
        // decimal
        {"0", 0},
        {"12", 12},
        {"+12", 12},
        {"-12", -12},
        {"-0", 0},
        {"007", 7},
        {"-0000000000000000000000012", -12},
        {"2147483647", INT_MAX},
        {"+2147483647", INT_MAX},
        {"2147483648", bad},
        {"-2147483648", INT_MIN},
        {"-2147483649", bad},
        {"00000000002147483647", INT_MAX},
        {"00000000002147483648", bad},
        {"99999999999999999999999999999999", bad},
        {"18446744073709551616", bad},  // 2^64: would wrap a 64-bit accumulator to 0
        {"18446744073709551628", bad},
        // leading spaces only, nothing after the digits
        {"  12", 12},
        {" -7", -7},
        {"12 ", bad},
        {"\t12", bad},
        {"- 5", bad},
        {"1 2", bad},
        {"12px", bad},
        {"1.0", bad},
        {"1e3", bad},
        {"", bad},
        {"   ", bad},
        {"+", bad},
        {"-", bad},
        {"+-1", bad},
        {"--1", bad},
        {"\xd9\xa3", bad},  // ARABIC-INDIC DIGIT THREE: a digit, but not ours
        // hexadecimal, with every prefix
        {"$1F", 31},
        {"$1f", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"0x0000000000FF", 255},
        {"$0000000000000000000000000000FFFFFFFF", -1},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN},
        {"0xFFFFFFFF", -1},
        {"$FFFFFFFE", -2},
        {"$100000000", bad},
        {"0x1FFFFFFFF", bad},
        {"  $20", 32},
        {"$", bad},
        {"0x", bad},
        {"x", bad},
        {"X", bad},
        {"0X ", bad},
        {"$ 1", bad},
        {"$1G", bad},
        {"0x1 ", bad},
        {"+0x10", bad},  // a sign is followed by decimal digits only
        {"-0x10", bad},
        {"-$10", bad},
        {"00x10", bad},
        {"0xx10", bad},
        {"$0x10", bad},
        {"h10", bad},
        {"10h", bad},
    };
    for (const auto& c : cases) {
        // Decoding as UTF-8 turns the two bytes of the Arabic digit into one character, which a
        // test for digits in general would accept.
        const auto got = parseSkinInteger(QString::fromUtf8(c.text));
        EXPECT_EQ(show(got), show(c.expected)) << '"' << c.text << '"';
    }
}

// A text is true or false if it is one of the two words, an integer in the skin syntax or a
// floating-point number, with zero as false. Numbers with a decimal point hold under both locales;
// the locale adds its own form, so "0,5" is true in Croatian and invalid in English.
TEST(SkinBoolean, AcceptsWordsAndNumbersInEveryForm) {
    const std::optional<bool> bad;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale croatian(QLocale::Croatian, QLocale::Croatia);  // decimal comma
    // The digits decide, not a converted double: 1e-999 would underflow to 0 and read as false,
    // yet it must be true. 1e999, beyond the range of a double, is true as well.
    struct Case {
        const char* text;
        std::optional<bool> english, croatian;  // as judged under each user locale
    } cases[] = {
        // words, in any letter case, without blanks
        {"True", true, true},
        {"TRUE", true, true},
        {"true", true, true},
        {"tRuE", true, true},
        {"False", false, false},
        {"FALSE", false, false},
        {"false", false, false},
        {" True", bad, bad},
        {"True ", bad, bad},
        {"yes", bad, bad},
        {"no", bad, bad},
        {"on", bad, bad},
        {"T", bad, bad},
        {"F", bad, bad},
        {"Truee", bad, bad},
        // integers, including the hexadecimal forms
        {"0", false, false},
        {"1", true, true},
        {"-1", true, true},
        {"+0", false, false},
        {"  0", false, false},
        {"  1", true, true},
        {"007", true, true},
        {"$0", false, false},
        {"$FFFFFFFF", true, true},
        {"0x00", false, false},
        {"x1", true, true},
        {"2147483648", true, true},  // too large for an integer, still a number
        {"-99999999999999999999999", true, true},
        // plain floating-point numbers
        {"0.0", false, false},
        {"-0.0", false, false},
        {"2.5", true, true},
        {"0.5", true, true},
        {".5", true, true},
        {"5.", true, true},
        {"1e3", true, true},
        {"1E+3", true, true},
        {"0e5", false, false},
        {"0.000e-3", false, false},
        {"1e-999", true, true},  // tiny, but not zero
        {"1e999", true, true},
        {"  2.5", true, true},
        {"2.5 ", bad, bad},
        {"1e", bad, bad},
        {"1e+", bad, bad},
        {"e3", bad, bad},
        {".", bad, bad},
        {"-.", bad, bad},
        {"1.2.3", bad, bad},
        {"0x1.0", bad, bad},
        {"-0x10", bad, bad},
        {"12px", bad, bad},
        {"nan", bad, bad},
        {"NaN", bad, bad},
        {"inf", bad, bad},
        {"-inf", bad, bad},
        {"Infinity", bad, bad},
        {"", bad, bad},
        {"  ", bad, bad},
        {"+", bad, bad},
        {"$", bad, bad},
        // the user's own form: only where the user writes numbers that way
        {"0,5", bad, true},
        {"0,0", bad, false},
        {"-0,25", bad, true},
        {"  0,5", bad, true},
        {"0,5 ", bad, bad},
        {"1,000", true, true},  // one thousand, or one with three decimals
        {"1,000.5", true, bad},
        {"1.000,5", bad, true},
    };
    // Both parses use the same text, so a row such as "1,000.5", valid in English but not in
    // Croatian, shows that the locale passed in is the one applied.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(show(parseSkinBoolean(text, english)), show(c.english)) << '"' << c.text << '"';
        EXPECT_EQ(show(parseSkinBoolean(text, croatian)), show(c.croatian))
            << '"' << c.text << "\" (Croatian)";
    }
}

TEST(SkinBoolean, FollowsTheSystemLocaleByDefault) {
    // Whatever the machine's locale, its own way of writing one half is a true value.
    const QString half = QLocale::system().toString(0.5);
    EXPECT_EQ(show(parseSkinBoolean(half)), "true") << half.toStdString();
    // Zero is checked too, since a parser that called every number true would pass the line above.
    EXPECT_EQ(show(parseSkinBoolean(QLocale::system().toString(0.0))), "false");
}

}  // namespace dravix
