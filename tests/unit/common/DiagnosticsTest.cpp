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

// One printing for every problem, as GCC-style tools write them: a problem of the whole file
// (line 0, or a line never known) names the file alone, with no ":0" an editor would take for
// a line.
TEST(Diagnostic, PrintsTheLineOnlyWhereThereIsOne) {
    const struct {
        int line;
        Severity severity;
        const char* printed;
    } cases[] = {
        {12, Severity::Error, "D:\\disc\\CDIndex.inf:12: error: [I] CMDPath: 50%"},
        {1, Severity::Note, "D:\\disc\\CDIndex.inf:1: note: [I] CMDPath: 50%"},
        {0, Severity::Warning, "D:\\disc\\CDIndex.inf: warning: [I] CMDPath: 50%"},
        {-1, Severity::Error, "D:\\disc\\CDIndex.inf: error: [I] CMDPath: 50%"},
    };
    for (const auto& c : cases) {
        const Diagnostic d{QStringLiteral("D:\\disc\\CDIndex.inf"), c.line, c.severity,
                           QStringLiteral("[I] CMDPath: 50%")};
        EXPECT_EQ(d.format(), QString::fromUtf8(c.printed)) << c.line;
        EXPECT_TRUE(d.format().startsWith(d.where() + QStringLiteral(": "))) << c.line;
    }
    // A file or message holding "%1" stays as written: nothing in it is taken for a place holder.
    const Diagnostic placeholders{QStringLiteral("%2.inf"), 0, Severity::Error,
                                  QStringLiteral("%1 %3")};
    EXPECT_EQ(placeholders.format(), QStringLiteral("%2.inf: error: %1 %3"));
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
