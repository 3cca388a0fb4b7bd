// Metafile draw: the largest WMF and EMF of the public corpora, parsed and played at the size of
// the details picture, against reading the file. No peer: the figure is reported.
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include "Bench.h"
#include "common/metafile/Metafile.h"
#include "ui/UnitMain.h"

namespace bench {

namespace {

// Picks the biggest file by walking the whole corpora tree. An empty result means that no folder
// is set or nothing in it has the suffix.
QString largest(const QString& suffix) {
    if (paths().corpora.isEmpty()) return QString();
    QString best;
    // Starting below zero lets even a 0-byte file become the first candidate.
    qint64 bestSize = -1;
    QDirIterator it(paths().corpora, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Only the part after the last dot counts, in either case: "a.b.WMF" matches "wmf".
        if (info.suffix().compare(suffix, Qt::CaseInsensitive) != 0) continue;
        // Directory order is not fixed, so equal sizes go to the lower path, which keeps the
        // choice the same from run to run.
        if (info.size() > bestSize || (info.size() == bestSize && info.filePath() < best)) {
            best = info.filePath();
            bestSize = info.size();
        }
    }
    return best;
}

// Builds the row's label; a file of 1536 bytes shows as "1.5 KB" after its path within the
// corpora.
std::string describe(const QString& file) {
    const QFileInfo info(file);
    return QStringLiteral("%1 (%2 KB)")
        .arg(QDir(paths().corpora).relativeFilePath(file))
        .arg(double(info.size()) / 1024.0, 0, 'f', 1)
        .toStdString();
}

void draw(benchmark::State& state, const QString& suffix) {
    const QString file = largest(suffix);
    if (file.isEmpty()) return state.SkipWithError("no corpora beside the project");
    const QByteArray bytes = readFloor(file);
    {
        // A trial parse outside the timed loop: a refused file skips the row with its reason, and
        // the loop dereferences its own parse of the same bytes unchecked.
        const auto probe = dravix::metafile::parseMetafile(bytes, file);
        if (!probe) {
            const std::string why = describe(file) + ": " + probe.error().message.toStdString();
            return state.SkipWithError(why.c_str());
        }
    }
    // Drawn where the menu shows an entry's picture.
    QImage canvas(dravix::TfrmMain::kPictureBoxSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing the canvas is part of the measured time, as is the parse.
        canvas.fill(Qt::white);
        const auto parsed = dravix::metafile::parseMetafile(bytes, file);
        // Declared after the parsed picture, so it is destroyed first and painting ends within the
        // iteration.
        QPainter painter(&canvas);
        (*parsed)->play(painter, QRectF(canvas.rect()));
    }
    state.SetLabel(describe(file));
}

void read(benchmark::State& state, const QString& suffix) {
    const QString file = largest(suffix);
    if (file.isEmpty()) return state.SkipWithError("no corpora beside the project");
    // The temporary array lives to the end of the statement, so the pointer is valid when it is
    // used.
    for (auto _ : state) benchmark::DoNotOptimize(readFloor(file).constData());
    state.SetLabel(describe(file));
}

}  // namespace

void registerMetafile() {
    // Gives four rows, such as "metafile/wmf/ours" and "metafile/wmf/read"; both rows of a kind
    // search with the same suffix.
    for (const char* kind : {"wmf", "emf"}) {
        const QString suffix = QString::fromLatin1(kind);
        benchmark::RegisterBenchmark((std::string("metafile/") + kind + "/ours").c_str(), draw,
                                     suffix)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("metafile/") + kind + "/read").c_str(), read,
                                     suffix)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace bench
