// A program whose reading helpers answer a launch plan with more arguments than a plan may
// hold, followed, where a reader that stopped at that count would stop, by the bytes of a whole
// file answer that is not the file's. A program that kept such a helper after refusing its
// answer would take those bytes for the answer to its next read. Exit 0 when the refusal cost the
// helper its place: the plan is made here instead, and the next file comes whole and right. The
// file to read (holding "abc") is the argument.
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/FileFetch.h"

namespace {

using namespace dravix::platform;

// The helpers' protocol as the program speaks it: every field on its own, integers as 64-bit
// little-endian, texts and data as their length and bytes.
struct Wire {
    int fd;
    QByteArray out;
    bool read(void* p, size_t n) {
        auto* at = static_cast<char*>(p);
        while (n > 0) {
            const ssize_t got = ::read(fd, at, n);
            if (got <= 0) return false;
            at += got;
            n -= size_t(got);
        }
        return true;
    }
    bool u8(uint8_t* v) { return read(v, 1); }
    bool i64(int64_t* v) {
        char le[8];
        if (!read(le, 8)) return false;
        *v = qFromLittleEndian<qint64>(le);
        return true;
    }
    bool text(QByteArray* s) {
        int64_t n = 0;
        if (!i64(&n) || n < 0 || n > (1 << 20)) return false;
        s->resize(qsizetype(n));
        return read(s->data(), size_t(n));
    }
    void putU8(uint8_t v) { out.append(char(v)); }
    void putI64(int64_t v) {
        char le[8];
        qToLittleEndian<qint64>(v, le);
        out.append(le, 8);
    }
    void putText(const QByteArray& s) {
        putI64(s.size());
        out.append(s);
    }
    void putFile(const FetchedFile& f) {
        putI64(int64_t(f.status));
        putU8(f.found.exists);
        putU8(f.found.caseMismatch);
        putI64(f.failedAt);
        putText(f.found.path.toUtf8());
        putText(f.bytes);
    }
    bool send() {
        const bool sent = ::write(fd, out.constData(), size_t(out.size())) == out.size();
        out.clear();
        return sent;
    }
};

[[noreturn]] void serveOutOfStep(int fd) {
    Wire wire{fd, {}};
    for (;;) {
        uint8_t ask = 0;
        if (!wire.u8(&ask)) ::_exit(0);
        if (ask == 1) {  // a file: answered truly
            QByteArray path;
            int64_t maxBytes = 0;
            if (!wire.text(&path) || !wire.i64(&maxBytes)) ::_exit(0);
            wire.putFile(fetchWholeFileHere(QString::fromUtf8(path), maxBytes));
        } else {  // a launch plan: 65 arguments, then a file answer in their place
            QByteArray field;
            int64_t show = 0;
            for (int i = 0; i < 4; ++i)
                if (!wire.text(&field)) ::_exit(0);
            if (!wire.i64(&show)) ::_exit(0);
            wire.putU8(1);
            wire.putText("/bin/true");
            wire.putI64(65);
            FetchedFile stale;
            stale.status = ReadStatus::Ok;
            stale.found.exists = true;
            stale.found.path = QStringLiteral("/stale");
            stale.bytes = "left over";
            wire.putFile(stale);
        }
        if (!wire.send()) ::_exit(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dravix-medium-helper") == 0)
        serveOutOfStep(std::atoi(argv[2]));
    serveIfFileFetcher(argc, argv);
    if (argc != 2 || !useFileFetchers(1)) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]).replace('/', '\\');
    const ShellRequest request{QStringLiteral("Open"), file, QString(), QString(), 1};
    int status = 0;
    if (fetchLaunchPlan(request) != planLaunch(request)) {
        std::puts("a launch plan the helper's answer could not give was taken");
        status = 1;
    }
    const FetchedFile f = fetchWholeFile(file, 100);
    if (f.status != ReadStatus::Ok || f.bytes != "abc") {
        std::printf("the read after the refused answer gave \"%s\", not the file\n",
                    f.bytes.constData());
        status = 1;
    }
    return status;
}
