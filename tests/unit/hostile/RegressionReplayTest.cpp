// Every input the fuzzers ever broke a reader with is kept in tests/fixtures/regressions/
// <reader>/ and replayed here, without sanitizers, through the same code the fuzz target runs
// (fuzz/Readers.h), each in a child process of its own so that one crash names its file.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "fuzz/Readers.h"

namespace dravix::test::hostile {
namespace {

QString regressionsDir() {
    return sourceDir() + QStringLiteral("/tests/fixtures/regressions");
}

TEST(FuzzRegressions, EveryFolderNamesAReader) {
    const QStringList folders = QDir(regressionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(folders.isEmpty()) << regressionsDir().toStdString();
    for (const QString& f : folders)
        EXPECT_NE(fuzz::findReader(f.toStdString()), nullptr) << "folder " << f.toStdString();
}

TEST(FuzzRegressions, EveryFindingReplaysCleanly) {
    int replayed = 0;
    for (const QString& folder :
         QDir(regressionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const fuzz::Reader* reader = fuzz::findReader(folder.toStdString());
        if (!reader) continue;  // reported above
        QDirIterator it(regressionsDir() + QLatin1Char('/') + folder, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = f.readAll();
            const ChildResult r = runInChild([&] {
                reader->run(bytes);
                return QByteArray("done");
            });
            EXPECT_TRUE(r.exitedNormally && r.exitCode == 0 && r.output == "done")
                << folder.toStdString() << "/" << it.fileName().toStdString() << ": "
                << r.describe().constData();
            EXPECT_LT(r.peakRssKb, kPeakRssCapKb) << it.fileName().toStdString();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace dravix::test::hostile
