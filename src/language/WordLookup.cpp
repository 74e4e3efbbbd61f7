// Deciding whether a word is spelled right: normalisation, ignore rules,
// caches and contraction endings, then the search through the temporary
// lists, user dictionaries, AutoCorrect lists, lexicons and the engine.
#include "language/WordLookup.h"

#include <algorithm>

#include "core/text/AsciiText.h"
#include "core/text/NumberText.h"
#include "language/LanguageIds.h"
#include "language/SpellEngine.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// The ignore rules of the spelling options.
bool IsIgnored(std::u16string_view word, std::uint16_t options) {
  // An empty word must leave here: `word[0]` below needs a character, and the digits test would be
  // true for no characters at all.
  if (word.empty()) return false;
  if ((options & kSpellIgnoreCapitalized) && IsUpperChar(word[0])) return true;
  if ((options & kSpellIgnoreAllCaps) && IsAllUpper(word)) return true;
  // Applies whatever the options say, so "3.14" and "10-12" pass, as does a lone "-".
  if (std::all_of(word.begin(), word.end(),
                  [](char16_t c) { return IsAsciiDigit(c) || c == u'-' || c == u'.'; })) {
    return true;
  }
  if ((options & kSpellIgnoreWithNumbers) && std::any_of(word.begin(), word.end(), IsAsciiDigit)) {
    return true;
  }
  return (options & kSpellIgnoreMixedCase) && CaseClassOf(word) == kCaseIrregular;
}

bool HasContractionEndings(std::int32_t language) {
  const std::int32_t primary = PrimaryLang(language);
  return primary == kPrimaryEnglish || primary == kPrimaryDutch;
}

// "O'" keeps its apostrophe: it is a name's beginning, not an ending.
bool IsOApostrophe(std::u16string_view word) {
  // CheckWord has already turned every apostrophe into the straight one, so no other form is
  // tested.
  return word.size() == 2 && (word[0] == u'O' || word[0] == u'o') && word[1] == u'\'';
}

// Canadian French spelling may leave accents off capitals: the vowels and
// the accented capitals that may stand for them.
std::u16string_view AccentedCapitals(char16_t vowel) {
  // Each vowel must give exactly three letters, because SearchWithFallbacks picks among them with
  // base 4 digits. Anything else, lower-case vowels included, gives an empty view and is never
  // varied.
  switch (vowel) {
    case u'A':
      return u"ÀÁÂ";
    case u'E':
      return u"ÈÉÊ";
    case u'I':
      return u"ÌÍÎ";
    case u'O':
      return u"ÒÓÔ";
    case u'U':
      return u"ÙÚÛ";
    default:
      return {};
  }
}

}  // namespace

// The two arguments are not interchangeable: "Bill" agrees with the entry "bill", and "BILL" with
// "Bill", but "bill" does not agree with "Bill".
bool CaseAgrees(std::u16string_view text, std::u16string_view entry) {
  if (text == entry) return true;
  return CaseClassOf(text) != kCaseIrregular && (IsAllLower(entry) || IsAllUpper(text));
}

// Only capitals count, so "xiv" gives 0. The check also guarantees that each character fits in the
// narrow string.
std::int32_t RomanValue(std::u16string_view word) {
  if (word.empty()) return 0;
  std::string ascii;
  for (const char16_t c : word) {
    if (std::u16string_view(u"CDILMVX").find(c) == std::u16string_view::npos) return 0;
    ascii.push_back(static_cast<char>(c));
  }
  return RomanToInt(ascii, 0);
}

// ---- CheckWord ----

