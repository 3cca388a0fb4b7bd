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
 * of processor time (about 10 ms of start-up with the pieces inflated at once on a desktop's
 * processors): one way of starting is one to test, and a stick's file system does not always
 * tell that it is removable.
 *
 * Written in C against the C library and a static zlib alone: it must start on every desktop the
 * menu starts on, and stay small. Dynamic, so that the system's program loader can start it where
 * the medium keeps no executable bit (autorun.sh does so). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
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

/* One piece of the menu: its stream, inflated into its place in the memory file, on a thread of
 * its own. */
typedef struct {
    const unsigned char* in;
    size_t in_size;
    unsigned char* out;
    size_t out_size;
    const char* error; /* why it is damaged, or NULL */
    pthread_t thread;
    int threaded;
} Piece;

static void* inflate_piece(void* data) {
    Piece* p = data;
    z_stream z = {.next_in = (unsigned char*)p->in,
                  .avail_in = (uInt)p->in_size,
                  .next_out = p->out,
                  .avail_out = (uInt)p->out_size};
    if (inflateInit(&z) != Z_OK) {
        p->error = "out of memory";
        return NULL;
    }
    const int r = inflate(&z, Z_FINISH);
    if (r == Z_STREAM_END) /* its checksum (adler32) matched */
        p->error = z.avail_in > 0    ? "a stream ends before its size"
                   : z.avail_out > 0 ? "smaller than its header says"
                                     : NULL;
    else if (r == Z_BUF_ERROR)
        p->error =
            z.avail_in == 0 ? "a stream goes on past its size" : "larger than its header says";
    else
        p->error = z.msg ? z.msg : "not a zlib stream";
    inflateEnd(&z);
    return NULL;
}

/* The launcher's file as it is read, in order: the launcher itself (whose ELF header tells where
 * it ends), the header, the pieces, each inflated as soon as it is whole. */
typedef struct {
    const char* path;
    int out;
    unsigned char* file; /* all of it that is read so far */
    uint64_t size;       /* the file's, as the system tells it */
    uint64_t header_at;  /* where the header starts, once the ELF header is read; 0 before */
    PackedHeader header;
    int have_header;     /* the header, with every piece's size */
    unsigned char* menu; /* the memory file, mapped */
    Piece pieces[kPackedMaxPieces];
    uint64_t piece_end[kPackedMaxPieces]; /* where each piece's stream ends in the file */
    uint64_t started;                     /* pieces set going */
} Unpack;

__attribute__((noreturn)) static void damaged(const Unpack* u, const char* why) {
    fail("%s: the menu it carries is damaged (%s): copy it again", u->path, why);
}

/* The header once it is there: the pieces' places, checked against the file's size, and the
 * memory file made as large as the menu. */
static void read_header(Unpack* u) {
    const unsigned char* h = u->file + u->header_at;
    uint64_t end = u->header_at + packed_header_size(u->header.pieces);
    for (uint64_t i = 0; i < u->header.pieces; ++i) {
        const uint64_t n = packed_field(h + kPackedFixedHeader + 8 * i);
        if (n == 0 || n > PACKED_SIZE_LIMIT) damaged(u, "a stream's size is out of bounds");
        end += n;
        u->piece_end[i] = end;
    }
    if (end > u->size)
        fail("%s is cut short: %llu bytes of its %llu are there: copy it again", u->path,
             (unsigned long long)u->size, (unsigned long long)end);
    if (end < u->size) damaged(u, "the file goes on after the menu");
    if (ftruncate(u->out, (off_t)u->header.menu_size) != 0)
        fail("cannot make room for the menu in memory: %s", strerror(errno));
    u->menu = mmap(NULL, u->header.menu_size, PROT_READ | PROT_WRITE, MAP_SHARED, u->out, 0);
    if (u->menu == MAP_FAILED) fail("cannot make room for the menu in memory: %s", strerror(errno));
    u->have_header = 1;
}

