// Repetitions and frequencies of the Overused Words window.
#include "language/OverusedWordsTool.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/text/AsciiText.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "language/LanguageIds.h"
#include "language/SpellingText.h"
#include "language/WordForms.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/Statistics.h"
#include "layout/StoryRanges.h"
#include "layout/WordsAndSentences.h"

namespace qm {

namespace {

// Limits the forms named in an item's text. The occurrences of members beyond the limit are still
// counted.
constexpr std::size_t kMaxGroupedForms = 256;
constexpr char16_t kFormSeparator[] = u" / ";

// Control characters below 32 end a word here whatever class they have.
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
  // Keeps the order given; IsIgnoredPair builds the line both ways round, so one stored line
  // covers both orders.
  std::u16string line(a);
  line += u',';
  line += b;
  return line;
}

// Works on indexes into one list of words in document order. PartnerOf finds the nearest match for
// a word, then Judge widens that pair to whole phrases. The tests are held by reference and must
// outlive the search.
class TRepetitionSearch {
 public:
  TRepetitionSearch(TDoc& document, std::vector<TToolWord> words, const TWordTests& tests)
      : document_(document), words_(std::move(words)), tests_(tests),
        language_(words_.size(), kLanguageUnknown) {}

  // The pair of word indexes a, b (a < b) widened and judged; none when the
  // widened pair is ignored.
  std::optional<TRepetition> Judge(std::size_t a, std::size_t b) const {
    // In "the big dog saw the big dog" the pair is 0 and 4. Nothing stands before word 0, so
    // widening backwards stops at once; forwards it takes 1 with 5 and 2 with 6, giving the spans
    // 0..2 and 4..6.
    Span first{a, a};
    Span second{b, b};
    Widen(first, second, false);
    Widen(first, second, true);
    TRepetition found{Range(first), Range(second), Text(first), Text(second)};
    // Both spans grow in step, so looking at the first is enough. A pair that did not grow needs
    // no second test, since PartnerOf has already passed over ignored pairs.
    const bool widened = first.from != first.to;
    if (widened && IsIgnoredPair(tests_.data, found.firstText, found.secondText)) return {};
    return found;
  }