TSpellResult TSpellchecker::CheckWord(std::u16string_view original, bool useCache,
                                      TSuggestions* suggestions, std::int32_t language) {
  // Cleared for every word, since the flag decides below whether ligatures go back into the
  // suggestions.
  manager_.flags &= static_cast<std::uint8_t>(~kSpellLigaturesExpanded);
  if (suggestions) suggestions->clear();
  std::u16string word(original);
  char16_t apostrophe = 0;
  // Lookups see plain hyphens and straight apostrophes only. The first apostrophe's original form
  // is remembered, so that suggestions for a word typed with a curly one get a curly one back.
  for (char16_t& c : word) {
    if (c == kOptionalHyphen) c = u'-';
    if (!IsApostrophe(c)) continue;
    if (apostrophe == 0) apostrophe = c;
    c = u'\'';
  }
  if (apostrophe == 0) apostrophe = u'\'';
  const std::int32_t primary = PrimaryLang(language_);
  const auto& expand = SpellServices().expandLigatures;
  if (expand && (primary == kPrimaryEnglish || primary == kPrimaryFrench)) {
    std::u16string expanded = expand(word, language_);
    if (expanded != word) manager_.flags |= kSpellLigaturesExpanded;
    word = std::move(expanded);
  }
  // Measured after expansion, which can change the length. Such a word is misspelt with an empty
  // suggestion list.
  if (word.size() > limits::kMaxCheckedWordLength) return kSpellMisspelt;
  // For French the caller's `language` is replaced by the AutoCorrect setting. The Canadian value
  // is what makes SearchWithFallbacks try accents on bare capitals.
  if (primary == kPrimaryFrench) {
    const auto& flags = SpellServices().autocorrectLanguageFlags;
    const bool canadian = flags && (flags(kLangFrench) & 4) != 0;
    language = canadian ? kLangFrenchCanada : kLangFrench;
  }

  const TSpellResult result = CheckWithEndings(word, useCache, suggestions, language);

  // Suggestions were made from the normalised word, so its typed conventions are restored here.
  // French suggestions get their ligatures even when the word itself had none to expand.
  if (result != kSpellCorrect && suggestions && !suggestions->empty()) {
    const auto& apply = SpellServices().applyLigatures;
    const bool ligatures = (manager_.flags & kSpellLigaturesExpanded) || primary == kPrimaryFrench;
    for (std::u16string& suggestion : *suggestions) {
      if (apply && ligatures) suggestion = apply(suggestion, language_);
      std::replace(suggestion.begin(), suggestion.end(), u'\'', apostrophe);
    }
  }
  return result;
}

// One word without regard to its endings: cache, ignore rules, then lookup. Ignored words return
// before the insert, so this method caches only words the lookup itself found correct. No
// suggestions are asked for, as CheckWithEndings makes them once later.
TSpellResult TSpellchecker::CheckOneLevel(const std::u16string& word, bool useCache,
                                          std::int32_t language) {
  if (useCache && IsGoodWordCached(word)) return kSpellCorrect;
  if (IsIgnored(word, SpellingOptions())) return kSpellCorrect;
  const TSpellResult result = LookupWord(word, nullptr, language);
  if (result == kSpellCorrect && useCache) goodWords_.insert(word);
  return result;
}

// A misspelt English or Dutch word is tried without its contraction ending,
// and that stem without its own, and so on: a loop, so that a word of a
// thousand endings costs no deeper stack than a plain one. Suggestions are
// made once, for the deepest stem, and the endings put back on the way out.
TSpellResult TSpellchecker::CheckWithEndings(const std::u16string& word, bool useCache,
                                             TSuggestions* suggestions, std::int32_t language) {
  // The first entry is the whole word and each later one is the entry before it less its ending.
  // Every stem is therefore a prefix of its predecessor, which lets the loop below recover the
  // endings by length.
  std::vector<std::u16string> stems = {word};
  TSpellResult result = CheckOneLevel(word, useCache, language);
  // A word a lexicon stores as a misspelling keeps its stored corrections
  // rather than the stem's suggestions.
  const bool endings = HasContractionEndings(language_) && !IsOApostrophe(word) &&
                       (result != kSpellMisspelt || !IsStoredMisspelling(word));
  // Any result other than misspelt stops the cutting, including a change-all entry for the stem.
  // Each pass removes at least one character, so the loop ends.
  while (result == kSpellMisspelt && endings) {
    const std::size_t ending = ContractionEndingLength(stems.back(), language_);
    if (ending == 0) break;
    stems.push_back(stems.back().substr(0, stems.back().size() - ending));
    result = CheckOneLevel(stems.back(), useCache, language);
  }
  // A second lookup of the same stem, this time with the list, which LookupWord clears before
  // filling.
  if (result != kSpellCorrect && suggestions)
    result = LookupWord(stems.back(), suggestions, language);

  // Runs from the stem next to the deepest back to the whole word, and not at all when no ending
  // was cut.
  for (std::size_t level = stems.size() - 1; level-- > 0;) {
    const std::u16string& stem = stems[level + 1];
    const std::u16string ending = stems[level].substr(stem.size());
    const std::u16string_view afterApostrophe = std::u16string_view(ending).substr(1);
    // The second test rules out text that counts as both upper and lower case.
    const bool upperEnding =
        !afterApostrophe.empty() && IsAllUpper(afterApostrophe) && !IsAllLower(afterApostrophe);
    // A correct stem does not excuse a capital ending: "dog'S" becomes misspelt with "dog's" as
    // first suggestion, while "DOG'S" passes. Once misspelt, the remaining outer levels add their
    // own endings to that suggestion.
    if (result == kSpellCorrect) {
      if (stem.size() > 1 && !IsAllUpper(stem) && upperEnding) {
        result = kSpellMisspelt;
        if (suggestions) {
          suggestions->insert(suggestions->begin(), stem + u"'" + ToLower(afterApostrophe));
        }
      }
      continue;
    }
    // A change-all result for the stem also turns into misspelt, since the entry was for the stem
    // and not for the longer word. Its replacement stays in the list and gains the ending.
    result = kSpellMisspelt;
    if (!suggestions) continue;
    for (std::u16string& suggestion : *suggestions) {
      // A capital ending is kept only on an all-capital suggestion: "'S" gives "DOG'S" but
      // "dog's".
      suggestion += upperEnding && !IsAllUpper(suggestion) ? ToLower(ending) : ending;
    }
  }
  return result;
}

