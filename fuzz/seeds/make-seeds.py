#!/usr/bin/env python3
"""Writes our own small fuzz seeds into fuzz/seeds/<reader>/.

Each seed is a tiny, valid (or deliberately odd) file that reaches one feature of its reader,
so that the fuzzer starts from every branch we know of. The JPEG seeds come from ImageMagick's
encoder ("convert"); everything else is written byte by byte here. Run it again after a change;
the output is committed.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(reader, name, data):
    folder = os.path.join(HERE, reader)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def crlf(text):
    return text.replace("\n", "\r\n").encode("cp1250")


# --- INI and catalogue -----------------------------------------------------------------------

CATALOGUE = """; a small disc
[Disk]
Naziv=Primjer

[Grupa]
Igre=
!Podgrupa=
.PicPath=\\banner.bmp

[Igre]
.PicPath=\\banner.bmp
Slagalica=
Šah=
!Posebno=

[!Podgrupa]
.PicPath=\\banner.bmp
Dokumenti=
!Dublje=

[!Dublje]
Igre=
!Podgrupa=

[Dokumenti]
Upute=

[Slagalica]
Naslov=Slagalica & "kocke"
Ocjena=5
Opis=Prvi red.<BR>Drugi red.<br>isti red
CMDPath=\\setup.exe
CMDParam=\\Slike\\a.bmp
PicPath=\\Slike\\a.bmp

[Šah]
Naslov='Šah'
CMDPath=\\SETUP.EXE
PicPath=\\Slike\\nema.jpg

[Upute]
Naslov=Upute
CMDParam=\\upute.txt
PicPath=\\Slike\\A.BMP
"""

INI_ODD = """key before any section=1
[ Prazno ]
; comment
# not a comment=yes
[Ključevi]
a=1
A=2
 b = " quoted "