  // A scanned word that may start a repetition, and the partner it has.
  std::optional<std::size_t> PartnerOf(std::size_t i, std::int32_t distance) const {
    const std::u16string& word = words_[i].text;
    if (word.empty() || IsNumeral(word) || !HasLanguage(i)) return {};
    // The distance counts words, not characters: with i = 3 and a distance of 5 the words 4 to 8
    // are tried, fewer at the end of the list.
    const std::size_t last = std::min(words_.size() - 1, i + static_cast<std::size_t>(distance));
    for (std::size_t j = i + 1; j <= last; ++j) {
      const std::u16string& other = words_[j].text;
      if (other.empty()) continue;
      // An ignored pair does not end the scan, so a later word within the distance can still be
      // the partner.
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
    // The words come from the list with their quotes normalized, while what stands between them is
    // copied from the paragraph as it is.
    std::u16string text;
    for (std::size_t k = s.from; k <= s.to; ++k) {
      if (k > s.from) text += Between(k - 1, k);
      text += words_[k].text;
    }
    return text;
  }

  // The characters between two neighbouring words of one paragraph.
  std::u16string Between(std::size_t left, std::size_t right) const {
    // Needs both words in one paragraph, left before right, as the length is a difference of their
    // offsets. The result is a copy because the paragraph text read here is gone on return.
    const TDocRange& l = words_[left].range;
    const TDocRange& r = words_[right].range;
    const TParText all = document_.Par(l.end.paragraph).GetText();
    return std::u16string(all.View().substr(static_cast<std::size_t>(l.end.offset),
                                            static_cast<std::size_t>(r.start.offset - l.end.offset)));
  }

  // The two words stand in one paragraph, joined only by phrase joiners.
  bool Joined(std::size_t left, std::size_t right) const {
    // Must come before Between, whose offsets mean nothing across paragraphs.
    if (words_[left].range.end.paragraph != words_[right].range.start.paragraph) return false;
    const std::u16string between = Between(left, right);
    // Several joiners may stand together: WordsOfRange cuts the outer apostrophe from "dogs'
    // tails", which leaves an apostrophe and a space between the two words. Words with a comma or
    // full stop between them are not joined.
    return !between.empty() && std::all_of(between.begin(), between.end(), IsPhraseJoiner);
  }

  // Text marked as having no language is not proofed, nor searched for
  // repetitions; looked up only for the words the search reaches.
  bool HasLanguage(std::size_t i) const {
    // The language at the word's start decides for the whole word. The answer is kept per word,
    // which is why the list is mutable in a const method; Widen and PartnerOf may ask about the
    // same word many times.
    if (language_[i] == kLanguageUnknown) {
      const TDocPos at = words_[i].range.start;
      language_[i] = CharProp(document_, at.paragraph, at.offset + 1, kCharLanguage) == kLangNone
                         ? kLanguageNone
                         : kLanguageSome;
    }
    return language_[i] == kLanguageSome;
  }

  bool Weak(std::size_t x, std::size_t y) const {
    // Called after x and y are known to match, so testing one of them for a numeral is enough.
    return IsNumeral(words_[x].text) || IsIgnoredPair(tests_.data, words_[x].text, words_[y].text);
  }

  // Grows both spans a word at a time while the words beside them match;
  // numerals and ignored pairs are given back at the phrase's edge.
  void Widen(Span& first, Span& second, bool forwards) const {
    // Holds the spans as they were before the current run of weak words, and is dropped when a
    // strong match follows. Say the spans are 4..4 and 9..9, with 5/10 weak, 6/11 strong, 7/12
    // weak and 8/13 no match: the first weak word stays inside the phrase, the last is given back,
    // and 4..6 and 9..11 remain.
    std::optional<std::pair<Span, Span>> beforeWeak;
    for (;;) {
      std::size_t x = 0;
      std::size_t y = 0;
      if (forwards) {
        if (second.to + 1 >= words_.size()) break;
        x = first.to + 1;
        y = second.to + 1;
        // The first span may grow up to the second but not into it, so the two phrases never share
        // a word. The backward branch keeps the same rule with y and first.to.
        if (x >= second.from) break;
        if (!Joined(first.to, x) || !Joined(second.to, y)) break;
      } else {
        if (first.from == 0) break;
        x = first.from - 1;
        y = second.from - 1;
        if (y <= first.to) break;
        if (!Joined(x, first.from) || !Joined(y, second.from)) break;
      }
      if (!HasLanguage(x) || !HasLanguage(y)) break;
      if (!WordsMatch(tests_, words_[x].text, words_[y].text)) break;
      const bool weak = Weak(x, y);
      if (weak && !beforeWeak) beforeWeak.emplace(first, second);
      if (!weak) beforeWeak.reset();
      (forwards ? first.to : first.from) = x;
      (forwards ? second.to : second.from) = y;
    }
    if (beforeWeak) std::tie(first, second) = *beforeWeak;
  }

  static constexpr std::int8_t kLanguageUnknown = -1;
  static constexpr std::int8_t kLanguageNone = 0;
  static constexpr std::int8_t kLanguageSome = 1;

  TDoc& document_;
  std::vector<TToolWord> words_;
  const TWordTests& tests_;
  mutable std::vector<std::int8_t> language_;
};

// The forms a frequency item groups by: its groups' words, else the derived
// ones, always the item's own text.
std::vector<std::u16string> FormsOf(
    const TOverusedWordsLangData& data, const std::u16string& word,
    const std::function<void(std::u16string_view, std::vector<std::u16string>&)>& addWordForms) {
  // The two counts are required by the call but not used here. Folding comes before sorting so
  // that forms differing in case alone become neighbours and unique can drop them; the caller also
  // compares these forms as exact keys.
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

// Follows the links to the entry that is its own parent, pointing entries at their grandparents on
// the way to shorten later walks. With parents {0, 0, 1, 2}, starting at 3 links 3 to 1 and
// returns 0.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

bool ByPosition(const TWordOccurrence& a, const TWordOccurrence& b) {
  return a.paragraph != b.paragraph ? a.paragraph < b.paragraph : a.start < b.start;
}

}  // namespace

// Takes the digits 0 to 9 alone, so "1st" and "3.5" are not numerals, nor is an empty word.
bool IsNumeral(std::u16string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool WordsMatch(const TWordTests& tests, std::u16string_view a, std::u16string_view b) {
  if (WordsEqualForLang(a, b)) return true;
  // The test for inflected forms is optional; when it is not set, the flag has no effect.
  if ((tests.flags & kOverusedInflected) && tests.areForms && tests.areForms(a, b)) return true;
  if (tests.flags & kOverusedHomophones) {
    return tests.data.SameGroup(a, b, tests.data.homophoneIndex) ||
           tests.data.SameGroup(a, b, tests.data.userHomophoneIndex);
  }
  return false;
}

bool IsIgnoredPair(const TOverusedWordsLangData& data, std::u16string_view a,
                   std::u16string_view b) {
  // The stored line is compared whole apart from case, so it must hold the two words and the comma
  // with no blanks around them, the shape PairLine and TidyWordGroupLines produce.
  const std::u16string one = Folded(PairLine(a, b));
  const std::u16string other = Folded(PairLine(b, a));
  return std::any_of(data.pairs.begin(), data.pairs.end(), [&](const std::u16string& line) {
    const std::u16string folded = Folded(line);
    return folded == one || folded == other;
  });
}

void AddIgnoredPair(TOverusedWordsLangData& data, std::u16string_view a, std::u16string_view b) {
  // Also catches the pair stored the other way round, so no second line is added for it.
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
    // The last character of a paragraph is its mark and is left out, even when the range reaches
    // past it.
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
      // Apostrophes at the edges are quotation marks, those inside belong to the word. In "say
      // 'no'" the run 4..8 shrinks to 5..7; a run of nothing but apostrophes adds no word. The
      // scan already stands at the run's end, so going on cannot loop.
      if (start == end) continue;
      std::u16string text;
      for (std::int32_t k = start; k < end; ++k) text += par[static_cast<std::size_t>(k)];
      words.push_back({{MakePos(p, start), MakePos(p, end)}, NormalizeQuotes(text)});
    }
  }
  return words;
}

std::optional<TRepetition> FindRepetition(TDoc& document, const TDocPos& from, bool next,
                                          std::int32_t distance, const TWordTests& tests) {
  const TRepetitionSearch search(document, WordsOfRange(document, SearchRange(document)), tests);
  const std::vector<TToolWord>& words = search.Words();
  if (words.empty()) return {};
  // The first word that starts at or after the place (Next), or the last
  // one that starts before it (Previous).
  const auto firstAfter =
      std::partition_point(words.begin(), words.end(), [&](const TToolWord& word) {
        // The binary search relies on WordsOfRange listing words by rising position. A word
        // starting exactly at the place belongs to Next, not to Previous.
        return ComparePos(word.range.start, from) < 0;
      });
  const auto start = static_cast<std::size_t>(firstAfter - words.begin());
  // Judges the nearest partner alone. If the widened phrase turns out to be ignored, the search
  // moves on to the next starting word.
  const auto tryAt = [&](std::size_t i) -> std::optional<TRepetition> {
    const std::optional<std::size_t> partner = search.PartnerOf(i, distance);
    if (!partner) return {};
    return search.Judge(i, *partner);
  };
  if (next) {
    for (std::size_t i = start; i < words.size(); ++i)
      if (auto found = tryAt(i)) return found;
  } else {
    // Compares before it decrements, so a start of 3 visits 2, 1 and 0, and a start of 0 visits
    // nothing without wrapping below zero.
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
    // The calls to front() here and in the grouping below rely on entries without occurrences
    // being dropped.
    if (entry.occurrences.empty()) continue;
    const TWordOccurrence& first = entry.occurrences.front();
    // An unwanted word stays listed even when its kind, numeral or phrase, is switched off.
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
        // The first entry with a form owns it, and later ones are joined to the owner's root.
        // Roots are linked, not the entries themselves, so groups merge through a third: with
        // forms {a}, {b} and {a, b}, entry 2 first joins 0, then 0 is linked to 1, and all three
        // share root 1.
        if (!added) parent[Root(parent, i)] = Root(parent, it->second);
      }
    }
  }

  std::unordered_map<std::size_t, std::vector<std::size_t>> members;
  // Keeps the groups in the order of their first entries, which the unordered map would lose.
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
      // One unwanted member makes the whole item unwanted.
      item.unwanted = item.unwanted || entries[m]->isCommon;
      item.occurrences.insert(item.occurrences.end(), entries[m]->occurrences.begin(),
                              entries[m]->occurrences.end());
    }
    // The members' occurrences were appended one list after another, so they must be brought back
    // into document order.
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
    // Has to follow the sorting: it keeps the order chosen above within both the unwanted and the
    // other items.
    std::stable_partition(items.begin(), items.end(),
                          [](const TFrequencyItem& item) { return item.unwanted; });
  }
  return items;
}

