// Collecting the word and phrase frequencies of a document. A long document
// has millions of phrase keys, nearly all found once: they are grouped by a
// hash of their capitals and only the entries that stay are sorted.
#include "editing/WordFrequencies.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <utility>

#include "core/text/CharClasses.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/WordIndex.h"
#include "layout/StoryRanges.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

constexpr std::int64_t kProgressMaximum = 410;
constexpr std::int64_t kProgressGrouped = 300;
constexpr std::int32_t kYieldEvery = 50;

// Words too small to carry a phrase in English: "the house" says no more
// than "house".
constexpr std::array<std::u16string_view, 6> kEnglishGlueWords = {u"a",    u"and", u"or",
                                                                  u"that", u"the", u"to"};

bool IsEnglish(std::int32_t language) { return (language & 0x3FF) == 0x09; }

bool IsGlueWord(std::u16string_view word) {
  const std::u16string upper = UpperCaseText(word);
  return std::any_of(kEnglishGlueWords.begin(), kEnglishGlueWords.end(),
                     [&](std::u16string_view glue) { return UpperCaseText(glue) == upper; });
}

std::vector<std::u16string_view> WordsOf(std::u16string_view phrase) {
  std::vector<std::u16string_view> words;
  std::size_t i = 0;
  while (i < phrase.size()) {
    while (i < phrase.size() && IsNonWordChar(phrase[i]) != kWordChar && phrase[i] != u'\'') ++i;
    const std::size_t start = i;
    while (i < phrase.size() && (IsNonWordChar(phrase[i]) == kWordChar || phrase[i] == u'\'')) ++i;
    if (i > start) words.push_back(phrase.substr(start, i - start));
  }
  return words;
}

// English phrases that begin or end with a glue word are dropped, but "to"
// followed by two or more words starts an expression of its own ("to make
// up for").
bool IsGluedEnglishPhrase(std::u16string_view phrase) {
  const std::vector<std::u16string_view> words = WordsOf(phrase);
  if (words.size() < 2) return false;
  if (IsGlueWord(words.back())) return true;
  if (!IsGlueWord(words.front())) return false;
  return !(UpperCaseText(words.front()) == u"TO" && words.size() >= 3);
}

bool Before(const TWordOccurrence& a, const TWordOccurrence& b) {
  return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.start < b.start;
}

// Capitals of each UTF-16 unit whose capital is one unit, 0 where the
// capital is longer ("ß" becomes "SS") or the unit is half of a pair. Root
// locale capitals depend on no neighbour, so a text whose units all have one
// here folds unit by unit exactly as UpperCaseText folds it whole.
const std::vector<char16_t>& SingleUnitCapitals() {
  static const std::vector<char16_t> table = [] {
    std::vector<char16_t> capitals(0x10000, 0);
    for (std::uint32_t c = 1; c < 0x10000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const char16_t unit = static_cast<char16_t>(c);
      const std::u16string upper = UpperCaseText(std::u16string_view(&unit, 1));
      if (upper.size() == 1) capitals[c] = upper[0];
    }
    return capitals;
  }();
  return table;
}

// Keys are grouped by a polynomial hash of their capitals: a phrase is a run
// of its paragraph's index text, so one pass of prefix hashes over that text
// gives every key's hash at once. Modulo the prime 2^61 - 1, unlike modulo
// 2^64, no family of texts (Thue-Morse words) collides whatever the base.
constexpr std::uint64_t kHashModulus = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t kHashBase = 0x1F3D5B79A2C4E687ull % kHashModulus;

std::uint64_t ReduceHash(unsigned __int128 value) {
  std::uint64_t low =
      static_cast<std::uint64_t>(value & kHashModulus) + static_cast<std::uint64_t>(value >> 61);
  low = (low & kHashModulus) + (low >> 61);
  return low == kHashModulus ? 0 : low;
}
std::uint64_t HashStep(std::uint64_t hash, char16_t unit) {
  return ReduceHash(static_cast<unsigned __int128>(hash) * kHashBase + unit);
}

