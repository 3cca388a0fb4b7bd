#include "catalogue/SearchIndex.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>

#include "catalogue/Catalogue.h"

namespace dravix {

namespace {

// What each UTF-16 unit folds to: kSpace between words, kDrop for a combining mark (the letter
// before it is kept), else the folded character. Surrogates are spaces: a character outside
// the first plane is no part of a word, and half of one (a paste cut in two) is nothing.
constexpr char16_t kSpace = 0;
constexpr char16_t kDrop = 1;

char16_t foldOne(char16_t unit) {
    if (QChar::isSurrogate(unit)) return kSpace;
    if (unit == u'đ' || unit == u'Đ') return u'd';  // no decomposition: a letter of its own
    const QChar c(unit);
    if (c.isMark()) return kDrop;
    if (!c.isLetterOrNumber()) return kSpace;
    char16_t folded = c.toCaseFolded().unicode();
    // č -> c + caron: the base letter alone.
    const QChar f(folded);
    if (f.decompositionTag() == QChar::Canonical) {
        const QString d = f.decomposition();
        if (!d.isEmpty() && !d.at(0).isSurrogate()) folded = d.at(0).toCaseFolded().unicode();
    }
    // 0 and 1 are taken by kSpace and kDrop, so no letter may fold to them.
    return folded < 2 ? kSpace : folded;
}

// Folding looks up Unicode properties several times per unit, so the answers are worked out once
// for all 65536 units. The build thread and a searching thread may both come here first: the
// static's initialisation lets one fill the table while the other waits.
const std::array<char16_t, 0x10000>& foldTable() {
    static const std::unique_ptr<std::array<char16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        for (int u = 0; u < 0x10000; ++u) (*t)[size_t(u)] = foldOne(char16_t(u));
        return t;
    }();
    return *table;
}

// Calls `word` with each folded word of a text (and where it lies), in order.
template <class F>
void eachWord(QStringView text, QString& buffer, std::vector<int>* ends, F&& word) {
    const auto& table = foldTable();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && table[text[i].unicode()] == kSpace) ++i;
        if (i >= n) break;
        const qsizetype from = i;
        // The callback reads the word from this same buffer, which the next word overwrites:
        // whoever keeps a word must copy it.
        buffer.clear();
        if (ends) ends->clear();
        for (; i < n; ++i) {
            const char16_t f = table[text[i].unicode()];
            if (f == kSpace) break;
            // A j after d is dropped so that "dj" and "đ" meet: "Djordje" and "Đorđe" both fold to
            // "dorde". The dropped unit still belongs to the letter before it, so that letter's
            // end moves on: "Djak" gives "dak" with ends 2, 3, 4. The ends count from the start of
            // the text, not of the word.
            if (f == kDrop || (f == u'j' && buffer.endsWith(QLatin1Char('d')))) {
                if (ends && !ends->empty()) ends->back() = int(i + 1);
                continue;
            }
            buffer.append(QChar(f));
            if (ends) ends->push_back(int(i + 1));
        }
        // A word of marks alone folds to nothing.
        if (!buffer.isEmpty()) word(int(from), int(i - from));
    }
}

}  // namespace

std::vector<FoldedWord> foldedWords(QStringView text) {
    std::vector<FoldedWord> out;
    QString buffer;
    std::vector<int> ends;
    eachWord(text, buffer, &ends, [&](int from, int length) {
        out.push_back(FoldedWord{buffer, from, length, ends});
    });
    return out;
}

// Words are compared after folding, so "Đak djak" is one query word. Words past the limit are
// ignored without notice.
QStringList queryWords(QStringView query) {
    QStringList words;
    QString buffer;
    eachWord(query, buffer, nullptr, [&](int, int) {
        if (words.size() < SearchIndex::kMaxQueryWords && !words.contains(buffer))
            words.push_back(buffer);
    });
    return words;
}

qint64 SearchIndex::textSize(const Catalogue& catalogue) {
    qint64 n = 0;
    forEachEntry(catalogue, [&](const CatalogueEntry& e) {
        n += e.text.size();
        if (const TMyRec* r = e.record.get())
            n += r->Naslov.size() + r->Ocjena.size() + r->Opis.size();
        return true;
    });
    return n;
}

