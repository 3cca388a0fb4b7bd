// Catalogue fill: the walk into a real tree against our parse of the same file, at 1,000,
// 10,000 and 100,000 items (the growth must stay linear).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <map>

#include "Bench.h"
#include "catalogue/Catalogue.h"
#include "common/IniFile.h"
#include "ui/ContentTree.h"

namespace bench {

namespace {

const QByteArray& catalogue(int items) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(items);
    if (it == cache.end())
        it = cache
                 .emplace(items,
                          readFloor(paths().inputs + QStringLiteral("/fill-%1.inf").arg(items)))
                 .first;
    return it->second;
}

void parse(benchmark::State& state, int items) {
    const QByteArray& bytes = catalogue(items);
    if (bytes.isEmpty()) return state.SkipWithError("fill catalogue is missing");
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();  // as before the fill
        state.ResumeTiming();
        const dravix::IniFile ini = dravix::IniFile::fromBytes(bytes);
        benchmark::DoNotOptimize(ini.hasSection(QStringLiteral("Grupa")));
    }
}

// As the menu does it: a catalogue not yet parsed, the walk, then the event loop once so that
// the shown tree lays itself out and paints. Emptying the tree lies outside the timing.
void fill(benchmark::State& state, int items) {
    const QByteArray& bytes = catalogue(items);
    if (bytes.isEmpty()) return state.SkipWithError("fill catalogue is missing");
    dravix::ContentTree tree;
    tree.resize(209, 260);
    tree.show();
    QApplication::processEvents();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree.showCatalogue(nullptr);
        QApplication::processEvents();
        releaseFreeMemory();
        state.ResumeTiming();
        const dravix::IniFile ini = dravix::IniFile::fromBytes(bytes);
        dravix::FillContext context;
        context.appPath = QStringLiteral("\\bench\\Menu");
        context.catalogue = &ini;
        dravix::FillTreeView(&tree, context);
        QApplication::processEvents();
        count = tree.model()->rowCount();
    }
    if (count == 0) state.SkipWithError("the fill added nothing");
    state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace

void registerFill() {
    for (int items : {1000, 10000, 100000}) {
        const std::string n = std::to_string(items);
        benchmark::RegisterBenchmark(("fill/" + n).c_str(), fill, items)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("parse/" + n).c_str(), parse, items)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace bench