namespace {

// The sentences of a paragraph that hold something, in order.
std::vector<TDocRange> SentencesOf(TDoc& document, std::int32_t paragraph) {
  std::vector<TDocRange> sentences;
  const std::int32_t mark = document.Par(paragraph).length - 1;
  std::int32_t at = 0;
  while (at < mark) {
    const TDocRange sentence = SentenceAt(document, MakePos(paragraph, at));
    if (sentence.start.paragraph != paragraph) break;
    // The same sentence may come back for a later place, so it is added only if it starts after
    // the last one kept.
    if (!IsRangeEmpty(sentence) &&
        (sentences.empty() || sentence.start.offset > sentences.back().start.offset)) {
      sentences.push_back(sentence);
    }
    // Moves on by at least one character, so an empty sentence cannot hold the loop in place.
    at = std::max(at + 1, sentence.end.offset);
  }
  return sentences;
}

}  // namespace

std::optional<TOverlongSentence> FindOverlongSentence(TDoc& document, bool next,
                                                      std::int32_t size) {
  const bool selected = HasSelection(document);
  const TDocRange around = SentenceAt(document, selected ? SelStartPos(document) : document.Caret);
  // Next takes the sentences starting at or after `from`, Previous those
  // starting before it.
  TDocPos from = document.Caret;
  // For a sentence at 10..25 with the caret at 18, Next starts from 25 and Previous looks before
  // 10. With no selection and the caret exactly at 10, Next keeps the caret, so that sentence
  // itself is still judged. A selection makes Next skip the sentence it starts in.
  if (!IsRangeEmpty(around) && (selected || !next || ComparePos(document.Caret, around.start) > 0))
    from = next ? around.end : around.start;

  const TDocRange range = SearchRange(document);
  const auto judge = [&](const TDocRange& sentence) -> std::optional<TOverlongSentence> {
    const std::int32_t words = CountParagraphPart(document, sentence.start.paragraph,
                                                  sentence.start.offset, sentence.end.offset)
                                   .words;
    // The size itself counts as overlong: with 30, a sentence of 30 words is reported and one of
    // 29 is not.
    if (words < size) return {};
    return TOverlongSentence{sentence, words};
  };
  if (next) {
    if (ComparePos(from, range.start) < 0) from = range.start;
    for (std::int32_t p = NextVisiblePar(document, from.paragraph); p <= range.end.paragraph;
         p = NextVisiblePar(document, p + 1)) {
      for (const TDocRange& sentence : SentencesOf(document, p)) {
        // The offset matters in the starting paragraph alone; when that one is not visible, the
        // next visible paragraph is searched from its beginning.
        if (p == from.paragraph && sentence.start.offset < from.offset) continue;
        if (auto found = judge(sentence)) return found;
      }
    }
  } else {
    if (ComparePos(from, range.end) > 0) from = range.end;
    for (std::int32_t p = PrevVisiblePar(document, from.paragraph);
         p >= range.start.paragraph && p >= 0; p = PrevVisiblePar(document, p - 1)) {
      const std::vector<TDocRange> sentences = SentencesOf(document, p);
      // Walks backwards so that the sentence nearest before the place is found first.
      for (auto it = sentences.rbegin(); it != sentences.rend(); ++it) {
        if (p == from.paragraph && it->start.offset >= from.offset) continue;
        if (auto found = judge(*it)) return found;
      }
    }
  }
  return {};
}

