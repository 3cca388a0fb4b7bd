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

}  // namespace
}  // namespace dravix
