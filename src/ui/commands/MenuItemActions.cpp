// The routines of the spelling and language menu items.
#include "ui/commands/MenuItemActions.h"

#include <string>

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Languages.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "language/AutocorrectOptions.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "layout/SelectionState.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {

namespace {

// The operation kind the undo list names "Language".
constexpr std::uint8_t kLanguageChangeKind = 38;
// Put back on both the normal and the throwing path of LanguageItemClick, so that a later command
// is not recorded as a language change.
constexpr std::uint8_t kNoKindOverride = 255;

// The word the spelling menu was built for; a menu item without one is our
// bug, not the user's.
const TSpellcheckManager::TCaretWord& SpellingMenuWord() {
  TSpellcheckManager* manager = ExistingSpellcheckManager();
  // The Check covers both a manager that does not exist and a word of length zero. The returned
  // reference points into the manager, so it shows whatever word the manager holds at the moment
  // it is read.
  Check(manager && manager->caretWord.length > 0, "a spelling menu item without its word");
  return manager->caretWord;
}

}  // namespace

void AddWordToDictionaryItemClick(int dictionary) {
  const TSpellcheckManager::TCaretWord& word = SpellingMenuWord();
  Check(word.spellchecker != nullptr, "a spelling menu item without its spellchecker");
  // "the the" is taught as the pair; the single word is known already.
  word.spellchecker->AddToUserDictionary(word.doubled ? word.doubledText : word.text, dictionary);
  CommandContext().RequestUiUpdate();
}

void EditDictionaryItemClick(int dictionary) {
  const TSpellcheckManager::TCaretWord& word = SpellingMenuWord();
  Check(word.spellchecker != nullptr, "a spelling menu item without its spellchecker");
  word.spellchecker->EditUserDictionary(dictionary);
  CommandContext().RequestUiUpdate();
}

void AutoCorrectSuggestionItemClick(int itemNumber) {
  // This is a copy, where the dictionary items take a reference: the text, range and suggestions
  // are still needed after the calls that change the list and the document.
  const TSpellcheckManager::TCaretWord word = SpellingMenuWord();
  // Item -1 gives index 0 and item -3 gives index 2, while item 0 gives -1 and fails the Check.
  // Widening before the negation keeps the smallest int from overflowing.
  const long long index = -static_cast<long long>(itemNumber) - 1;
  Check(index >= 0 && static_cast<std::size_t>(index) < word.suggestions.size(),
        "a spelling menu item beyond the suggestions");
  std::u16string suggestion = word.suggestions[static_cast<std::size_t>(index)];
  TAutocorrectLangOptions& autocorrect = GetAutocorrectManager().LangOptions(word.language);
  autocorrect.SetReplacement(word.text, suggestion);
  autocorrect.replaceListChanged = true;
  TDoc* document = CommandContext().ActiveDocument();
  Check(document != nullptr, "a spelling menu item without an active document");
  BeginTargetCommand(*document);
  // The word's range has to be selected before the typing command runs, because that is what makes
  // the suggestion take the word's place.
  SelectRange(*document, word.range, 0);
  PerformCommand(*document, dcTypeText, &suggestion, 0);
  CommandContext().RequestUiUpdate();
}

void LanguageItemClick(int itemNumber, bool fromMainMenu) {
  TDoc* document = CommandTargetDoc();
  Check(document != nullptr, "a language menu item without a document");
  if (document->WarnIfReadOnly()) return;
  BeginTargetCommand(*document);
  const std::int32_t language = -itemNumber;
  // Every property but the language stays undefined, so the change leaves the rest of the
  // character formatting alone.
  TFontFormat change = AllUndefinedCharFormat();
  change[kCharLanguage] = language;
  if (fromMainMenu) document->LanguageAtWord = true;
  document->KindOverride = kLanguageChangeKind;
  // The override and the word flag live on the document and would outlast a failed command, so
  // they are reset before the exception travels on. The history is updated only after success.
  try {
    PerformCommand(*document, dcFormatFont, &document->Selection, 0, PointerArg(&change), 0);
  } catch (...) {
    document->KindOverride = kNoKindOverride;
    document->LanguageAtWord = false;
    throw;
  }
  document->KindOverride = kNoKindOverride;
  document->LanguageAtWord = false;
  LangManager().AddToHistory(language);
  CommandContext().RequestUiUpdate();
}

}  // namespace qm
