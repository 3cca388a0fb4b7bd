#include "common/IniFile.h"

#include <QHash>
#include <mutex>

#include "platform/NativePath.h"

namespace dravix {

namespace {

struct Key {
    qsizetype nameStart, nameLen;
    qsizetype valueStart, valueLen;  // after trimming, before unquoting
    int line;
};

struct Section {
    QString name;
    int line;
    std::vector<Key> keys;
    // Built on first lookup, and only for sections large enough that a scan would be slow.
    mutable std::unique_ptr<QHash<QString, qsizetype>> index;
};

constexpr size_t kScanLimit = 16;

inline bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

}  // namespace

struct IniFile::Data {
    QString path;          // catalogue form; empty for fromBytes
    QString displayName;
    std::once_flag once;
    QByteArray pendingBytes;
    bool fromBytes = false;

    bool exists = false;
    bool tooLarge = false;
    DecodedText decoded;
    int lines = 0;
    std::vector<Section> sections;
    QHash<QString, qsizetype> sectionIndex;  // folded name -> first section with it

    void load();
    void parse();
    const Section* find(const QString& name) const {
        auto it = sectionIndex.constFind(foldName(name));
        return it == sectionIndex.constEnd() ? nullptr : &sections[size_t(*it)];
    }
    const Key* findKey(const Section& s, const QString& key) const;
    QStringView view(qsizetype start, qsizetype len) const {
        return QStringView(decoded.text).mid(start, len);
    }
};

void IniFile::Data::load() {
    QByteArray bytes;
    if (fromBytes) {
        bytes = std::move(pendingBytes);
        exists = true;
    } else if (!path.isEmpty()) {
        const QString native = platform::toNative(path);
        const auto status = platform::readWholeFile(native, kMaxFileBytes, &bytes);
        exists = status == platform::ReadStatus::Ok;
        tooLarge = status == platform::ReadStatus::TooLarge;
    }
    decoded = decodeText(bytes);
    bytes.clear();
    parse();
}

void IniFile::Data::parse() {
    const QString& t = decoded.text;
    const QChar* p = t.constData();
    const qsizetype n = t.size();
    Section* current = nullptr;
    bool currentIsDuplicate = false;
    int line = 0;
    qsizetype i = 0;
    while (i < n) {
        ++line;
        const qsizetype lineStart = i;
        while (i < n && p[i] != QLatin1Char('\n') && p[i] != QLatin1Char('\r')) ++i;
        qsizetype end = i;
        if (i < n) {
            if (p[i] == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n')) ++i;
            ++i;
        }
        // Content stops at a NUL.
        for (qsizetype k = lineStart; k < end; ++k) {
            if (p[k].unicode() == 0) {
                end = k;
                break;
            }
        }
        qsizetype s = lineStart;
        while (s < end && isBlank(p[s])) ++s;
        qsizetype e = end;
        while (e > s && isBlank(p[e - 1])) --e;
        if (s == e || p[s] == QLatin1Char(';')) continue;

        if (p[s] == QLatin1Char('[')) {
            qsizetype close = e - 1;
            while (close > s && p[close] != QLatin1Char(']')) --close;
            if (close > s) {
                qsizetype ns = s + 1, ne = close;
                while (ns < ne && isBlank(p[ns])) ++ns;
                while (ne > ns && isBlank(p[ne - 1])) --ne;
                QString name(p + ns, ne - ns);
                const QString folded = foldName(name);
                if (sectionIndex.contains(folded)) {
                    current = nullptr;
                    currentIsDuplicate = true;
                } else {
                    sectionIndex.insert(folded, qsizetype(sections.size()));
                    sections.push_back(Section{std::move(name), line, {}, nullptr});
                    current = &sections.back();
                    currentIsDuplicate = false;
                }
                continue;
            }
        }
        if (!current || currentIsDuplicate) continue;
        qsizetype eq = s;
        while (eq < e && p[eq] != QLatin1Char('=')) ++eq;
        if (eq == e) continue;
        qsizetype ke = eq;
        while (ke > s && isBlank(p[ke - 1])) --ke;
        if (ke == s) continue;
        qsizetype vs = eq + 1;
        while (vs < e && isBlank(p[vs])) ++vs;
        current->keys.push_back(Key{s, ke - s, vs, e - vs, line});
    }
    lines = line;
}

const Key* IniFile::Data::findKey(const Section& s, const QString& key) const {
    if (s.keys.size() <= kScanLimit) {
        for (const Key& k : s.keys)
            if (view(k.nameStart, k.nameLen).compare(key, Qt::CaseInsensitive) == 0) return &k;
        return nullptr;
    }
    if (!s.index) {
        s.index = std::make_unique<QHash<QString, qsizetype>>();
        s.index->reserve(qsizetype(s.keys.size()));
        // Walk backwards so that of equal keys the first one in the file wins.
        for (qsizetype i = qsizetype(s.keys.size()) - 1; i >= 0; --i) {
            const Key& k = s.keys[size_t(i)];
            s.index->insert(view(k.nameStart, k.nameLen).toString().toCaseFolded(), i);
        }
    }
    auto it = s.index->constFind(foldName(key));
    return it == s.index->constEnd() ? nullptr : &s.keys[size_t(*it)];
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

QString IniFile::fileName() const { return d_->displayName; }

IniFile::Value IniFile::readValue(const QString& section, const QString& key) const {
    const Data& d = data();
    Value v;
    const Section* s = d.find(section);
    if (!s) return v;
    const Key* k = d.findKey(*s, key);
    if (!k) return v;
    v.found = true;
    v.line = k->line;
    QStringView value = d.view(k->valueStart, k->valueLen);
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))) {
        value = value.mid(1, value.size() - 2);
    }
    if (value.size() > kMaxValueLength) {
        value = value.left(kMaxValueLength);
        v.cut = true;
    }
    v.text = value.toString();
    return v;
}

QString IniFile::readString(const QString& section, const QString& key) const {
    return readValue(section, key).text;
}

std::vector<IniFile::KeyName> IniFile::readSectionWithLines(const QString& section) const {
    const Data& d = data();
    std::vector<KeyName> out;
    if (const Section* s = d.find(section)) {
        out.reserve(s->keys.size());
        for (const Key& k : s->keys) out.push_back({d.view(k.nameStart, k.nameLen).toString(), k.line});
    }
    return out;
}

QStringList IniFile::readSection(const QString& section) const {
    const Data& d = data();
    QStringList out;
    if (const Section* s = d.find(section)) {
        out.reserve(qsizetype(s->keys.size()));
        for (const Key& k : s->keys) out.push_back(d.view(k.nameStart, k.nameLen).toString());
    }
    return out;
}

bool IniFile::hasSection(const QString& section) const { return data().find(section) != nullptr; }

int IniFile::sectionLine(const QString& section) const {
    const Section* s = data().find(section);
    return s ? s->line : 0;
}

bool IniFile::fileExists() const { return data().exists; }
bool IniFile::fileTooLarge() const { return data().tooLarge; }
const DecodedText& IniFile::decoded() const { return data().decoded; }
int IniFile::lineCount() const { return data().lines; }

}  // namespace dravix
