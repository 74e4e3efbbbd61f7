// Collecting the word and phrase frequencies of a document.
#include "editing/WordFrequencies.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/CharClasses.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/WordIndex.h"
#include "layout/StoryRanges.h"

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

struct TKeyRef {
  std::u16string fold;  // the key in capitals, which groups
  std::int32_t paragraph;
  std::int32_t key;  // in the paragraph's word index
};

class TFrequencyBuilder {
 public:
  TFrequencyBuilder(TDoc& document, const TWordFrequencyOptions& options)
      : document_(document), options_(options), ui_(UserInterface()) {}

  bool Build();

 private:
  bool Cancelled() {
    if (!options_.escPressed || !options_.escPressed()) return false;
    ui_.ProgressEnd(false);
    document_.WordFrequencies.Invalidate();
    return true;
  }
  bool IndexParagraphs();
  void Group();
  bool SubsumedByLongerPhrase(std::size_t entry);
  bool Filter();

  TDoc& document_;
  const TWordFrequencyOptions& options_;
  IUserInterface& ui_;
  std::vector<std::int32_t> visible_;
  std::vector<TKeyRef> refs_;
  std::vector<TWordFrequency>& entries() { return document_.WordFrequencies.entries; }
  std::vector<std::uint8_t> removed_;
  std::vector<TKeyRef> firstKey_;  // per entry: its first occurrence's key
  std::unordered_map<std::u16string, std::size_t> entryOfFold_;
};

bool TFrequencyBuilder::IndexParagraphs() {
  const std::int32_t last = document_.StoryStart(kStoryHeadersFooters) - 1;
  const std::int32_t total = last + 1;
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

void TFrequencyBuilder::Group() {
  for (const std::int32_t p : visible_) {
    const TParWordIndex& index = *document_.Par(p).wordIndex;
    for (std::size_t k = 0; k < index.keys.size(); ++k)
      refs_.push_back({UpperCaseText(index.keys[k]), p, static_cast<std::int32_t>(k)});
  }
  std::sort(refs_.begin(), refs_.end(), [](const TKeyRef& a, const TKeyRef& b) {
    if (a.fold != b.fold) return a.fold < b.fold;
    return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.key < b.key;
  });
  ui_.ProgressStep(kProgressGrouped);
  for (std::size_t i = 0; i < refs_.size();) {
    std::size_t j = i;
    TWordFrequency entry;
    const TParWordIndex& first = *document_.Par(refs_[i].paragraph).wordIndex;
    entry.text = first.keys[refs_[i].key];
    for (; j < refs_.size() && refs_[j].fold == refs_[i].fold; ++j) {
      const TWordRecord& record =
          document_.Par(refs_[j].paragraph).wordIndex->records[refs_[j].key];
      entry.occurrences.push_back(
          {refs_[j].paragraph, record.start, record.end, record.isNumber, record.isPhrase});
    }
    std::sort(entry.occurrences.begin(), entry.occurrences.end(), Before);
    if (!entry.text.empty()) {
      const auto earliest = std::min_element(
          refs_.begin() + static_cast<std::ptrdiff_t>(i),
          refs_.begin() + static_cast<std::ptrdiff_t>(j), [&](const TKeyRef& a, const TKeyRef& b) {
            const auto& ra = document_.Par(a.paragraph).wordIndex->records[a.key];
            const auto& rb = document_.Par(b.paragraph).wordIndex->records[b.key];
            return Before({a.paragraph, ra.start}, {b.paragraph, rb.start});
          });
      entryOfFold_.emplace(refs_[i].fold, entries().size());
      firstKey_.push_back(*earliest);
      entries().push_back(std::move(entry));
    }
    i = j;
  }
  refs_.clear();
  removed_.assign(entries().size(), 0);
}

// A phrase is left out when a longer phrase of the same sentence holds it
// and is listed at least as often, unless the two lists part ways.
bool TFrequencyBuilder::SubsumedByLongerPhrase(std::size_t entry) {
  const TWordFrequency& phrase = entries()[entry];
  const TKeyRef& at = firstKey_[entry];
  const TParWordIndex& index = *document_.Par(at.paragraph).wordIndex;
  const TWordRecord& own = index.records[at.key];
  const std::int32_t sentence = index.sentence[at.key];
  const std::int32_t count = phrase.Count();
  for (std::size_t q = 0; q < index.keys.size(); ++q) {
    const TWordRecord& other = index.records[q];
    if (index.sentence[q] != sentence || other.start > own.start || other.end < own.end ||
        index.keys[q].size() <= phrase.text.size()) {
      continue;
    }
    const auto found = entryOfFold_.find(UpperCaseText(index.keys[q]));
    if (found == entryOfFold_.end() || removed_[found->second]) continue;
    const TWordFrequency& longer = entries()[found->second];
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
    if (options_.isCommonWord && options_.isCommonWord(language, entry.text)) {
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
  Group();
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  list.language = defaults[kCharLanguage];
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
