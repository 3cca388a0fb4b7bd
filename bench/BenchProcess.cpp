// What needs a process of its own: start-up (from starting the process to the splash painted
// and the tree filled, against a bare Qt window showing one JPEG; to the tree drawn, against the
// same window with a line of text), peak memory, and start-up of
// the picture disc through a slow medium.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <optional>

#include "Bench.h"
#include "Child.h"

namespace bench {

namespace {

QString binary(const char* name) {
    return paths().binaries + "/" + QString::fromLatin1(name);
}

// Manual time: the processor time the child has used when it reports, from its start (the
// program loaded, libraries mapped) to the moment measured; its exit lies outside. The clock
// from starting it to that moment is kept as a counter: a busy machine stretches that one.
void startup(benchmark::State& state, const char* program, QStringList arguments) {
    double wallMs = 0;
    for (auto _ : state) {
        const child::Run r = child::run(binary(program), arguments);
        const int64_t done = r.value("done"), cpu = r.value("cpu_ns");
        if (!r.ok || done < 0 || cpu < 0) {
            const std::string why = r.ok ? "no report from the child" : r.error.toStdString();
            return state.SkipWithError(why.c_str());
        }
        state.SetIterationTime(double(cpu) / 1e9);
        wallMs += double(done - r.startNs) / 1e6;
    }
    state.counters["wall_ms"] = wallMs / double(state.iterations());
}

struct Child {
    const char* program;
    QStringList arguments;
};

// Start-up of ours and of the reference in pairs (runInPairs): each side the processor time its
// child has used when it reports.
void startupPair(benchmark::State& state, Child ours, Child reference) {
    const auto side = [&state](const Child& c) -> PairSide {
        return [&state, c]() -> std::optional<double> {
            const child::Run r = child::run(binary(c.program), c.arguments);
            const int64_t cpu = r.value("cpu_ns");
            if (!r.ok || cpu < 0) {
                const std::string why = r.ok ? "no report from the child" : r.error.toStdString();
                state.SkipWithError(why.c_str());
                return std::nullopt;
            }
            return double(cpu) / 1e6;
        };
    };
    runInPairs(state, side(ours), side(reference));
}

qint64 totalSize(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files))
        total += f.size();
    return total;
}

// One run: the child fills the 500 JPEG items, selects each in turn and reports its resident
// set at points along the way; the counters carry those in MB.
void memory(benchmark::State& state) {
    const QString menu = paths().inputs + "/pictures/Menu";
    const qint64 files = totalSize(paths().inputs + "/pictures/Slike");
    if (files == 0) return state.SkipWithError("the picture disc is missing");
    child::Run r;
    for (auto _ : state) {
        r = child::run(binary("bench_memory"), {menu + "/dravixcd"});
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
        state.SetIterationTime(double(r.value("cpu_ns")) / 1e9);
    }
    const auto mb = [](int64_t kb) { return double(kb) / 1024.0; };
    if (r.value("selected") != 500) {
        const std::string why =
            "only " + std::to_string(r.value("selected")) + " of 500 selections showed a picture";
        return state.SkipWithError(why.c_str());
    }
    state.counters["files_MB"] = double(files) / (1024.0 * 1024.0);
    state.counters["hwm_MB"] = mb(r.value("hwm_kb"));
    state.counters["rss_start_MB"] = mb(r.value("rss_start_kb"));
    state.counters["rss_fill_MB"] = mb(r.value("rss_fill_kb"));
    state.counters["rss_first_MB"] = mb(r.value("rss_first_kb"));
    state.counters["rss_50_MB"] = mb(r.value("rss_50_kb"));
    state.counters["rss_last_MB"] = mb(r.value("rss_last_kb"));
}

// The worst metafile accepted, read by three threads at once: the peak of the resident set over
// its start, against what the three pictures hold by their own count (the reader's budget).
void metafileMemory(benchmark::State& state) {
    child::Run r;
    for (auto _ : state) {
        r = child::run(binary("bench_metafile_memory"), {});
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
        state.SetIterationTime(double(r.value("cpu_ns")) / 1e9);
    }
    if (r.value("loaded") != 3) return state.SkipWithError("the metafile was not loaded 3 times");
    const auto mb = [](int64_t kb) { return double(kb) / 1024.0; };
    state.counters["file_MB"] = double(r.value("file_bytes")) / (1024.0 * 1024.0);
    state.counters["held_MB"] = mb(r.value("held_kb"));
    state.counters["peak_MB"] = mb(r.value("hwm_kb") - r.value("rss_start_kb"));
}

