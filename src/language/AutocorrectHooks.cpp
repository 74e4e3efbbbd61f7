/*
 * Links AutoCorrect and spellchecking through service tables, so that each can ask the other at
 * the moment a question comes up. Most hooks for spellchecking look up the options of the given
 * language in the AutoCorrect manager and answer from them. In the other direction two functions
 * ask the language's spellchecker about a word. InstallAutocorrect copies each table, fills the
 * slots still empty and sets the table back, so hooks installed earlier keep their place.
 */
#include "language/AutocorrectHooks.h"

#include <utility>

#include "language/AutocorrectOptions.h"
#include "language/AutocorrectRules.h"
#include "language/SpellAtCaret.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"

namespace qm {

namespace {

// The spellchecker of the language takes the word. Without the ignore rules
// of the spelling options: AutoCorrect asks about the word itself.
bool LexiconsAccept(std::u16string_view word, std::int32_t language) {
  TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(language, true, false);
  // Without a spellchecker the answer is no, the opposite of SpellcheckerAccepts: AutoCorrect gets
  // a yes only when a lexicon confirms the word.
  return spellchecker && spellchecker->LookupWord(word, nullptr, language) == kSpellCorrect;
}

// As the background scan decides: with the ignore rules; a language without
// a spellchecker marks nothing.
bool SpellcheckerAccepts(std::u16string_view word, std::int32_t language) {
  TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(language, true, false);
  return !spellchecker || spellchecker->CheckWord(word, true, nullptr, language) == kSpellCorrect;
}

}  // namespace

void AddAutocorrectSpellHooks(TSpellServices& services) {
  if (!services.autocorrectExceptions)
    services.autocorrectExceptions = [](std::int32_t language) {
      TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(language);
      // A copy, so the other exceptions can be appended without changing the options.
      std::vector<std::u16string> words = options.CapitalisationExceptions();
      const auto& other = options.OtherExceptions();
      words.insert(words.end(), other.begin(), other.end());
      return words;
    };
  if (!services.changedReplaceList)
    services.changedReplaceList = [](std::int32_t language) -> std::optional<TReplaceList> {
      TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(language);
      // An empty result means no change since the last call. The flag is set when the options are
      // loaded, so the first call hands over the whole list. Asking clears it, which leaves room
      // for one consumer only.
      if (!options.replaceListChanged) return std::nullopt;
      options.replaceListChanged = false;
      TReplaceList list;
      list.reserve(options.ReplaceList().size());
      for (std::size_t i = 0; i < options.ReplaceList().size(); ++i)
        list.push_back(options.GetPair(i));
      return list;
    };
  if (!services.autocorrectLanguageFlags)
    services.autocorrectLanguageFlags = [](std::int32_t language) {
      return GetAutocorrectManager().LangOptions(language).languageFlags;
    };
  if (!services.expandLigatures)
    services.expandLigatures = [](std::u16string_view text, std::int32_t) {
      std::u16string expanded(text);
      ExpandLigatures(expanded);
      return expanded;
    };
  if (!services.applyLigatures)
    services.applyLigatures = [](std::u16string_view text, std::int32_t language) {
      return GetAutocorrectManager().LangOptions(language).ApplyLigatures(text);
    };
  if (!services.replacedQuotes)
    services.replacedQuotes =
        [](std::int32_t language) -> std::optional<std::pair<char16_t, char16_t>> {
      const TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(language);
      // Without this flag the caller gets no pair; with it, the two quotes of the language's
      // style.
      if (!(options.spacingFlags & kAcStraightQuotes)) return std::nullopt;
      return std::pair{QuoteOfStyle(options.quoteStyle, 0), QuoteOfStyle(options.quoteStyle, 1)};
    };
}

void InstallAutocorrect() {
  InstallAutocorrectWorkers();
  TAutocorrectServices autocorrect = AutocorrectServices();
  if (!autocorrect.isCorrectlySpelt.Present()) autocorrect.isCorrectlySpelt = LexiconsAccept;
  SetAutocorrectServices(std::move(autocorrect));
  TSpellAtCaretServices caret = SpellAtCaretServices();
  if (!caret.isCorrectlySpelt) caret.isCorrectlySpelt = SpellcheckerAccepts;
  SetSpellAtCaretServices(std::move(caret));
  TSpellServices spelling = SpellServices();
  AddAutocorrectSpellHooks(spelling);
  SetSpellServices(std::move(spelling));
}

}  // namespace qm
