// The program reading itself through at start: afterwards every page of its loadable part is in
// the system's cache, and its debugging sections (most of a build with them) are left unread.
#include <gtest/gtest.h>

#include "platform/Process.h"

#ifdef __linux__
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#endif

namespace dravix::platform {
namespace {

#ifdef __linux__

// The end of the last loadable segment, read from the file's own program headers.
off_t loadableEndInFile(int fd) {
    Elf64_Ehdr eh{};
    if (::pread(fd, &eh, sizeof eh, 0) != ssize_t(sizeof eh)) return 0;
    off_t end = 0;
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph{};
        if (::pread(fd, &ph, sizeof ph, off_t(eh.e_phoff + size_t(i) * eh.e_phentsize)) !=
            ssize_t(sizeof ph))
            return 0;
        if (ph.p_type == PT_LOAD) end = std::max(end, off_t(ph.p_offset + ph.p_filesz));
    }
    return end;
}

// Which pages of the file are in the system's cache.
std::vector<unsigned char> residentPages(void* map, size_t size) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((size + page - 1) / page);
    if (::mincore(map, size, in.data()) != 0) in.clear();
    return in;
}

size_t countResident(const std::vector<unsigned char>& in, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < std::min(to, in.size()); ++i) n += in[i] & 1;
    return n;
}

TEST(ReadOwnProgramAhead, BringsInTheLoadablePartAndNoMore) {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st{};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const off_t end = loadableEndInFile(fd);
    ASSERT_GT(end, 0);
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t loadPages = (size_t(end) + page - 1) / page;
    const size_t allPages = (size_t(st.st_size) + page - 1) / page;

    // Out of the cache with what no process has mapped, as on a disc just put in. A program
    // just linked is still being written out, and a page not yet written cannot be dropped.
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(map, MAP_FAILED);
    const std::vector<unsigned char> before = residentPages(map, size_t(st.st_size));
    ASSERT_FALSE(before.empty());
    const size_t missingBefore = loadPages - countResident(before, 0, loadPages);
    if (missingBefore == 0) {
        ::munmap(map, size_t(st.st_size));
        ::close(fd);
        GTEST_SKIP() << "every page of the program is in use already: nothing to show";
    }

    readOwnProgramAhead();

    const std::vector<unsigned char> after = residentPages(map, size_t(st.st_size));
    EXPECT_EQ(countResident(after, 0, loadPages), loadPages)
        << missingBefore << " of " << loadPages << " loadable pages were out of the cache";
    // A build with debugging sections has megabytes of them after the loadable part; the
    // system's own read-ahead may take a little beyond what was asked, not the rest.
    constexpr size_t kSlack = 512 * 1024;
    const size_t beyond = loadPages + kSlack / page;
    if (allPages > beyond + 256) {
        // Counted against what was there before: pages the system could not drop (a build
        // still writing beside the test) are not the read-ahead's doing.
        const size_t residentAfter = countResident(after, beyond, allPages);
        const size_t residentBefore = countResident(before, beyond, allPages);
        const size_t broughtIn =
            residentAfter > residentBefore ? residentAfter - residentBefore : 0;
        EXPECT_LT(broughtIn, (allPages - beyond) / 2) << "the debugging sections were read too";
    }
    ::munmap(map, size_t(st.st_size));
    ::close(fd);
}

#endif

}  // namespace
}  // namespace dravix::platform
