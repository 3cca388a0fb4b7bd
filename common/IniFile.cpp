#include "common/IniFile.h"

#include <QHashFunctions>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/NativePath.h"

namespace dravix {

namespace {

// Positions count bytes in a file read in place (Windows-1250, UTF-8) and characters in a
// UTF-16 one; files are far below 4 GB (kMaxFileBytes).
struct Key {
    uint32_t nameStart, nameLen;
    uint32_t valueStart, valueLen;  // after trimming, before unquoting
    int line;
};

// Names that match without regard to letter case, as positions into the caller's own list.
// Open addressing; the caller hashes with hash() and tells equal names apart, comparing as Qt's
// case-insensitive comparison does, whose folding hash() follows, so equal names always meet.
// No name is copied.
class NameIndex {
  public:
    // Adds value under hash h unless an equal name is there already (same(v) tells whether
    // the name stored as v is equal); returns the value found or added.
    template <typename Same>
    uint32_t insert(uint32_t h, uint32_t value, const Same& same) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            uint64_t& slot = slots_[i];
            if (slot == 0) {
                slot = (uint64_t(h) << 32) | (uint64_t(value) + 1);
                ++count_;
                return value;
            }
            if (uint32_t(slot >> 32) == h && same(entry(slot))) return entry(slot);
        }
    }

    template <typename Same>
    qsizetype find(uint32_t h, const Same& same) const {
        if (slots_.empty()) return -1;
        for (size_t i = h & mask();; i = (i + 1) & mask()) {
            const uint64_t slot = slots_[i];
            if (slot == 0) return -1;
            if (uint32_t(slot >> 32) == h && same(entry(slot))) return entry(slot);
        }
    }

    void reserve(size_t n) {
        while (slots_.size() < n * 2) grow();
    }

    // Each character folded as Qt's case-insensitive comparison folds it (a low surrogate
    // together with the high one before it), then Qt's seeded hash, so that no file can make
    // its names collide on purpose.
    static uint32_t hash(QStringView name) {
        char16_t small[64] = {};
        std::unique_ptr<char16_t[]> large;
        char16_t* folded = small;
        if (name.size() > qsizetype(std::size(small))) {
            large.reset(new char16_t[size_t(name.size())]);
            folded = large.get();
        }
        char32_t last = 0;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char32_t c = name[i].unicode();
            char32_t f;
            if (c < 0x80) {
                f = c - U'A' < 26u ? c + 32 : c;
            } else if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last)) {
                f = QChar::toCaseFolded(QChar::surrogateToUcs4(char16_t(last), char16_t(c)));
            } else {
                f = QChar::toCaseFolded(c);
            }
            last = c;
            folded[i] = char16_t(f ^ (f >> 16));
        }
        return uint32_t(
            qHashBits(folded, size_t(name.size()) * sizeof(char16_t), QHashSeed::globalSeed()));
    }

  private:
    static uint32_t entry(uint64_t slot) { return uint32_t(slot) - 1; }
    size_t mask() const { return slots_.size() - 1; }

    void grow() {
        std::vector<uint64_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
        for (uint64_t slot : old) {
            if (slot == 0) continue;
            size_t i = uint32_t(slot >> 32) & mask();
            while (slots_[i] != 0) i = (i + 1) & mask();
            slots_[i] = slot;
        }
    }

    std::vector<uint64_t> slots_;  // hash << 32 | (value + 1); 0 is empty
    size_t count_ = 0;
};

struct Section {
    uint32_t nameStart, nameLen;
    int line;
    uint32_t firstKey = 0, keyCount = 0;  // its keys lie together in Data::keys
};

constexpr size_t kScanLimit = 16;
// Names up to this long are decoded on the stack to be hashed or compared.
constexpr uint32_t kStackName = 128;

inline uint32_t code(char c) {
    return uint8_t(c);
}
inline uint32_t code(QChar c) {
    return c.unicode();
}
inline bool isBlank(uint32_t c) {
    return c == ' ' || c == '\t';
}