// One of slowfs's counters; -1 when the file or the name is missing.
int64_t slowfsCounter(const char* name) {
    QFile f(paths().slowStats);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(name) + ' ';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().toLongLong();
    return -1;
}

// Sends slowfs one command and waits until it has been carried out.
bool slowfsCommand(const QByteArray& line) {
    const int64_t before = slowfsCounter("commands");
    QFile fifo(paths().slowControl);
    if (!fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    fifo.write(line + '\n');
    fifo.close();
    for (int i = 0; i < 1000; ++i) {
        if (slowfsCounter("commands") != before) return true;
        QThread::msleep(10);
    }
    return false;
}

// A person's wait: the clock from starting the menu on the picture disc to the main window's
// tree drawn, either through slowfs (what it served by then kept as counters, its counters
// zeroed before each run, each open starting cold) or from the local disk for comparison.
void pictureDiscStart(benchmark::State& state, bool slow) {
    const QString disc = slow ? paths().slowDisc : paths().inputs + "/pictures";
    QStringList arguments{disc + "/Menu/dravixcd", QStringLiteral("drawn")};
    if (slow) arguments << paths().slowStats;
    child::Run r;
    for (auto _ : state) {
        if (slow && !slowfsCommand("reset")) return state.SkipWithError("slowfs does not answer");
        r = child::run(binary("bench_start_menu"), arguments);
        const int64_t done = r.value("done");
        if (!r.ok || done < 0) {
            const std::string why = r.ok ? "no report from the child" : r.error.toStdString();
            return state.SkipWithError(why.c_str());
        }
        state.SetIterationTime(double(done - r.startNs) / 1e9);
    }
    if (!slow) return;
    state.counters["filled_ms"] = double(r.value("filled_ns") - r.startNs) / 1e6;
    for (const char* name : {"filled_opens", "filled_files", "filled_bytes", "medium_opens",
                             "medium_files", "medium_bytes", "medium_seeks"})
        state.counters[name] = double(r.value(name));
}

}  // namespace

void registerProcess() {
    const QString sampleMenu = paths().source + "/examples/sample-disc/Menu/dravixcd";
    benchmark::RegisterBenchmark("startup/menu", startup, "bench_start_menu",
                                 QStringList{sampleMenu})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("startup/menu-drawn", startup, "bench_start_menu",
                                 QStringList{sampleMenu, QStringLiteral("drawn")})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    const QString splash = paths().source + "/resources/images/splash.jpg";
    benchmark::RegisterBenchmark("startup/bare", startup, "bench_start_bare", QStringList{splash})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    // The same window with a line of text in the tree's font: the reference for the tree drawn.
    benchmark::RegisterBenchmark("startup/bare-text", startup, "bench_start_bare",
                                 QStringList{splash, QStringLiteral("Šah i dama")})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    // The same two comparisons, each pair of runs side by side: the rows with targets.
    benchmark::RegisterBenchmark("startup/pair-splash", startupPair,
                                 Child{"bench_start_menu", QStringList{sampleMenu}},
                                 Child{"bench_start_bare", QStringList{splash}})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(41)
        ->Repetitions(1);
    benchmark::RegisterBenchmark(
        "startup/pair-drawn", startupPair,
        Child{"bench_start_menu", QStringList{sampleMenu, QStringLiteral("drawn")}},
        Child{"bench_start_bare", QStringList{splash, QStringLiteral("Šah i dama")}})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(41)
        ->Repetitions(1);
    benchmark::RegisterBenchmark("memory/metafile", metafileMemory)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1);
    benchmark::RegisterBenchmark("memory/500", memory)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1);
    // A minute or more through the slow medium, so one run; only when bench/run mounted it.
    if (!paths().slowDisc.isEmpty()) {
        benchmark::RegisterBenchmark("slow/picture-disc", pictureDiscStart, true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(1);
        benchmark::RegisterBenchmark("slow/picture-disc-local", pictureDiscStart, false)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
    }
}

}  // namespace bench
