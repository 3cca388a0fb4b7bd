/* The build's packing tool: writes the disc's dravixcd, the launcher with the menu packed behind
 * it (PackedMenu.h), deflated at zlib's highest level: it is made once and read off a disc at
 * every start.
 *
 *   dravixcd-pack [--piece-size BYTES] LAUNCHER PROGRAM OUTPUT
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
    /* Pieces of 1 MiB: the menu's nine inflate at once on a desktop's processors, and each
     * stream's loss of what came before it costs some 0.1 % of the size. */
    uint64_t piece_size = 1 << 20;
    if (argc == 6 && strcmp(argv[1], "--piece-size") == 0) {
        piece_size = strtoull(argv[2], NULL, 10);
        argv += 2;
        argc -= 2;
    }
    if (argc != 4 || piece_size == 0) {
        fputs("usage: dravixcd-pack [--piece-size BYTES] LAUNCHER PROGRAM OUTPUT\n", stderr);
        return 2;
    }
    size_t launcher_size, program_size;
    unsigned char* launcher = read_file(argv[1], &launcher_size);
    unsigned char* program = read_file(argv[2], &program_size);
    /* The launcher finds the header where its ELF header says its file ends: that must be
     * where it does end, or the launcher would look for the header in the wrong place. */
    const uint64_t header_at = packed_header_offset(launcher, launcher_size);
    if (header_at == 0 || launcher_size > header_at || header_at - launcher_size >= 16)
        fail(
            "%s does not end with its section headers (%zu bytes, its headers say %llu): "
            "the launcher could not find what is packed behind it",
            argv[1], launcher_size, (unsigned long long)header_at);
    const PackedHeader header = {.menu_size = program_size,
                                 .piece_size = piece_size,
                                 .pieces = (program_size + piece_size - 1) / piece_size};
    if (program_size == 0 || program_size > PACKED_SIZE_LIMIT || header.pieces > kPackedMaxPieces)
        fail("%s: %zu bytes in %llu pieces, more than a packed menu may hold", argv[2],
             program_size, (unsigned long long)header.pieces);

    const size_t header_size = (size_t)packed_header_size(header.pieces);
    unsigned char* head = calloc(1, header_size);
    unsigned char* packed = malloc(compressBound(piece_size) * header.pieces);
    if (!head || !packed) fail("out of memory");
    packed_write_header(head, &header);
    size_t packed_size = 0;
    for (uint64_t i = 0; i < header.pieces; ++i) {
        const size_t from = (size_t)(i * piece_size);
        const size_t length =
            program_size - from < piece_size ? program_size - from : (size_t)piece_size;
        uLongf n = compressBound(length);
        const int r =
            compress2(packed + packed_size, &n, program + from, length, Z_BEST_COMPRESSION);
        if (r != Z_OK) fail("zlib could not compress %s (%d)", argv[2], r);
        packed_put_field(head + kPackedFixedHeader + 8 * i, n);
        packed_size += n;
    }

    static const unsigned char padding[16];
    char* temp;
    if (asprintf(&temp, "%s.new", argv[3]) < 0) fail("out of memory");
    FILE* out = fopen(temp, "wb");
    if (!out) fail("cannot write %s: %s", temp, strerror(errno));
    const int written =
        fwrite(launcher, 1, launcher_size, out) == launcher_size &&
        fwrite(padding, 1, header_at - launcher_size, out) == header_at - launcher_size &&
        fwrite(head, 1, header_size, out) == header_size &&
        fwrite(packed, 1, packed_size, out) == packed_size;
    if (fclose(out) != 0 || !written) fail("cannot write %s: %s", temp, strerror(errno));
    if (chmod(temp, 0755) != 0 || rename(temp, argv[3]) != 0)
        fail("cannot put %s in place: %s", argv[3], strerror(errno));
    printf(
        "dravixcd-pack: %s: %llu bytes (the menu %zu, packed %zu in %llu pieces, the launcher "
        "%zu)\n",
        argv[3], (unsigned long long)(header_at + header_size + packed_size), program_size,
        packed_size, (unsigned long long)header.pieces, launcher_size);
    return 0;
}