// The first position from i on holding a character below 0x0E (NUL, CR, LF, and a few other
// controls), or n.
inline qsizetype findControl(const QChar* p, qsizetype i, qsizetype n) {
    while (i < n && p[i].unicode() >= 0x0E) ++i;
    return i;
}

// Bytes eight at a time: a byte below 0x0E sets its top bit in (x - 0x0E..) & ~x. Later flags
// may be false, the lowest one never is.
inline qsizetype findControl(const char* p, qsizetype i, qsizetype n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    while (i + 8 <= n) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        const uint64_t hit = (x - kOnes * 0x0E) & ~x & (kOnes * 0x80);
        if (hit) return i + (__builtin_ctzll(hit) >> 3);
        i += 8;
    }
    while (i < n && uint8_t(p[i]) >= 0x0E) ++i;
    return i;
}

}  // namespace

// Windows-1250 and UTF-8 files are indexed where their bytes lie, and a name or value is
// decoded only when it is asked for: a menu reads a small part of a large catalogue, and the
// whole text decoded up front would be twice the file in fresh memory. Every character the
// parse looks at ("[", "]", "=", ";", quotes, blanks, line ends) is ASCII, which neither
// encoding uses inside another character. UTF-16 files are decoded whole first.
struct IniFile::Data {
    enum class Form : uint8_t { Windows1250, Utf8, Utf16 };

    QString path;  // catalogue form; empty for fromBytes
    QString displayName;
    std::once_flag once;
    QByteArray pendingBytes;
    bool fromBytes = false;

    bool exists = false;
    bool tooLarge = false;
    qint64 readErrorAt = -2;  // -2: no read error; else as readWholeFile's failedAt
    int entryLimitLine = 0;
    TextKind kind;
    Form form = Form::Windows1250;
    QByteArray bytes;  // Windows-1250, UTF-8: the file as read
    QString text;      // UTF-16: the file's text
    mutable std::once_flag wholeTextOnce;
    mutable DecodedText wholeText;  // only when asked for
    int lines = 0;
    std::vector<Section> sections;
    std::vector<Key> keys;
    NameIndex sectionIndex;  // first section of each name
    std::vector<SkippedLine> skipped;
    qint64 skippedCount = 0;
    // The key index of each section, built on its first lookup, and only for sections large
    // enough that a scan would be slow. Lookups may come from any thread: an index is built
    // once, under the lock, and published whole.
    std::unique_ptr<std::atomic<const NameIndex*>[]> keyIndexes;
    mutable std::mutex keyIndexMutex;
    mutable std::vector<std::unique_ptr<NameIndex>> builtKeyIndexes;
    void skip(int line, SkippedLine::Why why, int firstLine = 0) {
        if (skipped.size() < kMaxSkippedLines) skipped.push_back({line, why, firstLine});
        ++skippedCount;
    }

    void load();
    // Ch is char for the files read in place, QChar for UTF-16 text; parsing runs from `from`
    // (after a byte-order mark) to n.
    template <typename Ch>
    void parse(const Ch* p, qsizetype from, qsizetype n);