// The thread may run before this constructor returns, so stop_ and index_ must be declared ahead
// of thread_. `done` is called on the build thread, after index_ is set, and not at all when the
// build was stopped; it must not call wait() or destroy this object, since a thread cannot join
// itself.
SearchIndexBuild::SearchIndexBuild(const Catalogue& catalogue, std::function<void()> done)
    : thread_([this, &catalogue, done = std::move(done)] {
          auto index = std::make_unique<SearchIndex>(catalogue, &stop_);
          // A stopped constructor returns a half-made index, which is dropped here.
          if (stop_) return;
          index_ = std::move(index);
          done();
      }) {}

SearchIndexBuild::~SearchIndexBuild() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// The join is what makes index_ readable from this thread. The index is handed over once: a second
// call returns null.
std::unique_ptr<SearchIndex> SearchIndexBuild::wait() {
    if (thread_.joinable()) thread_.join();
    return std::move(index_);
}

// Per item, its words each once with the fields they are in: word << kFieldBits | fields, the
// items' one after the other; and the words by number.
struct SearchIndex::Tokens {
    std::vector<std::uint32_t> tokens;
    std::vector<std::uint32_t> start{0};  // where each item's tokens start, and the end
    std::vector<QString> words;           // by number, as first seen
};

SearchIndex::SearchIndex(const Catalogue& catalogue, const std::atomic<bool>* stop) {
    forEachEntry(catalogue, [this](const CatalogueEntry& e) {
        if (e.isItem()) items_.push_back(&e);
        return true;
    });
    Tokens found;
    // Stopped, the index knows its items and no words.
    if (!readItems(stop, found)) return;
    const std::vector<std::uint32_t> rank = sortDictionary(found.words);
    fillPostings(found, rank);
}

// Words get numbers as first seen; the dictionary is sorted once all are known. False when
// told to stop.
bool SearchIndex::readItems(const std::atomic<bool>* stop, Tokens& found) const {
    QHash<QString, std::uint32_t> ids;
    std::vector<QString>& byId = found.words;
    QString buffer;
    const auto idOf = [&](const QString& w) {
        auto it = ids.constFind(w);
        if (it == ids.cend()) {
            it = ids.insert(w, std::uint32_t(byId.size()));
            byId.push_back(w);
        }
        return *it;
    };
    QHash<const CatalogueEntry*, std::vector<std::uint32_t>> groupWords;
    const auto wordsOfGroup = [&](const CatalogueEntry* g) -> const std::vector<std::uint32_t>& {
        auto it = groupWords.find(g);
        if (it != groupWords.end()) return *it;
        std::vector<std::uint32_t> w;
        eachWord(g->text, buffer, nullptr, [&](int, int) { w.push_back(idOf(buffer)); });
        return *groupWords.insert(g, std::move(w));
    };

    std::vector<std::uint32_t>& tokens = found.tokens;
    std::vector<std::uint32_t>& tokenStart = found.start;
    tokenStart.reserve(items_.size() + 1);
    std::vector<std::uint32_t> mine;
    for (const CatalogueEntry* item : items_) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        mine.clear();
        const auto add = [&](QStringView text, std::uint32_t field) {
            eachWord(text, buffer, nullptr,
                     [&](int, int) { mine.push_back(idOf(buffer) << kFieldBits | field); });
        };
        add(resultTitle(*item), kTitle);
        if (const TMyRec* r = item->record.get()) {
            add(r->Ocjena, kOther);
            add(r->Opis, kOther);
        }
        for (const CatalogueEntry* g = item->parent; g; g = g->parent)
            for (std::uint32_t id : wordsOfGroup(g)) mine.push_back(id << kFieldBits | kGroup);
        std::sort(mine.begin(), mine.end());
        for (size_t k = 0; k < mine.size(); ++k) {
            if (!tokens.empty() && tokens.size() > tokenStart.back() &&
                (tokens.back() >> kFieldBits) == (mine[k] >> kFieldBits))
                tokens.back() |= mine[k];
            else
                tokens.push_back(mine[k]);
        }
        tokenStart.push_back(std::uint32_t(tokens.size()));
    }
    return true;
}

