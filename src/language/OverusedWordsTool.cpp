// Repetitions and frequencies of the Overused Words window.
#include "language/OverusedWordsTool.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/text/CharClasses.h"
#include "document/Paragraph.h"
#include "language/SpellingText.h"
#include "language/WordForms.h"
#include "layout/StoryRanges.h"

namespace qm {

namespace {

constexpr std::size_t kMaxGroupedForms = 256;
constexpr char16_t kFormSeparator[] = u" / ";

bool IsToolWordChar(char16_t c) { return c >= 32 && IsNonWordChar(c) == kWordChar; }

// What may stand between two words of a phrase: spaces, hyphens, the grave
// accent and quotation marks, nothing else.
bool IsPhraseJoiner(char16_t c) {
  switch (c) {
    case u' ': case u'-': case 0x0060: case u'"': case u'\'': case 0x00AB: case 0x00BB:
    case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x201E:
      return true;
    default:
      return false;
  }
}

std::u16string Folded(std::u16string_view text) { return ToLower(text); }

// The pair as one line of the words to ignore.
std::u16string PairLine(std::u16string_view a, std::u16string_view b) {
  std::u16string line(a);
  line += u',';
  line += b;
  return line;
}

class TRepetitionSearch {
 public:
  TRepetitionSearch(const TDoc& document, std::vector<TToolWord> words, const TWordTests& tests)
      : document_(document), words_(std::move(words)), tests_(tests) {}

  // The pair of word indexes a, b (a < b) widened and judged; none when the
  // widened pair is ignored.
  std::optional<TRepetition> Judge(std::size_t a, std::size_t b) const {
    Span first{a, a};
    Span second{b, b};
    Widen(first, second, false);
    Widen(first, second, true);
    TRepetition found{Range(first), Range(second), Text(first), Text(second)};
    const bool widened = first.from != first.to;
    if (widened && IsIgnoredPair(tests_.data, found.firstText, found.secondText)) return {};
    return found;
  }

  // A scanned word that may start a repetition, and the partner it has.
  std::optional<std::size_t> PartnerOf(std::size_t i, std::int32_t distance) const {
    const std::u16string& word = words_[i].text;
    if (word.empty() || IsNumeral(word)) return {};
    const std::size_t last = std::min(words_.size() - 1, i + static_cast<std::size_t>(distance));
    for (std::size_t j = i + 1; j <= last; ++j) {
      const std::u16string& other = words_[j].text;
      if (other.empty()) continue;
      if (WordsMatch(tests_, word, other) && !IsIgnoredPair(tests_.data, word, other)) return j;
    }
    return {};
  }

  const std::vector<TToolWord>& Words() const { return words_; }

 private:
  struct Span {
    std::size_t from;
    std::size_t to;
  };

  TDocRange Range(const Span& s) const { return {words_[s.from].range.start, words_[s.to].range.end}; }

  // The text from the first word's start to the last word's end.
  std::u16string Text(const Span& s) const {
    std::u16string text;
    for (std::size_t k = s.from; k <= s.to; ++k) {
      if (k > s.from) text += Between(k - 1, k);
      text += words_[k].text;
    }
    return text;
  }

  // The characters between two neighbouring words of one paragraph.
  std::u16string Between(std::size_t left, std::size_t right) const {
    const TDocRange& l = words_[left].range;
    const TDocRange& r = words_[right].range;
    const TParText all = document_.Par(l.end.paragraph).GetText();
    return std::u16string(all.View().substr(static_cast<std::size_t>(l.end.offset),
                                            static_cast<std::size_t>(r.start.offset - l.end.offset)));
  }

  // The two words stand in one paragraph, joined only by phrase joiners.
  bool Joined(std::size_t left, std::size_t right) const {
    if (words_[left].range.end.paragraph != words_[right].range.start.paragraph) return false;
    const std::u16string between = Between(left, right);
    return !between.empty() && std::all_of(between.begin(), between.end(), IsPhraseJoiner);
  }

  bool Weak(std::size_t x, std::size_t y) const {
    return IsNumeral(words_[x].text) || IsIgnoredPair(tests_.data, words_[x].text, words_[y].text);
  }

