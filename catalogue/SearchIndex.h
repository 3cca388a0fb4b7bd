#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace dravix {

struct Catalogue;
struct CatalogueEntry;

// Text as search compares it: lower case, Croatian letters without their marks (č, ć -> c;
// š -> s; ž -> z; đ -> d), "dj" as "d" (so "Đurđevac", "Djurdjevac" and "Durdevac" are one
// word), and everything that is not a letter or a digit a space between words.
struct FoldedWord {
    QString text;  // folded
    int from = 0;  // where the word lies in the original text
    int length = 0;
    // For each folded character, the end (exclusive) in the original text of what it came from.
    std::vector<int> ends;
};
std::vector<FoldedWord> foldedWords(QStringView text);
// A query's words, folded, each once, in the order given.
QStringList queryWords(QStringView query);

// One hit of a search: an item, and how well it matched (more query words in its title, then
// in its groups' names, rank higher).
struct SearchHit {
    const CatalogueEntry* entry = nullptr;
    int inTitle = 0;
    int inGroups = 0;
};

// Every item of a catalogue by the starts of the words of its title, rating, description and
// group names. Built once from a catalogue that no longer changes; only read after that.
class SearchIndex {
  public:
    // Words kept per query: a query of more is cut there (nothing a person types has as many).
    static constexpr int kMaxQueryWords = 32;

    SearchIndex() = default;
    // With `stop`, the build gives up (leaving an index of part of the catalogue) once it is set.
    explicit SearchIndex(const Catalogue& catalogue, const std::atomic<bool>* stop = nullptr);

    // The characters an index of this catalogue folds: what building it costs (some 20 ns each).
    static qint64 textSize(const Catalogue& catalogue);

    // Items whose every query word starts a word of one of their texts, best first, then in
    // the catalogue's order.
    std::vector<SearchHit> search(QStringView query) const;

    int itemCount() const { return int(items_.size()); }
    // Bytes held.
    size_t memoryBytes() const;

  private:
    enum Field : std::uint32_t { kTitle = 1, kGroup = 2, kOther = 4 };
    static constexpr int kFieldBits = 3;
    // The dictionary's words that start with a folded prefix: [first, last).
    std::pair<std::uint32_t, std::uint32_t> prefixRange(const QByteArray& prefix) const;
    QByteArrayView word(std::uint32_t i) const;
    // The build's three steps, in order: each item's words (numbered as first seen), the
    // dictionary sorted (giving each number its rank), the postings by word.
    struct Tokens;
    bool readItems(const std::atomic<bool>* stop, Tokens& found) const;
    std::vector<std::uint32_t> sortDictionary(std::vector<QString>& byId);
    void fillPostings(const Tokens& found, const std::vector<std::uint32_t>& rank);

    std::vector<const CatalogueEntry*> items_;  // in walk order
    // The folded words, sorted, one after the other (UTF-8), and where each starts.
    std::vector<char> words_;
    std::vector<std::uint32_t> wordStart_;
    // For each word, its postings: item << kFieldBits | the fields it is in, by item.
    std::vector<std::uint32_t> postingStart_;
    std::vector<std::uint32_t> postings_;
};

// A search index built on a thread of its own: a catalogue with long descriptions can take
// seconds to index, which the window must not wait for. The catalogue must stay as it is until
// the build is done or this is destroyed.
class SearchIndexBuild {
  public:
    // `done` is called on the building thread once the index is ready (never when cancelled).
    SearchIndexBuild(const Catalogue& catalogue, std::function<void()> done);
    // Cancels the build and waits for its thread, which gives up within one item.
    ~SearchIndexBuild();
    SearchIndexBuild(const SearchIndexBuild&) = delete;
    SearchIndexBuild& operator=(const SearchIndexBuild&) = delete;

    // The index, once the build is done; it is handed over once.
    std::unique_ptr<SearchIndex> wait();

  private:
    std::atomic<bool> stop_{false};
    std::unique_ptr<SearchIndex> index_;
    std::thread thread_;
};

// What a result shows: the item's title as the details page shows it (its mnemonic marks
// taken out), or the node's text when it has none; and the names of the groups above it.
QString resultTitle(const CatalogueEntry& entry);
QString resultGroupPath(const CatalogueEntry& entry);

}  // namespace dravix
