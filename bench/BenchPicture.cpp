// Pictures: the fill of 500 JPEG items against reading their bytes (the I/O limit) and against
// decoding them in full with Qt; the selection of one large JPEG against libjpeg's own scaled
// decode (the floor) and against Qt's full decode and smooth scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <ctime>
#include <vector>

#include <jpeglib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include "Bench.h"

#include "catalogue/Catalogue.h"
#include "catalogue/PictureReader.h"
#include "common/IniFile.h"
#include "common/Paths.h"
#include "common/Picture.h"
#include "platform/NativePath.h"
#include "ui/ContentTree.h"
#include "ui/UnitMain.h"

namespace bench {

namespace {

const QSize kShown = dravix::TfrmMain::kPictureBoxSize;

QString discMenu() {
    return paths().inputs + "/pictures/Menu";
}

const QStringList& pictureFiles() {
    static const QStringList files = [] {
        QStringList out;
        const QDir dir(paths().inputs + "/pictures/Slike");
        for (const QString& name :
             dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            out.push_back(dir.filePath(name));
        return out;
    }();
    return files;
}

// The menu's fill of the picture disc, its catalogue read from disc, and then every picture
// brought in by the picture reader on its own thread, until all are held. Returns how many
// JPEGs are held.
int fillOnce(dravix::ContentTree& tree, const QString& appPath) {
    const dravix::IniFile ini(dravix::catalogueFilePath(appPath));
    dravix::FillContext context;
    context.appPath = appPath;
    context.catalogue = &ini;
    dravix::FillTreeView(&tree, context);
    dravix::PictureReader reader;
    for (const QString& file : tree.catalogue()->pictures) reader.add(file);
    // Woken by the reader's news, as the window is, rather than looking every so often: each
    // look would be the measurement's own processor time.
    std::mutex m;
    std::condition_variable cv;
    bool news = false;
    reader.start([&] {
        std::lock_guard<std::mutex> lock(m);
        news = true;
        cv.notify_one();
    });
    while (!reader.allSettled()) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return news; });
        news = false;
        lock.unlock();
        reader.takeArrived();
    }
    int held = 0;
    for (int slot = 0; slot < reader.count(); ++slot)
        if (reader.state(slot).picture.format() == dravix::PictureFormat::Jpeg) ++held;
    return held;
}

// The fill, with the reader gone and its threads ended: the last of them frees the 500
// pictures, which belongs to the fill's time, not to what is measured next.
int fillAndEnd(dravix::ContentTree& tree, const QString& appPath) {
    const int held = fillOnce(tree, appPath);
    // Nothing here holds a read up; the bound only keeps a fault from hanging the run.
    for (int i = 0; i < 50000 && dravix::PictureReader::threadsRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return held;
}

// The same bytes read and kept, as the fill keeps them, with nothing else done. Returns the
// bytes read.
qint64 readOnce(std::vector<QByteArray>& kept) {
    qint64 bytes = 0;
    for (const QString& f : pictureFiles()) {
        kept.push_back(readFloor(f));
        bytes += kept.back().size();
    }
    return bytes;
}

QString pictureDiscAppPath() {
    return dravix::folderPart(dravix::platform::catalogueFormOf(discMenu() + "/dravixcd"));
}

// Processor time of the whole process, so that the reader's thread counts.
void fillOurs(benchmark::State& state) {
    if (pictureFiles().size() != 500) return state.SkipWithError("the picture disc is missing");
    const QString appPath = pictureDiscAppPath();
    dravix::ContentTree tree;
    int held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree.showCatalogue(nullptr);
        releaseFreeMemory();
        state.ResumeTiming();
        held = fillAndEnd(tree, appPath);
    }
    if (held != 500)
        state.SkipWithError(("only " + std::to_string(held) + " of 500 pictures held").c_str());
}