// ---- LookupWord ----

TSpellResult TSpellchecker::LookupWord(std::u16string_view word, TSuggestions* suggestions,
                                       std::int32_t language) {
  if (suggestions) suggestions->clear();
  TLookup lookup;
  lookup.word = std::u16string(word);
  lookup.language = language;
  lookup.suggestions = suggestions;
  lookup.caseCheck = (SpellingOptions() & kSpellCheckCapitalization) != 0;

  // The change-all list comes first, ahead of bans and dictionaries. Only an entry identical to
  // the word counts, letter case included, and its replacement is then the sole suggestion.
  const auto [begin, end] = changeAll_.WordRange(word);
  for (std::size_t i = begin; i < end; ++i) {
    if (changeAll_.Words()[i] != word) continue;
    if (suggestions) suggestions->push_back(changeAll_.Value(i));
    return kSpellChangeAll;
  }

  TSpellResult result = kSpellMisspelt;
  // A banned word is not searched for at all, so neither a lexicon nor the Roman numeral rule can
  // make it correct.
  if (IsBanned(word)) {
    lookup.banned = true;
  } else {
    RefreshReplaceLexicon(language);
    // Replacements are wanted only in this search. The flag goes off again so that searches made
    // while generating suggestions do not add them a second time.
    lookup.addReplacements = suggestions != nullptr;
    if (SearchWithFallbacks(lookup, word)) result = kSpellCorrect;
    lookup.addReplacements = false;
    // Tried only after the search has failed. Capital numerals from 1 to 2500 pass, so "XIV" (14)
    // is correct without a lexicon entry.
    const std::int32_t roman = RomanValue(word);
    if (result == kSpellMisspelt && ((roman > 0 && roman <= kMaxRomanWord) || word == u"&")) {
      result = kSpellCorrect;
    }
  }
  if (result == kSpellMisspelt && suggestions) {
    GenerateSuggestions(lookup);
    // Scratch lists keep the order in which they were generated.
    if (!manager_.IsScratch(suggestions)) RankSuggestions(lookup);
  }
  return result;
}

// Only compressed lexicons are asked. One that cannot encode the word is skipped, and a single
// marked entry among those sharing the key is enough.
bool TSpellchecker::IsStoredMisspelling(std::u16string_view word) const {
  for (const TSpellcheckLexicon* lexicon : loaded_) {
    if (lexicon->Kind() != TSpellcheckLexicon::TKind::kCompressed) continue;
    const std::optional<std::string> key = lexicon->Encode(word);
    if (!key) continue;
    const auto [begin, end] = lexicon->EqualRange(*key);
    for (std::uint32_t i = begin; i < end; ++i) {
      if (lexicon->IsStoredMisspelling(i)) return true;
    }
  }
  return false;
}

// A ban is an entry with a leading "-" in an editable dictionary. A word that itself starts with
// "-" is also banned when it is listed as it stands. Any entry in the range counts, with no exact
// comparison as in the change-all list.
bool TSpellchecker::IsBanned(std::u16string_view word) const {
  const std::u16string banned = u"-" + std::u16string(word);
  for (auto entry = editable_.rbegin(); entry != editable_.rend(); ++entry) {
    const TSpellcheckLexicon* lexicon = entry->lexicon;
    if (!lexicon) continue;
    if (!word.empty() && word[0] == u'-') {
      const auto [begin, end] = lexicon->WordRange(word);
      if (begin != end) return true;
    }
    const auto [begin, end] = lexicon->WordRange(banned);
    if (begin != end) return true;
  }
  return false;
}

