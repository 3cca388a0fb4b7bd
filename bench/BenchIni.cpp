// INI parse throughput: our IniFile against inih on the same 10 MB catalogue; and the parse with
// every lookup the catalogue walk makes, against inih with the same lookups, since our parse
// leaves the decoding to the lookups.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <QStringList>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Bench.h"
#include "catalogue/Catalogue.h"
#include "common/IniFile.h"
#include "common/Text.h"

namespace bench {

namespace {

const QByteArray& catalogue() {
    static const QByteArray bytes = readFloor(paths().inputs + "/ini-10mb.inf");
    return bytes;
}

// Ours: the parse and the index are built on the first lookup.
void iniOurs(benchmark::State& state) {
    const QByteArray& bytes = catalogue();
    if (bytes.isEmpty()) return state.SkipWithError("ini-10mb.inf is missing");
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        state.ResumeTiming();
        const dravix::IniFile ini = dravix::IniFile::fromBytes(bytes);
        benchmark::DoNotOptimize(ini.hasSection(QStringLiteral("Grupa")));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// inih calls back once per key; the handler only counts, the cheapest use there is.
void iniInih(benchmark::State& state) {
    const QByteArray& bytes = catalogue();
    if (bytes.isEmpty()) return state.SkipWithError("ini-10mb.inf is missing");
    long keys = 0;
    const auto handler = [](void* user, const char*, const char*, const char*) -> int {
        ++*static_cast<long*>(user);
        return 1;
    };
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        keys = 0;
        state.ResumeTiming();
        // The string is NUL-terminated: QByteArray keeps a terminator after its data.
        benchmark::DoNotOptimize(ini_parse_string(bytes.constData(), handler, &keys));
        benchmark::DoNotOptimize(keys);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["keys"] = double(keys);
}

const QByteArray& walkCatalogueBytes() {
    static const QByteArray bytes = readFloor(paths().inputs + "/fill-10000.inf");
    return bytes;
}

// Ours: parse, then the walk into plain data (every key list and value it reads, as text).
void lookupsOurs(benchmark::State& state) {
    const QByteArray& bytes = walkCatalogueBytes();
    if (bytes.isEmpty()) return state.SkipWithError("fill-10000.inf is missing");
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        state.ResumeTiming();
        auto ini = std::make_unique<dravix::IniFile>(dravix::IniFile::fromBytes(bytes));
        dravix::FillContext context;
        context.appPath = QStringLiteral("\\bench\\Menu");
        context.catalogue = ini.get();
        auto c = std::make_unique<dravix::Catalogue>(dravix::walkCatalogue(context));
        entries = c->topLevel.size();
        benchmark::DoNotOptimize(entries);
        // Freed outside the timing, as inih's maps are.
        state.PauseTiming();
        c.reset();
        ini.reset();
        state.ResumeTiming();
    }
    if (entries == 0) state.SkipWithError("the walk found nothing");
}

// inih the way its own C++ reader keeps a file (a map from the lower-cased section and key to
// the value), with the key list of each section that the walk needs beside it; first of equal
// keys wins, as ours.
struct InihCatalogue {
    std::unordered_map<std::string, std::vector<std::string>> keys;
    std::unordered_map<std::string, std::string> values;

    static std::string lower(const char* s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return out;
    }
    static std::string valueKey(const std::string& section, const char* key) {
        return section + '\0' + lower(key);
    }
    const std::vector<std::string>* keysOf(const QString& section) const {
        const QByteArray name = section.toLatin1();  // names here are ASCII but for a letter
        auto it = keys.find(lower(name.constData()));
        return it == keys.end() ? nullptr : &it->second;
    }
    QString value(const std::string& section, const char* key) const {
        auto it = values.find(valueKey(section, key));
        return it == values.end()
                   ? QString()
                   : dravix::fromWindows1250(it->second.data(), qsizetype(it->second.size()));
    }
};

// The same walk over inih's maps: the root's subgroups, their groups, each item's values, every
// name and value decoded into text as the walk decodes it.
size_t walkInih(const InihCatalogue& cat, const std::vector<std::string>& keys, QStringList& out) {
    size_t items = 0;
    for (const std::string& key : keys) {
        const QString name = dravix::fromWindows1250(key.data(), qsizetype(key.size()));
        const std::string section = InihCatalogue::lower(key.c_str());
        const auto sub = cat.keys.find(section);
        if (sub == cat.keys.end()) continue;
        if (name.startsWith(QLatin1Char('!'))) {
            items += walkInih(cat, sub->second, out);
            continue;
        }
        for (const std::string& item : sub->second) {
            out.push_back(dravix::fromWindows1250(item.data(), qsizetype(item.size())));
            const std::string s = InihCatalogue::lower(item.c_str());
            if (cat.keys.find(s) == cat.keys.end()) continue;
            out.push_back(cat.value(s, "Naslov"));
            out.push_back(
                cat.value(s, "Opis").replace(QStringLiteral("<BR>"), QStringLiteral("\r\n")));
            out.push_back(cat.value(s, "Ocjena"));
            out.push_back(cat.value(s, "CMDPath"));
            out.push_back(cat.value(s, "CMDParam"));
            out.push_back(cat.value(s, "PicPath"));
            ++items;
        }
    }
    return items;
}

void lookupsInih(benchmark::State& state) {
    const QByteArray& bytes = walkCatalogueBytes();
    if (bytes.isEmpty()) return state.SkipWithError("fill-10000.inf is missing");
    const auto handler = [](void* user, const char* section, const char* name,
                            const char* value) -> int {
        auto* cat = static_cast<InihCatalogue*>(user);
        const std::string s = InihCatalogue::lower(section);
        cat->keys[s].emplace_back(name);
        cat->values.try_emplace(InihCatalogue::valueKey(s, name), value);
        return 1;
    };
    size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        state.ResumeTiming();
        InihCatalogue cat;
        ini_parse_string(bytes.constData(), handler, &cat);
        QStringList out;
        if (const auto* root = cat.keysOf(QStringLiteral("Grupa")))
            items = walkInih(cat, *root, out);
        benchmark::DoNotOptimize(out.size());
        // Its maps are freed outside the timing, as ours are.
        state.PauseTiming();
        cat = InihCatalogue();
        out.clear();
        state.ResumeTiming();
    }
    if (items != 10000) state.SkipWithError("the walk over inih's maps missed items");
}

}  // namespace

void registerIni() {
    benchmark::RegisterBenchmark("ini/ours", iniOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ini/inih", iniInih)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lookups/ours", lookupsOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lookups/inih", lookupsInih)->Unit(benchmark::kMillisecond);
}

}  // namespace bench
