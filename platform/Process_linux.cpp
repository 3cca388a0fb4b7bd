#include "platform/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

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

// Where the program's loadable part ends in its file, 0 when unknown.
off_t ownLoadableEnd() {
    off_t end = 0;
    dl_iterate_phdr(loadableEnd, &end);
    return end;
}

// Reads [0, end) of a file in order, 1 MB at a time, handing each piece to `use`; false on a
// failed read, or when the file ends early (a medium that went is not a shorter program), or
// when `use` refuses a piece.
template <typename Use>
bool readInOrder(int fd, off_t end, Use use) {
    constexpr size_t kChunk = 1024 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (off_t done = 0; done < end;) {
        const ssize_t n = ::read(fd, buffer.get(), size_t(std::min<off_t>(kChunk, end - done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !use(buffer.get(), size_t(n))) return false;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size) {
    for (size_t put = 0; put < size;) {
        const ssize_t w = ::write(fd, data + put, size - put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        put += size_t(w);
    }
    return true;
}

// The file systems of media that are taken away while in use: discs, FAT and exFAT sticks and
// cards, NTFS drives as the kernel or FUSE (ntfs-3g) mounts them, network shares, and FUSE
// (gvfs, fuseiso, sshfs), whose files go when the process behind them does.
bool removableFileSystem(long type) {
    switch (static_cast<unsigned long>(type)) {
    case 0x9660UL:      // ISO 9660
    case 0x15013346UL:  // UDF
    case 0x4d44UL:      // FAT (msdos, vfat)
    case 0x2011BAB0UL:  // exFAT
    case 0x7366746eUL:  // NTFS (ntfs3)
    case 0x5346544eUL:  // NTFS (the old driver)
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9p
    case 0x65735546UL:  // FUSE
        return true;
    default:
        return false;
    }
}

// A stick formatted as ext4 has a local file system on a device the kernel marks removable: the
// flag is on the whole disk, one folder above a partition's.
bool onRemovableDevice(dev_t dev) {
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(dev), minor(dev));
    char real[PATH_MAX];
    if (!::realpath(link, real)) return false;
    std::string folder = real;
    if (::access((folder + "/partition").c_str(), F_OK) == 0)
        folder = folder.substr(0, folder.rfind('/'));
    // Read without the C++ streams: this may run before the C++ library has set them up.
    const int fd = ::open((folder + "/removable").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char flag = 0;
    const bool removable = ::read(fd, &flag, 1) == 1 && flag == '1';
    ::close(fd);
    return removable;
}

// The application folder, told by whoever started the program: autorun.sh, which may start it
// through the system's program loader, or the program itself for its copy in memory.
constexpr const char* kAppFolder = "DRAVIXCD_APP_FOLDER";

#ifdef MFD_EXEC
constexpr unsigned kMfdExec = MFD_EXEC;
#else
constexpr unsigned kMfdExec = 0x0010U;  // Linux 6.3's MFD_EXEC, for older headers
#endif

std::string& givenFolder() {
    static std::string folder;
    return folder;
}

// This process is the copy in memory: its program is read already.
bool& runningFromCopy() {
    static bool copy = false;
    return copy;
}

// The program loader the program names (PT_INTERP), as it is mapped.
int interpreterOf(dl_phdr_info* info, size_t, void* data) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_INTERP)
            *static_cast<std::string*>(data) =
                reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
    }
    return 1;  // the program itself comes first
}

std::string realPath(const char* path) {
    char real[PATH_MAX];
    return path && ::realpath(path, real) ? std::string(real) : std::string();
}

// The program's own file, however it was started. Started through the system's program loader
// (as autorun.sh does where the medium keeps no executable bit), the process's executable is
// the loader, and the program is the file the loader was given, which it passes on as the
// program's first argument.
std::string& ownProgramFile() {
    static std::string file = realPath("/proc/self/exe");
    return file;
}

bool startedThroughLoader() {
    std::string interpreter;
    dl_iterate_phdr(interpreterOf, &interpreter);
    return !interpreter.empty() && realPath(interpreter.c_str()) == ownProgramFile();
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, std::max<size_t>(slash, 1));
}

}  // namespace

