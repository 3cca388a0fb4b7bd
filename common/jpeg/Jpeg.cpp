/*
 * Reads JPEG headers and decodes JPEG data to 32-bit images through libjpeg, turning its errors
 * and warnings into Error values. readHeader checks the colour model and pixel budget without
 * touching pixels, and decode does the full work at a scale in eighths, which scaleEighthsFor
 * picks. Both prepare a heap Session and hand it to a C-style function, runHeader or runDecode,
 * which calls setjmp before any libjpeg call. The callbacks find that Session through client_data,
 * note what happened and, on a fatal error, jump back. Only then does the C++ side build Qt
 * objects and messages from the Session and Output.
 */
#include "common/jpeg/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/PixelBudget.h"

// jpeglib.h needs size_t and FILE declared first, and jerror.h the configuration jpeglib.h reads.
#include <jpeglib.h>

#include <jerror.h>

namespace dravix::jpeg {

namespace {

// Progressive files can carry any number of scans, each a full pass over the coefficients;
// a hostile file uses that to take minutes. Real encoders write about ten.
constexpr int kMaxScans = 500;
// Caps libjpeg's whole-image coefficient buffers (progressive files); it then fails cleanly.
constexpr long kMaxLibjpegMemory = 1024L * 1024 * 1024;
// Kept apart from -1, which means no error, and from libjpeg's own message codes, which are not
// negative. kindOf has no case for it, so too many scans count as malformed data, or as truncated
// if the end of the data was met first.
constexpr int kScanLimitCode = -2;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Out = JCS_EXT_BGRA;  // bytes B G R A = QImage::Format_RGB32
#else
// A Format_RGB32 pixel is one 32-bit word, 0xffRRGGBB; a big-endian machine stores its high byte
// first, so the byte order is A R G B.
constexpr J_COLOR_SPACE kRgb32Out = JCS_EXT_ARGB;
#endif
constexpr quint32 kOpaqueBlack = 0xff000000u;

// Everything libjpeg touches lives here, on the heap, never in the frame that calls setjmp:
// after a longjmp only memory reached through a pointer is read.
struct Session {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    // Valid only while the runHeader or runDecode call that set it is still running, so libjpeg
    // calls that can raise an error belong inside those two.
    std::jmp_buf jump;
    int fatalCode;  // msg_code of the error that ended decoding; -1 while none
    char fatalMessage[JMSG_LENGTH_MAX];
    int damageWarnings;
    char firstDamage[JMSG_LENGTH_MAX];
    // Set when libjpeg ran out of input. kindOf and decode use it to tell a file cut short from
    // one with bad contents.
    int sawEndOfData;
};

Session* sessionOf(j_common_ptr c) {
    return static_cast<Session*>(c->client_data);
}

// Picks out the warnings that mean the picture data are broken. Others, such as an unknown Adobe
// transform code, still raise libjpeg's own count but do not make decode report damage.
bool isDamageWarning(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
#ifdef D_ARITH_CODING_SUPPORTED
        case JWRN_ARITH_BAD_CODE:
#endif
            return true;
        default:
            return false;
    }
}

// error_exit: must not return to libjpeg.
void onFatal(j_common_ptr c) {
    Session* s = sessionOf(c);
    s->fatalCode = c->err->msg_code;
    (*c->err->format_message)(c, s->fatalMessage);
    std::longjmp(s->jump, 1);
}

// Warnings (level -1) about damaged data are counted; libjpeg carries on and fills in what
// is missing. Trace messages are dropped.
void onMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    Session* s = sessionOf(c);
    c->err->num_warnings++;
    if (!isDamageWarning(c->err->msg_code)) return;
    if (c->err->msg_code == JWRN_JPEG_EOF) s->sawEndOfData = 1;
    // Only the first message is kept; later ones just raise the count, which decode turns into
    // "and N more warnings".
    if (s->damageWarnings++ == 0) (*c->err->format_message)(c, s->firstDamage);
}

// Replaces libjpeg's default, which prints to stderr; messages reach the caller through Session
// instead.
void onOutputMessage(j_common_ptr) {}

// libjpeg calls this repeatedly while it works through the scans, so the limit takes effect in the
// middle of a decode: scan 500 passes and scan 501 ends it by the same jump as onFatal.
void onProgress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number <= kMaxScans) return;
    Session* s = sessionOf(c);
    s->fatalCode = kScanLimitCode;
    std::snprintf(s->fatalMessage, sizeof s->fatalMessage, "more than %d scans", kMaxScans);
    std::longjmp(s->jump, 1);
}