  // Grows both spans a word at a time while the words beside them match;
  // numerals and ignored pairs are given back at the phrase's edge.
  void Widen(Span& first, Span& second, bool forwards) const {
    std::optional<std::pair<Span, Span>> beforeWeak;
    for (;;) {
      std::size_t x = 0;
      std::size_t y = 0;
      if (forwards) {
        if (second.to + 1 >= words_.size()) break;
        x = first.to + 1;
        y = second.to + 1;
        if (x >= second.from) break;
        if (!Joined(first.to, x) || !Joined(second.to, y)) break;
      } else {
        if (first.from == 0) break;
        x = first.from - 1;
        y = second.from - 1;
        if (y <= first.to) break;
        if (!Joined(x, first.from) || !Joined(y, second.from)) break;
      }
      if (!WordsMatch(tests_, words_[x].text, words_[y].text)) break;
      const bool weak = Weak(x, y);
      if (weak && !beforeWeak) beforeWeak.emplace(first, second);
      if (!weak) beforeWeak.reset();
      (forwards ? first.to : first.from) = x;
      (forwards ? second.to : second.from) = y;
    }
    if (beforeWeak) std::tie(first, second) = *beforeWeak;
  }

  const TDoc& document_;
  std::vector<TToolWord> words_;
  const TWordTests& tests_;
};

// The forms a frequency item groups by: its groups' words, else the derived
// ones, always the item's own text.
std::vector<std::u16string> FormsOf(
    const TOverusedWordsLangData& data, const std::u16string& word,
    const std::function<void(std::u16string_view, std::vector<std::u16string>&)>& addWordForms) {
  std::vector<std::u16string> forms;
  int userForms = 0;
  int builtinForms = 0;
  FindOverusedWordForms(data, word, userForms, builtinForms, forms, addWordForms);
  forms.push_back(word);
  for (std::u16string& form : forms) form = Folded(form);
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

std::size_t Root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

bool ByPosition(const TWordOccurrence& a, const TWordOccurrence& b) {
  return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.start < b.start;
}

}  // namespace

bool IsNumeral(std::u16string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool WordsMatch(const TWordTests& tests, std::u16string_view a, std::u16string_view b) {
  if (WordsEqualForLang(a, b)) return true;
  if ((tests.flags & kOverusedInflected) && tests.areForms && tests.areForms(a, b)) return true;
  if (tests.flags & kOverusedHomophones) {
    return tests.data.SameGroup(a, b, tests.data.homophoneIndex) ||
           tests.data.SameGroup(a, b, tests.data.userHomophoneIndex);
  }
  return false;
}

bool IsIgnoredPair(const TOverusedWordsLangData& data, std::u16string_view a,
                   std::u16string_view b) {
  const std::u16string one = Folded(PairLine(a, b));
  const std::u16string other = Folded(PairLine(b, a));
  return std::any_of(data.pairs.begin(), data.pairs.end(), [&](const std::u16string& line) {
    const std::u16string folded = Folded(line);
    return folded == one || folded == other;
  });
}

void AddIgnoredPair(TOverusedWordsLangData& data, std::u16string_view a, std::u16string_view b) {
  if (IsIgnoredPair(data, a, b)) return;
  data.pairs.push_back(PairLine(a, b));
  std::sort(data.pairs.begin(), data.pairs.end());
}

std::vector<TToolWord> WordsOfRange(const TDoc& document, const TDocRange& range) {
  std::vector<TToolWord> words;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const TPar& paragraph = document.Par(p);
    // Read once: a character of a paragraph is found by walking its stream.
    const TParText parText = paragraph.GetText();
    const std::u16string_view par = parText.View();
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to =
        p == range.end.paragraph ? std::min(range.end.offset, paragraph.length - 1)
                                 : paragraph.length - 1;
    std::int32_t i = from;
    while (i < to) {
      if (!IsToolWordChar(par[static_cast<std::size_t>(i)])) {
        ++i;
        continue;
      }
      std::int32_t start = i;
      while (i < to && IsToolWordChar(par[static_cast<std::size_t>(i)])) ++i;
      std::int32_t end = i;
      while (start < end && par[static_cast<std::size_t>(start)] == u'\'') ++start;
      while (end > start && par[static_cast<std::size_t>(end - 1)] == u'\'') --end;
      if (start == end) continue;
      std::u16string text;
      for (std::int32_t k = start; k < end; ++k) text += par[static_cast<std::size_t>(k)];
      words.push_back({{MakePos(p, start), MakePos(p, end)}, NormalizeQuotes(text)});
    }
  }
  return words;
}

std::optional<TRepetition> FindRepetition(const TDoc& document, const TDocPos& from, bool next,
                                          std::int32_t distance, const TWordTests& tests) {
  const TRepetitionSearch search(document, WordsOfRange(document, SearchRange(document)), tests);
  const std::vector<TToolWord>& words = search.Words();
  if (words.empty()) return {};
  // The first word that starts at or after the place (Next), or the last
  // one that starts before it (Previous).
  const auto firstAfter =
      std::partition_point(words.begin(), words.end(), [&](const TToolWord& word) {
        return ComparePos(word.range.start, from) < 0;
      });
  const auto start = static_cast<std::size_t>(firstAfter - words.begin());
  const auto tryAt = [&](std::size_t i) -> std::optional<TRepetition> {
    const std::optional<std::size_t> partner = search.PartnerOf(i, distance);
    if (!partner) return {};
    return search.Judge(i, *partner);
  };
  if (next) {
    for (std::size_t i = start; i < words.size(); ++i)
      if (auto found = tryAt(i)) return found;
  } else {
    for (std::size_t i = start; i-- > 0;)
      if (auto found = tryAt(i)) return found;
  }
  return {};
}

std::vector<TFrequencyItem> BuildFrequencyItems(
    const TWordFrequencyList& list, const TOverusedWordsLangData& data, std::uint8_t flags,
    const std::function<void(std::u16string_view, std::vector<std::u16string>&)>& addWordForms) {
  std::vector<const TWordFrequency*> entries;
  for (const TWordFrequency& entry : list.entries) {
    if (entry.occurrences.empty()) continue;
    const TWordOccurrence& first = entry.occurrences.front();
    if (first.isNumber && !(flags & kOverusedNumerals) && !entry.isCommon) continue;
    if (first.isPhrase && !(flags & kOverusedPhrases) && !entry.isCommon) continue;
    entries.push_back(&entry);
  }

  // Items that share a form end up under one root.
  std::vector<std::size_t> parent(entries.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<std::vector<std::u16string>> forms(entries.size());
  if (flags & kOverusedGroupForms) {
    std::unordered_map<std::u16string, std::size_t> owner;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->occurrences.front().isPhrase) continue;
      forms[i] = FormsOf(data, entries[i]->text, addWordForms);
      for (const std::u16string& form : forms[i]) {
        const auto [it, added] = owner.emplace(form, i);
        if (!added) parent[Root(parent, i)] = Root(parent, it->second);
      }
    }
  }