c='single'
d="unbalanced
=no name
no equals sign
[unclosed
[x]y]
name=value ] [
[ključevi]
later=duplicate section is not seen
"""


def ini_seeds():
    for reader in ("ini", "catalogue"):
        write(reader, "catalogue.inf", crlf(CATALOGUE))
        write(reader, "odd-syntax.inf", crlf(INI_ODD))
        write(reader, "utf8-bom.inf", b"\xef\xbb\xbf" + CATALOGUE.encode("utf-8"))
        write(reader, "utf16-bom.inf", b"\xff\xfe" + CATALOGUE.replace("\n", "\r\n").encode("utf-16-le"))
        write(reader, "utf16-no-bom.inf", "[Grupa]\r\nA=\r\n".encode("utf-16-le"))
        write(reader, "nul-and-cr.inf", b"[Grupa]\rA=\x00B=\r\n[A]\r\nItem=\x00hidden\n[Item]\nNaslov=x" + b"y" * 2100)
    write("catalogue", "loop.inf", crlf("[Grupa]\n!A=\n[!A]\n!B=\n[!B]\n!A=\nG=\n[G]\nI=\n[I]\nNaslov=i\n"))
    write("catalogue", "deep.inf", crlf("[Grupa]\n!S0=\n" + "".join(
        "[!S%d]\n!S%d=\n" % (i, i + 1) for i in range(70))))


def skin_seeds():
    for i, value in enumerate([b"0", b"-2147483648", b"2147483647", b"$FFFFFFFF", b"0x7f", b"X10",
                               b"  +42", b"True", b"fAlSe", b"0.0", b"-1e3", b"1e-999", b"0,5",
                               b"1.5e", b"nan", b"inf", b"\xc2\xa0 1"]):
        # The first byte picks the user's locale: C, Croatian, German, English.
        write("skinvalues", "value-%02d" % i, bytes([i % 4]) + value)


# --- BMP and ICO -------------------------------------------------------------------------------

def bmp_info(width, height, bpp, compression=0, colours=0, image=b"", masks=b"", palette=b"",
             header_size=40):
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bpp, compression,
                       len(image), 2835, 2835, colours, 0)
    if header_size > 40:
        info += masks.ljust(header_size - 40, b"\0")
        masks = b""
    return info + masks + palette


def bmp_file(info_and_palette, image):
    offset = 14 + len(info_and_palette)
    return b"BM" + struct.pack("<IHHI", offset + len(image), 0, 0, offset) + info_and_palette + image


def rows(width, height, bpp, pixel):
    stride = (width * bpp + 31) // 32 * 4
    out = b""
    for y in range(height):
        row = b"".join(pixel(x, y) for x in range(width))
        out += row.ljust(stride, b"\0")
    return out


def gray_palette(n):
    return b"".join(struct.pack("<BBBB", i * 255 // max(1, n - 1), i * 255 // max(1, n - 1), 128, 0)
                    for i in range(n))


def bmp_seeds():
    w, h = 5, 3
    img24 = rows(w, h, 24, lambda x, y: bytes([x * 40, y * 80, 200]))
    write("bmp", "rgb24.bmp", bmp_file(bmp_info(w, h, 24), img24))
    write("bmp", "rgb24-topdown.bmp", bmp_file(bmp_info(w, -h, 24), img24))
    img32 = rows(w, h, 32, lambda x, y: bytes([x * 40, y * 80, 200, 255]))
    write("bmp", "rgb32.bmp", bmp_file(bmp_info(w, h, 32), img32))
    img8 = rows(w, h, 8, lambda x, y: bytes([(x + y) % 16]))
    write("bmp", "pal8.bmp", bmp_file(bmp_info(w, h, 8, colours=16, palette=gray_palette(16)), img8))
    img4 = b"".join(bytes([0x12, 0x34, 0x50, 0]) for _ in range(h))
    write("bmp", "pal4.bmp", bmp_file(bmp_info(w, h, 4, colours=16, palette=gray_palette(16)), img4))
    img1 = b"".join(bytes([0b10101000, 0, 0, 0]) for _ in range(h))
    write("bmp", "pal1.bmp", bmp_file(bmp_info(w, h, 1, palette=gray_palette(2)), img1))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    img16 = rows(w, h, 16, lambda x, y: struct.pack("<H", (x << 11) | (y << 5) | 3))
    write("bmp", "rgb565-bitfields.bmp", bmp_file(bmp_info(w, h, 16, 3, masks=masks), img16))
    v5masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000) + b"sRGB"
    write("bmp", "argb32-v5.bmp", bmp_file(bmp_info(w, h, 32, 3, masks=v5masks, header_size=124), img32))
    # RLE8: a run, an absolute run, end of line, a delta, end of bitmap.
    rle8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 0, 1])
    write("bmp", "rle8.bmp", bmp_file(bmp_info(w, h, 8, 1, 16, rle8, palette=gray_palette(16)), rle8))
    rle4 = bytes([4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1])
    write("bmp", "rle4.bmp", bmp_file(bmp_info(w, h, 4, 2, 16, rle4, palette=gray_palette(16)), rle4))
    core = struct.pack("<IHHHH", 12, w, h, 1, 24)
    write("bmp", "os2-core.bmp", bmp_file(core, img24))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_file(width, height, depth, colour, raw_rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    idat = zlib.compress(b"".join(b"\0" + r for r in raw_rows))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", idat) +
            png_chunk(b"IEND", b""))


def png_seeds():
    w, h = 6, 4
    write("png", "rgb8.png", png_file(w, h, 8, 2, [b"".join(bytes([x * 40, y * 60, 99]) for x in range(w))
                                                    for y in range(h)]))
    write("png", "rgba8.png", png_file(w, h, 8, 6, [bytes([10, 20, 30, 128]) * w for _ in range(h)]))
    write("png", "gray16.png", png_file(w, h, 16, 0, [b"\x12\x34" * w for _ in range(h)]))
    plte = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
    trns = png_chunk(b"tRNS", bytes([0, 255, 128]))
    write("png", "palette4-trns.png", png_file(w, h, 4, 3, [bytes([0x01, 0x20, 0x12]) for _ in range(h)],
                                                extra=plte + trns))
    write("png", "gray-alpha.png", png_file(w, h, 8, 4, [bytes([77, 200]) * w for _ in range(h)]))
    # Adam7 with one pixel: every pass but the first is empty.
    write("png", "interlaced-1x1.png", png_file(1, 1, 8, 0, [b"\x80"], interlace=1))
    text = png_chunk(b"tEXt", b"Comment\0seed") + png_chunk(b"gAMA", struct.pack(">I", 45455))
    write("png", "text-gamma.png", png_file(2, 2, 8, 0, [b"\x00\xff", b"\xff\x00"], extra=text))


def lzw_uncompressed(indices, min_code_size):
    """GIF LZW data that never grows the code size: a clear code before the table would."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    codes, since_clear = [clear], 0
    for i in indices:
        if since_clear == (1 << width) - (end + 1):
            codes.append(clear)
            since_clear = 0
        codes.append(i)
        since_clear += 1
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = b""
    for i in range(0, len(out), 255):
        chunk = bytes(out[i:i + 255])
        blocks += bytes([len(chunk)]) + chunk
    return bytes([min_code_size]) + blocks + b"\0"


def gif_frame(x, y, w, h, indices, local=b"", interlaced=False, gce=None):
    out = b""
    if gce is not None:
        delay, transparent = gce
        flags = 1 if transparent is not None else 0
        out += b"\x21\xf9\x04" + struct.pack("<BHB", flags | (2 << 2), delay, transparent or 0) + b"\0"
    flags = (0x40 if interlaced else 0)
    if local:
        flags |= 0x80 | ((len(local) // 3).bit_length() - 2)
    out += b"," + struct.pack("<HHHHB", x, y, w, h, flags) + local
    return out + lzw_uncompressed(indices, 2)


def gif_seeds():
    pal = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    screen = struct.pack("<HHBBB", 4, 3, 0x81, 0, 0) + pal  # global table of 4 colours
    pix = [(x + y) % 4 for y in range(3) for x in range(4)]
    write("gif", "still-89a.gif", b"GIF89a" + screen + gif_frame(0, 0, 4, 3, pix) + b";")
    write("gif", "still-87a.gif", b"GIF87a" + screen + gif_frame(0, 0, 4, 3, pix) + b";")
    loop = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    write("gif", "animated.gif", b"GIF89a" + screen + loop +
          gif_frame(0, 0, 4, 3, pix, gce=(10, 3)) + gif_frame(1, 1, 2, 2, [1, 2, 3, 0], gce=(10, None)) + b";")
    local = bytes([9, 9, 9, 200, 200, 200, 50, 50, 50, 1, 2, 3])
    nolocal = struct.pack("<HHBBB", 4, 3, 0x00, 0, 0)
    write("gif", "local-interlaced.gif", b"GIF89a" + nolocal +
          gif_frame(0, 0, 4, 3, pix, local=local, interlaced=True) + b";")
    comment = b"\x21\xfe\x05hello\x00"
    write("gif", "comment-offset-frame.gif", b"GIF89a" + screen + comment + gif_frame(2, 1, 2, 2, [0, 1, 2, 3]) + b";")


def ico_file(entries):
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for w, h, bpp, data in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, bpp, len(data), offset + len(body))
        body += data
    return out + body


def ico_seeds():
    w, h = 4, 4
    xor = rows(w, h, 32, lambda x, y: bytes([x * 60, y * 60, 128, 255 if x != y else 0]))
    mask = b"\x00\x00\x00\x00" * h
    dib32 = bmp_info(w, 2 * h, 32) + xor + mask
    pal = gray_palette(16)
    xor4 = b"\x12\x34\x00\x00" * h
    dib4 = bmp_info(w, 2 * h, 4, colours=16, palette=pal) + xor4 + b"\x90\x00\x00\x00" * h
    png = png_file(w, h, 8, 6, [bytes([200, 10, 10, 255]) * w for _ in range(h)])
    write("ico", "dib32.ico", ico_file([(w, h, 32, dib32)]))
    write("ico", "dib4-mask.ico", ico_file([(w, h, 4, dib4)]))
    write("ico", "png-entry.ico", ico_file([(w, h, 32, png)]))
    write("ico", "two-entries.ico", ico_file([(w, h, 4, dib4), (w, h, 32, dib32)]))
    cur = bytearray(ico_file([(w, h, 32, dib32)]))
    cur[2] = 2  # a cursor: the same layout, hot spot where the planes and depth are
    write("ico", "cursor.cur", bytes(cur))


# --- WMF and EMF -----------------------------------------------------------------------------

def wmf_record(function, *params):
    words = b""
    for p in params:
        words += struct.pack("<h" if p < 0 else "<H", p) if isinstance(p, int) else p
    assert len(words) % 2 == 0
    return struct.pack("<IH", 3 + len(words) // 2, function) + words


def wmf_file(records, placeable=True, objects=4, bbox=(0, 0, 200, 100)):
    body = b"".join(records) + wmf_record(0x0000)
    size_words = 9 + len(body) // 2
    max_record = max(struct.unpack_from("<I", r)[0] for r in records + [wmf_record(0)])
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, objects, max_record, 0)
    out = header + body
    if placeable:
        words = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *bbox, 1440, 0)
        check = 0
        for (w,) in struct.iter_unpack("<H", words):
            check ^= w
        out = words + struct.pack("<H", check) + out
    return out


def colorref(r, g, b):
    return struct.pack("<BBBB", r, g, b, 0)


def dib_24(w, h):
    return bmp_info(w, h, 24) + rows(w, h, 24, lambda x, y: bytes([x * 50, y * 50, 100]))


def wmf_seeds():
    shapes = [
        wmf_record(0x0103, 8),                      # SETMAPMODE anisotropic
        wmf_record(0x020B, 0, 0),                   # SETWINDOWORG y, x
        wmf_record(0x020C, 100, 200),               # SETWINDOWEXT y, x
        wmf_record(0x02FA, 0, 2, 0, colorref(200, 0, 0)),          # CREATEPENINDIRECT
        wmf_record(0x012D, 0),                      # SELECTOBJECT
        wmf_record(0x02FC, 0, colorref(0, 0, 200), 0),             # CREATEBRUSHINDIRECT
        wmf_record(0x012D, 1),
        wmf_record(0x041B, 90, 190, 10, 10),        # RECTANGLE b, r, t, l
        wmf_record(0x0418, 80, 150, 20, 50),        # ELLIPSE
        wmf_record(0x061C, 20, 20, 60, 120, 30, 30),  # ROUNDRECT h, w, b, r, t, l
        wmf_record(0x0324, 3, 10, 10, 100, 50, 10, 90),  # POLYGON
        wmf_record(0x0325, 2, 0, 0, 200, 100),      # POLYLINE
        wmf_record(0x0214, 5, 5),                   # MOVETO y, x
        wmf_record(0x0213, 95, 195),                # LINETO
        wmf_record(0x0817, 0, 0, 100, 200, 90, 190, 10, 10),  # ARC
        wmf_record(0x081A, 50, 0, 50, 200, 90, 190, 10, 10),  # PIE
        wmf_record(0x0538, 2, 3, 3, 0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30),  # POLYPOLYGON
        wmf_record(0x01F0, 0),                      # DELETEOBJECT
    ]
    write("wmf", "shapes-placeable.wmf", wmf_file(shapes))
    write("wmf", "shapes-plain.wmf", wmf_file(shapes, placeable=False))
    font = struct.pack("<hhhhhBBBBBBBB", -16, 0, 0, 0, 700, 1, 0, 0, 238, 0, 0, 0, 0) + b"Arial\0"
    text = [
        wmf_record(0x020C, 100, 200),
        wmf_record(0x02FB, font),                   # CREATEFONTINDIRECT
        wmf_record(0x012D, 0),
        wmf_record(0x0209, colorref(0, 128, 0)),    # SETTEXTCOLOR
        wmf_record(0x0102, 1),                      # SETBKMODE transparent
        wmf_record(0x012E, 0x18),                   # SETTEXTALIGN
        wmf_record(0x0521, 5, b"Zdravo", 30, 20),   # TEXTOUT len, string, y, x
        wmf_record(0x0A32, 60, 20, 4, 0, b"\x8aum!"),  # EXTTEXTOUT y, x, len, options, string
        wmf_record(0x001E),                         # SAVEDC
        wmf_record(0x0127, -1),                     # RESTOREDC
    ]
    write("wmf", "text.wmf", wmf_file(text))
    dib = dib_24(3, 2)
    bitmaps = [
        wmf_record(0x020C, 100, 200),
        wmf_record(0x0F43, 0x0020, 0xCC, 0, 2, 3, 0, 0, 100, 200, 0, 0, dib),  # STRETCHDIB
        wmf_record(0x0B41, 0x0020, 0xCC, 2, 3, 0, 0, 50, 50, 10, 10, dib),  # DIBSTRETCHBLT
        wmf_record(0x0142, 5, 0, dib),             # DIBCREATEPATTERNBRUSH
        wmf_record(0x012D, 0),
        wmf_record(0x041B, 90, 190, 10, 10),
    ]
    write("wmf", "bitmaps.wmf", wmf_file(bitmaps))


def emf_record(kind, payload=b""):
    assert len(payload) % 4 == 0
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf_file(records, bounds=(0, 0, 199, 99), frame=(0, 0, 5291, 2646)):
    body = b"".join(records) + emf_record(14, struct.pack("<III", 0, 16, 20))
    header_size = 88
    total = header_size + len(body)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, header_size, *bounds, *frame, 0x464D4520, 0x10000,
                         total, 2 + len(records), 4, 0, 0, 0, 0, 1024, 768, 320, 240)
    return header + body


