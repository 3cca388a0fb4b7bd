// INI parse throughput: our IniFile against inih on the same 10 MB catalogue.
#include <benchmark/benchmark.h>
#include <ini.h>

#include "Bench.h"
#include "common/IniFile.h"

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

}  // namespace

void registerIni() {
    benchmark::RegisterBenchmark("ini/ours", iniOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ini/inih", iniInih)->Unit(benchmark::kMillisecond);
}

}  // namespace bench
