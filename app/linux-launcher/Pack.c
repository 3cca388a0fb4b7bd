/* The build's packing tool: writes the disc's dravixcd, the launcher with the menu packed behind
 * it (PackedMenu.h), deflated at zlib's highest level: it is made once and read off a disc at
 * every start.
 *
 *   dravixcd-pack LAUNCHER PROGRAM OUTPUT
 *
 * The output is written beside its name and renamed into place, executable. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

#include "PackedMenu.h"

__attribute__((noreturn, format(printf, 1, 2))) static void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fputs("dravixcd-pack: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

/* The whole file, and its size. */
static unsigned char* read_file(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) fail("cannot open %s: %s", path, strerror(errno));
    size_t capacity = 1 << 20, n = 0;
    unsigned char* data = malloc(capacity);
    for (;;) {
        if (!data) fail("out of memory");
        n += fread(data + n, 1, capacity - n, f);
        if (n < capacity) break;
        capacity *= 2;
        data = realloc(data, capacity);
    }
    if (ferror(f)) fail("cannot read %s: %s", path, strerror(errno));
    fclose(f);
    *size = n;
    return data;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fputs("usage: dravixcd-pack LAUNCHER PROGRAM OUTPUT\n", stderr);
        return 2;
    }
    size_t launcher_size, program_size;
    unsigned char* launcher = read_file(argv[1], &launcher_size);
    unsigned char* program = read_file(argv[2], &program_size);
    /* The launcher finds the header where its ELF header says its file ends: that must be
     * where it does end, or the launcher would look for the header in the wrong place. */
    const uint64_t header_at = packed_header_offset(launcher, launcher_size);
    if (header_at == 0 || launcher_size > header_at || header_at - launcher_size >= 16)
        fail("%s does not end with its section headers (%zu bytes, its headers say %llu): "
             "the launcher could not find what is packed behind it",
             argv[1], launcher_size, (unsigned long long)header_at);
    if (program_size == 0 || program_size > PACKED_SIZE_LIMIT)
        fail("%s: %zu bytes, more than a packed menu may hold", argv[2], program_size);

    uLongf packed_size = compressBound(program_size);
    unsigned char* packed = malloc(packed_size);
    if (!packed) fail("out of memory");
    const int r = compress2(packed, &packed_size, program, program_size, Z_BEST_COMPRESSION);
    if (r != Z_OK) fail("zlib could not compress %s (%d)", argv[2], r);

    unsigned char header[kPackedHeaderSize];
    packed_write_header(header, &(PackedHeader){.packed_size = packed_size, .menu_size = program_size});
    static const unsigned char padding[16];
    char* temp;
    if (asprintf(&temp, "%s.new", argv[3]) < 0) fail("out of memory");
    FILE* out = fopen(temp, "wb");
    if (!out) fail("cannot write %s: %s", temp, strerror(errno));
    const int written =
        fwrite(launcher, 1, launcher_size, out) == launcher_size &&
        fwrite(padding, 1, header_at - launcher_size, out) == header_at - launcher_size &&
        fwrite(header, 1, sizeof header, out) == sizeof header &&
        fwrite(packed, 1, packed_size, out) == packed_size;
    if (fclose(out) != 0 || !written) fail("cannot write %s: %s", temp, strerror(errno));
    if (chmod(temp, 0755) != 0 || rename(temp, argv[3]) != 0)
        fail("cannot put %s in place: %s", argv[3], strerror(errno));
    printf("dravixcd-pack: %s: %zu bytes (the menu %zu, packed %lu, the launcher %zu)\n", argv[3],
           (size_t)header_at + sizeof header + packed_size, program_size, (unsigned long)packed_size,
           launcher_size);
    return 0;
}
