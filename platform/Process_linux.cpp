#include "platform/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace dravix::platform {

// _exit tells every thread of the process to end, but it cannot wake one that the medium holds
// in a read (a drive retrying a scratched sector waits where no signal reaches it): the process
// then lingers until that read returns. That is why the menu's own threads never read the medium
// once its window is up (FileFetch.h): the helpers wait there instead.
void endProcessNow(int status) {
    ::_exit(status);
}

namespace {

// Where the program's loadable part ends in its file: what start-up can touch. The rest (symbols,
// debugging sections) is never read.
int loadableEnd(dl_phdr_info* info, size_t, void* data) {
    auto* end = static_cast<off_t*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD) *end = std::max(*end, off_t(ph.p_offset + ph.p_filesz));
    }
    return 1;  // the program itself comes first; the libraries are not ours to read
}

}  // namespace

// Run from a disc, each stretch of the program is read when it first runs, a seek each: on a
// CD (80 ms a seek, 6 MB/s) the menu's megabyte came in 18 pieces, about 1.5 s of seeking before
// its window showed. Read through once, in order, it costs one seek and the transfer, and the
// pages are then in the system's cache when they are run. Read on the calling thread, since
// start-up needs them at once; from a local disk it is a copy out of the cache.
void readOwnProgramAhead() {
    off_t end = 0;
    dl_iterate_phdr(loadableEnd, &end);
    if (end <= 0) return;
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The system's read-ahead would run on past the end: a device may read ahead megabytes
    // (8 MB on some virtual disks), which here is the debugging sections, read off the medium
    // for nothing. Reading as if at random, each read brings in what it asks and no more; the
    // chunks are large enough that the transfer still streams.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    constexpr size_t kChunk = 1024 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (off_t done = 0; done < end;) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(std::min<off_t>(kChunk, end - done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
}

void keepPictureMemory() {
    // Blocks up to 4 MB (a picture of a large window, a JPEG file's bytes) come from the heap and
    // are reused; up to 8 MB let go at its top stay with the process instead of being handed
    // back and faulted in again. Larger blocks are still mapped for themselves.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

}  // namespace dravix::platform