// The order matters: the memset comes first, jpeg_std_error then fills in its default handlers,
// and only after that can ours replace them. Must run before each runHeader or runDecode, as these
// rely on the handlers and on cleared counters.
void prepare(Session* s) {
    std::memset(s, 0, sizeof *s);
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = onFatal;
    s->errors.emit_message = onMessage;
    s->errors.output_message = onOutputMessage;
    s->info.client_data = s;
    s->progress.progress_monitor = onProgress;
    s->fatalCode = -1;
}

// Shared opening of both boundary functions; it may leave by longjmp, so setjmp must have been
// called already. The memory limit and the progress hook can be set only after creation, which
// allocates the memory manager and clears the struct. jpeg_mem_src does not copy, so the data must
// outlive the decompress object.
void start(Session* s, const unsigned char* data, unsigned long size) {
    jpeg_create_decompress(&s->info);
    s->info.client_data = s;  // jpeg_create_decompress clears everything but err
    s->info.mem->max_memory_to_use = kMaxLibjpegMemory;
    s->info.progress = &s->progress;
    jpeg_mem_src(&s->info, data, size);
    jpeg_read_header(&s->info, TRUE);
}

// --- The C-style boundary: no object with a destructor lives in these frames. ---

// Returns false when libjpeg gave up (s->fatalCode says why); on true the caller reads the
// header fields and destroys the object.
bool runHeader(Session* s, const unsigned char* data, unsigned long size) {
    // setjmp returns 0 when first called and 1 when a callback jumps here. This branch reads only
    // s, which is not changed after setjmp and so still holds its value after the jump.
    if (setjmp(s->jump)) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    start(s, data, size);
    return true;
}

// What passes between decode and runDecode: the caller sets eighths and maxPixels and zeroes the
// rest. Results are written here as they become known, so they survive a jump out of libjpeg.
struct Output {
    int eighths;
    long long maxPixels;
    unsigned char* pixels;  // malloc'd, 4 bytes a pixel; owned by the caller once set
    size_t stride;
    unsigned width;
    unsigned height;
    unsigned rows;  // rows delivered by libjpeg
    int cmyk;
    int adobe;
    int overBudget;
    int outOfMemory;
};

// Returns false only when libjpeg gave up, and out may then still hold a partly decoded picture.
// True also covers the two refusals, overBudget and outOfMemory, where pixels stays null.
bool runDecode(Session* s, const unsigned char* data, unsigned long size, Output* out) {
    if (setjmp(s->jump)) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    start(s, data, size);
    out->cmyk = s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK;
    out->adobe = s->info.saw_Adobe_marker;
    // libjpeg turns YCCK into CMYK but does not turn CMYK into RGB, so those files come out as
    // four ink bytes a pixel for cmykToRgb to convert. Both layouts take 4 bytes a pixel, so one
    // stride serves. These settings must follow the header read, which fills in defaults, and
    // precede jpeg_start_decompress.
    s->info.out_color_space = out->cmyk ? JCS_CMYK : kRgb32Out;
    s->info.scale_num = unsigned(out->eighths);
    s->info.scale_denom = 8;
    jpeg_calc_output_dimensions(&s->info);
    const unsigned w = s->info.output_width;
    const unsigned h = s->info.output_height;
    // Tests the size after scaling, since that is what gets allocated. The product is taken in 64
    // bits.
    if (w == 0 || h == 0 || (long long)w * (long long)h > out->maxPixels) {
        out->overBudget = 1;
        jpeg_destroy_decompress(&s->info);
        return true;
    }
    const size_t stride = size_t(w) * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(stride * h));
    if (!pixels) {
        out->outOfMemory = 1;
        jpeg_destroy_decompress(&s->info);
        return true;
    }
    // Handed to out before decoding starts: a jump from here on would lose a buffer known only to
    // the local variable.
    out->pixels = pixels;
    out->stride = stride;
    out->width = w;
    out->height = h;

    jpeg_start_decompress(&s->info);
    while (s->info.output_scanline < s->info.output_height) {
        JSAMPROW row = out->pixels + out->stride * s->info.output_scanline;
        if (jpeg_read_scanlines(&s->info, &row, 1) != 1) break;
        // Updated after every row, so that after a jump decode knows how many rows hold real data.
        out->rows = s->info.output_scanline;
    }
    // Reads on to the end marker, so that damage after the last row is reported too.
    jpeg_finish_decompress(&s->info);
    jpeg_destroy_decompress(&s->info);
    return true;
}

