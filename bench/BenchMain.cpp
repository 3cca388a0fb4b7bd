// Runs every benchmark (repetitions interleaved at random, since these machines are noisy),
// keeps the median of each, and writes one table: figure, ours, the reference, the ratio,
// the target, met.
//
//   bench_dravix --inputs=DIR [--corpora=DIR] [--source=DIR] [--table=FILE]
//                [--slow-disc=MOUNT --slow-stats=FILE --slow-control=FIFO] [benchmark flags]
//
// The --slow-* flags name the picture disc served by slowfs, which bench/run --slow-medium
// mounts; without them the slow-medium rows say how to measure them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Bench.h"

namespace bench {

namespace {
Paths gPaths;
}

const Paths& paths() {
    return gPaths;
}
void setPaths(const Paths& p) {
    gPaths = p;
}

QByteArray readFloor(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return QByteArray();
    struct stat st {};
    QByteArray bytes;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n <= 0) break;
            done += n;
        }
        if (done != bytes.size()) bytes.clear();
    }
    ::close(fd);
    return bytes;
}

void releaseFreeMemory() {
    malloc_trim(0);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void runInPairs(benchmark::State& state, const PairSide& ours, const PairSide& reference) {
    std::vector<double> oursMs, referenceMs, ratios;
    for (auto _ : state) {
        double ms[2] = {0, 0};
        const bool oursFirst = ratios.size() % 2 == 0;
        for (int i = 0; i < 2; ++i) {
            const bool isOurs = (i == 0) == oursFirst;
            const std::optional<double> took = isOurs ? ours() : reference();
            if (!took) return;
            ms[isOurs ? 0 : 1] = *took;
        }
        state.SetIterationTime(ms[0] / 1e3);
        oursMs.push_back(ms[0]);
        referenceMs.push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["reference_ms"] = median(referenceMs);
    state.counters["ratio"] = median(ratios);
    state.counters["pairs"] = double(ratios.size());
}

namespace {

// What a benchmark left: the median over its repetitions, or why it did not run.
struct Result {
    std::vector<double> ms;  // one per repetition
    std::string error;
    std::string label;
    std::map<std::string, double> counters;
    double median() const { return bench::median(ms); }
    bool ok() const { return error.empty() && !ms.empty(); }
};

class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, Result> results;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            Result& r = results[run.run_name.function_name];
            if (run.error_occurred) {
                r.error = run.error_message;
                continue;
            }
            // Processor time of the whole process, which a busy machine disturbs far less than
            // the clock; a child process's own measure where the benchmark supplies one.
            const bool manual = run.run_name.time_type == "manual_time";
            const double t = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            r.ms.push_back(t * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit));
            if (!run.report_label.empty()) r.label = run.report_label;
            for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
        }
    }
};

std::string fixed(double v, int decimals) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

std::string ms(double v) {
    if (v < 1) return fixed(v * 1e3, v < 0.01 ? 1 : 0) + " us";
    return fixed(v, v < 10 ? 2 : (v < 100 ? 1 : 0)) + " ms";
}

// Three significant digits, however large or small.
std::string ratioText(double r) {
    return fixed(r, r >= 100 ? 0 : r >= 10 ? 1 : r >= 1 ? 2 : r >= 0.1 ? 2 : 3);
}

class Table {
  public:
    explicit Table(const std::map<std::string, Result>& results) : results_(results) {}

    // ours / reference, met when at most target.
    void ratio(const std::string& figure, const std::string& ours, const std::string& ref,
               const std::string& refName, double target, const std::string& extra = {}) {
        const Result* a = find(ours);
        const Result* b = find(ref);
        if (const std::string why = missing(a, ours, b, ref); !why.empty())
            return notMeasured(figure, why);
        const double r = a->median() / b->median();
        add({figure, ms(a->median()) + extra, refName + ": " + ms(b->median()), fixed(r, 2),
             "<= " + fixed(target, target < 1 ? 1 : (target == int(target) ? 0 : 1)) + " x",
             r <= target ? "yes" : "no"});
    }