std::u16string FrequencyListText(const std::vector<TFrequencyItem>& items) {
  std::u16string text;
  for (const TFrequencyItem& item : items) {
    // The line break goes between items, with none after the last. Counts of 7 and 3 give "go /
    // went", TAB, 7, a line break, then "run", TAB, 3.
    if (!text.empty()) text += u"\r\n";
    text += item.text;
    text += u'\t';
    text += Utf8ToUtf16(std::to_string(item.Count()));
  }
  return text;
}

void MarkUnwanted(TWordFrequencyList& list, std::u16string_view form, bool unwanted) {
  // The test also sets the flag on each matching entry that stays. Taking a mark away drops a
  // phrase that occurs once, while single words and repeated phrases stay in the list.
  std::erase_if(list.entries, [&](TWordFrequency& entry) {
    if (!WordsEqualForLang(entry.text, form)) return false;
    entry.isCommon = unwanted;
    return !unwanted && entry.Count() == 1 && entry.occurrences.front().isPhrase;
  });
}

namespace {

// Yields at least one part, empty for an empty line, and keeps empty parts: "a,,b" gives three.
// The parts are views into the line, which must outlive them. After the last comma the length
// passed to substr is too large and is cut to what is left.
std::vector<std::u16string_view> CommaParts(std::u16string_view line) {
  std::vector<std::u16string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(u',', from);
    parts.push_back(TrimBlanks(line.substr(from, comma - from)));
    if (comma == std::u16string_view::npos) return parts;
    from = comma + 1;
  }
}

}  // namespace

bool IsWordGroupEntry(std::u16string_view entry, bool pairOnly) {
  const std::vector<std::u16string_view> parts = CommaParts(entry);
  // Rejects "go" for want of a second word, and "a,b,c" when a pair is asked for. An empty part,
  // as in "go,", fails the test below.
  if (parts.size() < 2 || (pairOnly && parts.size() != 2)) return false;
  return std::none_of(parts.begin(), parts.end(),
                      [](std::u16string_view part) { return part.empty(); });
}

void TidyWordGroupLines(std::vector<std::u16string>& lines) {
  std::vector<std::u16string> kept;
  for (const std::u16string& line : lines) {
    std::u16string tidy;
    int count = 0;
    for (const std::u16string_view part : CommaParts(line)) {
      if (part.empty()) continue;
      // Writes the comma before each part but the first that is kept, so empty parts leave no
      // doubled commas: "go , , went" becomes "go,went".
      if (count++ > 0) tidy += u',';
      tidy += part;
    }
    // A line left with a single word, such as "go,", names no group and is dropped.
    if (count >= 2) kept.push_back(std::move(tidy));
  }
  lines = std::move(kept);
}

}  // namespace qm