    uint32_t at(uint32_t i) const {
        return form == Form::Utf16 ? text[i].unicode() : uint8_t(bytes[i]);
    }
    QString textAt(uint32_t start, uint32_t len) const {
        if (form == Form::Utf16) return text.mid(start, len);
        return decodeAs(kind.encoding, bytes.constData() + start, len);
    }
    // f(the text at start, len), decoded on the stack where it is short enough.
    template <typename F>
    auto withText(uint32_t start, uint32_t len, const F& f) const {
        if (form == Form::Utf16) return f(QStringView(text).mid(start, len));
        if (form == Form::Windows1250 && len <= kStackName) {
            char16_t buffer[kStackName];
            fromWindows1250(bytes.constData() + start, len, buffer);
            return f(QStringView(buffer, len));
        }
        const QString decoded = textAt(start, len);
        return f(QStringView(decoded));
    }
    uint32_t hashAt(uint32_t start, uint32_t len) const {
        return withText(start, len, [](QStringView v) { return NameIndex::hash(v); });
    }
    // sameName() of the text at start, len and name; ASCII is compared on the bytes.
    bool sameNameAt(uint32_t start, uint32_t len, QStringView name) const {
        if (form == Form::Utf16) return sameName(QStringView(text).mid(start, len), name);
        // Windows-1250 gives each character one byte, UTF-8 at least one byte to each UTF-16
        // code unit.
        if (form == Form::Windows1250 ? len != name.size() : len < name.size()) return false;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + start;
        const qsizetype n = std::min<qsizetype>(len, name.size());
        for (qsizetype i = 0; i < n; ++i) {
            uint32_t x = p[i], y = name[i].unicode();
            if (x >= 0x80 || y >= 0x80)
                return withText(start, len, [name](QStringView v) { return sameName(v, name); });
            if (x - 'A' < 26u) x += 32;
            if (y - 'A' < 26u) y += 32;
            if (x != y) return false;
        }
        return len == name.size();
    }
    // Two names in the file.
    bool sameNamesAt(uint32_t a, uint32_t aLen, uint32_t b, uint32_t bLen) const {
        if (form != Form::Utf16 && aLen == bLen &&
            std::memcmp(bytes.constData() + a, bytes.constData() + b, aLen) == 0)
            return true;
        return withText(a, aLen, [&](QStringView v) { return sameNameAt(b, bLen, v); });
    }

    // The section asked for last, by which string: the catalogue walk asks for one section
    // several times running, by the same string. Only the first thread to look a section up
    // uses it, so that lookups from two threads never write the same memory. (Not a
    // thread_local: MinGW's runtime may free a thread's storage before it destroys the string
    // held there, and the thread's end then crashes.)
    mutable std::atomic<std::thread::id> lastOwner{};
    mutable QString lastName;
    mutable const Section* lastSection = nullptr;

    const Section* find(const QString& name) const {
        const std::thread::id me = std::this_thread::get_id();
        std::thread::id owner = lastOwner.load(std::memory_order_relaxed);
        if (owner == std::thread::id() &&
            lastOwner.compare_exchange_strong(owner, me, std::memory_order_relaxed))
            owner = me;
        const bool mine = owner == me;
        // The same string data, held by both: its contents cannot have changed in between.
        if (mine && name.data_ptr().isSharedWith(lastName.data_ptr()) &&
            name.constData() == lastName.constData() && name.size() == lastName.size())
            return lastSection;
        const qsizetype i = sectionIndex.find(NameIndex::hash(name), [&](uint32_t v) {
            return sameNameAt(sections[v].nameStart, sections[v].nameLen, name);
        });
        const Section* found = i < 0 ? nullptr : &sections[size_t(i)];
        if (mine) {
            lastName = name;
            lastSection = found;
        }
        return found;
    }
    const Key* findKey(const Section& s, QStringView key) const;
};

void IniFile::Data::load() {
    if (fromBytes) {
        bytes = std::move(pendingBytes);
        exists = true;
    } else if (!path.isEmpty()) {
        const QString native = platform::toNative(path);
        qint64 failedAt = -1;
        const auto status = platform::readWholeFile(native, kMaxFileBytes, &bytes, &failedAt);
        exists = status == platform::ReadStatus::Ok;
        tooLarge = status == platform::ReadStatus::TooLarge;
        // A file the medium failed to give whole reads as empty, as a missing one: never a part
        // of it taken for the whole.
        if (status == platform::ReadStatus::IoError) readErrorAt = failedAt;
        if (!exists) bytes.clear();
    }
    kind = textKindOf(bytes);
    const int mark = kind.markSize();
    switch (kind.encoding) {
        case TextEncoding::Windows1250:
            form = Form::Windows1250;
            break;
        case TextEncoding::Utf8Bom:
        case TextEncoding::Utf8NoBom:
            form = Form::Utf8;
            break;
        case TextEncoding::Utf16LeBom:
            form = Form::Utf16;
            break;
    }
    if (form == Form::Utf16) {
        text = decodeAs(kind.encoding, bytes.constData() + mark, bytes.size() - mark);
        bytes = QByteArray();
        parse(text.constData(), 0, text.size());
    } else {
        parse(bytes.constData(), mark, bytes.size());
    }
    keyIndexes.reset(new std::atomic<const NameIndex*>[sections.size()]());
}