    // A comparison run in pairs (startupPair): the median of the pairs' ratios, met when at
    // most target; the times shown are the medians of each side.
    void pairedRatio(const std::string& figure, const std::string& name, const std::string& refName,
                     double target) {
        const Result* r = find(name);
        if (!r || !r->error.empty() || !r->counters.count("ratio"))
            return notMeasured(
                figure, !r ? name + " was not run" : (r->error.empty() ? "no counters" : r->error));
        const double ratio = r->counters.at("ratio");
        add({figure, ms(r->counters.at("ours_ms")),
             refName + ": " + ms(r->counters.at("reference_ms")), fixed(ratio, 2),
             "<= " + fixed(target, 1) + " x", ratio <= target ? "yes" : "no"});
    }

    // ours / reference, no target.
    void report(const std::string& figure, const std::string& ours, const std::string& ref,
                const std::string& refName) {
        const Result* a = find(ours);
        const Result* b = find(ref);
        if (const std::string why = missing(a, ours, b, ref); !why.empty())
            return notMeasured(figure, why);
        add({figure + (a->label.empty() ? "" : ", " + a->label), ms(a->median()),
             refName + ": " + ms(b->median()), ratioText(a->median() / b->median()), "report",
             "-"});
    }

    // Per-item time at the larger size over per-item time at the smaller one.
    void growth(int small, int large, double target) {
        const std::string a = "fill/" + std::to_string(large), b = "fill/" + std::to_string(small);
        const std::string figure = "fill growth, " + thousands(small) + " -> " + thousands(large) +
                                   " items (time per item)";
        const Result* ra = find(a);
        const Result* rb = find(b);
        if (const std::string why = missing(ra, a, rb, b); !why.empty())
            return notMeasured(figure, why);
        const double factor = double(large) / small;
        const double r = ra->median() / (rb->median() * factor);
        add({figure, ms(ra->median()), fixed(factor, 0) + " x " + ms(rb->median()), fixed(r, 2),
             "<= " + fixed(target, 1) + " x (linear)", r <= target ? "yes" : "no"});
    }

    void memory(double headroomMb, double growthMb) {
        const std::string figure = "peak memory, 500 JPEG items filled, each selected";
        const std::string figure2 = "memory growth across the selections (50th -> 500th)";
        const Result* r = find("memory/500");
        if (!r || !r->error.empty() || !r->counters.count("hwm_MB")) {
            const std::string why = !r ? "not run" : (r->error.empty() ? "no counters" : r->error);
            notMeasured(figure, why);
            return notMeasured(figure2, why);
        }
        const double hwm = r->counters.at("hwm_MB"), files = r->counters.at("files_MB");
        add({figure, "VmHWM " + fixed(hwm, 1) + " MB", "the files: " + fixed(files, 1) + " MB",
             fixed(hwm / files, 2), "<= files + " + fixed(headroomMb, 0) + " MB",
             hwm <= files + headroomMb ? "yes" : "no"});
        const double at50 = r->counters.at("rss_50_MB"), last = r->counters.at("rss_last_MB");
        add({figure2, "VmRSS " + fixed(last, 1) + " MB",
             "after the 50th: " + fixed(at50, 1) + " MB", "+" + fixed(last - at50, 1) + " MB",
             "<= +" + fixed(growthMb, 0) + " MB", last - at50 <= growthMb ? "yes" : "no"});
    }

