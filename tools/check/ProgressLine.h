#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

namespace dravix::check {

// Ctrl+C (SIGINT) and SIGTERM for the tool's whole run, set up first thing: each ends it at
// once, as the signal itself does (a shell sees status 130 for Ctrl+C), whatever it is doing
// (also inside a read the drive holds up), also when it was started with them ignored (in the
// background of a script), and on Windows, whose console would otherwise end it with a status
// of its own.
void endOnInterrupt();

// Set by Ctrl+C (or SIGTERM) while the disc is written: the progress line then stops the
// writer, which leaves nothing behind.
bool writingInterrupted();

// While it lives, Ctrl+C and SIGTERM stop the writing instead of the tool; the handlers the
// process had come back after.
class InterruptsStopWriting {
  public:
    InterruptsStopWriting();
    ~InterruptsStopWriting();
    InterruptsStopWriting(const InterruptsStopWriting&) = delete;
    InterruptsStopWriting& operator=(const InterruptsStopWriting&) = delete;

  private:
    void (*previous_)(int);
    void (*previousTerm_)(int);
};

// After a writer stopped by a signal has taken away what it wrote: ends the tool as that signal
// would have.
[[noreturn]] void endAsInterrupted();

// "12.3 MB" and "123 MB": a tenth where it tells something.
QString megabytes(qint64 bytes);

// One line on standard error that rewrites itself, on a terminal only: what is written, of how
// much, how fast and how long it will still take. Called as the writers' progress (`stage` 0
// while the files are read, 1 while the image is written out); false stops them.
class ProgressLine {
  public:
    ProgressLine(qint64 readTotal, qint64 writeTotal);
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool operator()(int stage, qint64 done);
    void end();

  private:
    bool shown_;
    bool drawn_ = false;
    qint64 totals_[2];
    int stage_ = -1;
    qint64 stageStart_ = 0, lastDraw_ = -1000;
    QElapsedTimer clock_;
};

}  // namespace dravix::check