struct TSpanHash {
  std::vector<std::uint64_t> prefix;  // prefix[i]: hash of the first i units
  std::vector<std::uint64_t> powers;  // powers[i]: the base to the i-th

  void Build(std::u16string_view text) {
    prefix.assign(text.size() + 1, 0);
    powers.assign(text.size() + 1, 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      prefix[i + 1] = HashStep(prefix[i], text[i]);
      powers[i + 1] = ReduceHash(static_cast<unsigned __int128>(powers[i]) * kHashBase);
    }
  }
  std::uint64_t Of(std::uint32_t offset, std::uint32_t length) const {
    const std::uint64_t before =
        ReduceHash(static_cast<unsigned __int128>(prefix[offset]) * powers[length]);
    return ReduceHash(static_cast<unsigned __int128>(prefix[offset + length]) + kHashModulus -
                      before);
  }
  static std::uint64_t OfText(std::u16string_view text) {
    std::uint64_t hash = 0;
    for (const char16_t c : text) hash = HashStep(hash, c);
    return hash;
  }
};

// A visible paragraph's keys in capitals.
struct TFoldedIndex {
  std::int32_t paragraph = 0;
  const TParWordIndex* index = nullptr;
  std::size_t firstKey = 0;  // the number of keys of the paragraphs before
  std::u16string text;
  // Empty when the index text folds unit by unit: each key's capitals then
  // stand where the key stands. Otherwise each key's capitals, folded alone.
  std::vector<TParWordIndex::TSpan> spans;
  std::vector<std::uint64_t> hashes;
  TSpanHash prefix;

  void Build(std::int32_t p, const TParWordIndex& built) {
    paragraph = p;
    index = &built;
    const std::vector<char16_t>& capitals = SingleUnitCapitals();
    text.resize(built.text.size());
    bool unitByUnit = true;
    for (std::size_t i = 0; i < built.text.size() && unitByUnit; ++i) {
      text[i] = capitals[built.text[i]];
      unitByUnit = text[i] != 0;
    }
    if (unitByUnit) {
      prefix.Build(text);
      return;
    }
    text.clear();
    for (std::size_t k = 0; k < built.KeyCount(); ++k) {
      const std::u16string upper = UpperCaseText(built.Key(k));
      spans.push_back(
          {static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(upper.size())});
      hashes.push_back(TSpanHash::OfText(upper));
      text += upper;
    }
  }
  std::u16string_view Fold(std::size_t k) const {
    const TParWordIndex::TSpan span = spans.empty() ? index->keys[k] : spans[k];
    return std::u16string_view(text).substr(span.offset, span.length);
  }
  std::uint64_t Hash(std::size_t k) const {
    if (!spans.empty()) return hashes[k];
    return prefix.Of(index->keys[k].offset, index->keys[k].length);
  }
};

// A key with the hash of its capitals; the order of these records, before
// they are sorted by hash, numbers the keys.
struct THashedKey {
  std::uint64_t hash;
  std::uint32_t folded;  // the key's paragraph among the folded ones
  std::uint32_t key;
};

// Sorts by hash, keeping the order of equal hashes: four passes over
// sixteen bits each. Millions of keys make a comparison sort the slowest
// step.
void SortByHash(std::vector<THashedKey>& keys) {
  constexpr int kDigitBits = 16;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  // Left uninitialised: every record is written before it is read.
  const std::unique_ptr<THashedKey[]> other(new THashedKey[keys.size()]);
  std::vector<std::size_t> starts(kDigits);
  THashedKey* from = keys.data();
  THashedKey* to = other.get();
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) ++starts[from[i].hash >> shift & (kDigits - 1)];
    std::size_t sum = 0;
    for (std::size_t& start : starts) sum += std::exchange(start, sum);
    for (std::size_t i = 0; i < keys.size(); ++i)
      to[starts[from[i].hash >> shift & (kDigits - 1)]++] = from[i];
    std::swap(from, to);
  }
  // An even number of passes ends in keys itself.
  static_assert(64 / kDigitBits % 2 == 0);
}