    // The worst metafile accepted, three readers at once: what memory it really takes at the
    // peak against what the pictures count for the budget; met when the count leaves out at
    // most `slack` of it (the reading buffers and the parse's own passing needs).
    void metafileMemory(double slack, double perReaderMb) {
        const std::string figure =
            "peak memory, worst metafile accepted (1,000,000 records), 3 readers at once";
        const Result* r = find("memory/metafile");
        if (!r || !r->error.empty() || !r->counters.count("peak_MB"))
            return notMeasured(figure, !r ? "not run" : (r->error.empty() ? "no counters" : r->error));
        const double peak = r->counters.at("peak_MB"), held = r->counters.at("held_MB"),
                     file = r->counters.at("file_MB");
        const double limit = held * slack;
        add({figure, "peak " + fixed(peak, 1) + " MB over the start",
             "counted by the budget: " + fixed(held, 1) + " MB (files " + fixed(3 * file, 1) +
                 " MB)",
             fixed(peak / held, 2), "<= " + fixed(slack, 1) + " x counted, <= " +
                 fixed(perReaderMb, 0) + " MB a reader",
             peak <= limit && held / 3 <= perReaderMb ? "yes" : "no"});
    }

    // The picture disc through slowfs: the wait for the main window, against the same start
    // from the local disk; and what the drive served by then, against what the first window
    // needs (the Menu folder: catalogue, skin and its pictures; one item's picture).
    void slowMedium(const std::string& medium, double targetSeconds, int64_t neededFiles,
                    int64_t neededBytes) {
        const std::string figure =
            "start-up to the main window's first paint, 500-picture disc, slow medium (" + medium +
            ")";
        const std::string figure2 = "read before the main window's first paint, 500-picture disc";
        const Result* r = find("slow/picture-disc");
        const Result* local = find("slow/picture-disc-local");
        if (!r) {
            const std::string why = "bench/run --slow-medium (a few minutes)";
            notMeasured(figure, why);
            return notMeasured(figure2, why);
        }
        if (const std::string why =
                missing(r, "slow/picture-disc", local, "slow/picture-disc-local");
            !why.empty()) {
            notMeasured(figure, why);
            return notMeasured(figure2, why);
        }
        const double wall = r->median() / 1e3;
        add({figure, fixed(wall, wall < 10 ? 2 : 1) + " s",
             "the same from the local disk: " + ms(local->median()),
             ratioText(r->median() / local->median()), "<= " + fixed(targetSeconds, 1) + " s",
             wall <= targetSeconds ? "yes" : "no"});
        const auto counter = [&](const char* name) {
            auto it = r->counters.find(name);
            return it == r->counters.end() ? -1.0 : it->second;
        };
        const double files = counter("medium_files"), bytes = counter("medium_bytes");
        const auto mb = [](double b) { return fixed(b / (1024.0 * 1024.0), 2) + " MB"; };
        add({figure2, fixed(files, 0) + " files, " + mb(bytes),
             "Menu folder + one picture: " + std::to_string(neededFiles) + " files, " +
                 mb(double(neededBytes)),
             ratioText(bytes / double(neededBytes)), "<= the reference",
             files <= double(neededFiles) && bytes <= double(neededBytes) ? "yes" : "no"});
    }

    // Each keystroke of a query searched and its results painted, against one frame.
    void perKeystroke(const std::string& figure, const std::string& ours, double limitMs) {
        const Result* a = find(ours);
        if (const std::string why = missing(a, ours, a, ours); !why.empty())
            return notMeasured(figure, why);
        const auto keys = a->counters.find("keystrokes");
        const double n = keys == a->counters.end() ? 1 : std::max(1.0, keys->second);
        const double each = a->median() / n;
        const auto results = a->counters.find("results");
        add({figure + (results == a->counters.end()
                           ? ""
                           : ", " + fixed(results->second, 0) + " results at the end"),
             ms(each), "one frame at 60 Hz: " + ms(limitMs), fixed(each / limitMs, 2),
             "<= " + ms(limitMs), each <= limitMs ? "yes" : "no"});
    }