void fillRead(benchmark::State& state) {
    if (pictureFiles().size() != 500) return state.SkipWithError("the picture disc is missing");
    std::vector<QByteArray> kept;
    kept.reserve(500);
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kept.clear();
        releaseFreeMemory();
        state.ResumeTiming();
        bytes = readOnce(kept);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The two above in pairs (runInPairs), as the start-up rows are.
void fillPair(benchmark::State& state) {
    if (pictureFiles().size() != 500) return state.SkipWithError("the picture disc is missing");
    const QString appPath = pictureDiscAppPath();
    dravix::ContentTree tree;
    std::vector<QByteArray> kept;
    kept.reserve(500);
    // Each side starts from fresh memory, as the runs apart do.
    const auto fresh = [&] {
        tree.showCatalogue(nullptr);
        kept.clear();
        releaseFreeMemory();
        return processCpuMs();
    };
    runInPairs(
        state,
        [&]() -> std::optional<double> {
            const double before = fresh();
            const int held = fillAndEnd(tree, appPath);
            if (held != 500) {
                state.SkipWithError(
                    ("only " + std::to_string(held) + " of 500 pictures held").c_str());
                return std::nullopt;
            }
            return processCpuMs() - before;
        },
        [&]() -> std::optional<double> {
            const double before = fresh();
            benchmark::DoNotOptimize(readOnce(kept));
            return processCpuMs() - before;
        });
}

// What a naive loader does: every picture decoded in full at load (and then dropped, as 500
// of them would not fit in memory).
void fillQtDecode(benchmark::State& state) {
    const QStringList& files = pictureFiles();
    if (files.size() != 500) return state.SkipWithError("the picture disc is missing");
    for (auto _ : state) {
        for (const QString& f : files) {
            QImage image;
            if (!image.load(f, "JPEG")) return state.SkipWithError("Qt cannot read the pictures");
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}

const QByteArray& bigJpeg() {
    static const QByteArray bytes = readFloor(paths().inputs + "/big.jpg");
    return bytes;
}

void drawInto(QImage& canvas, const QImage& image) {
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
}

// Ours: the picture as the catalogue loads it, then what the picture control does on a
// selection: decode at the scale that covers the control, scale, draw.
void selectOurs(benchmark::State& state) {
    const auto loaded =
        dravix::loadPicture(dravix::platform::catalogueFormOf(paths().inputs + "/big.jpg"));
    if (!loaded) return state.SkipWithError(loaded.error().message.toStdString().c_str());
    const dravix::Picture picture = *loaded;
    QImage canvas(kShown, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QImage shown = picture.render(kShown, true).value;
        drawInto(canvas, shown);
    }
}

// The same for one of the picture disc's 1600 x 1200 JPEGs, as a selection on that disc shows
// it: decoding stays on the window's thread, and this is what it costs there.
void selectDisc(benchmark::State& state) {
    if (pictureFiles().isEmpty()) return state.SkipWithError("the picture disc is missing");
    const auto loaded =
        dravix::loadPicture(dravix::platform::catalogueFormOf(pictureFiles().front()));
    if (!loaded) return state.SkipWithError(loaded.error().message.toStdString().c_str());
    const dravix::Picture picture = *loaded;
    QImage canvas(kShown, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) drawInto(canvas, picture.render(kShown, true).value);
}

// libjpeg alone at 1/8 (500 x 375 covers 265 x 193), into one reused buffer.
void selectFloor(benchmark::State& state) {
    const QByteArray& bytes = bigJpeg();
    if (bytes.isEmpty()) return state.SkipWithError("big.jpg is missing");
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);  // the input is our own and sound: errors end the run
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        const size_t stride = size_t(info.output_width) * size_t(info.output_components);
        pixels.resize(stride * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The naive way: Qt decodes the whole picture, scales it smoothly, draws it.
void selectQt(benchmark::State& state) {
    const QByteArray& bytes = bigJpeg();
    if (bytes.isEmpty()) return state.SkipWithError("big.jpg is missing");
    QImage canvas(kShown, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QImage full = QImage::fromData(bytes, "JPEG");
        drawInto(canvas, full.scaled(kShown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

}  // namespace

void registerPicture() {
    benchmark::RegisterBenchmark("picturefill/ours", fillOurs)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("picturefill/read", fillRead)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("picturefill/pair", fillPair)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(21)
        ->Repetitions(1);
    // Seconds per run: a few runs say enough.
    benchmark::RegisterBenchmark("picturefill/qt", fillQtDecode)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("select/ours", selectOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("select/disc", selectDisc)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("select/floor", selectFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("select/qt", selectQt)->Unit(benchmark::kMillisecond);
}

}  // namespace bench
