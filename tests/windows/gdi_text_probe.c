/* Draws "Igre" in Arial at 11 pixels through GDI alone, with nothing of Qt or of the menu, to
   tell whether a glyph the menu loses is lost by the system's text drawing or by the way the
   drawing is asked for. For each font quality it prints one line:
     quality=N face=F textout=INK metrics=WxH@X,Y bitmap=WxH@X,Y box=INK
   textout: the ink TextOut puts in the cell of the "I" (its advance, the font's height) in a
   whole line of text; metrics: the "I"'s black box and origin as GetGlyphOutline(GGO_METRICS)
   gives them, bitmap: those of its black-and-white bitmap (GGO_BITMAP); box: the ink of the
   glyph drawn on its own by ExtTextOut(ETO_GLYPH_INDEX) into an image of exactly the metrics'
   box, at the origin they give, as Qt's GDI font engine draws each glyph into its cache of grey
   masks (with antialiased quality where ClearType is on). Ink is the sum of 255 - grey.
   Exit status 0 when TextOut draws the "I" in every quality, 1 otherwise.

   What it showed under Wine 8.0 (Debian 12, the test prefix, where Arial is Liberation Sans):
   TextOut draws the "I" in every quality. Whatever the quality asked for, the metrics put its
   black box 2 x 8 one pixel right of the pen (the glyph hinted for grey), while the bitmap, and
   what ExtTextOut draws at this size, is 1 x 8 at the pen (hinted for black and white): drawn
   into the metrics' box, the glyph leaves no ink at all. On Windows a glyph's metrics hold what
   ExtTextOut draws of it, which Qt's font engine relies on; so the " gre" the menu shows for
   "Igre" under Wine (the tree and the search results, 11 pixels) is Wine's, not the menu's,
   and nothing of the menu is changed for it. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <string.h>

enum { W = 120, H = 32 };

typedef struct {
    HDC dc;
    HBITMAP bitmap;
    unsigned* pixels;
    int width, height;
} Canvas;

static Canvas canvas(HDC screen, int width, int height) {
    Canvas c;
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; /* top-down */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    c.dc = CreateCompatibleDC(screen);
    c.bitmap = CreateDIBSection(c.dc, &info, DIB_RGB_COLORS, (void**)&c.pixels, NULL, 0);
    SelectObject(c.dc, c.bitmap);
    c.width = width;
    c.height = height;
    for (int i = 0; i < width * height; ++i) c.pixels[i] = 0xffffff;
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    return c;
}

static void drop(Canvas* c) {
    DeleteDC(c->dc);
    DeleteObject(c->bitmap);
}

static long ink(const Canvas* c, int x0, int y0, int x1, int y1) {
    long sum = 0;
    GdiFlush();
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < c->height; ++y)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < c->width; ++x) {
            const unsigned p = c->pixels[y * c->width + x];
            const int grey = (int)(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
            sum += 255 - grey;
        }
    return sum;
}

static HFONT arial(int quality) {
    return CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, (DWORD)quality,
                       DEFAULT_PITCH | FF_DONTCARE, L"Arial");
}

int main(void) {
    static const struct {
        int quality;
        const char* name;
    } qualities[] = {{DEFAULT_QUALITY, "default"},
                     {NONANTIALIASED_QUALITY, "non-antialiased"},
                     {ANTIALIASED_QUALITY, "antialiased"},
                     {CLEARTYPE_QUALITY, "cleartype"}};
    HDC screen = GetDC(NULL);
    BOOL smoothing = FALSE;
    UINT type = 0;
    SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0);
    SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0);
    printf("smoothing=%d type=%u (2: ClearType)\n", smoothing, type);
    int missing = 0;
    for (size_t q = 0; q < sizeof qualities / sizeof qualities[0]; ++q) {
        HFONT font = arial(qualities[q].quality);
        Canvas line = canvas(screen, W, H);
        SelectObject(line.dc, font);
        wchar_t face[LF_FACESIZE] = L"";
        GetTextFaceW(line.dc, LF_FACESIZE, face);
        TEXTMETRICW tm;
        GetTextMetricsW(line.dc, &tm);
        SIZE cell;
        GetTextExtentPoint32W(line.dc, L"I", 1, &cell);
        TextOutW(line.dc, 4, 4, L"Igre", 4);
        const long inLine = ink(&line, 4, 4, 4 + cell.cx, 4 + tm.tmHeight);

        /* The glyph on its own, as Qt draws it into its glyph cache. */
        WORD glyph = 0;
        GetGlyphIndicesW(line.dc, L"I", 1, &glyph, 0);
        GLYPHMETRICS gm;
        MAT2 identity;
        memset(&identity, 0, sizeof identity);
        identity.eM11.value = identity.eM22.value = 1;
        memset(&gm, 0, sizeof gm);
        GetGlyphOutlineW(line.dc, glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, NULL, &identity);
        const int bw = (int)gm.gmBlackBoxX, bh = (int)gm.gmBlackBoxY;
        GLYPHMETRICS mono;
        memset(&mono, 0, sizeof mono);
        GetGlyphOutlineW(line.dc, glyph, GGO_BITMAP | GGO_GLYPH_INDEX, &mono, 0, NULL, &identity);
        long inBox = -1;
        if (bw > 0 && bh > 0) {
            const int drawn = type == FE_FONTSMOOTHINGCLEARTYPE &&
                                      qualities[q].quality != NONANTIALIASED_QUALITY
                                  ? ANTIALIASED_QUALITY
                                  : qualities[q].quality;
            HFONT drawFont = arial(drawn);
            Canvas box = canvas(screen, bw, bh);
            SelectObject(box.dc, drawFont);
            SetTextAlign(box.dc, TA_BASELINE);
            ExtTextOutW(box.dc, -gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y, ETO_GLYPH_INDEX, NULL,
                        (LPCWSTR)&glyph, 1, NULL);
            inBox = ink(&box, 0, 0, bw, bh);
            drop(&box);
            DeleteObject(drawFont);
        }
        char faceUtf8[4 * LF_FACESIZE];
        WideCharToMultiByte(CP_UTF8, 0, face, -1, faceUtf8, sizeof faceUtf8, NULL, NULL);
        printf("quality=%d (%s) face=%s textout=%ld metrics=%dx%d@%ld,%ld bitmap=%ux%u@%ld,%ld "
               "box=%ld\n",
               qualities[q].quality, qualities[q].name, faceUtf8, inLine, bw, bh,
               gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y, mono.gmBlackBoxX, mono.gmBlackBoxY,
               mono.gmptGlyphOrigin.x, mono.gmptGlyphOrigin.y, inBox);
        if (inLine < 255) missing = 1;
        drop(&line);
        DeleteObject(font);
    }
    ReleaseDC(NULL, screen);
    return missing;
}
