// Suggestions for a misspelt word: the engine's, case variants, stored
// corrections, single edits found through wildcard searches, known slips,
// split words, and their ranking.
#include <algorithm>
#include <functional>

#include "language/LanguageIds.h"
#include "language/SpellEngine.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "language/WordListResources.h"
#include "language/WordLookup.h"

namespace qm {
namespace {

// Builds the suggestion list of a misspelt word and then puts it in order. GenerateSuggestions
// runs a fixed series of steps that change the word, look each result up in the lexicons and
// append what is found; some steps depend on what earlier ones left in the list or its counters.
// RankSuggestions treats the front of the same list as group A followed by group B, sized by the
// lookup's counters, and sorts, recases, deduplicates and cuts the rest around them. Both share
// the TLookup, whose case check is switched off for some steps and must be back on its starting
// value afterwards.
constexpr std::size_t kMaxWorkingLength = 63;

// A letter here is a character that has case, so digits, punctuation and caseless scripts do not
// count.
bool IsLetter(char16_t c) { return IsUpperChar(c) || IsLowerChar(c); }

// The character `c` in the case of `model`.
char16_t InCaseOf(char16_t c, char16_t model) {
  // A model without case, such as a digit or an apostrophe, gives lower case.
  return IsUpperChar(model) ? UpperChar(c) : LowerChar(c);
}

// A `hyphenMode` of 2 always adds the hyphenated form, 1 adds it under conditions on the rest of
// the word, and 0 leaves it to the doubled vowel test. `spaceForm` adds the two words with a
// space. The table must stay grouped by rising first letter, because the search stops at the first
// larger one, and a longer prefix must precede a shorter one it begins with, as COUNTER does CO.
struct TPrefixRule {
  std::u16string_view prefix;
  bool spaceForm;
  int hyphenMode;
};

// English prefixes after which the rest of a word is tried on its own.
constexpr TPrefixRule kPrefixRules[] = {
    {u"AGRO", false, 1},  {u"ALL", true, 2},    {u"ANTI", false, 1},   {u"AUTO", false, 2},
    {u"BACK", true, 2},   {u"BIO", false, 1},   {u"CON", false, 0},    {u"COUNTER", true, 1},
    {u"CO", false, 2},    {u"DE", false, 1},    {u"ECO", false, 2},    {u"EX", false, 2},
    {u"FORE", false, 0},  {u"HALF", true, 2},   {u"INTER", false, 1},  {u"KILO", false, 0},
    {u"MICRO", false, 1}, {u"MID", false, 1},   {u"MINI", false, 1},   {u"MONO", false, 1},
    {u"MULTI", false, 1}, {u"NEO", false, 1},   {u"NEURO", false, 1},  {u"NON", false, 1},
    {u"OFF", true, 2},    {u"OUT", true, 2},    {u"OVER", true, 1},    {u"PRE", false, 1},
    {u"PROTO", false, 2}, {u"PRO", false, 1},   {u"PSEUDO", false, 1}, {u"QUARTER", true, 2},
    {u"QUASI", false, 2}, {u"RE", false, 1},    {u"SELF", true, 2},    {u"SEMI", false, 1},
    {u"SUB", false, 1},   {u"SUPER", false, 1}, {u"TRANS", false, 1},  {u"ULTRA", false, 1},
    {u"UN", false, 0},
};

// Negating prefixes that are often confused with one another.
constexpr std::u16string_view kNegatingPrefixes[] = {u"AB", u"DIS", u"IL",  u"IM",
                                                     u"IN", u"IR",  u"NON", u"UN"};

bool IsVowel(char16_t c) {
  return std::u16string_view(u"AEIOUaeiou").find(c) != std::u16string_view::npos;
}

// The accented forms French vowels take.
std::u16string_view FrenchAccents(char16_t vowel) {
  // Only plain small vowels have an entry. The empty result for all else is how the accent step
  // picks the positions to vary, so its text must be lowered first.
  switch (vowel) {
    case u'a':
      return u"àâ";
    case u'e':
      return u"èéêë";
    case u'i':
      return u"îï";
    case u'o':
      return u"ô";
    case u'u':
      return u"ùûü";
    default:
      return {};
  }
}

constexpr std::u16string_view kSplitPunctuation = u"!\"(),:;?«»“”„";

}  // namespace

void TSpellchecker::GenerateSuggestions(TLookup& lookup) {
  TSuggestions& list = *lookup.suggestions;
  const std::u16string& word = lookup.word;
  const bool english = PrimaryLang(language_) == kPrimaryEnglish;
  const bool defaultCaseCheck = lookup.caseCheck;
  const auto tryText = [&](const std::u16string& text) {
    // A text that holds the wildcard is a pattern and not a word, so it is searched but never
    // added itself.
    if (SearchLexicons(lookup, text) && text.find(kWildcard) == std::u16string::npos) {
      lookup.Add(text);
    }
  };
  const auto withoutCaseCheck = [&](const std::function<void()>& step) {
    lookup.caseCheck = false;
    step();
    // The value restored is the one on entry to GenerateSuggestions, so these steps must not be
    // nested: an inner one would switch the check back on for the rest of the outer one.
    lookup.caseCheck = defaultCaseCheck;
  };

  // 1. The engine's words first.
  if (engine_) engine_->Suggest(word, list);

  // 2. The working part: no trailing '.', at most 63 characters.
  std::size_t length = word.size();
  // What is cut off here goes into `tail` and is put back by `edited`, so "etc." is edited as
  // "etc" and looked up with its stop. Characters past the 63rd also stay in the tail unchanged.
  if (length > 0 && word[length - 1] == u'.') --length;
  length = std::min(length, kMaxWorkingLength);
  const std::u16string base = word.substr(0, length);
  const std::u16string tail = word.substr(length);
  const auto edited = [&](std::u16string middle) { return middle + tail; };

  // 3. Case variants and stored corrections.
  withoutCaseCheck([&] {
    const std::size_t before = lookup.groupA;
    lookup.collecting = true;
    SearchLexicons(lookup, word);
    lookup.collecting = false;
    if (!word.empty() && IsUpperChar(word[0])) {
      for (std::size_t i = 0; i < lookup.groupA; ++i) {
        // Only entries the collecting search added to group A are recased, and only if wholly in
        // small letters, so a stored capital inside a word survives.
        if (i >= before && IsAllLower(list[i])) list[i] = Capitalized(list[i]);
      }
    }
  });

  // 4. French accents on up to seven vowels.
  if (PrimaryLang(language_) == kPrimaryFrench && length > 1) {
    withoutCaseCheck([&] {
      const std::u16string lower = ToLower(base);
      std::vector<std::size_t> vowels;
      // The last character is never varied. The limit of seven bounds the work: "e" has five forms
      // with the plain one, so seven of them already make 5^7 = 78125 combinations.
      for (std::size_t i = 0; i + 1 < lower.size() && vowels.size() < 7; ++i) {
        if (!FrenchAccents(lower[i]).empty()) vowels.push_back(i);
      }
      std::u16string variant = lower;
      // Goes through the later vowels with this one plain, then again for each accent. A search
      // follows each accent set, so every accented combination is looked up once and the plain
      // text never. "eleve" varies two vowels of five forms each: 25 - 1 = 24 searches.
      const std::function<void(std::size_t)> vary = [&](std::size_t k) {
        if (k == vowels.size()) return;
        vary(k + 1);
        const std::size_t at = vowels[k];
        for (const char16_t accented : FrenchAccents(lower[at])) {
          variant[at] = accented;
          if (SearchLexicons(lookup, edited(variant))) {
            std::u16string found = edited(variant);
            if (IsAllUpper(word)) {
              found = ToUpper(found);
            } else if (IsUpperChar(word[0])) {
              found = Capitalized(found);
            }
            lookup.Add(std::move(found));
          }
          vary(k + 1);
        }
        // The plain vowel must be back before returning, because the outer levels go on with the
        // same `variant`.
        variant[at] = lower[at];
      };
      vary(0);
    });
  }

  // 5. English: confused negating prefixes, and a few endings.
  if (english && length >= 6) {
    const std::u16string upper = ToUpper(base);
    for (const std::u16string_view prefix : kNegatingPrefixes) {
      if (upper.compare(0, prefix.size(), prefix) != 0) continue;
      const std::u16string rest = base.substr(prefix.size());
      for (const std::u16string_view other : kNegatingPrefixes) {
        if (other == prefix) continue;
        std::u16string replaced;
        for (std::size_t i = 0; i < other.size(); ++i) {
          // The first letter follows the word's first and the others its second, since the new
          // prefix can be longer than the old. "Unpossible" with IM gives "Impossible".
          replaced.push_back(InCaseOf(other[i], base[i == 0 ? 0 : 1]));
        }
        tryText(edited(replaced + rest));
      }
      break;
    }
    const bool upperWord = IsAllUpper(base);
    for (const auto& [from, to] :
         {std::pair<std::u16string_view, std::u16string_view>{u"cly", u"cally"},
          {u"ics", u"y"},
          {u"ies", u"ys"}}) {
      // The word must be longer than the ending it loses. "basicly" drops "cly", gains "cally" and
      // is tried as "basically".
      if (base.size() <= from.size() ||
          !EqualNoCase(std::u16string_view(base).substr(base.size() - from.size()), from))
        continue;
      const std::u16string ending = upperWord ? ToUpper(to) : std::u16string(to);
      tryText(edited(base.substr(0, base.size() - from.size()) + ending));
    }
  }

  // 6. Transpositions.
  for (std::size_t i = 0; i + 1 < length; ++i) {
    std::u16string text = base;
    // The letters change places but the pattern of capitals stays: "Hte" is tried as "The".
    text[i] = InCaseOf(base[i + 1], base[i]);
    text[i + 1] = InCaseOf(base[i], base[i + 1]);
    if (text != base) tryText(edited(text));
  }

  // 7. Deletions, and a removed ' or - between letters joining two words.
  if (length > 2) {
    for (std::size_t i = 0; i < length; ++i) {
      std::u16string text = base;
      text.erase(i, 1);
      const std::size_t before = list.size();
      tryText(edited(text));
      // The joined form below is tried only when the plain deletion added nothing and the removed
      // character had neighbours on both sides.
      if (list.size() != before || i == 0 || i + 1 >= length) continue;
      if ((base[i] != u'\'' && base[i] != u'-') || !IsLetter(base[i - 1]) || !IsLetter(base[i + 1]))
        continue;
      if (i + 2 < length &&
          (!IsLetter(base[i + 2]) || IsUpperChar(base[i + 2]) != IsUpperChar(base[i - 1])))
        continue;
      // The letter after the removed mark takes the case of the one before it: "co-Operate" is
      // first tried as "coOperate", then as "cooperate". The test above requires the following
      // letter, if there is one, to match that case too.
      text[i] = InCaseOf(base[i + 1], base[i - 1]);
      tryText(edited(text));
    }
  }

  // 8. Insertions and 9. replacements, through wildcard searches.
  for (std::size_t i = 0; i <= length; ++i) {
    // The loop includes `length` itself, so a character missing at the end is found as well: "cat"
    // gives four patterns.
    std::u16string text = base;
    text.insert(i, 1, kWildcard);
    SearchLexicons(lookup, edited(text));
  }
  // A one-character word is left out, because its pattern would be the wildcard alone.
  if (length > 1) {
    for (std::size_t i = 0; i < length; ++i) {
      std::u16string text = base;
      text[i] = kWildcard;
      SearchLexicons(lookup, edited(text));
    }
  }

  // 10. "ph" for "f".
  withoutCaseCheck([&] {
    for (std::size_t i = 0; i < length; ++i) {
      if (base[i] != u'f' && base[i] != u'F') continue;
      std::u16string text = base;
      // A capital always gives "Ph", even in a word all in capitals; RankSuggestions later raises
      // entries past group A, turning "PhOTO" into "PHOTO".
      text.replace(i, 1, base[i] == u'F' ? u"Ph" : u"ph");
      tryText(edited(text));
    }
  });

  // 11. English "y" and "ie" endings.
  if (english && length > 3) {
    withoutCaseCheck([&] {
      if (base.back() == u'y') tryText(edited(base.substr(0, length - 1) + u"ie"));
      // The length must be at least six: "cookie" is tried as "cooky", but "movie" is not changed.
      if (base.size() >= 2 && base.compare(length - 2, 2, u"ie") == 0 && 2 + 3 < length) {
        tryText(edited(base.substr(0, length - 2) + u"y"));
      }
    });
  }

  // 12. Three characters exchanged or rotated.
  if (length > 2) {
    for (std::size_t i = 0; i + 2 < length; ++i) {
      const char16_t a = base[i], b = base[i + 1], c = base[i + 2];
      // Of the six orders of three characters one is the original and two are the neighbour swaps
      // of step 6; these are the other three.
      for (const std::array<char16_t, 3>& order :
           {std::array<char16_t, 3>{c, b, a}, std::array<char16_t, 3>{b, c, a},
            std::array<char16_t, 3>{c, a, b}}) {
        std::u16string text = base;
        for (std::size_t k = 0; k < 3; ++k) text[i + k] = InCaseOf(order[k], base[i + k]);
        if (text != base) tryText(edited(text));
      }
    }
  }

  // 13. Two words.
  const bool hasApostropheOrHyphen = word.find_first_of(u"'-") != std::u16string::npos;
  // Splitting is a fallback: it is skipped once group B holds anything, or when the word already
  // has an apostrophe or hyphen.
  if (lookup.groupB == 0 && !hasApostropheOrHyphen) {
    std::size_t skippedSplit = 0;
    if (english) {
      withoutCaseCheck([&] {
        const std::u16string upper = ToUpper(word);
        for (const TPrefixRule& rule : kPrefixRules) {
          if (!upper.empty() && rule.prefix[0] > upper[0]) break;
          if (upper.compare(0, rule.prefix.size(), rule.prefix) != 0 ||
              rule.prefix.size() + 3 > word.size())
            continue;
          std::u16string rest = word.substr(rule.prefix.size());
          TSuggestions variants;
          // The rest is looked up with a list and counters of its own, so its variants do not mix
          // with the suggestions of the whole word.
          TLookup restLookup;
          restLookup.word = rest;
          restLookup.language = lookup.language;
          restLookup.suggestions = &variants;
          restLookup.collecting = true;
          restLookup.caseCheck = false;
          // The first prefix that matches decides. If the rest is no word, shorter prefixes are
          // not tried.
          if (!SearchLexicons(restLookup, rest)) break;
          // The rest takes the case of its first variant when only case differs, so "antiamerican"
          // can become "anti-American".
          if (restLookup.groupA > 0 && variants[0] != rest && EqualNoCase(variants[0], rest))
            rest = variants[0];
          const std::u16string head = word.substr(0, rule.prefix.size());
          bool add = rule.hyphenMode == 2;
          if (rule.hyphenMode == 1) {
            // US English takes this hyphen only before a capitalized rest or one in capitals whose
            // small form is no correct word; other English always takes it.
            add = language_ != kLangEnglishUS || CaseClassOf(rest) == kCaseCapitalized ||
                  (IsAllUpper(rest) && !IsAllLower(rest) &&
                   LookupWord(ToLower(rest), nullptr, lookup.language) != kSpellCorrect);
          }
          if (!add) {
            const std::u16string_view noDouble[] = {u"CO", u"DE", u"PRE", u"PRO", u"RE"};
            // A vowel that meets itself at the joint gets a hyphen, as in "kilo-ohm", except after
            // the listed prefixes. The two characters must also agree in case.
            add = IsVowel(rest[0]) && head.back() == rest[0] &&
                  std::find(std::begin(noDouble), std::end(noDouble), rule.prefix) ==
                      std::end(noDouble);
          }
          if (add) lookup.Add(head + u"-" + rest);
          if (rule.spaceForm) lookup.Add(head + u" " + rest);
          // The rule has settled this split, so the loop below must not offer it again with a
          // space.
          skippedSplit = rule.prefix.size();
          break;
        }
      });
    }
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (i == skippedSplit) continue;
      const std::u16string left = word.substr(0, i);
      const std::u16string right = word.substr(i);
      // An English right half that is one of the suffixes, whatever its case, does not count as a
      // word of its own.
      if (!english ||
          std::find(suffixes_.begin(), suffixes_.end(), ToLower(right)) == suffixes_.end()) {
        TLookup part;
        part.language = lookup.language;
        part.caseCheck = lookup.caseCheck;
        if (SearchLexicons(part, left) && SearchLexicons(part, right))
          lookup.Add(left + u" " + right);
      }
    }
  }