// The dictionary, sorted by its UTF-8 bytes, so that a prefix's words lie together; what it
// gives is each word number's place in it. The words by number are let go as soon as read,
// so that the two copies are not held longer than needed.
std::vector<std::uint32_t> SearchIndex::sortDictionary(std::vector<QString>& byId) {
    std::vector<QByteArray> utf8;
    utf8.reserve(byId.size());
    for (const QString& w : byId) utf8.push_back(w.toUtf8());
    byId.clear();
    byId.shrink_to_fit();
    std::vector<std::uint32_t> order(utf8.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return utf8[a] < utf8[b]; });
    std::vector<std::uint32_t> rank(order.size());
    size_t bytes = 0;
    for (std::uint32_t r = 0; r < order.size(); ++r) {
        rank[order[r]] = r;
        bytes += size_t(utf8[order[r]].size());
    }
    words_.reserve(bytes);
    wordStart_.reserve(order.size() + 1);
    for (std::uint32_t id : order) {
        wordStart_.push_back(std::uint32_t(words_.size()));
        words_.insert(words_.end(), utf8[id].begin(), utf8[id].end());
    }
    wordStart_.push_back(std::uint32_t(words_.size()));
    return rank;
}

// Postings by word, each word's in item order.
void SearchIndex::fillPostings(const Tokens& found, const std::vector<std::uint32_t>& rank) {
    const std::vector<std::uint32_t>& tokens = found.tokens;
    postingStart_.assign(rank.size() + 1, 0);
    for (std::uint32_t t : tokens) ++postingStart_[rank[t >> kFieldBits] + 1];
    for (size_t i = 1; i < postingStart_.size(); ++i) postingStart_[i] += postingStart_[i - 1];
    postings_.resize(tokens.size());
    std::vector<std::uint32_t> next(postingStart_.begin(), postingStart_.end() - 1);
    for (std::uint32_t item = 0; item < items_.size(); ++item)
        for (std::uint32_t k = found.start[item]; k < found.start[item + 1]; ++k) {
            const std::uint32_t t = tokens[k];
            postings_[next[rank[t >> kFieldBits]]++] = item << kFieldBits | (t & 7u);
        }
}

size_t SearchIndex::memoryBytes() const {
    return items_.capacity() * sizeof(items_[0]) + words_.capacity() +
           wordStart_.capacity() * sizeof(std::uint32_t) +
           postingStart_.capacity() * sizeof(std::uint32_t) +
           postings_.capacity() * sizeof(std::uint32_t);
}

QByteArrayView SearchIndex::word(std::uint32_t i) const {
    return QByteArrayView(words_.data() + wordStart_[i], wordStart_[i + 1] - wordStart_[i]);
}

