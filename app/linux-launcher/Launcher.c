/* The disc's dravixcd on Linux: this launcher, with the menu packed behind it (PackedMenu.h).
 *
 * The menu is a 9 MB static program. Started from a CD it came off the drive in pieces: the
 * program loader and the C library brought in its pages at random places, a seek each, before it
 * could copy itself into memory (which it does to be safe to eject), and then it read the 9 MB
 * through. This launcher is small, so that little of it is faulted in; it reads its own file once,
 * from the start, in order, inflates the menu (some 4 MB on the disc) into a memory file and
 * starts it from there, in this process's place. The menu then sees itself running from a copy
 * in memory and reads nothing of itself off the medium.
 *
 * It does so wherever it is started, also from a local disk, where the inflating costs some 30 ms
 * of processor time: one way of starting is one to test, and a stick's file system does not
 * always tell that it is removable.
 *
 * Written in C against the C library and a static zlib alone: it must start on every desktop the
 * menu starts on, and stay small. Dynamic, so that the system's program loader can start it where
 * the medium keeps no executable bit (autorun.sh does so). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>
#include <zlib.h>

#include "PackedMenu.h"

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U /* Linux 6.3's, for older headers */
#endif

extern char** environ;

/* Told by whoever starts the menu (autorun.sh, which may start it through the program loader), or
 * else by this launcher: the menu's copy in memory cannot see its folder. */
static const char kAppFolder[] = "DRAVIXCD_APP_FOLDER";

enum { kChunk = 1024 * 1024 };

