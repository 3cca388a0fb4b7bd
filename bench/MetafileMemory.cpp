// Peak memory of the worst metafile the picture reader accepts, read by three reading threads
// at once as the menu's picture reader may: a WMF of the most records kept (the smallest
// records, so the table of records weighs most against the file's bytes). Reports the resident
// set before and at its peak, and what the three pictures hold by their own count (heldBytes,
// which the reader's memory budget adds up), in kB.
//
//   bench_metafile_memory
#include <QTemporaryDir>
#include <QFile>
#include <cstdio>
#include <thread>
#include <vector>

#include "Child.h"
#include "catalogue/PictureReader.h"
#include "common/Picture.h"
#include "common/metafile/MetafileImpl.h"
#include "platform/NativePath.h"

using bench::child::report;
using bench::child::statusKb;

namespace {

// META_HEADER, then records - 1 META_SAVEDC records (6 bytes each) and META_EOF.
QByteArray worstWmf(qint64 records) {
    QByteArray out;
    const auto u16 = [&out](uint16_t v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(uint16_t(v & 0xffff));
        u16(uint16_t(v >> 16));
    };
    out.reserve(qsizetype(18 + records * 6));
    u16(1), u16(9), u16(0x0300), u32(uint32_t(9 + records * 3)), u16(0), u32(3), u16(0);
    for (qint64 i = 0; i + 1 < records; ++i) u32(3), u16(0x001E);
    u32(3), u16(0x0000);
    return out;
}

}  // namespace

int main(int, char**) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("worst.wmf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(worstWmf(dravix::metafile::kMaxRecords)) < 0)
            return 1;
    }
    report("file_bytes", QFile(path).size());
    report("rss_start_kb", statusKb("VmRSS"));
    const QString cataloguePath = dravix::platform::catalogueFormOf(path);
    std::vector<dravix::Result<dravix::Picture>> read(
        dravix::kPictureReadingThreads, dravix::Error{});
    std::vector<std::thread> readers;
    for (int i = 0; i < dravix::kPictureReadingThreads; ++i)
        readers.emplace_back([&, i] { read[size_t(i)] = dravix::loadPicture(cataloguePath); });
    for (std::thread& t : readers) t.join();
    qint64 held = 0;
    int loaded = 0;
    for (const auto& r : read) {
        if (!r) continue;
        ++loaded;
        held += r->heldBytes();
    }
    report("loaded", loaded);
    report("held_kb", held / 1024);
    report("rss_held_kb", statusKb("VmRSS"));
    report("hwm_kb", statusKb("VmHWM"));
    bench::child::reportDone();
    return 0;
}