template <typename Ch>
void IniFile::Data::parse(const Ch* p, const qsizetype from, const qsizetype n) {
    constexpr size_t kNone = size_t(-1);
    size_t current = kNone;  // section taking keys; none before the first and after a duplicate
    // Room for a key every 32 bytes, more than catalogues have: growing would copy every key,
    // while capacity never written to costs only address space.
    keys.reserve(std::min(size_t(n / 32) + 16, kMaxEntries));
    int line = 0;
    qsizetype i = from;
    while (i < n) {
        if (sections.size() + keys.size() >= kMaxEntries) {
            entryLimitLine = line;
            break;
        }
        ++line;
        const qsizetype lineStart = i;
        // Content stops at a NUL; the line goes on to its end.
        qsizetype end = -1;
        for (;;) {
            i = findControl(p, i, n);
            if (i == n) break;
            const uint32_t c = code(p[i]);
            if (c == '\n' || c == '\r') break;
            if (c == 0 && end < 0) end = i;
            ++i;
        }
        if (end < 0) end = i;
        if (i < n) {
            if (code(p[i]) == '\r' && i + 1 < n && code(p[i + 1]) == '\n') ++i;
            ++i;
        }
        qsizetype s = lineStart;
        while (s < end && isBlank(code(p[s]))) ++s;
        qsizetype e = end;
        while (e > s && isBlank(code(p[e - 1]))) --e;
        if (s == e || code(p[s]) == ';') continue;

        if (code(p[s]) == '[') {
            qsizetype close = e - 1;
            while (close > s && code(p[close]) != ']') --close;
            if (close > s) {
                qsizetype ns = s + 1, ne = close;
                while (ns < ne && isBlank(code(p[ns]))) ++ns;
                while (ne > ns && isBlank(code(p[ne - 1]))) --ne;
                const uint32_t start = uint32_t(ns), len = uint32_t(ne - ns);
                const uint32_t next = uint32_t(sections.size());
                const uint32_t found =
                    sectionIndex.insert(hashAt(start, len), next, [&](uint32_t v) {
                        return sameNamesAt(sections[v].nameStart, sections[v].nameLen, start, len);
                    });
                if (found != next) {
                    current = kNone;
                    skip(line, SkippedLine::Why::RepeatedSection, sections[found].line);
                } else {
                    sections.push_back(Section{start, len, line, uint32_t(keys.size()), 0});
                    current = sections.size() - 1;
                }
                continue;
            }
        }
        if (current == kNone) {
            // The lines of a repeated section were told once, at its header.
            if (sections.empty()) skip(line, SkippedLine::Why::BeforeFirstSection);
            continue;
        }
        qsizetype eq = s;
        while (eq < e && code(p[eq]) != '=') ++eq;
        if (eq == e) {
            skip(line, SkippedLine::Why::NoEquals);
            continue;
        }
        qsizetype ke = eq;
        while (ke > s && isBlank(code(p[ke - 1]))) --ke;
        if (ke == s) {
            skip(line, SkippedLine::Why::EmptyKeyName);
            continue;
        }
        qsizetype vs = eq + 1;
        while (vs < e && isBlank(code(p[vs]))) ++vs;
        keys.push_back(Key{uint32_t(s), uint32_t(ke - s), uint32_t(vs), uint32_t(e - vs), line});
        ++sections[current].keyCount;
    }
    lines = line;
}