void runFromMemoryIfRemovable(char** argv, char** envp) {
    static bool ran = false;  // the program's first moment calls it, and main() again
    if (ran) return;
    ran = true;
    if (!envp) envp = environ;
    // Taken off the environment, so that nothing the menu starts inherits it. The environment
    // is the one given: before the C library has set itself up, getenv() and setenv() know
    // none.
    const size_t nameLength = std::strlen(kAppFolder);
    for (char** e = envp; e && *e; ++e) {
        if (std::strncmp(*e, kAppFolder, nameLength) != 0 || (*e)[nameLength] != '=') continue;
        givenFolder() = *e + nameLength + 1;
        for (char** rest = e; *rest; ++rest) rest[0] = rest[1];
        break;
    }
    char exe[PATH_MAX];
    const ssize_t exeLen = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (exeLen > 0 && std::strncmp(exe, "/memfd:", 7) == 0) {
        runningFromCopy() = true;
        // The copy: started from a descriptor, it would be named by its number in the process
        // list; it takes its program's name again.
        if (argv && argv[0]) {
            const char* slash = std::strrchr(argv[0], '/');
            ::prctl(PR_SET_NAME, slash ? slash + 1 : argv[0]);
        }
        return;
    }
    // Started through the program loader (a medium without executable bits), the process's
    // executable is the loader, and the reading helpers, which are this program started again
    // from it, would be the loader alone: the copy is started as a program of its own.
    const bool throughLoader = startedThroughLoader();
    if (throughLoader && argv && argv[0]) ownProgramFile() = realPath(argv[0]);
    const std::string self = ownProgramFile();
    if (self.empty()) return;
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct statfs fs {};
    struct stat st {};
    const off_t end = ownLoadableEnd();
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0 || end <= 0 || st.st_size < end ||
        !(throughLoader || removableFileSystem(long(fs.f_type)) || onRemovableDevice(st.st_dev))) {
        ::close(fd);
        return;
    }
    // Only the loadable part: the system starts a program from its headers and segments, and
    // the rest (symbols, debugging sections) would be read off the medium for nothing.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // Newer kernels may make memory files unexecutable unless asked (vm.memfd_noexec); older ones
    // do not know the flag.
    int copy = ::memfd_create("dravixcd", MFD_CLOEXEC | kMfdExec);
    if (copy < 0 && errno == EINVAL) copy = ::memfd_create("dravixcd", MFD_CLOEXEC);
    if (copy < 0) {
        ::close(fd);
        return;
    }
    const bool copied = readInOrder(
        fd, end, [copy](const char* data, size_t size) { return writeAll(copy, data, size); });
    ::close(fd);
    if (copied) {
        const std::string folder = std::string(kAppFolder) + '=' +
                                   (givenFolder().empty() ? folderOf(self) : givenFolder());
        std::vector<char*> env;
        for (char** e = envp; e && *e; ++e) env.push_back(*e);
        env.push_back(const_cast<char*>(folder.c_str()));
        env.push_back(nullptr);
        ::fexecve(copy, argv, env.data());  // returns only when the copy could not be started
    }
    ::close(copy);
}

std::string programFolder() {
    if (!givenFolder().empty()) return givenFolder();
    const std::string& self = ownProgramFile();
    return self.empty() ? std::string() : folderOf(self);
}

// Run from a disc, each stretch of the program is read when it first runs, a seek each: on a
// CD (80 ms a seek, 6 MB/s) the menu's megabyte came in 18 pieces, about 1.5 s of seeking before
// its window showed. Read through once, in order, it costs one seek and the transfer, and the
// pages are then in the system's cache when they are run. Read on the calling thread, since
// start-up needs them at once; from a local disk it is a copy out of the cache.
void readOwnProgramAhead() {
    if (runningFromCopy()) return;  // it is in memory, whole
    const off_t end = ownLoadableEnd();
    if (end <= 0) return;
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The system's read-ahead would run on past the end: a device may read ahead megabytes
    // (8 MB on some virtual disks), which here is the debugging sections, read off the medium
    // for nothing. Reading as if at random, each read brings in what it asks and no more; the
    // chunks are large enough that the transfer still streams.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    readInOrder(fd, end, [](const char*, size_t) { return true; });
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
