/*
 * Makes the disc from a plan: makeDisc() has it built and checked, prints what was done and found,
 * and stops before writing if errors forbid it. Otherwise it hands the plan to writeImage() or
 * writeStick(), which write the same entries as one ISO file or as a folder. Both report progress
 * through a callback and ask writingInterrupted() afterwards, to tell a stop by the person from a
 * failure. They return the exit status, which makeDisc() may still raise to 1 when the disc was
 * written but problems were found.
 */
#include "tools/check/DiscImage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "common/Error.h"
#include "platform/Terminal.h"
#include "tools/check/DiscPlan.h"
#include "tools/check/FolderWriter.h"
#include "tools/check/IsoImage.h"
#include "tools/check/Listing.h"
#include "tools/check/ProgressLine.h"

namespace dravix::check {

namespace {

// Counts the files' contents alone, without what an image adds around them; it gives the progress
// line its scale.
qint64 totalSize(const std::vector<DiscEntry>& entries) {
    qint64 total = 0;
    for (const DiscEntry& e : entries) total += e.size;
    return total;
}

int writeStick(const DiscPlan& plan, const DiscOptions& o, QTextStream& out) {
    const QString base = QFileInfo(o.folder).absoluteFilePath();
    // The lambda ends the progress line's life before any message below is printed.
    Result<qint64> written = [&] {
        ProgressLine progress(totalSize(plan.entries), 0);
        return writeFolder(base, plan.entries,
                           [&progress](int stage, qint64 done) { return progress(stage, done); });
    }();
    // An interrupt also comes back as a failed write, so it is asked about first. One that arrives
    // after the folder is complete changes nothing: the files are reported as written.
    if (!written && writingInterrupted()) {
        out << "interrupted: no folder written (what was copied into "
            << QDir::toNativeSeparators(base) << " is taken away again)\n";
        return 1;
    }
    if (!written) {
        out << "the folder " << QDir::toNativeSeparators(base)
            << " is not complete: " << written.error().message << "\n";
        return 1;
    }
    out << "wrote " << QDir::toNativeSeparators(base)
        << ": the disc's files for a USB stick. Windows no longer starts programs from a USB "
           "stick by itself: tell the person to open the stick and double-click "
        << (plan.menuRel.isEmpty() ? QStringLiteral("the menu") : windowsForm(plan.menuRel))
        << "\n";
    return 0;
}

// Written under another name and renamed when whole: an image under the final name is always a
// complete one.
int writeImage(const DiscPlan& plan, const DiscOptions& o, QTextStream& out) {
    const QFileInfo target(o.image);
    // It lies in the target's own folder, so the renaming stays within one file system and copies
    // nothing. For "disc.iso" the name is like "disc.iso.aB3xYz.part". Until auto-removal is
    // switched off at the end, every return deletes the file.
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                        QStringLiteral(".XXXXXX.part"));
    if (!part.open()) {
        out << "cannot write in " << QDir::toNativeSeparators(target.absolutePath()) << ": "
            << part.errorString() << "\n";
        return 1;
    }
    IsoSettings settings;
    // The disc's name may hold characters that a volume label cannot, so it is reduced to an
    // allowed one here.
    settings.volumeId = volumeLabel(discLabel(plan, o)).label;
    settings.time = fixedTime(plan);
    settings.level3 = plan.level3;
    const Result<qint64> size = [&] {
        ProgressLine progress(totalSize(plan.entries), estimateIsoSize(plan.entries));
        return writeIso(part, plan.entries, settings,
                        [&progress](int stage, qint64 done) { return progress(stage, done); });
    }();
    const QString name = QDir::toNativeSeparators(target.absoluteFilePath());
    // Ctrl+C as the last bytes went out stops it too: the person asked for no image.
    if (!size || writingInterrupted()) {
        // The interrupt is tested first because `size` may hold a value here, and then there is no
        // error to read.
        out << (writingInterrupted() ? QStringLiteral("interrupted") : size.error().message)
            << ": no image written\n";
        return 1;
    }
    // Compared after writing, when the exact size is known; an image of exactly the capacity fits.
    // A capacity of 0 or less means no limit, and --force skips the test.
    const qint64 capacity = capacityOf(o.medium);
    if (capacity > 0 && *size > capacity && !o.force) {
        out << name << ": error: the image is " << countOf(*size, "byte", "bytes") << ", more than "
            << mediumName(o.medium) << " holds (" << countOf(capacity, "byte", "bytes")
            << "): no image written; take a larger medium (--medium)\n";
        return 1;
    }
    // close() writes out what is still buffered, so it comes before the renaming.
    part.close();
    // A temporary file is private to its maker; the image is for others to read.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // The renaming does not replace an existing file, so an earlier image has to go first. This
    // comes after the interrupt and size checks: when those refuse, the earlier image is still
    // there.
    QFile::remove(target.absoluteFilePath());
    if (!part.rename(target.absoluteFilePath())) {
        out << "cannot name the image " << name << ": " << part.errorString() << "\n";
        return 1;
    }
    // After the renaming the object stands for the final file, and its destructor would delete the
    // finished image.
    part.setAutoRemove(false);
    out << "wrote " << name << ": " << countOf(*size, "byte", "bytes")
        << ", ISO 9660 with Joliet and Rock Ridge, for " << mediumName(o.medium) << "\n";
    return 0;
}

}  // namespace

int makeDisc(const DiscOptions& options, QTextStream& out, QTextStream& err) {
    // The image's dates are the files' own, written the same wherever it is made.
    platform::useUtcAsLocalTime();
    // A plan that cannot even be started counts as bad usage: it goes to `err` with status 2,
    // while everything found later goes to `out` with status 1.
    Result<DiscPlan> started = startPlan(options);
    if (!started) {
        err << "dravixcd-check: " << started.error().message << "\n";
        return 2;
    }
    DiscPlan& plan = *started;
    // Must come before the loops below, which print what it adds to the plan.
    completePlan(plan, options);
    for (const QString& line : plan.done) out << line << "\n";
    for (Diagnostic d : plan.diagnostics) {
        // The plan keeps the files as Qt names them; the author reads them as the system does.
        d.file = QDir::toNativeSeparators(d.file);
        out << d.format() << "\n";
    }
    const int errors = plan.errorCount();
    // --force overrides errors, but not a scan that stopped; in that case the message does not
    // offer --force either.
    if (errors > 0 && (!options.force || plan.scanStopped)) {
        out << "no " << (options.image.isEmpty() ? "folder" : "image")
            << " written: " << countOf(errors, "error", "errors")
            << (plan.scanStopped ? QString() : QStringLiteral(" (--force writes it anyway)"))
            << "\n";
        return 1;
    }
    // Writing can take long; the lines so far should be visible before it starts.
    out.flush();
    int status = 0;
    {
        // Lives for this block only, so the special handling of an interrupt covers the writing
        // and ends with it.
        const InterruptsStopWriting interrupts;
        // The option table lets --image and --folder not be given together, so an empty folder
        // means an image.
        status = options.folder.isEmpty() ? writeImage(plan, options, out)
                                          : writeStick(plan, options, out);
    }
    if (status != 0) return status;
    // The disc is written by now, yet one warning in the plan, or an error from the catalogue
    // check, still makes the status 1.
    return plan.diagnostics.empty() && options.catalogueErrors == 0 ? 0 : 1;
}

}  // namespace dravix::check