class TFrequencyBuilder {
 public:
  TFrequencyBuilder(TDoc& document, const TWordFrequencyOptions& options)
      : document_(document), options_(options), ui_(UserInterface()) {}

  bool Build();

 private:
  // Keys of equal capitals: a run of hashed_, the first key in paragraph and
  // index order leading.
  struct TGroup {
    std::size_t begin;
    std::size_t end;
  };

  bool Cancelled() {
    if (!options_.escPressed.Call().value_or(false)) return false;
    ui_.ProgressEnd(false);
    document_.WordFrequencies.Invalidate();
    return true;
  }
  bool IndexParagraphs();
  std::u16string_view Fold(const THashedKey& key) const {
    return folded_[key.folded].Fold(key.key);
  }
  void SplitRun(std::size_t begin, std::size_t end);
  bool Listable(const TGroup& group) const;
  void Group();
  std::int32_t EntryOf(std::int32_t paragraph, std::size_t key) const;
  bool SubsumedByLongerPhrase(std::size_t entry);
  bool Filter();

  TDoc& document_;
  const TWordFrequencyOptions& options_;
  IUserInterface& ui_;
  std::vector<std::int32_t> visible_;
  std::vector<TFoldedIndex> folded_;       // the visible paragraphs, first to last
  std::vector<std::int32_t> foldedOfPar_;  // by paragraph: its place in folded_, or -1
  std::vector<THashedKey> hashed_;
  std::vector<TGroup> groups_;
  std::vector<std::int32_t> entryOfKey_;  // by key number: its entry, or -1
  std::vector<TWordFrequency>& entries() { return document_.WordFrequencies.entries; }
  std::vector<std::uint8_t> removed_;
  // Per entry: its first occurrence's paragraph and key.
  std::vector<std::pair<std::int32_t, std::int32_t>> firstKey_;
};

bool TFrequencyBuilder::IndexParagraphs() {
  const std::int32_t last = document_.StoryStart(kStoryHeadersFooters) - 1;
  const std::int32_t total = last + 1;
  // Sentences and addresses are asked for word by word: each paragraph's
  // text is read once instead.
  const TParTextCacheScope textCache;
  std::int32_t done = 0;
  for (std::int32_t p = last; p >= 0; --p, ++done) {
    if (done % kYieldEvery == 0 && done > 0) {
      if (Cancelled()) return false;
      ui_.ProgressStep(done * 100 / std::max(total, 1));
    }
    if (IsHiddenPar(document_, p)) continue;
    document_.Par(p).BuildWordIndex(p);
    visible_.push_back(p);
  }
  return true;
}

// Keys of one hash whose capitals differ (hardly ever) become groups of
// their own, each keeping the order of its keys.
void TFrequencyBuilder::SplitRun(std::size_t begin, std::size_t end) {
  std::vector<std::size_t> groupOf(end - begin);
  std::vector<std::size_t> leaders;
  for (std::size_t i = begin; i < end; ++i) {
    std::size_t g = 0;
    while (g < leaders.size() && Fold(hashed_[leaders[g]]) != Fold(hashed_[i])) ++g;
    if (g == leaders.size()) leaders.push_back(i);
    groupOf[i - begin] = g;
  }
  if (leaders.size() == 1) {
    groups_.push_back({begin, end});
    return;
  }
  std::vector<std::size_t> order(end - begin);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return groupOf[a] < groupOf[b]; });
  std::vector<THashedKey> run;
  for (const std::size_t i : order) run.push_back(hashed_[begin + i]);
  std::copy(run.begin(), run.end(), hashed_.begin() + static_cast<std::ptrdiff_t>(begin));
  for (std::size_t i = begin; i < end;) {
    std::size_t j = i + 1;
    while (j < end && groupOf[order[j - begin]] == groupOf[order[i - begin]]) ++j;
    groups_.push_back({i, j});
    i = j;
  }
}

