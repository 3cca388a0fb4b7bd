/* The Linux menu as the disc carries it: a small launcher (Launcher.c), then, where the launcher's
 * own ELF file ends (rounded up to 16 bytes), a header, then the menu in pieces of one size (the
 * last one shorter), each one zlib stream, one after another, and nothing after them. Pieces, so
 * that they inflate at once on as many processors as there are: one stream of the whole menu
 * took 30 ms of one processor at every start from a local disk.
 *
 * The header, little-endian: the magic (8 bytes), the menu's size, the size of a piece, the
 * number of pieces (8 bytes each), then each piece's stream size (8 bytes each). Where the
 * launcher's file ends is told by its own ELF header (the section header table is the last thing
 * the linker and strip write), so that the launcher finds the header in the first bytes it reads
 * of itself, with no seek to the end of the file.
 *
 * Shared by the launcher and the build's packing tool (Pack.c), both x86-64 Linux programs. */
#pragma once

#include <elf.h>
#include <stdint.h>
#include <string.h>

#define PACKED_MAGIC "DRVXPAK1"
enum { kPackedMagicSize = 8, kPackedFixedHeader = 32, kPackedMaxPieces = 64 };

/* No size may be larger: the menu is some 10 MB, and a damaged header must not make the launcher
 * write gigabytes into memory. */
#define PACKED_SIZE_LIMIT ((uint64_t)256 << 20)

typedef struct {
    uint64_t menu_size;  /* once inflated */
    uint64_t piece_size; /* of each piece, once inflated, but the last */
    uint64_t pieces;
} PackedHeader;

/* Where the header starts, from the first bytes of the launcher's file (its ELF header); 0 when
 * they are no 64-bit little-endian ELF header or tell of a file larger than any launcher. */
static inline uint64_t packed_header_offset(const unsigned char* file_start, size_t size) {
    Elf64_Ehdr eh;
    if (size < sizeof eh) return 0;
    memcpy(&eh, file_start, sizeof eh);
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shoff == 0 || eh.e_shoff > PACKED_SIZE_LIMIT)
        return 0;
    return (eh.e_shoff + (uint64_t)eh.e_shentsize * eh.e_shnum + 15) & ~(uint64_t)15;
}

static inline uint64_t packed_field(const unsigned char* at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

static inline void packed_put_field(unsigned char* at, uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) at[i] = (unsigned char)v;
}

/* The header's length for its number of pieces. */
static inline uint64_t packed_header_size(uint64_t pieces) {
    return kPackedFixedHeader + 8 * pieces;
}

/* 0 when the header's first bytes (kPackedFixedHeader) are a header whose sizes lie within the
 * limits and agree with each other. */
static inline int packed_read_header(const unsigned char* h, PackedHeader* out) {
    if (memcmp(h, PACKED_MAGIC, kPackedMagicSize) != 0) return -1;
    out->menu_size = packed_field(h + 8);
    out->piece_size = packed_field(h + 16);
    out->pieces = packed_field(h + 24);
    if (out->menu_size == 0 || out->menu_size > PACKED_SIZE_LIMIT || out->piece_size == 0 ||
        out->pieces == 0 || out->pieces > kPackedMaxPieces)
        return -1;
    return (out->menu_size + out->piece_size - 1) / out->piece_size == out->pieces ? 0 : -1;
}

static inline void packed_write_header(unsigned char* h, const PackedHeader* in) {
    memcpy(h, PACKED_MAGIC, kPackedMagicSize);
    packed_put_field(h + 8, in->menu_size);
    packed_put_field(h + 16, in->piece_size);
    packed_put_field(h + 24, in->pieces);
}