void TSpellchecker::RefreshReplaceLexicon(std::int32_t language) {
  const auto& changed = SpellServices().changedReplaceList;
  if (!changed) return;
  std::optional<TReplaceList> list = changed(language);
  // No list means the present replacements stay; an empty list does clear them.
  if (!list) return;
  replaceLexicon_.Clear();
  for (auto& [key, replacement] : *list) {
    // Entries with no replacement, or with '[' in it, are left out and so never become
    // suggestions.
    if (replacement.empty() || replacement.find(u'[') != std::u16string::npos) continue;
    replaceLexicon_.AddWord(key, replacement);
  }
}

namespace {

// The stored replacement of an AutoCorrect key as a suggestion for `word`:
// straight quotes, and the word's capitals where it differs from the key in
// case only while the replacement differs in more.
std::u16string ReplacementFor(std::u16string_view word, std::u16string_view key,
                              std::u16string_view replacement) {
  std::u16string text = NormalizeQuotes(replacement);
  // With the key "teh" for "the", "Teh" gives "The" and "TEH" gives "THE". With "english" for
  // "English" the case is the correction itself, so the stored form is kept.
  if (word != key && !EqualNoCase(key, replacement) && !word.empty()) {
    if (IsAllUpper(word)) {
      text = ToUpper(text);
    } else if (IsUpperChar(word[0])) {
      text = Capitalized(text);
    }
  }
  return text;
}

}  // namespace

std::size_t TSpellchecker::LongestEntry() const {
  std::size_t longest = 0;
  for (const TSpellcheckLexicon* lexicon : loaded_) {
    // The engine placeholder takes the longest word CheckWord accepts as its length. With nothing
    // loaded the result is 0.
    longest = std::max(longest, lexicon->Kind() == TSpellcheckLexicon::TKind::kEnginePlaceholder
                                    ? limits::kMaxCheckedWordLength
                                    : lexicon->LongestEntry());
  }
  return longest;
}

// A plain check stops at the first lexicon that has the text. Collecting and wildcard searches go
// through all loaded lexicons to gather their entries. Only the first wildcard in the text is
// filled in.
bool TSpellchecker::SearchLexicons(TLookup& lookup, std::u16string_view text) {
  const std::size_t wildcard = text.find(kWildcard);
  const bool upperWord = IsAllUpper(text) && !IsAllLower(text);
  bool found = false;
  const auto search = [&](const TSpellcheckLexicon& lexicon) {
    using TKind = TSpellcheckLexicon::TKind;
    // The engine just answers yes or no: it adds no suggestions, skips the case check here and is
    // not asked about wildcards.
    if (lexicon.Kind() == TKind::kEnginePlaceholder) {
      if (wildcard == std::u16string_view::npos && engine_ && engine_->Spell(text)) found = true;
      return;
    }
    const bool replacements = &lexicon == &replaceLexicon_;
    // The replacement list never sets `found`; being an AutoCorrect key does not make a word
    // correct.
    if (replacements && (wildcard != std::u16string_view::npos || !lookup.addReplacements)) return;
    // One text, or one per letter in place of the wildcard.
    const std::u16string_view letters = wildcard == std::u16string_view::npos
                                            ? std::u16string_view(u"\x01", 1)
                                            : lexicon.WildcardLetters();
    std::u16string candidate(text);
    for (const char16_t letter : letters) {
      if (wildcard != std::u16string_view::npos) candidate[wildcard] = letter;
      const auto accept = [&](std::u16string entry, bool plain) {
        // The unknown letter takes its case from the entry, or a capital in an all-capital word,
        // so that it cannot fail the check by itself. For "B?LL" and the entry "bill" the
        // comparison uses "BILL".
        std::u16string compared = candidate;
        if (wildcard != std::u16string_view::npos) {
          compared[wildcard] = upperWord ? UpperChar(entry[wildcard]) : entry[wildcard];
        }
        if (lookup.caseCheck && !CaseAgrees(compared, entry)) return;
        if (wildcard != std::u16string_view::npos) {
          if (lookup.suggestions) lookup.Add(std::move(entry));
          found = true;
          return;
        }
        found = true;
        // Collecting needs a suggestion list, because AddToGroupA uses the pointer without testing
        // it.
        if (lookup.collecting && plain) lookup.AddToGroupA(std::move(entry));
      };
      if (lexicon.Kind() == TKind::kWordList) {
        const auto [begin, end] = lexicon.WordRange(candidate);
        for (std::size_t i = begin; i < end; ++i) {
          if (replacements) {
            if (lookup.suggestions) {
              lookup.AddToGroupA(ReplacementFor(text, lexicon.Words()[i], lexicon.Value(i)));
            }
            continue;
          }
          accept(lexicon.Words()[i], true);
        }
        continue;
      }
      const std::optional<std::string> key = lexicon.Encode(candidate);
      if (!key) continue;
      const auto [begin, end] = lexicon.EqualRange(*key);
      for (std::uint32_t i = begin; i < end; ++i) {
        // A stored misspelling never counts as found. While collecting, its corrections join group
        // B, behind the case variants and replacements.
        if (lexicon.IsStoredMisspelling(i)) {
          if (lookup.collecting && wildcard == std::u16string_view::npos) {
            for (std::u16string& correction : lexicon.Corrections(i)) {
              lookup.AddToGroupB(std::move(correction));
            }
          }
          continue;
        }
        // The usual case, an exact match, needs no decoding.
        if (!lookup.collecting && wildcard == std::u16string_view::npos &&
            lexicon.EntryBytes(i) == *key) {
          found = true;
          continue;
        }
        accept(lexicon.EntryText(i), true);
      }
    }
  };
  for (const TSpellcheckLexicon* lexicon : loaded_) {
    search(*lexicon);
    if (found && !lookup.collecting && wildcard == std::u16string_view::npos) return true;
  }
  // Comes last, so a plain check that found the word has returned already and adds no
  // replacements.
  if (!replaceLexicon_.Words().empty()) search(replaceLexicon_);
  return found;
}

