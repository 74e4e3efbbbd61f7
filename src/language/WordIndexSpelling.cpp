// The spellchecker's side of the paragraphs' word index.
#include "language/WordIndexSpelling.h"

#include "document/WordIndex.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/SpellingText.h"

namespace qm {

void InstallWordIndexSpelling() {
  TWordIndexServices services = WordIndexServices();
  services.normalizeQuote = NormalizeQuoteChar;
  services.acceptsWord = [](std::int32_t language, const std::u16string& word) {
    TSpellchecker* spellchecker = GetSpellcheckManager().FindSpellchecker(language, true, false);
    // Without a spellchecker for the language nothing can be rejected.
    return !spellchecker || spellchecker->CheckWord(word, true, nullptr, language) == kSpellCorrect;
  };
  services.normalizeWord = [](std::u16string& word, std::int32_t language) {
    NormalizeSpellingWord(word, language, true);
  };
  SetWordIndexServices(std::move(services));
}

}  // namespace qm
