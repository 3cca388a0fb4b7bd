// What a metafile costs in memory: its records are counted before they are kept, up to a
// limit, and what a picture of it holds (the file's bytes and the table of its records) is what
// the picture reader's budget counts.
#include <gtest/gtest.h>

#include "MetafileBuilder.h"
#include "common/Picture.h"
#include "common/metafile/MetafileImpl.h"

namespace dravix {
namespace {

// A WMF of `count` records of the smallest kind (a 6-byte META_SAVEDC each) before META_EOF,
// or of one record holding as many bytes (a META_ESCAPE) when `spread` is false.
QByteArray wmfOf(qint64 count, bool spread = true) {
    test::WmfBuilder wmf;
    if (spread) {
        QByteArray records;
        test::Bytes one;
        one.u32(3).u16(0x001E);  // META_SAVEDC
        records.reserve(qsizetype(count) * one.size());
        for (qint64 i = 0; i < count; ++i) records.append(one.bytes());
        QByteArray out = wmf.bytes();
        // Before META_EOF, the last six bytes.
        out.insert(out.size() - 6, records);
        return out;
    }
    return wmf.raw(0x0626, QByteArray(qsizetype(count) * 6 - 6, 'x')).bytes();
}

TEST(MetafileRecords, CountedBeforeTheyAreKeptUpToTheLimit) {
    struct Case {
        const char* what;
        qint64 records;  // before META_EOF, which counts too
        bool loads;
    };
    const Case cases[] = {
        {"a few", 10, true},
        {"at the limit", metafile::kMaxRecords - 1, true},
        {"one beyond", metafile::kMaxRecords, false},
        {"far beyond", 3 * metafile::kMaxRecords, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Picture> p =
            loadPictureFromBytes(wmfOf(c.records), QStringLiteral("wmf"), QStringLiteral("m.wmf"));
        EXPECT_EQ(p.ok(), c.loads);
        if (!p.ok()) {
            EXPECT_EQ(p.error().kind, ErrorKind::TooLarge);
            EXPECT_TRUE(p.error().message.contains(QString::number(metafile::kMaxRecords)))
                << p.error().message.toStdString();
        }
    }
}

TEST(MetafileRecords, APictureCountsWhatItsRecordsHold) {
    // The same number of bytes: many small records, or one large one.
    constexpr qint64 kRecords = 200'000;
    const Result<Picture> many =
        loadPictureFromBytes(wmfOf(kRecords), QStringLiteral("wmf"), QStringLiteral("a.wmf"));
    const Result<Picture> one = loadPictureFromBytes(wmfOf(kRecords, false), QStringLiteral("wmf"),
                                                     QStringLiteral("b.wmf"));
    ASSERT_TRUE(many.ok()) << many.error().message.toStdString();
    ASSERT_TRUE(one.ok()) << one.error().message.toStdString();
    const qint64 fileBytes = wmfOf(kRecords).size();
    EXPECT_EQ(wmfOf(kRecords, false).size(), fileBytes);
    // Both keep the file; the first also a table entry for each record.
    EXPECT_GE(one->heldBytes(), fileBytes);
    EXPECT_LT(one->heldBytes(), fileBytes + 4096);
    EXPECT_GE(many->heldBytes() - one->heldBytes(),
              (kRecords - 1) * qint64(sizeof(metafile::RecordRef)));
    EXPECT_LT(many->heldBytes(), fileBytes + (kRecords + 16) * qint64(sizeof(metafile::RecordRef)) + 4096);
}

}  // namespace
}  // namespace dravix