  std::unordered_map<std::size_t, std::vector<std::size_t>> members;
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t root = Root(parent, i);
    std::vector<std::size_t>& group = members[root];
    if (group.empty()) roots.push_back(root);
    group.push_back(i);
  }

  std::vector<TFrequencyItem> items;
  for (const std::size_t root : roots) {
    const std::vector<std::size_t>& group = members[root];
    TFrequencyItem item;
    // The forms of the group's lines first (in the order the lines give
    // them), then the members the lines do not name.
    std::vector<std::u16string> texts;
    const auto addText = [&](const std::u16string& text) {
      const bool present = std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) {
        return WordsEqualForLang(t, text);
      });
      if (!present && texts.size() < kMaxGroupedForms) texts.push_back(text);
    };
    if (group.size() > 1) {
      std::vector<std::u16string> lineForms;
      int userForms = 0;
      int builtinForms = 0;
      FindOverusedWordForms(data, entries[group.front()]->text, userForms, builtinForms,
                            lineForms);
      for (const std::u16string& form : lineForms) {
        for (const std::size_t m : group)
          if (WordsEqualForLang(form, entries[m]->text)) addText(entries[m]->text);
      }
    }
    for (const std::size_t m : group) {
      addText(entries[m]->text);
      item.unwanted = item.unwanted || entries[m]->isCommon;
      item.occurrences.insert(item.occurrences.end(), entries[m]->occurrences.begin(),
                              entries[m]->occurrences.end());
    }
    std::sort(item.occurrences.begin(), item.occurrences.end(), ByPosition);
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (k > 0) item.text += kFormSeparator;
      item.text += texts[k];
    }
    items.push_back(std::move(item));
  }

  const auto alphabetical = [](const TFrequencyItem& a, const TFrequencyItem& b) {
    return CompareNoCase(a.text, b.text) < 0;
  };
  if (flags & kOverusedSortAlphabetically) {
    std::stable_sort(items.begin(), items.end(), alphabetical);
  } else {
    std::stable_sort(items.begin(), items.end(), [&](const TFrequencyItem& a, const TFrequencyItem& b) {
      return a.Count() != b.Count() ? a.Count() > b.Count() : alphabetical(a, b);
    });
  }
  if (flags & kOverusedUnwantedFirst) {
    std::stable_partition(items.begin(), items.end(),
                          [](const TFrequencyItem& item) { return item.unwanted; });
  }
  return items;
}

}  // namespace qm