def emf_seeds():
    i32 = lambda *v: struct.pack("<%di" % len(v), *v)
    u32 = lambda *v: struct.pack("<%dI" % len(v), *v)
    shapes = [
        emf_record(17, u32(8)),                     # SETMAPMODE anisotropic
        emf_record(9, i32(200, 100)),               # SETWINDOWEXTEX
        emf_record(10, i32(0, 0)),                  # SETWINDOWORGEX
        emf_record(11, i32(200, 100)),              # SETVIEWPORTEXTEX
        emf_record(38, u32(1, 0) + i32(2, 0) + colorref(200, 0, 0)),   # CREATEPEN
        emf_record(37, u32(1)),                     # SELECTOBJECT
        emf_record(39, u32(2, 0) + colorref(0, 0, 200) + u32(0)),      # CREATEBRUSHINDIRECT
        emf_record(37, u32(2)),
        emf_record(43, i32(10, 10, 190, 90)),       # RECTANGLE
        emf_record(42, i32(50, 20, 150, 80)),       # ELLIPSE
        emf_record(27, i32(5, 5)),                  # MOVETOEX
        emf_record(54, i32(195, 95)),               # LINETO
        emf_record(86, i32(0, 0, 100, 100) + u32(3) + struct.pack("<6h", 10, 10, 100, 50, 10, 90)),
        emf_record(87, i32(0, 0, 200, 100) + u32(2) + struct.pack("<4h", 0, 0, 200, 100)),
        emf_record(85, i32(0, 0, 200, 100) + u32(4) + struct.pack("<8h", 0, 0, 50, 100, 150, 0, 200, 100)),
        emf_record(91, i32(0, 0, 40, 40) + u32(2, 6, 3, 3) + struct.pack("<12h", 0, 0, 10, 0, 0, 10,
                                                                        20, 20, 30, 20, 20, 30)),
        emf_record(33),                             # SAVEDC
        emf_record(37, u32(0x80000000 | 5)),        # a stock object: null brush
        emf_record(34, i32(-1)),                    # RESTOREDC
        emf_record(40, u32(1)),                     # DELETEOBJECT
    ]
    write("emf", "shapes.emf", emf_file(shapes))
    logfont = i32(-16, 0, 0, 0, 400) + bytes([0, 0, 0, 238, 0, 0, 0, 0]) + "Arial".encode("utf-16-le").ljust(64, b"\0")
    text = "Zdravo".encode("utf-16-le")
    emrtext = i32(20, 30) + u32(len(text) // 2, 76, 0) + i32(0, 0, 0, 0) + u32(0) + text
    text_records = [
        emf_record(82, u32(1) + logfont),           # EXTCREATEFONTINDIRECTW
        emf_record(37, u32(1)),
        emf_record(24, colorref(0, 128, 0)),        # SETTEXTCOLOR
        emf_record(84, i32(0, 0, 100, 50) + u32(1) + struct.pack("<ff", 1.0, 1.0) + emrtext),  # EXTTEXTOUTW
    ]
    write("emf", "text.emf", emf_file(text_records))
    dib = dib_24(3, 2)
    info, bits = dib[:40], dib[40:]
    stretch = i32(0, 0, 100, 50, 10, 10, 0, 0, 3, 2) + u32(80, len(info), 80 + len(info), len(bits), 0, 0xCC0020) + i32(100, 50)
    write("emf", "stretchdibits.emf", emf_file([emf_record(81, stretch + info + bits)]))
    # A WMF carried in a comment, as some Office files do.
    write("emf", "comment.emf", emf_file([emf_record(70, u32(8) + b"GDIC\0\0\0\0")]))


# --- JPEG ------------------------------------------------------------------------------------

def jpeg_seeds():
    if not shutil.which("convert"):
        print("convert (ImageMagick) not found: JPEG seeds left as they are")
        return
    variants = {
        "baseline-420.jpg": ["-sampling-factor", "2x2"],
        "baseline-444.jpg": ["-sampling-factor", "1x1"],
        "progressive.jpg": ["-interlace", "Plane"],
        "grey.jpg": ["-colorspace", "Gray"],
        "cmyk.jpg": ["-colorspace", "CMYK"],
        "restart.jpg": ["-define", "jpeg:restart-interval=1"],
        "odd-size.jpg": ["-resize", "13x7!"],
    }
    with tempfile.TemporaryDirectory() as tmp:
        for name, options in variants.items():
            out = os.path.join(tmp, name)
            subprocess.run(["convert", "-size", "24x16", "gradient:red-blue", "-quality", "60",
                            "-strip"] + options + [out], check=True)
            with open(out, "rb") as f:
                write("jpeg", name, f.read())


if __name__ == "__main__":
    ini_seeds()
    skin_seeds()
    bmp_seeds()
    png_seeds()
    gif_seeds()
    ico_seeds()
    wmf_seeds()
    emf_seeds()
    jpeg_seeds()