// Returns a half-open range. Among "brod", "more", "morski", "most" the prefix "mor" gives {1, 3}.
// The comparison must order words as the constructor's sort does, or the halving goes astray.
std::pair<std::uint32_t, std::uint32_t> SearchIndex::prefixRange(const QByteArray& prefix) const {
    const std::uint32_t n = wordStart_.empty() ? 0 : std::uint32_t(wordStart_.size() - 1);
    const QByteArrayView p(prefix);
    std::uint32_t lo = 0, hi = n;
    while (lo < hi) {  // the first word not below the prefix
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (word(mid) < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::uint32_t first = lo;
    hi = n;
    while (lo < hi) {  // the first word after those that start with it
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (word(mid).startsWith(p))
            lo = mid + 1;
        else
            hi = mid;
    }
    return {first, lo};
}

std::vector<SearchHit> SearchIndex::search(QStringView query) const {
    const QStringList words = queryWords(query);
    if (words.isEmpty() || items_.empty()) return {};
    struct Range {
        std::uint32_t first, last;
        size_t postings;
    };
    std::vector<Range> ranges;
    for (const QString& w : words) {
        const auto [first, last] = prefixRange(w.toUtf8());
        if (first == last) return {};  // a word that starts no word: nothing matches
        // An item counts once for each of its words in the range, so this is an upper bound on the
        // items, good enough for ordering.
        ranges.push_back({first, last, size_t(postingStart_[last] - postingStart_[first])});
    }
    // The rarest first, so that the candidates are few from the start.
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.postings < b.postings; });

    const size_t n = items_.size();
    // Eight bits hold the count as long as kMaxQueryWords is at most 255.
    std::vector<std::uint8_t> matched(n, 0);  // query words matched so far
    std::vector<std::uint8_t> fields(n, 0);   // the fields the current word is in
    std::vector<std::uint8_t> inTitle(n, 0), inGroups(n, 0);
    std::vector<std::uint32_t> candidates;
    for (size_t k = 0; k < ranges.size(); ++k) {
        const std::uint8_t before = std::uint8_t(k);
        const std::uint32_t* p = postings_.data() + postingStart_[ranges[k].first];
        const std::uint32_t* end = postings_.data() + postingStart_[ranges[k].last];
        for (; p != end; ++p) {
            const std::uint32_t item = *p >> kFieldBits;
            // Below `before`, the item missed an earlier query word and is out. Equal to it, this
            // is its first posting for the current word; one above, a further one, as when "mor"
            // meets both "more" and "morski" in one item, and only its fields are added.
            if (matched[item] < before) continue;
            matched[item] = before + 1;
            fields[item] |= std::uint8_t(*p & 7u);
        }
        const auto tally = [&](std::uint32_t item) {
            // A query word found in both title and group counts for the title alone; one found
            // just in the other texts counts for neither.
            if (fields[item] & kTitle)
                ++inTitle[item];
            else if (fields[item] & kGroup)
                ++inGroups[item];
            fields[item] = 0;
        };
        if (k == 0) {
            for (std::uint32_t item = 0; item < n; ++item)
                if (matched[item] == 1) {
                    candidates.push_back(item);
                    tally(item);
                }
        } else {
            size_t kept = 0;
            for (std::uint32_t item : candidates) {
                if (matched[item] != before + 1) continue;
                tally(item);
                // Compacts in place: `kept` never passes the element being read, and catalogue
                // order survives for the stable sort.
                candidates[kept++] = item;
            }
            candidates.resize(kept);
        }
        if (candidates.empty()) return {};
    }
    // Best first: by words in the title, then in the groups; within each, catalogue order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (inTitle[a] != inTitle[b]) return inTitle[a] > inTitle[b];
        return inGroups[a] > inGroups[b];
    });
    std::vector<SearchHit> hits;
    hits.reserve(candidates.size());
    for (std::uint32_t item : candidates)
        hits.push_back({items_[item], inTitle[item], inGroups[item]});
    return hits;
}

QString resultTitle(const CatalogueEntry& entry) {
    const TMyRec* r = entry.record.get();
    if (!r || r->Naslov.isEmpty()) return entry.text;
    // As the title's label draws it: "&&" is one "&", a lone "&" marks the next letter.
    QString shown;
    shown.reserve(r->Naslov.size());
    for (qsizetype i = 0; i < r->Naslov.size(); ++i) {
        // Steps onto the character after the "&" and lets it be appended, whatever it is; an "&"
        // at the very end is dropped. "A && B &C&" becomes "A & B C".
        if (r->Naslov[i] == QLatin1Char('&') && i + 1 < r->Naslov.size())
            ++i;
        else if (r->Naslov[i] == QLatin1Char('&'))
            continue;
        shown.append(r->Naslov[i]);
    }
    return shown;
}

QString resultGroupPath(const CatalogueEntry& entry) {
    QStringList names;
    // Walks upwards and prepends, so the outermost group comes first. The entry's own name is left
    // out, and an entry without a parent gives an empty path.
    for (const CatalogueEntry* g = entry.parent; g; g = g->parent) names.prepend(g->text);
    return names.join(QStringLiteral(" / "));
}

}  // namespace dravix