    // The search index's memory against the catalogue text it indexes.
    void searchMemory(const std::string& figure, const std::string& name) {
        const Result* r = find(name);
        if (!r || !r->error.empty() || !r->counters.count("index_MB"))
            return notMeasured(figure, !r ? "not run" : r->error);
        const double index = r->counters.at("index_MB"), text = r->counters.at("text_MB");
        add({figure + " (built in " + ms(r->median()) + ")", fixed(index, 1) + " MB",
             "the catalogue's text: " + fixed(text, 1) + " MB", fixed(index / text, 2), "<= 1 x",
             index <= text ? "yes" : "no"});
    }

    // A time against a fixed limit.
    void limit(const std::string& figure, const std::string& ours, const std::string& refName,
               double limitMs) {
        const Result* a = find(ours);
        if (const std::string why = missing(a, ours, a, ours); !why.empty())
            return notMeasured(figure, why);
        add({figure, ms(a->median()), refName + ": " + ms(limitMs), fixed(a->median() / limitMs, 2),
             "<= " + ms(limitMs), a->median() <= limitMs ? "yes" : "no"});
    }

    // A figure measured once on earlier code, kept beside today's.
    void before(const std::string& figure, const std::string& ours, const std::string& reference,
                const std::string& ratio) {
        add({figure, ours, reference, ratio, "before", "-"});
    }

    void throughput(const std::string& name, double megabytes) {
        if (const Result* r = find(name); r && r->ok())
            extras_[name] = " (" + fixed(megabytes / (r->median() / 1e3), 0) + " MB/s)";
    }
    std::string extra(const std::string& name) const {
        auto it = extras_.find(name);
        return it == extras_.end() ? std::string() : it->second;
    }

    std::string markdown() const {
        std::vector<size_t> width(6, 0);
        const Cells head{"figure", "ours", "reference", "ratio", "target", "met"};
        for (size_t i = 0; i < 6; ++i) width[i] = head[i].size();
        for (const Cells& row : rows_)
            for (size_t i = 0; i < 6; ++i) width[i] = std::max(width[i], row[i].size());
        std::string out;
        const auto line = [&](const Cells& c) {
            out += "|";
            for (size_t i = 0; i < 6; ++i)
                out += " " + c[i] + std::string(width[i] - c[i].size(), ' ') + " |";
            out += "\n";
        };
        line(head);
        Cells rule;
        for (size_t i = 0; i < 6; ++i) rule[i] = std::string(width[i], '-');
        line(rule);
        for (const Cells& row : rows_) line(row);
        return out;
    }

  private:
    using Cells = std::array<std::string, 6>;

    const Result* find(const std::string& name) const {
        auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }
    static std::string missing(const Result* a, const std::string& an, const Result* b,
                               const std::string& bn) {
        for (auto [r, n] : {std::pair{a, an}, std::pair{b, bn}}) {
            if (!r) return n + " was not run";
            if (!r->error.empty()) return r->error;
            if (r->ms.empty()) return n + " has no timing";
        }
        return {};
    }
    static std::string thousands(int n) {
        const std::string digits = std::to_string(n);
        std::string s;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
            s += digits[i];
        }
        return s;
    }
    void notMeasured(const std::string& figure, const std::string& why) {
        add({figure, "not measured: " + why, "", "", "", "-"});
    }
    void add(Cells c) {
        for (std::string& s : c) std::replace(s.begin(), s.end(), '|', '/');
        rows_.push_back(std::move(c));
    }

    const std::map<std::string, Result>& results_;
    std::vector<Cells> rows_;
    std::map<std::string, std::string> extras_;
};

