/*
 * Checks how problems are collected and how failed results behave. Reports go into a
 * DiagnosticSink through error() and warning(), and the tests then read items() to see which ones
 * were kept, in what order and under which severity. Result is checked from both sides: a good one
 * is read, and a failed one must end the process with a message.
 */
#include <gtest/gtest.h>

#include "common/Error.h"

namespace dravix {
namespace {

TEST(DiagnosticSink, TellsEachProblemOnce) {
    DiagnosticSink sink;
    sink.error(QStringLiteral("a.inf"), 3, QStringLiteral("broken"));
    // Severity plays no part in spotting a repeat: file, line and text match the error above, so
    // this warning is dropped.
    sink.warning(QStringLiteral("a.inf"), 3, QStringLiteral("broken"));  // the same, again
    sink.error(QStringLiteral("a.inf"), 4, QStringLiteral("broken"));
    sink.error(QStringLiteral("b.inf"), 3, QStringLiteral("broken"));
    sink.error(QStringLiteral("a.inf"), 3, QStringLiteral("broken too"));
    sink.error(QStringLiteral("a.inf"), 3, QStringLiteral("broken"));
    // Six reports leave four, as the second and sixth repeat the first. ASSERT stops here on a
    // wrong count, before the indexing below.
    ASSERT_EQ(sink.items().size(), 4u);
    EXPECT_EQ(sink.items()[0].severity, Severity::Error);  // the first telling stands
    EXPECT_EQ(sink.items()[1].line, 4);
    EXPECT_EQ(sink.items()[2].file, QStringLiteral("b.inf"));
    EXPECT_EQ(sink.items()[3].message, QStringLiteral("broken too"));
}

TEST(DiagnosticSink, StopsListingAtItsLimitAndSaysSo) {
    DiagnosticSink sink;
    // The line number changes on each pass, so no report is dropped as a repeat and the limit
    // alone decides.
    for (int i = 1; i <= int(DiagnosticSink::kMaxItems) + 500; ++i)
        sink.warning(QStringLiteral("a.inf"), i, QStringLiteral("unknown key"));
    // The extra item is the closing note that further problems are not listed.
    ASSERT_EQ(sink.items().size(), DiagnosticSink::kMaxItems + 1);
    EXPECT_EQ(sink.items()[DiagnosticSink::kMaxItems - 1].line, int(DiagnosticSink::kMaxItems));
    EXPECT_TRUE(sink.items().back().message.contains(QStringLiteral("not listed")));
}

// Using the value of a failed result is our fault, not the disc's: it stops with the error it
// held in every build, instead of reading an empty optional.
TEST(ResultDeathTest, TheValueOfAFailedResultIsNeverRead) {
    // The threadsafe style runs the test binary anew for each death check instead of going on from
    // a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Result<QString> failed(
        Error{ErrorKind::Truncated, QStringLiteral("a.bmp"), 0, QStringLiteral("cut short")});
    const Result<QString> fine(QStringLiteral("value"));
    EXPECT_EQ(*fine, QStringLiteral("value"));
    EXPECT_EQ(fine->size(), 5);
    EXPECT_DEATH((void)failed.value(), "truncated: a.bmp: cut short");
    EXPECT_DEATH((void)*failed, "failed result");
    EXPECT_DEATH((void)failed->size(), "failed result");
}

TEST(ErrorKind, EveryKindHasItsOwnName) {
    // A set drops duplicates, so two kinds sharing a name would give 6 instead of 7. A new kind
    // has to be added to the list and to the count.
    QSet<QString> names;
    for (ErrorKind k : {ErrorKind::Malformed, ErrorKind::Unsupported, ErrorKind::Truncated,
                        ErrorKind::TooLarge, ErrorKind::NotFound, ErrorKind::NotRegularFile,
                        ErrorKind::IoError})
        names.insert(errorKindName(k));
    EXPECT_EQ(names.size(), 7);
}

}  // namespace
}  // namespace dravix
