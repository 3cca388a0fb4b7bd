#include "tools/check/ProgressLine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/Terminal.h"

namespace dravix::check {

namespace {

volatile std::sig_atomic_t gWriting = 0;
volatile std::sig_atomic_t gInterrupted = 0;  // the signal that stopped the writing, or 0

// Only what may be done in a signal handler: the signal's own ending, unblocked, or the status a
// shell would give for it.
[[noreturn]] void endBy(int signal) {
#ifndef _WIN32
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
#endif
    std::_Exit(128 + signal);
}

extern "C" void onInterrupt(int signal) {
    if (!gWriting) endBy(signal);
    gInterrupted = signal;
#ifdef _WIN32
    std::signal(signal, onInterrupt);  // Windows puts the default back before each call
#endif
}

}  // namespace

void endOnInterrupt() {
#ifdef _WIN32
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
#else
    // The system's own ending, not a handler: a signal that ends the process also ends a read
    // that a drive holds up (a handler would run only once the read returned).
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
#endif
}

bool writingInterrupted() {
    return gInterrupted != 0;
}

void endAsInterrupted() {
    endBy(gInterrupted ? int(gInterrupted) : SIGINT);
}

InterruptsStopWriting::InterruptsStopWriting() {
    gInterrupted = 0;
    gWriting = 1;
    previous_ = std::signal(SIGINT, onInterrupt);
#ifdef SIGTERM
    previousTerm_ = std::signal(SIGTERM, onInterrupt);
#else
    previousTerm_ = nullptr;
#endif
}

InterruptsStopWriting::~InterruptsStopWriting() {
    gWriting = 0;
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