/* What the first `got` bytes of the file let go on: the headers, and the pieces now whole. */
static void take(Unpack* u, uint64_t got) {
    if (u->header_at == 0) {
        if (got < sizeof(Elf64_Ehdr)) return;
        u->header_at = packed_header_offset(u->file, (size_t)got);
        if (u->header_at < sizeof(Elf64_Ehdr)) damaged(u, "its own ELF header is not whole");
    }
    if (u->header.pieces == 0) {
        if (got < u->header_at + kPackedFixedHeader) return;
        if (packed_read_header(u->file + u->header_at, &u->header) != 0)
            fail("%s carries no menu: what follows the launcher is not its header", u->path);
    }
    if (!u->have_header) {
        if (got < u->header_at + packed_header_size(u->header.pieces)) return;
        read_header(u);
    }
    while (u->started < u->header.pieces && got >= u->piece_end[u->started]) {
        const uint64_t i = u->started++;
        Piece* p = &u->pieces[i];
        const uint64_t from =
            i == 0 ? u->header_at + packed_header_size(u->header.pieces) : u->piece_end[i - 1];
        p->in = u->file + from;
        p->in_size = (size_t)(u->piece_end[i] - from);
        p->out = u->menu + i * u->header.piece_size;
        p->out_size =
            (size_t)(i + 1 < u->header.pieces ? u->header.piece_size
                                              : u->header.menu_size - i * u->header.piece_size);
        /* Where no thread can be had, the piece is inflated here. */
        p->threaded = pthread_create(&p->thread, NULL, inflate_piece, p) == 0;
        if (!p->threaded) inflate_piece(p);
    }
}

/* Reads the whole file from the start, in order, and inflates the menu into `out`: the menu is
 * whole when this returns, with its size. */
static uint64_t unpack(const char* path, int out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open %s: %s", path, strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) fail("cannot read %s: %s", path, strerror(errno));
    if (st.st_size <= 0 || (uint64_t)st.st_size > 2 * PACKED_SIZE_LIMIT)
        fail("%s carries no menu: it is %lld bytes long", path, (long long)st.st_size);
    /* Each read brings in what it asks and no more: the system's read-ahead only adds seeks
     * where the loader has faulted in pages of the launcher already. The chunks are large
     * enough that the transfer still streams. */
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    Unpack u = {.path = path, .out = out, .size = (uint64_t)st.st_size};
    /* One byte more than its size, to see a file that grew. */
    u.file = malloc(u.size + 1);
    if (!u.file) fail("out of memory");
    uint64_t got = 0;
    for (;;) {
        const size_t want = u.size + 1 - got < kChunk ? (size_t)(u.size + 1 - got) : kChunk;
        const ssize_t n = read(fd, u.file + got, want);
        if (n < 0 && errno == EINTR) continue;
        /* A failed read is a medium that failed, never a shorter file. */
        if (n < 0) fail("cannot read %s: %s", path, strerror(errno));
        if (n == 0) break;
        got += (uint64_t)n;
        if (got > u.size) fail("%s changed while it was read: start it again", path);
        take(&u, got);
    }
    close(fd);
    if (got < u.size)
        fail("%s ends after %llu of its %llu bytes: copy it again", path, (unsigned long long)got,
             (unsigned long long)u.size);
    if (!u.have_header) {
        if (got <= u.header_at)
            fail(
                "%s carries no menu: it ends where the launcher does (was it stripped or cut "
                "short?)",
                path);
        fail("%s carries no menu: it is cut short in the menu's header", path);
    }
    for (uint64_t i = 0; i < u.started; ++i)
        if (u.pieces[i].threaded) pthread_join(u.pieces[i].thread, NULL);
    for (uint64_t i = 0; i < u.started; ++i)
        if (u.pieces[i].error) damaged(&u, u.pieces[i].error);
    munmap(u.menu, u.header.menu_size);
    free(u.file);
    return u.header.menu_size;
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
static void start_from_temporary(const char* folder, int menu, uint64_t size, char** argv,
                                 char** env) {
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
