// The author's live preview: one line of the 2,000-item catalogue saved anew, from the save to
// the tree drawn again with the change (the wait for the writes to be quiet included).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Bench.h"
#include "catalogue/Catalogue.h"
#include "ui/ContentTree.h"
#include "ui/Fonts.h"
#include "ui/Preview.h"
#include "ui/UnitMain.h"

namespace bench {

namespace {

bool save(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void reload(benchmark::State& state) {
    QByteArray original = readFloor(paths().inputs + QStringLiteral("/fill-2000.inf"));
    if (original.isEmpty()) return state.SkipWithError("fill-2000.inf is missing");
    // The line that changes: the first title.
    const qsizetype at = original.indexOf("Naslov=");
    if (at < 0) return state.SkipWithError("the catalogue names no title");
    QTemporaryDir dir;
    const QString app = dir.path() + QStringLiteral("/Menu");
    QDir().mkpath(app);
    const QString file = app + QStringLiteral("/CDIndex.inf");
    if (!save(file, original)) return state.SkipWithError("cannot write the catalogue");
    dravix::installFontSubstitutions();
    dravix::TfrmMain window(app + QStringLiteral("/dravixcd"));
    window.show();
    QApplication::processEvents();
    dravix::LivePreview live(window);
    auto* tree = window.controls().get<dravix::ContentTree>(QStringLiteral("TreeView1"));
    int edits = 0;
    for (auto _ : state) {
        const QByteArray edited = QByteArray(original).insert(at + 7, "x" + QByteArray::number(++edits) + " ");
        const int before = live.reloadCount();
        if (!save(file, edited)) return state.SkipWithError("cannot save the catalogue");
        QDeadlineTimer deadline(5000);
        while ((live.reloadCount() == before || live.isLoading()) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (deadline.hasExpired()) return state.SkipWithError("no reload within 5 s");
        tree->viewport()->repaint();  // drawn with the new catalogue
    }
    if (!window.session().catalogue()) state.SkipWithError("nothing shown");
}

}  // namespace

void registerPreview() {
    benchmark::RegisterBenchmark("preview/reload-2000", reload)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20);
}

}  // namespace bench
