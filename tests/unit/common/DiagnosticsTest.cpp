#include <gtest/gtest.h>

#include "common/Error.h"

namespace dravix {
namespace {

TEST(DiagnosticSink, TellsEachProblemOnce) {
    DiagnosticSink sink;
    sink.error(QStringLiteral("a.inf"), 3, QStringLiteral("broken"));
    sink.warning(QStringLiteral("a.inf"), 3, QStringLiteral("broken"));  // the same, again
    sink.error(QStringLiteral("a.inf"), 4, QStringLiteral("broken"));
    sink.error(QStringLiteral("b.inf"), 3, QStringLiteral("broken"));
    sink.error(QStringLiteral("a.inf"), 3, QStringLiteral("broken too"));
    sink.error(QStringLiteral("a.inf"), 3, QStringLiteral("broken"));
    ASSERT_EQ(sink.items().size(), 4u);
    EXPECT_EQ(sink.items()[0].severity, Severity::Error);  // the first telling stands
    EXPECT_EQ(sink.items()[1].line, 4);
    EXPECT_EQ(sink.items()[2].file, QStringLiteral("b.inf"));
    EXPECT_EQ(sink.items()[3].message, QStringLiteral("broken too"));
}

TEST(DiagnosticSink, StopsListingAtItsLimitAndSaysSo) {
    DiagnosticSink sink;
    for (int i = 1; i <= int(DiagnosticSink::kMaxItems) + 500; ++i)
        sink.warning(QStringLiteral("a.inf"), i, QStringLiteral("unknown key"));
    ASSERT_EQ(sink.items().size(), DiagnosticSink::kMaxItems + 1);
    EXPECT_EQ(sink.items()[DiagnosticSink::kMaxItems - 1].line, int(DiagnosticSink::kMaxItems));
    EXPECT_TRUE(sink.items().back().message.contains(QStringLiteral("not listed")));
}

}  // namespace
}  // namespace dravix