const Key* IniFile::Data::findKey(const Section& s, QStringView key) const {
    if (s.keyCount <= kScanLimit) {
        for (size_t i = s.firstKey; i < s.firstKey + s.keyCount; ++i) {
            if (sameNameAt(keys[i].nameStart, keys[i].nameLen, key)) return &keys[i];
        }
        return nullptr;
    }
    const Key* first = &keys[s.firstKey];
    std::atomic<const NameIndex*>& slot = keyIndexes[size_t(&s - sections.data())];
    const NameIndex* index = slot.load(std::memory_order_acquire);
    if (!index) {
        std::lock_guard<std::mutex> lock(keyIndexMutex);
        index = slot.load(std::memory_order_relaxed);
        if (!index) {
            auto built = std::make_unique<NameIndex>();
            built->reserve(s.keyCount);
            // In file order, so that of equal keys the first one wins.
            for (uint32_t i = 0; i < s.keyCount; ++i) {
                const Key& k = first[i];
                built->insert(hashAt(k.nameStart, k.nameLen), i, [&](uint32_t v) {
                    return sameNamesAt(first[v].nameStart, first[v].nameLen, k.nameStart,
                                       k.nameLen);
                });
            }
            index = built.get();
            builtKeyIndexes.push_back(std::move(built));
            slot.store(index, std::memory_order_release);
        }
    }
    const qsizetype i = index->find(NameIndex::hash(key), [&](uint32_t v) {
        return sameNameAt(first[v].nameStart, first[v].nameLen, key);
    });
    return i < 0 ? nullptr : first + i;
}

IniFile::IniFile() : d_(std::make_shared<Data>()) {}

IniFile::IniFile(const QString& cataloguePath) : d_(std::make_shared<Data>()) {
    d_->path = cataloguePath;
    d_->displayName = cataloguePath;
}

IniFile IniFile::fromBytes(const QByteArray& bytes, const QString& displayName) {
    IniFile f;
    f.d_->fromBytes = true;
    f.d_->pendingBytes = bytes;
    f.d_->displayName = displayName;
    return f;
}

const IniFile::Data& IniFile::data() const {
    std::call_once(d_->once, [this] { d_->load(); });
    return *d_;
}

QString IniFile::fileName() const {
    return d_->displayName;
}

IniFile::Value IniFile::readValue(const QString& section, const QString& key) const {
    const Data& d = data();
    Value v;
    const Section* s = d.find(section);
    if (!s) return v;
    const Key* k = d.findKey(*s, key);
    if (!k) return v;
    v.found = true;
    v.line = k->line;
    uint32_t start = k->valueStart, len = k->valueLen;
    if (len >= 2 && d.at(start) == d.at(start + len - 1) &&
        (d.at(start) == '"' || d.at(start) == '\'')) {
        ++start;
        len -= 2;
    }
    if (d.form == Data::Form::Utf8) {
        // No UTF-8 sequence is longer than four bytes, so this many hold more characters than
        // are kept: a value as long as the file is never decoded whole.
        constexpr uint32_t kMostBytes = 4 * (uint32_t(kMaxValueLength) + 1);
        v.text = d.textAt(start, std::min(len, kMostBytes));
        if (v.text.size() > kMaxValueLength) {
            v.text.truncate(kMaxValueLength);
            v.cut = true;
        }
        return v;
    }
    if (len > uint32_t(kMaxValueLength)) {
        len = kMaxValueLength;
        v.cut = true;
    }
    v.text = d.textAt(start, len);
    return v;
}

QString IniFile::readString(const QString& section, const QString& key) const {
    return readValue(section, key).text;
}

std::vector<IniFile::KeyName> IniFile::readSectionWithLines(const QString& section) const {
    const Data& d = data();
    std::vector<KeyName> out;
    if (const Section* s = d.find(section)) {
        out.reserve(s->keyCount);
        for (uint32_t i = s->firstKey; i < s->firstKey + s->keyCount; ++i)
            out.push_back({d.textAt(d.keys[i].nameStart, d.keys[i].nameLen), d.keys[i].line});
    }
    return out;
}

std::vector<IniFile::KeyName> IniFile::sectionNames() const {
    const Data& d = data();
    std::vector<KeyName> out;
    out.reserve(d.sections.size());
    for (size_t i = 0; i < d.sections.size(); ++i)
        out.push_back(
            {d.textAt(d.sections[i].nameStart, d.sections[i].nameLen), d.sections[i].line});
    return out;
}

QStringList IniFile::readSection(const QString& section) const {
    const Data& d = data();
    QStringList out;
    if (const Section* s = d.find(section)) {
        out.reserve(qsizetype(s->keyCount));
        for (uint32_t i = s->firstKey; i < s->firstKey + s->keyCount; ++i)
            out.push_back(d.textAt(d.keys[i].nameStart, d.keys[i].nameLen));
    }
    return out;
}