// --- C++ side. ---

ErrorKind kindOf(int code, bool sawEndOfData) {
    switch (code) {
        case JERR_BAD_PRECISION:
        case JERR_SOF_UNSUPPORTED:
        case JERR_ARITH_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_NOTIMPL:
            return ErrorKind::Unsupported;
        case JERR_IMAGE_TOO_BIG:
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:
            return ErrorKind::TooLarge;
        case JERR_INPUT_EMPTY:
        case JERR_INPUT_EOF:
            return ErrorKind::Truncated;
        default:
            // Running out of input often shows up as some other fatal error later, so an earlier
            // end-of-data warning decides the kind.
            return sawEndOfData ? ErrorKind::Truncated : ErrorKind::Malformed;
    }
}

QString libjpegSays(const char* message) {
    return QStringLiteral("libjpeg: ") + QString::fromLocal8Bit(message);
}

const unsigned char* bytesOf(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// Adobe writes CMYK inverted (0 = full ink); others write it plain.
void cmykToRgb(unsigned char* pixels, size_t stride, unsigned width, unsigned rows, bool inverted) {
    // Works in place: the four ink bytes of a pixel are read before its RGB word overwrites them.
    // With values in the inverted form, each channel is ink times black, rounded: c = 200 and k =
    // 128 give (25600 + 127) / 255 = 100. Plain values are first flipped to that form.
    for (unsigned y = 0; y < rows; ++y) {
        unsigned char* p = pixels + stride * y;
        auto* out = reinterpret_cast<quint32*>(p);
        for (unsigned x = 0; x < width; ++x) {
            int c = p[4 * x], m = p[4 * x + 1], ye = p[4 * x + 2], k = p[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            out[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (ye * k + 127) / 255);
        }
    }
}

}  // namespace

Result<HeaderInfo> readHeader(const QByteArray& bytes, const QString& displayName) {
    auto fail = [&](ErrorKind kind, const QString& message) {
        return Error{kind, displayName, 0, message};
    };
    if (bytes.isEmpty())
        return fail(ErrorKind::Truncated, QStringLiteral("the JPEG file is empty"));
    auto s = std::make_unique<Session>();
    prepare(s.get());
    if (!runHeader(s.get(), bytesOf(bytes), static_cast<unsigned long>(bytes.size()))) {
        const ErrorKind kind = kindOf(s->fatalCode, s->sawEndOfData);
        QString what = kind == ErrorKind::Truncated
                           ? QStringLiteral("the JPEG header is cut short")
                           : QStringLiteral("the JPEG header cannot be read");
        return fail(kind,
                    what + QStringLiteral(" (") + libjpegSays(s->fatalMessage) + QLatin1Char(')'));
    }
    HeaderInfo info;
    info.size = QSize(int(s->info.image_width), int(s->info.image_height));
    info.components = s->info.num_components;
    info.progressive = s->info.progressive_mode;
    info.adobe = s->info.saw_Adobe_marker;
    const J_COLOR_SPACE space = s->info.jpeg_color_space;
#ifndef D_ARITH_CODING_SUPPORTED
    // Checked here so that such a file is refused when it is loaded, not when it is first drawn.
    const bool arithmetic = s->info.arith_code;
#endif
    jpeg_destroy_decompress(&s->info);

    switch (space) {
        case JCS_GRAYSCALE:
            info.model = ColourModel::Grey;
            break;
        case JCS_YCbCr:
            info.model = ColourModel::YCbCr;
            break;
        case JCS_RGB:
            info.model = ColourModel::Rgb;
            break;
        case JCS_CMYK:
            info.model = ColourModel::Cmyk;
            break;
        case JCS_YCCK:
            info.model = ColourModel::Ycck;
            break;
        default:
            return fail(ErrorKind::Unsupported,
                        QStringLiteral("JPEG with %1 colour components in an unknown colour "
                                       "model cannot be shown")
                            .arg(info.components));
    }
#ifndef D_ARITH_CODING_SUPPORTED
    if (arithmetic)
        return fail(ErrorKind::Unsupported,
                    QStringLiteral("arithmetic-coded JPEG is not supported by this libjpeg"));
#endif
    if (overPixelBudget(info.size.width(), info.size.height()))
        return fail(ErrorKind::TooLarge,
                    QStringLiteral("the JPEG header gives %1 x %2 pixels, more than the %3 "
                                   "pixels a picture may have")
                        .arg(info.size.width())
                        .arg(info.size.height())
                        .arg(kMaxPicturePixels));
    return info;
}

QSize scaledSize(QSize natural, int eighths) {
    // Rounds up as libjpeg does, so the result matches the decoded size: 610 wide at 5 eighths is
    // (3050 + 7) / 8 = 382. Scales outside 1 to 8 are clamped.
    const qint64 m = qBound(1, eighths, 8);
    return QSize(int((qint64(natural.width()) * m + 7) / 8),
                 int((qint64(natural.height()) * m + 7) / 8));
}

// Tries the scales from the smallest up and takes the first that covers the target on both sides,
// so the caller only ever shrinks the result. For 800 x 600 and a target of 300 x 200, 2 eighths
// give 200 x 150, too small, and 3 give 300 x 225. A target larger than the picture gets 8, full
// size.
int scaleEighthsFor(QSize natural, QSize target) {
    if (natural.isEmpty()) return 8;
    for (int m = 1; m < 8; ++m) {
        const QSize s = scaledSize(natural, m);
        if (s.width() >= target.width() && s.height() >= target.height()) return m;
    }
    return 8;
}

// The image and the damage are independent: a failed decode still returns the rows it got, and the
// image is null only if no buffer was obtained or QImage refused it.
Decoded<QImage> decode(const QByteArray& bytes, int eighths, const QString& displayName) {
    Decoded<QImage> result;
    auto s = std::make_unique<Session>();
    prepare(s.get());
    Output out{};
    out.eighths = qBound(1, eighths, 8);
    out.maxPixels = kMaxPicturePixels;
    const bool finished =
        runDecode(s.get(), bytesOf(bytes), static_cast<unsigned long>(bytes.size()), &out);

    if (out.pixels) {
        // Only delivered rows are converted; the rest of the buffer is uninitialised until the
        // loop below blackens it.
        if (out.cmyk) cmykToRgb(out.pixels, out.stride, out.width, out.rows, out.adobe);
        // Rows libjpeg never delivered are opaque black. Filled after the decode, not before
        // it, so that a whole picture's memory is written once.
        for (unsigned y = out.rows; y < out.height; ++y) {
            auto* words = reinterpret_cast<quint32*>(out.pixels + out.stride * y);
            std::fill(words, words + out.width, kOpaqueBlack);
        }
        // The image wraps the buffer without copying and frees it with its last copy. A null image
        // has not taken the buffer over, so it is freed by hand.
        result.value = QImage(
            out.pixels, int(out.width), int(out.height), qsizetype(out.stride),
            QImage::Format_RGB32, [](void* p) { std::free(p); }, out.pixels);
        if (result.value.isNull()) std::free(out.pixels);
    }

    auto fail = [&](ErrorKind kind, const QString& message) {
        result.damage = Error{kind, displayName, 0, message};
    };
    // The gravest cause is reported first; warnings count only when decoding ran to its end.
    if (!finished) {
        QString message = QStringLiteral("the JPEG data cannot be decoded (") +
                          libjpegSays(s->fatalMessage) + QLatin1Char(')');
        // A height of 0 means decoding stopped before the output buffer existed, so there are no
        // rows to speak of.
        if (out.height > 0)
            message += QStringLiteral("; %1 of %2 rows decoded").arg(out.rows).arg(out.height);
        fail(kindOf(s->fatalCode, s->sawEndOfData), message);
    } else if (out.overBudget) {
        fail(ErrorKind::TooLarge,
             QStringLiteral("the decoded JPEG would exceed %1 pixels").arg(kMaxPicturePixels));
    } else if (out.outOfMemory) {
        fail(ErrorKind::TooLarge, QStringLiteral("not enough memory to decode the JPEG"));
    } else if (s->damageWarnings > 0) {
        QString message = QStringLiteral("damaged JPEG data (") + libjpegSays(s->firstDamage);
        if (s->damageWarnings > 1)
            message += QStringLiteral(", and %1 more warnings").arg(s->damageWarnings - 1);
        fail(s->sawEndOfData ? ErrorKind::Truncated : ErrorKind::Malformed,
             message + QLatin1Char(')'));
    }
    return result;
}

}  // namespace dravix::jpeg