/* One line on standard error, exit status 1: nothing of the menu has run. */
__attribute__((noreturn, format(printf, 1, 2))) static void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fputs("dravixcd: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

/* The program loader this program names (PT_INTERP), as it is mapped. */
static int interpreter_of(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *(const char**)data = (const char*)(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    return 1; /* the program itself comes first */
}

/* This launcher's own file, however it was started. Started through the system's program loader
 * (a medium without executable bits), the process's executable is the loader, and the launcher
 * is the file the loader was given, which it passes on as the first argument. */
static char* own_file(char** argv) {
    char* exe = realpath("/proc/self/exe", NULL);
    const char* interpreter = NULL;
    dl_iterate_phdr(interpreter_of, &interpreter);
    char* loader = interpreter ? realpath(interpreter, NULL) : NULL;
    const int through_loader = exe && loader && strcmp(exe, loader) == 0;
    free(loader);
    /* Without /proc (a bare chroot), a path it was started by is the best guess there is. */
    if (argv[0] && (through_loader || (!exe && strchr(argv[0], '/')))) {
        free(exe);
        exe = realpath(argv[0], NULL);
    }
    return exe;
}

/* The environment the menu gets: this one, with the application folder: the one given, or the
 * launcher's own folder (the menu removes it again before it starts anything). */
static char** menu_environment(const char* self) {
    const size_t name_length = sizeof kAppFolder - 1;
    const char* given = getenv(kAppFolder);
    size_t count = 0;
    while (environ && environ[count]) ++count;
    char** env = calloc(count + 2, sizeof *env);
    if (!env) fail("out of memory");
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        if (strncmp(environ[i], kAppFolder, name_length) != 0 || environ[i][name_length] != '=')
            env[n++] = environ[i];
    char* folder;
    if (given && *given) {
        if (asprintf(&folder, "%s=%s", kAppFolder, given) < 0) fail("out of memory");
    } else {
        const char* slash = strrchr(self, '/');
        const int length = slash == self ? 1 : (int)(slash - self);
        if (asprintf(&folder, "%s=%.*s", kAppFolder, length, self) < 0) fail("out of memory");
    }
    env[n++] = folder;
    env[n] = NULL;
    return env;
}

static void write_all(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t w = write(fd, data, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail("cannot write the menu into memory: %s", strerror(w < 0 ? errno : ENOSPC));
        data += w;
        size -= (size_t)w;
    }
}

/* The launcher's file as it is read, in order: the launcher itself (whose ELF header tells where
 * it ends), the header, the stream inflated into `out`. */
typedef struct {
    const char* path;
    int out;
    uint64_t at;        /* bytes of the file taken so far */
    uint64_t header_at; /* where the header starts, once the ELF header is read */
    unsigned char head[sizeof(Elf64_Ehdr) > kPackedHeaderSize ? sizeof(Elf64_Ehdr) : kPackedHeaderSize];
    PackedHeader header;
    uint64_t stream_in, menu_out;
    int stream_ended;
    z_stream z;
    unsigned char* buffer;
} Unpack;

static void damaged(const Unpack* u, const char* why) {
    fail("%s: the menu it carries is damaged (%s): copy it again", u->path, why);
}

static void inflate_piece(Unpack* u, const unsigned char* data, size_t size) {
    u->z.next_in = (unsigned char*)data;
    u->z.avail_in = (uInt)size;
    do {
        u->z.next_out = u->buffer;
        u->z.avail_out = kChunk;
        const int r = inflate(&u->z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
            damaged(u, u->z.msg ? u->z.msg : "not a zlib stream");
        const size_t got = kChunk - u->z.avail_out;
        if (got > u->header.menu_size - u->menu_out) damaged(u, "larger than its header says");
        write_all(u->out, u->buffer, got);
        u->menu_out += got;
        if (r == Z_STREAM_END) {  /* its checksum (adler32) matched */
            u->stream_ended = 1;
            break;
        }
    } while (u->z.avail_in > 0 || u->z.avail_out == 0);
    u->stream_in += size;
    if (u->stream_ended && (u->z.avail_in > 0 || u->stream_in != u->header.packed_size))
        damaged(u, "its stream ends before its header says");
    if (!u->stream_ended && u->stream_in == u->header.packed_size)
        damaged(u, "its stream goes on past its header's size");
    if (u->stream_ended && u->menu_out != u->header.menu_size)
        damaged(u, "smaller than its header says");
}

/* Takes the next piece of the file, in order. */
static void take(Unpack* u, const unsigned char* data, size_t size) {
    while (size > 0) {
        size_t n;
        if (u->at < sizeof(Elf64_Ehdr)) {
            n = sizeof(Elf64_Ehdr) - (size_t)u->at;
            n = n < size ? n : size;
            memcpy(u->head + u->at, data, n);
            if (u->at + n == sizeof(Elf64_Ehdr)) {
                u->header_at = packed_header_offset(u->head, sizeof(Elf64_Ehdr));
                if (u->header_at < sizeof(Elf64_Ehdr)) damaged(u, "its own ELF header is not whole");
            }
        } else if (u->at < u->header_at) {
            n = u->header_at - u->at < size ? (size_t)(u->header_at - u->at) : size;
        } else if (u->at < u->header_at + kPackedHeaderSize) {
            const size_t done = (size_t)(u->at - u->header_at);
            n = kPackedHeaderSize - done < size ? kPackedHeaderSize - done : size;
            memcpy(u->head + done, data, n);
            if (done + n == kPackedHeaderSize && packed_read_header(u->head, &u->header) != 0)
                fail("%s carries no menu: what follows the launcher is not its header", u->path);
        } else if (!u->stream_ended) {
            n = u->header.packed_size - u->stream_in < size ? (size_t)(u->header.packed_size - u->stream_in)
                                                            : size;
            inflate_piece(u, data, n);
        } else {
            damaged(u, "the file goes on after the menu");
        }
        u->at += n;
        data += n;
        size -= n;
    }
}

/* Reads the whole file from the start, in order, into `out`: the menu is whole when this
 * returns, with its size. */
static uint64_t unpack(const char* path, int out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open %s: %s", path, strerror(errno));
    /* Each read brings in what it asks and no more: the system's read-ahead only adds seeks
     * where the loader has faulted in pages of the launcher already. The chunks are large
     * enough that the transfer still streams. */
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    Unpack u = {.path = path, .out = out};
    unsigned char* chunk = malloc(kChunk);
    u.buffer = malloc(kChunk);
    if (!chunk || !u.buffer || inflateInit(&u.z) != Z_OK) fail("out of memory");
    for (;;) {
        const ssize_t n = read(fd, chunk, kChunk);
        if (n < 0 && errno == EINTR) continue;
        /* A failed read is a medium that failed, never a shorter file. */
        if (n < 0) fail("cannot read %s: %s", path, strerror(errno));
        if (n == 0) break;
        take(&u, chunk, (size_t)n);
    }
    close(fd);
    if (!u.stream_ended) {
        if (u.at <= u.header_at)
            fail("%s carries no menu: it ends where the launcher does (was it stripped or cut short?)",
                 path);
        if (u.at < u.header_at + kPackedHeaderSize)
            fail("%s carries no menu: it is cut short in the menu's header", path);
        fail("%s is cut short: %llu bytes of the menu's %llu are there: copy it again", path,
             (unsigned long long)u.stream_in, (unsigned long long)u.header.packed_size);
    }
    inflateEnd(&u.z);
    free(chunk);
    free(u.buffer);
    return u.menu_out;
}

/* A memory file for the menu. Older kernels do not know MFD_EXEC; where memory files may not be
 * executed (vm.memfd_noexec=2 refuses the flag), one still holds the menu until it is copied into
 * a temporary file. */
static int memory_file(void) {
    int fd = memfd_create("dravixcd", MFD_CLOEXEC | MFD_EXEC);
    if (fd < 0 && (errno == EINVAL || errno == EACCES)) fd = memfd_create("dravixcd", MFD_CLOEXEC);
    if (fd < 0) fail("cannot make a file in memory for the menu: %s", strerror(errno));
    return fd;
}

/* Starts the menu from an unnamed temporary file in `folder`, a copy of `menu`: nothing stays
 * behind, whatever happens. Returns only when it cannot. */
static void start_from_temporary(const char* folder, int menu, uint64_t size, char** argv, char** env) {
    if (!folder || !*folder) return;
    const int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0700);
    if (fd < 0) return;
    off_t from = 0;
    while ((uint64_t)from < size) {
        const ssize_t n = sendfile(fd, menu, &from, (size_t)(size - (uint64_t)from));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return;
        }
    }
    /* A file open for writing cannot be run (ETXTBSY): it is opened again to be read only. */
    char name[32];
    snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    const int run = open(name, O_RDONLY | O_CLOEXEC);
    close(fd);
    if (run < 0) return;
    fexecve(run, argv, env);
    close(run);
}

int main(int argc, char** argv) {
    (void)argc;
    char* self = own_file(argv);
    if (!self) fail("cannot tell where its own file is (%s)", strerror(errno));
    const int menu = memory_file();
    const uint64_t size = unpack(self, menu);
    char** env = menu_environment(self);
    fexecve(menu, argv, env);
    const int error = errno;
    /* Memory files may not be run here (vm.memfd_noexec=2): a temporary file, in memory where
     * the user has a folder there, in a folder that may hold programs. */
    const char* const folders[] = {getenv("XDG_RUNTIME_DIR"), "/dev/shm", "/tmp"};
    for (size_t i = 0; i < sizeof folders / sizeof *folders; ++i)
        start_from_temporary(folders[i], menu, size, argv, env);
    fail("cannot start the menu: %s", strerror(error));
}