std::string buildTable(const std::map<std::string, Result>& results) {
    Table t(results);
    const double iniMb =
        double(QFileInfo(paths().inputs + "/ini-10mb.inf").size()) / (1024.0 * 1024.0);
    t.throughput("ini/ours", iniMb);
    t.throughput("ini/inih", iniMb);
    t.ratio("INI parse, 10 MB catalogue", "ini/ours", "ini/inih", "inih" + t.extra("ini/inih"), 1.0,
            t.extra("ini/ours"));
    t.report("INI parse and every lookup of the catalogue walk, 10,000 items", "lookups/ours",
             "lookups/inih", "inih with the same lookups");
    // The parse decodes nothing now: what it no longer does, the lookups do, so the fill is held
    // to inih with the walk's lookups (which builds no tree); against our parse alone, reported.
    t.ratio("catalogue fill, 10,000 items, no pictures", "fill/10000", "lookups/inih",
            "inih with the walk's lookups", 1.0);
    t.report("catalogue fill against our parse alone", "fill/10000", "parse/10000", "our parse");
    t.growth(1000, 10000, 1.5);
    t.growth(10000, 100000, 1.5);
    t.pairedRatio("picture fill, 500 JPEGs of 1600 x 1200, in pairs", "picturefill/pair",
                  "reading the bytes", 1.3);
    t.report("picture fill, 500 JPEGs of 1600 x 1200", "picturefill/ours", "picturefill/read",
             "reading the bytes");
    t.report("picture fill against a full decode at load", "picturefill/ours", "picturefill/qt",
             "Qt's full decode");
    t.ratio("selection, 4000 x 3000 JPEG shown at 265 x 193", "select/ours", "select/floor",
            "libjpeg 1/8 alone", 1.2);
    t.ratio("selection against the naive way", "select/ours", "select/qt",
            "Qt full decode + smooth scale", 0.5);
    // Decoding for display stays on the window's thread; one frame at 60 Hz is the most it may
    // take there for the picture disc's pictures.
    t.limit(
        "selection on the picture disc, 1600 x 1200 JPEG shown at 265 x 193, on the window's "
        "thread",
        "select/disc", "one frame at 60 Hz", 16.7);
    t.report("metafile draw at 265 x 193, WMF", "metafile/wmf/ours", "metafile/wmf/read",
             "reading the file");
    t.report("metafile draw at 265 x 193, EMF", "metafile/emf/ours", "metafile/emf/read",
             "reading the file");
    // Start-up: the targets are held to runs in pairs, ours right beside the reference (41
    // pairs, the median ratio); the medians of the separate runs follow as reports.
    t.pairedRatio("start-up to splash painted and tree filled, sample disc, in pairs",
                  "startup/pair-splash", "bare Qt window with one JPEG", 1.3);
    t.pairedRatio("start-up until the main window has drawn its tree too, in pairs",
                  "startup/pair-drawn", "bare Qt window with one JPEG and a line of text", 1.3);
    t.report("start-up to splash painted and tree filled, sample disc", "startup/menu",
             "startup/bare", "bare Qt window with one JPEG");
    t.report("start-up until the main window has drawn its tree too", "startup/menu-drawn",
             "startup/bare-text", "bare Qt window with one JPEG and a line of text");
    t.report("start-up until the tree is drawn, against the window without text",
             "startup/menu-drawn", "startup/bare", "bare Qt window with one JPEG");
    t.memory(60, 2);
    t.metafileMemory(1.5, 64);
    // The search page on the largest catalogue: per keystroke, and what its index holds. The
    // fill with the model against the item tree's fill it replaced, as the last table before
    // the model recorded it (2026-12-15, AMD EPYC).
    t.perKeystroke("search, three letters typed, 100,000 items", "search/three-letters", 16.7);
    t.perKeystroke("search, two words typed, 100,000 items", "search/two-words", 16.7);
    t.searchMemory("search index memory, 100,000 items", "search/index");
    // The same with every description 2,047 characters long: the most text a catalogue of
    // that many items can give the search.
    t.perKeystroke("search, three letters typed, 100,000 items of 2,047-character descriptions",
                   "search/three-letters-long", 16.7);
    t.perKeystroke("search, two words typed, 100,000 items of 2,047-character descriptions",
                   "search/two-words-long", 16.7);
    t.searchMemory("search index memory, 100,000 items of 2,047-character descriptions",
                   "search/index-long");
    t.limit("preview reload, 2,000 items, one line saved: save to tree drawn", "preview/reload-2000",
            "an instant's feel", 150);
    t.limit("catalogue fill with the model, 100,000 items", "fill/100000",
            "the item tree's fill, last table", 657);
    // What the first window may read: the Menu folder and the largest single item picture.
    const QString disc = paths().inputs + "/pictures";
    int64_t neededFiles = 1, neededBytes = 0, largestPicture = 0;
    for (QDirIterator it(disc + "/Menu", QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        ++neededFiles;
        neededBytes += it.fileInfo().size();
    }
    for (const QFileInfo& f : QDir(disc + "/Slike").entryInfoList(QDir::Files))
        largestPicture = std::max<int64_t>(largestPicture, f.size());
    // bench/run --slow-medium mounts it with these settings.
    t.slowMedium("80 ms an open and a seek, 6 MB/s", 1.5, neededFiles,
                 neededBytes + largestPicture);
    // Measured once on the code that read every picture before its window showed (bench/run
    // --slow-medium, 2026-12-15 13:03 UTC), and kept to compare with.
    t.before(
        "start-up to the main window's first paint, 500-picture disc, slow medium, before "
        "pictures were read in the background",
        "107.0 s", "the same from the local disk: 567 ms", "189");
    t.before(
        "read before the main window's first paint, 500-picture disc, before pictures were "
        "read in the background",
        "501 files, 135.36 MB", "Menu folder + one picture: 2 files, 0.40 MB", "340");
    return t.markdown();
}

// Takes --name=value off the command line; empty when absent.
std::string takeFlag(std::vector<char*>& args, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    std::string value;
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::string(*it).rfind(prefix, 0) == 0) {
            value = std::string(*it).substr(prefix.size());
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return value;
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
    // glibc moves its threshold for mapping large blocks as blocks come and go, and serves
    // requests from freed heap memory, so whether a benchmark touches fresh pages (and pays for
    // their faults) would depend on what ran before it. A fixed threshold maps every large block
    // afresh, and releaseFreeMemory() does the same for the heap, as in a newly started menu.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Our defaults first, so that flags given on the command line win.
    static char reps[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.3";
    std::vector<char*> args{argv[0], reps, interleave, minTime};
    args.insert(args.end(), argv + 1, argv + argc);

    bench::Paths p;
    p.inputs = QString::fromStdString(bench::takeFlag(args, "inputs"));
    p.corpora = QString::fromStdString(bench::takeFlag(args, "corpora"));
    p.source = QString::fromStdString(bench::takeFlag(args, "source"));
    p.slowDisc = QString::fromStdString(bench::takeFlag(args, "slow-disc"));
    p.slowStats = QString::fromStdString(bench::takeFlag(args, "slow-stats"));
    p.slowControl = QString::fromStdString(bench::takeFlag(args, "slow-control"));
    const std::string tableFile = bench::takeFlag(args, "table");
    if (p.inputs.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_dravix --inputs=DIR [--corpora=DIR] [--source=DIR] "
                     "[--table=FILE] [--slow-disc=MOUNT --slow-stats=FILE --slow-control=FIFO] "
                     "[benchmark flags]\n");
        return 2;
    }
    if (p.source.isEmpty()) p.source = QStringLiteral(DRAVIX_SOURCE_DIR);
    if (p.corpora.isEmpty()) p.corpora = p.source + "/../shared/corpora";
    if (!QFileInfo(p.corpora).isDir()) p.corpora.clear();
    p.binaries = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    bench::setPaths(p);

    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data())) return 2;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    bench::registerIni();
    bench::registerFill();
    bench::registerPicture();
    bench::registerMetafile();
    bench::registerProcess();
    bench::registerSearch();
    bench::registerPreview();

    bench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const std::string table = bench::buildTable(collector.results);
    std::cout << "\n" << table << std::flush;
    if (!tableFile.empty()) std::ofstream(tableFile) << table;
    return 0;
}
