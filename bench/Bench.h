#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace benchmark {
class State;
}

namespace bench {

// Where the benchmarks find what they measure.
struct Paths {
    QString inputs;    // what bench_inputs wrote
    QString corpora;   // the public corpora; empty when absent
    QString source;    // the project's source folder
    QString binaries;  // where the child programs are
    // The picture disc served by slowfs (bench/run --slow-medium); empty otherwise.
    QString slowDisc;     // its mount point
    QString slowStats;    // slowfs's counters
    QString slowControl;  // slowfs's command FIFO
};
const Paths& paths();
void setPaths(const Paths& p);

// Reads a whole file with nothing else: open, fstat, one buffer of the file's size, read,
// close. The floor any loader of the same bytes pays. Empty on failure.
QByteArray readFloor(const QString& path);

// Hands every free page of the heap back to the system, so that what a benchmark allocates next
// is fresh memory, as in a newly started menu, whatever ran before it. Call it untimed.
void releaseFreeMemory();

// The median of the values (0 for none).
double median(std::vector<double> values);

// One side of a pair: what it took, in milliseconds of processor time, or nothing once it has
// told the state why it could not be measured (State::SkipWithError).
using PairSide = std::function<std::optional<double>()>;

// Ours and the reference one right after the other in each iteration, which goes first
// alternating: the machine's slow and fast moments fall on both sides of a pair, so the ratio of
// each pair holds still where the medians of separate runs move. Manual time is ours; the
// counters are the medians of ours (ours_ms), of the reference (reference_ms) and of the pairs'
// ratios (ratio), and the number of pairs.
void runInPairs(benchmark::State& state, const PairSide& ours, const PairSide& reference);

// Each file registers its benchmarks; names are "figure/variant", the table refers to them.
void registerIni();
void registerFill();
void registerPicture();
void registerMetafile();
void registerProcess();
void registerSearch();
void registerPreview();

}  // namespace bench
