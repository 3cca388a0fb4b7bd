/* The Linux menu as the disc carries it: a small launcher (Launcher.c), then, where the launcher's
 * own ELF file ends (rounded up to 16 bytes), a header, then the menu as one zlib stream, and
 * nothing after it. The header is 24 bytes, little-endian: the magic, the stream's size, the
 * menu's size. Where the launcher's file ends is told by its own ELF header (the section header
 * table is the last thing the linker and strip write), so that the launcher finds the header in
 * the first bytes it reads of itself, with no seek to the end of the file.
 *
 * Shared by the launcher and the build's packing tool (Pack.c), both x86-64 Linux programs. */
#pragma once

#include <elf.h>
#include <stdint.h>
#include <string.h>

#define PACKED_MAGIC "DRVXPAK1"
enum { kPackedMagicSize = 8, kPackedHeaderSize = 24 };

/* Neither size may be larger: the menu is some 10 MB, and a damaged header must not make the
 * launcher write gigabytes into memory. */
#define PACKED_SIZE_LIMIT ((uint64_t)256 << 20)

typedef struct {
    uint64_t packed_size;  /* the zlib stream's bytes */
    uint64_t menu_size;    /* the menu's, once inflated */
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

/* 0 when the bytes are a header whose sizes lie within the limit. */
static inline int packed_read_header(const unsigned char h[kPackedHeaderSize], PackedHeader* out) {
    if (memcmp(h, PACKED_MAGIC, kPackedMagicSize) != 0) return -1;
    out->packed_size = packed_field(h + 8);
    out->menu_size = packed_field(h + 16);
    return out->packed_size == 0 || out->packed_size > PACKED_SIZE_LIMIT || out->menu_size == 0 ||
                   out->menu_size > PACKED_SIZE_LIMIT
               ? -1
               : 0;
}

static inline void packed_write_header(unsigned char h[kPackedHeaderSize], const PackedHeader* in) {
    memcpy(h, PACKED_MAGIC, kPackedMagicSize);
    packed_put_field(h + 8, in->packed_size);
    packed_put_field(h + 16, in->menu_size);
}
