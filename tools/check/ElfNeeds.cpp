#include "tools/check/ElfNeeds.h"

#include <QFile>
#include <cstring>

namespace dravix::check {

namespace {

// Little-endian fields at an offset of a byte block; 0 past its end (the caller checks sizes).
quint64 field(const QByteArray& b, qint64 at, int size) {
    quint64 v = 0;
    if (at < 0 || at + size > b.size()) return 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | quint8(b[int(at + i)]);
    return v;
}

// Reads [offset, offset + size) of the file, or an empty block when it does not lie within it.
QByteArray readAt(QFile& f, quint64 offset, quint64 size) {
    constexpr quint64 kLimit = 16 * 1024 * 1024;  // no dynamic section or header table is larger
    if (size == 0 || size > kLimit || offset > quint64(f.size()) || size > quint64(f.size()) - offset)
        return {};
    if (!f.seek(qint64(offset))) return {};
    QByteArray b = f.read(qint64(size));
    return quint64(b.size()) == size ? b : QByteArray();
}

}  // namespace

ElfNeeds readElfNeeds(const QString& path) {
    ElfNeeds out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray h = readAt(f, 0, 64);
    // ELF, 64-bit, little-endian.
    if (h.size() < 64 || !h.startsWith("\x7F" "ELF") || h[4] != 2 || h[5] != 1) return out;
    const quint64 phoff = field(h, 32, 8);
    const quint64 phentsize = field(h, 54, 2), phnum = field(h, 56, 2);
    if (phentsize < 56) return out;
    const QByteArray ph = readAt(f, phoff, phentsize * phnum);
    if (ph.isEmpty()) return out;
    // The dynamic section, and the loadable segments that turn its string table's address into a
    // place in the file.
    quint64 dynOffset = 0, dynSize = 0;
    struct Load { quint64 vaddr, offset, size; };
    QList<Load> loads;
    for (quint64 i = 0; i < phnum; ++i) {
        const qint64 at = qint64(i * phentsize);
        const quint64 type = field(ph, at, 4);
        if (type == 2) {  // PT_DYNAMIC
            dynOffset = field(ph, at + 8, 8);
            dynSize = field(ph, at + 32, 8);
        } else if (type == 1) {  // PT_LOAD
            loads.append({field(ph, at + 16, 8), field(ph, at + 8, 8), field(ph, at + 32, 8)});
        }
    }
    if (dynSize == 0) {  // a static program, or no program at all: it needs nothing
        out.readable = true;
        return out;
    }
    const QByteArray dyn = readAt(f, dynOffset, dynSize);
    if (dyn.isEmpty()) return out;
    quint64 strtab = 0, strsz = 0;
    QList<quint64> names;
    for (qint64 at = 0; at + 16 <= dyn.size(); at += 16) {
        const quint64 tag = field(dyn, at, 8), value = field(dyn, at + 8, 8);
        if (tag == 0) break;  // DT_NULL
        if (tag == 1) names.append(value);  // DT_NEEDED
        if (tag == 5) strtab = value;       // DT_STRTAB
        if (tag == 10) strsz = value;       // DT_STRSZ
    }
    quint64 strOffset = 0;
    bool mapped = false;
    for (const Load& l : loads) {
        if (strtab >= l.vaddr && strtab - l.vaddr < l.size) {
            strOffset = l.offset + (strtab - l.vaddr);
            mapped = true;
            break;
        }
    }
    const QByteArray strings = mapped ? readAt(f, strOffset, strsz) : QByteArray();
    if (!names.isEmpty() && strings.isEmpty()) return out;
    for (const quint64 n : names) {
        if (n >= quint64(strings.size())) return out;
        const char* s = strings.constData() + n;
        out.needed << QString::fromLatin1(s, int(strnlen(s, size_t(strings.size()) - n)));
    }
    out.readable = true;
    return out;
}

QString sharedQtLibrary(const QStringList& needed) {
    for (const QString& lib : needed)
        if (lib.startsWith(QLatin1String("libQt")) || lib.startsWith(QLatin1String("libjpeg.so")))
            return lib;
    return {};
}

}  // namespace dravix::check