  // 14. A sentence run on after a full stop.
  TLookup part;
  part.language = lookup.language;
  part.caseCheck = lookup.caseCheck;
  const auto isWord = [&](const std::u16string& text) {
    // Steps 14 and 15 both rely on the refusal of empty text: a mark at either end of the word
    // leaves one side empty and adds nothing.
    return !text.empty() && SearchLexicons(part, text);
  };
  if (word.size() > 4 && std::count(word.begin(), word.end(), u'.') == 1) {
    const std::size_t dot = word.find(u'.');
    // At least two characters must stand on each side of the stop. "end.the" becomes "end. The".
    if (dot >= 2 && dot + 2 < word.size()) {
      const std::u16string left = word.substr(0, dot);
      std::u16string right = word.substr(dot + 1);
      if (isWord(left) && isWord(right)) {
        if (IsAllLower(right)) right = Capitalized(right);
        lookup.Add(left + u". " + right);
      }
    }
  }

  // 15. Punctuation without its space.
  if (word.size() > 2) {
    std::size_t count = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (kSplitPunctuation.find(word[i]) != std::u16string_view::npos) {
        ++count;
        at = i;
      }
    }
    const std::u16string left = word.substr(0, at);
    // With several marks the right side stays empty and nothing is added, as the place to split
    // would be unclear.
    std::u16string right = count == 1 ? word.substr(at + 1) : std::u16string();
    if (count == 1 && isWord(left) && isWord(right)) {
      const char16_t mark = word[at];
      if (mark == u'!' || mark == u'?') {
        if (IsAllLower(right)) right = Capitalized(right);
        lookup.Add(left + mark + u" " + right);
      } else if (mark == u'(' || mark == u'«' || mark == u'“' || mark == u'„') {
        // An opening mark belongs to the word after it, so the space goes in front.
        lookup.Add(left + u" " + mark + right);
      } else if (mark == u'"') {
        char16_t opening = u'"';
        char16_t closing = u'"';
        const auto& quotes = SpellServices().replacedQuotes;
        // The language's own pair is used only if the hook is installed, the nearest quote is not
        // straight and the hook returns a pair; otherwise both stay straight.
        if (quotes && !NearestQuoteIsStraight()) {
          if (const auto pair = quotes(lookup.language)) std::tie(opening, closing) = *pair;
        }
        // The mark may open or close a quotation, so both readings are offered.
        lookup.Add(left + u" " + opening + right);
        lookup.Add(left + closing + u" " + right);
      } else {
        lookup.Add(left + mark + u" " + right);
      }
    }
  }

  // 16. A Roman numeral typed in lower case.
  if (!IsAllUpper(word)) {
    const std::u16string upper = ToUpper(word);
    const std::int32_t value = RomanValue(upper);
    // "xiv" has the value 14 and adds "XIV"; zero, negative and too large values add nothing.
    if (value > 0 && value <= kMaxRomanWord) lookup.Add(upper);
  }
}