bool IniFile::hasSection(const QString& section) const {
    return data().find(section) != nullptr;
}

int IniFile::sectionLine(const QString& section) const {
    const Section* s = data().find(section);
    return s ? s->line : 0;
}

bool IniFile::fileExists() const {
    return data().exists;
}
bool IniFile::fileReadError() const {
    return data().readErrorAt != -2;
}
qint64 IniFile::fileReadErrorAt() const {
    return data().readErrorAt;
}
bool IniFile::fileTooLarge() const {
    return data().tooLarge;
}
int IniFile::entryLimitLine() const {
    return data().entryLimitLine;
}
const TextKind& IniFile::textKind() const {
    return data().kind;
}
const DecodedText& IniFile::decoded() const {
    const Data& d = data();
    std::call_once(d.wholeTextOnce, [&d] {
        static_cast<TextKind&>(d.wholeText) = d.kind;
        const int mark = d.kind.markSize();
        d.wholeText.text =
            d.form == Data::Form::Utf16
                ? d.text
                : decodeAs(d.kind.encoding, d.bytes.constData() + mark, d.bytes.size() - mark);
    });
    return d.wholeText;
}
int IniFile::lineCount() const {
    return data().lines;
}
const std::vector<IniFile::SkippedLine>& IniFile::skippedLines() const {
    return data().skipped;
}
qint64 IniFile::skippedLineCount() const {
    return data().skippedCount;
}

namespace {

QString skippedLineMessage(const IniFile::SkippedLine& s) {
    using Why = IniFile::SkippedLine::Why;
    switch (s.why) {
        case Why::NoEquals:
            return QStringLiteral("line skipped: neither a [section] nor a key=value");
        case Why::EmptyKeyName:
            return QStringLiteral("line skipped: the key before \"=\" has no name");
        case Why::BeforeFirstSection:
            return QStringLiteral("line skipped: it comes before the first [section]");
        case Why::RepeatedSection:
            return QStringLiteral("section repeated (first on line %1): its keys are not read")
                .arg(s.firstLine);
    }
    return QString();
}

}  // namespace

bool reportHowRead(const IniFile& ini, const QString& what, DiagnosticSink& sink,
                   const QString& unreadable) {
    const QString file = ini.fileName();
    if (ini.fileReadError()) {
        QString message = readErrorMessage(what, platform::toNative(file), ini.fileReadErrorAt());
        if (!unreadable.isEmpty()) message += QStringLiteral("; ") + unreadable;
        sink.error(file, 0, message);
        return false;
    }
    if (ini.fileTooLarge()) {
        sink.error(file, 0,
                   QStringLiteral("%1 is larger than %2 bytes; read as empty")
                       .arg(what)
                       .arg(IniFile::kMaxFileBytes));
        return false;
    }
    if (!ini.fileExists()) return false;
    if (ini.textKind().looksLikeUtf16)
        sink.error(file, 1,
                   QStringLiteral("file looks like UTF-16 without a byte-order mark; save it as "
                                  "Windows-1250 or with a BOM"));
    else if (ini.textKind().looksLikeUtf8)
        sink.warning(file, 1,
                     QStringLiteral("UTF-8 without a byte-order mark: the menu reads it as UTF-8, "
                                    "but Windows' own tools and older readers take it for "
                                    "Windows-1250 and garble its letters; to make it certain, "
                                    "save it as UTF-8 with a byte-order mark (BOM) or as "
                                    "Windows-1250"));
    if (const int line = ini.entryLimitLine())
        sink.error(
            file, line,
            QStringLiteral("more than %1 sections and keys; the rest of the file is left out")
                .arg(IniFile::kMaxEntries));
    for (const IniFile::SkippedLine& skipped : ini.skippedLines())
        sink.warning(file, skipped.line, skippedLineMessage(skipped));
    const qint64 untold = ini.skippedLineCount() - qint64(ini.skippedLines().size());
    if (untold > 0)
        sink.warning(file, ini.skippedLines().back().line,
                     QStringLiteral("%1 more lines skipped after this one").arg(untold));
    return true;
}

}  // namespace dravix