// Whether a group can stay in the list: a phrase found once never does,
// unless it is a common word of the language.
bool TFrequencyBuilder::Listable(const TGroup& group) const {
  const THashedKey& first = hashed_[group.begin];
  const TParWordIndex& index = *folded_[first.folded].index;
  if (index.keys[first.key].length == 0) return false;
  if (group.end - group.begin > 1 || !index.records[first.key].isPhrase) return true;
  return options_.isCommonWord.Call(document_.WordFrequencies.language, index.Key(first.key))
      .value_or(false);
}

void TFrequencyBuilder::Group() {
  foldedOfPar_.assign(static_cast<std::size_t>(document_.StoryStart(kStoryHeadersFooters)), -1);
  folded_.resize(visible_.size());
  std::size_t keys = 0;
  for (std::size_t v = 0; v < visible_.size(); ++v) {
    const std::int32_t p = visible_[visible_.size() - 1 - v];
    foldedOfPar_[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(v);
    folded_[v].Build(p, *document_.Par(p).wordIndex);
    folded_[v].firstKey = keys;
    keys += folded_[v].index->KeyCount();
  }
  hashed_.reserve(keys);
  for (std::uint32_t v = 0; v < folded_.size(); ++v) {
    for (std::uint32_t k = 0; k < folded_[v].index->KeyCount(); ++k)
      hashed_.push_back({folded_[v].Hash(k), v, k});
  }
  SortByHash(hashed_);

  // Nearly every phrase is found once: only keys sharing a hash are
  // compared.
  for (std::size_t i = 0; i < hashed_.size();) {
    std::size_t j = i + 1;
    while (j < hashed_.size() && hashed_[j].hash == hashed_[i].hash) ++j;
    const std::size_t before = groups_.size();
    if (j == i + 1) {
      groups_.push_back({i, j});
    } else {
      SplitRun(i, j);
    }
    std::size_t kept = before;
    for (std::size_t g = before; g < groups_.size(); ++g)
      if (Listable(groups_[g])) groups_[kept++] = groups_[g];
    groups_.resize(kept);
    i = j;
  }
  std::sort(groups_.begin(), groups_.end(), [&](const TGroup& a, const TGroup& b) {
    return Fold(hashed_[a.begin]) < Fold(hashed_[b.begin]);
  });
  ui_.ProgressStep(kProgressGrouped);

  entryOfKey_.assign(keys, -1);
  entries().resize(groups_.size());
  firstKey_.resize(groups_.size());
  for (std::size_t e = 0; e < groups_.size(); ++e) {
    TWordFrequency& entry = entries()[e];
    const THashedKey& leader = hashed_[groups_[e].begin];
    entry.text = folded_[leader.folded].index->Key(leader.key);
    // The earliest occurrence, the first of equals in paragraph and index
    // order, is where the search for longer phrases starts.
    std::int32_t firstStart = 0;
    for (std::size_t i = groups_[e].begin; i < groups_[e].end; ++i) {
      const TFoldedIndex& paragraph = folded_[hashed_[i].folded];
      const std::uint32_t k = hashed_[i].key;
      entryOfKey_[paragraph.firstKey + k] = static_cast<std::int32_t>(e);
      const TWordRecord& record = paragraph.index->records[k];
      if (entry.occurrences.empty() ||
          Before({paragraph.paragraph, record.start}, {firstKey_[e].first, firstStart})) {
        firstKey_[e] = {paragraph.paragraph, static_cast<std::int32_t>(k)};
        firstStart = record.start;
      }
      entry.occurrences.push_back(
          {paragraph.paragraph, record.start, record.end, record.isNumber, record.isPhrase});
    }
    std::stable_sort(entry.occurrences.begin(), entry.occurrences.end(), Before);
  }
  hashed_ = {};
  groups_ = {};
  removed_.assign(entries().size(), 0);
}

std::int32_t TFrequencyBuilder::EntryOf(std::int32_t paragraph, std::size_t key) const {
  const TFoldedIndex& folded = folded_[static_cast<std::size_t>(foldedOfPar_[paragraph])];
  return entryOfKey_[folded.firstKey + key];
}

// A phrase is left out when a longer phrase of the same sentence holds it
// and is listed at least as often, unless the two lists part ways.
bool TFrequencyBuilder::SubsumedByLongerPhrase(std::size_t entry) {
  const TWordFrequency& phrase = entries()[entry];
  const auto [paragraph, key] = firstKey_[entry];
  const TParWordIndex& index = *document_.Par(paragraph).wordIndex;
  const TWordRecord& own = index.records[key];
  const auto [first, last] =
      std::equal_range(index.sentence.begin(), index.sentence.end(), index.sentence[key]);
  const std::int32_t count = phrase.Count();
  for (auto q = static_cast<std::size_t>(first - index.sentence.begin());
       q < static_cast<std::size_t>(last - index.sentence.begin()); ++q) {
    const TWordRecord& other = index.records[q];
    if (other.start > own.start || other.end < own.end ||
        index.keys[q].length <= phrase.text.size()) {
      continue;
    }
    const std::int32_t found = EntryOf(paragraph, q);
    if (found < 0 || removed_[static_cast<std::size_t>(found)]) continue;
    const TWordFrequency& longer = entries()[static_cast<std::size_t>(found)];
    if (longer.Count() < count) continue;
    bool partsWays = false;
    for (std::int32_t i = count - 1; i >= 0 && !partsWays; --i) {
      const TWordOccurrence& a = phrase.occurrences[i];
      const TWordOccurrence& b = longer.occurrences[i];
      partsWays =
          Before(a, b) && (a.paragraph != b.paragraph ? a.paragraph > b.paragraph : a.end > b.end);
    }
    if (!partsWays) return true;
  }
  return false;
}

bool TFrequencyBuilder::Filter() {
  const std::int32_t language = document_.WordFrequencies.language;
  const std::int32_t total = static_cast<std::int32_t>(entries().size());
  for (std::int32_t e = total - 1, done = 0; e >= 0; --e, ++done) {
    if (done % kYieldEvery == 0 && done > 0) {
      if (Cancelled()) return false;
      ui_.ProgressStep(kProgressGrouped + done * 100 / std::max(total, 1));
    }
    TWordFrequency& entry = entries()[static_cast<std::size_t>(e)];
    if (options_.isCommonWord.Call(language, entry.text).value_or(false)) {
      entry.isCommon = true;
      continue;
    }
    if (!entry.occurrences.front().isPhrase) continue;
    const bool drop = entry.Count() == 1 ||
                      (IsEnglish(language) && IsGluedEnglishPhrase(entry.text)) ||
                      SubsumedByLongerPhrase(static_cast<std::size_t>(e));
    if (drop) removed_[static_cast<std::size_t>(e)] = 1;
  }
  std::size_t kept = 0;
  for (std::size_t e = 0; e < entries().size(); ++e) {
    if (removed_[e]) continue;
    if (kept != e) entries()[kept] = std::move(entries()[e]);
    ++kept;
  }
  entries().resize(kept);
  return true;
}

bool TFrequencyBuilder::Build() {
  TWordFrequencyList& list = document_.WordFrequencies;
  list.Invalidate();
  ui_.ProgressStart(UiText(kTxtRetrievingWordFrequenciesPressEsc), kProgressMaximum);
  if (!IndexParagraphs()) return false;
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  list.language = defaults[kCharLanguage];
  Group();
  if (!Filter()) return false;
  list.lastOperationId = document_.LastOperationId();
  list.nextRedoId = document_.NextRedoId();
  list.built = true;
  ui_.ProgressEnd(true);
  return true;
}

}  // namespace

bool CollectWordFrequencies(TDoc& document, const TWordFrequencyOptions& options) {
  const TWordFrequencyList& list = document.WordFrequencies;
  if (list.built && list.lastOperationId == document.LastOperationId() &&
      list.nextRedoId == document.NextRedoId()) {
    return true;
  }
  return TFrequencyBuilder(document, options).Build();
}

}  // namespace qm