// Expects the entries of group A at the front of the list and those of group B right after them.
// Group A is never sorted or recased here.
void TSpellchecker::RankSuggestions(TLookup& lookup) {
  TSuggestions& list = *lookup.suggestions;
  const std::u16string& word = lookup.word;
  const std::size_t groups = lookup.groupA + lookup.groupB;
  if (!list.empty() && list[0].empty()) {
    list.erase(list.begin());
    // The removed entry belonged to the first group that is not empty, and its counter must drop
    // too or the group borders would shift by one.
    if (lookup.groupA > 0) {
      --lookup.groupA;
    } else if (lookup.groupB > 0) {
      --lookup.groupB;
    }
  }
  // Entries from `fixed` on belong to neither group. The minimum keeps the border inside the list
  // when the counters exceed its size.
  const std::size_t fixed = std::min(lookup.groupA + lookup.groupB, list.size());
  (void)groups;

  // Capitals where the word has none sink to the end.
  const bool lowerWord = IsAllLower(word);
  // A word without letters such as "123" passes both tests, and must not cause suggestions to be
  // put in capitals.
  const bool upperWord = IsAllUpper(word) && !lowerWord;
  std::vector<std::u16string> sunk;
  // Walking backwards keeps the indexes still to visit valid after an erase, and inserting at the
  // front of `sunk` preserves the order of the entries moved.
  for (std::size_t i = list.size(); i-- > fixed;) {
    if (EqualNoCase(list[i], word)) continue;
    const bool capital = CaseClassOf(list[i]) == kCaseCapitalized && lowerWord;
    const bool allCaps = IsAllUpper(list[i]) && !IsAllLower(list[i]) && !upperWord;
    if (!capital && !allCaps) continue;
    sunk.insert(sunk.begin(), std::move(list[i]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  list.insert(list.end(), sunk.begin(), sunk.end());

  // Common words first, the order of equal scores kept.
  if (list.size() > lookup.groupA + 1) {
    WaitForVededOrarLoader();
    const auto score = [this](const std::u16string& text) {
      // Without a priority list each entry scores 0 and the stable sort leaves the order alone.
      return priorityWords_ && ContainsNoCase(*priorityWords_, ToCodePage(text)) ? 5 : 0;
    };
    const auto byScore = [&](std::size_t from, std::size_t to) {
      std::vector<std::pair<int, std::u16string>> scored;
      for (std::size_t i = from; i < to; ++i)
        scored.emplace_back(-score(list[i]), std::move(list[i]));
      std::stable_sort(scored.begin(), scored.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = from; i < to; ++i) list[i] = std::move(scored[i - from].second);
    };
    // The groups are sorted apart so that no entry crosses a border. Sunk entries take part, so
    // one on the priority list can rise again.
    byScore(fixed, list.size());
    if (lookup.groupB > 1) byScore(lookup.groupA, fixed);
  }

  for (std::size_t i = lookup.groupA; i < list.size(); ++i) {
    if (upperWord) {
      list[i] = ToUpper(list[i]);
    } else if (!word.empty() && IsUpperChar(word[0]) && IsAllLower(list[i])) {
      list[i] = Capitalized(list[i]);
    }
  }

  if (lookup.language == kLangFrenchCanada) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::u16string plain = list[i];
      for (char16_t& c : plain) {
        const std::u16string_view accented = u"ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛ";
        const std::size_t at = accented.find(c);
        // The table holds three accented capitals for each vowel, so the index divided by three
        // picks the plain one: É is at 4, and 4 / 3 = 1 gives E.
        if (at != std::u16string_view::npos) c = u"AEIOU"[at / 3];
      }
      // The copy goes right after its original, and the extra step of `i` keeps the loop from
      // copying the copy. Copies without a change fall to the duplicate check.
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(++i), std::move(plain));
    }
  }

  TSuggestions unique;
  for (std::u16string& suggestion : list) {
    // The first of equal entries stays, so a suggestion keeps its best rank. The comparison is
    // exact: forms that differ in case both remain.
    if (std::find(unique.begin(), unique.end(), suggestion) == unique.end()) {
      unique.push_back(std::move(suggestion));
    }
  }
  // Cutting after the duplicates are gone keeps them from using up places.
  if (unique.size() > kMaxSuggestions) unique.resize(kMaxSuggestions);
  if (lookup.banned || IsBanned(word)) {
    // A banned word must not be offered as its own correction, with or without a leading hyphen.
    std::erase(unique, word);
    std::erase(unique, u"-" + word);
  }
  list = std::move(unique);
}

}  // namespace qm
