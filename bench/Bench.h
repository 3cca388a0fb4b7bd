#pragma once

#include <QByteArray>
#include <QString>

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

// Each file registers its benchmarks; names are "figure/variant", the table refers to them.
void registerIni();
void registerFill();
void registerPicture();
void registerMetafile();
void registerProcess();
void registerSearch();

}  // namespace bench
