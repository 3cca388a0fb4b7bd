// The search page on the 100,000-item catalogue: each keystroke of a query searched and its
// results painted, as on the page; and the index's memory against the catalogue's text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <memory>

#include "Bench.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SearchIndex.h"
#include "common/IniFile.h"
#include "ui/SearchPage.h"

namespace bench {

namespace {

// The two catalogues searched: the fill's largest, and the same number of items with
// descriptions as long as a value may be.
enum class Text { Short, Long };

QString searchCatalogue(Text text) {
    return paths().inputs + (text == Text::Short ? QStringLiteral("/fill-100000.inf")
                                                 : QStringLiteral("/search-100000-long.inf"));
}

// The walk's catalogue, once each: the index is built from it, and then only read.
const dravix::Catalogue* catalogue(Text text) {
    static std::unique_ptr<dravix::Catalogue> walked[2];
    std::unique_ptr<dravix::Catalogue>& c = walked[int(text)];
    if (!c) {
        const QByteArray bytes = readFloor(searchCatalogue(text));
        if (bytes.isEmpty()) return nullptr;
        const dravix::IniFile ini = dravix::IniFile::fromBytes(bytes);
        dravix::FillContext context;
        context.appPath = QStringLiteral("\\bench\\Menu");
        context.catalogue = &ini;
        c = std::make_unique<dravix::Catalogue>(dravix::walkCatalogue(context));
    }
    return c.get();
}

// Types the query a letter at a time; each keystroke searches and paints the list at once, as
// the page does. Time per iteration is that of every keystroke of the query.
void keystrokes(benchmark::State& state, Text text, const QString& query) {
    const dravix::Catalogue* c = catalogue(text);
    if (!c) return state.SkipWithError("the catalogue is missing");
    const dravix::SearchIndex index(*c);
    QWidget window;
    window.resize(380, 300);
    auto* list = new dravix::ResultList(&window);
    list->setGeometry(8, 32, 353, 257);
    dravix::SearchResultsModel model;
    list->setResultsModel(&model);
    window.show();
    QApplication::processEvents();
    size_t found = 0;
    for (auto _ : state) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString typed = query.left(n);
            std::vector<dravix::SearchHit> hits = index.search(typed);
            found = hits.size();
            model.setResults(std::move(hits), dravix::queryWords(typed));
            if (found > 0) list->setCurrentIndex(model.index(0));
            list->viewport()->repaint();  // painted now, not when the loop comes round
        }
    }
    state.counters["keystrokes"] = double(query.size());
    state.counters["results"] = double(found);
}

void indexMemory(benchmark::State& state, Text text) {
    const dravix::Catalogue* c = catalogue(text);
    if (!c) return state.SkipWithError("the catalogue is missing");
    size_t bytes = 0;
    for (auto _ : state) {
        const dravix::SearchIndex index(*c);
        bytes = index.memoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["index_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["text_MB"] = double(QFileInfo(searchCatalogue(text)).size()) / (1024.0 * 1024.0);
}

}  // namespace

void registerSearch() {
    // Three letters, and two words of three (the generator's "slagalica" and "glazba").
    for (const auto& [suffix, text] :
         {std::pair("", Text::Short), std::pair("-long", Text::Long)}) {
        const std::string s = suffix;
        benchmark::RegisterBenchmark(("search/three-letters" + s).c_str(), keystrokes, text,
                                     QStringLiteral("sla"))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("search/two-words" + s).c_str(), keystrokes, text,
                                     QStringLiteral("sla gla"))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("search/index" + s).c_str(), indexMemory, text)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace bench
