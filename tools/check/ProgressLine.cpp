#include "tools/check/ProgressLine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "platform/Terminal.h"

namespace dravix::check {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void onInterrupt(int) {
    gInterrupted = 1;
}

}  // namespace

bool writingInterrupted() {
    return gInterrupted != 0;
}

InterruptsStopWriting::InterruptsStopWriting() {
    gInterrupted = 0;
    previous_ = std::signal(SIGINT, onInterrupt);
#ifdef SIGTERM
    previousTerm_ = std::signal(SIGTERM, onInterrupt);
#else
    previousTerm_ = nullptr;
#endif
}

InterruptsStopWriting::~InterruptsStopWriting() {
    std::signal(SIGINT, previous_);
#ifdef SIGTERM
    std::signal(SIGTERM, previousTerm_);
#endif
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0) +
           QStringLiteral(" MB");
}

ProgressLine::ProgressLine(qint64 readTotal, qint64 writeTotal)
    : shown_(platform::stderrIsTerminal()), totals_{readTotal, writeTotal} {
    clock_.start();
}

bool ProgressLine::operator()(int stage, qint64 done) {
    if (gInterrupted) return false;
    if (!shown_) return true;
    if (stage != stage_) {
        stage_ = stage;
        stageStart_ = clock_.elapsed();
    }
    const qint64 now = clock_.elapsed();
    if (now - lastDraw_ < 200 && done < totals_[stage]) return true;
    lastDraw_ = now;
    const qint64 total = std::max(done, totals_[stage]);
    const double seconds = std::max<qint64>(1, now - stageStart_) / 1000.0;
    const double rate = done / seconds;
    const qint64 left = rate > 0 ? qint64((total - done) / rate) : 0;
    QString line = QStringLiteral("%1: %2 of %3")
                       .arg(stage == 0 ? QStringLiteral("reading the files")
                                       : QStringLiteral("writing the image"),
                            megabytes(done), megabytes(total));
    // A rate from the first moments says little.
    if (now - stageStart_ >= 250 || done >= total)
        line += QStringLiteral(", %1/s, %2:%3 left")
                    .arg(megabytes(qint64(rate)))
                    .arg(left / 60)
                    .arg(left % 60, 2, 10, QLatin1Char('0'));
    std::fprintf(stderr, "\r%-72s", qPrintable(line));
    std::fflush(stderr);
    drawn_ = true;
    return true;
}

void ProgressLine::end() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%-72s\r", "");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace dravix::check