// Each fallback respells the text and searches again, and the first hit ends the work.
bool TSpellchecker::SearchWithFallbacks(TLookup& lookup, std::u16string_view text) {
  if (SearchLexicons(lookup, text)) return true;
  if (lookup.language == kLangGermanSwiss && text.size() > 1) {
    // Every "ss" after the first letter changes at once: "Strasse" becomes "Straße". Mixtures of
    // "ss" and "ß" are not tried.
    std::u16string sharp(text.substr(0, 1));
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == u's' && i + 1 < text.size() && text[i + 1] == u's') {
        sharp.push_back(u'ß');
        ++i;
      } else {
        sharp.push_back(text[i]);
      }
    }
    if (sharp != text && SearchLexicons(lookup, sharp)) return true;
  }
  if (lookup.language == kLangFrenchCanada && !IsAllLower(text)) {
    // At most four capitals are varied, which limits the work to 4 × 4 × 4 × 4 = 256 combinations;
    // later vowels stay as typed.
    std::vector<std::size_t> vowels;
    for (std::size_t i = 0; i < text.size() && vowels.size() < 4; ++i) {
      if (!AccentedCapitals(text[i]).empty()) vowels.push_back(i);
    }
    // Every combination of kept or accented vowels, as a counter in base 4.
    std::u16string variant(text);
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < vowels.size(); ++i) combinations *= 4;
    // Starts at 1 because 0 is the unchanged text, already searched. For "ETE" there are 16
    // combinations, and n = 10 has the digits 2 and 2, which both pick "É" and give "ÉTÉ".
    for (std::size_t n = 1; n < combinations; ++n) {
      std::size_t digits = n;
      for (const std::size_t at : vowels) {
        const std::size_t choice = digits % 4;
        digits /= 4;
        variant[at] = choice == 0 ? text[at] : AccentedCapitals(text[at])[choice - 1];
      }
      if (SearchLexicons(lookup, variant)) return true;
    }
  }
  for (const std::u16string_view prefix :
       {std::u16string_view(u"Mc"), std::u16string_view(u"Mac")}) {
    // Handles names whose prefix keeps its small letters while the rest is in capitals: "McKAY" is
    // searched as "McKay". Fully capital "MCKAY" does not match the prefix.
    if (text.size() <= 4 || text.substr(0, prefix.size()) != prefix) continue;
    const std::u16string_view rest = text.substr(prefix.size());
    if (!IsAllUpper(rest) || IsAllLower(rest)) continue;
    const std::u16string name = std::u16string(prefix) + rest[0] + ToLower(rest.substr(1));
    if (SearchLexicons(lookup, name)) return true;
  }
  return false;
}

}  // namespace qm
