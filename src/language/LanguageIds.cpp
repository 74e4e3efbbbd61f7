// Language ids as spellcheckers see them.
#include "language/LanguageIds.h"

namespace qm {
namespace {

// Maps language ids to the form spellcheckers are registered under and finds a language in the
// download table. An id holds the primary language in its low ten bits and the sublanguage above
// them, so 1033 is primary 9 with sublanguage 1. DownloadableLanguageIndex normalises its argument
// first and then compares either the whole id or the primary part.
constexpr std::int32_t WithSubLang(std::int32_t primary, std::int32_t sub) {
  return primary | sub << 10;
}

}  // namespace

const std::array<TDownloadableLanguage, 30> kDownloadableLanguages = {{
    {2, "bg"},  {5, "cz"},           {6, "da"},
    {19, "du"}, {1033, "en_us"},     {2057, "en_uk"},
    {37, "et"}, {12, "fr"},          {7, "de_new"},
    {8, "gr"},  {14, "hu"},          {2108, "ir"},
    {16, "it"}, {118, "la"},         {38, "lv"},
    {39, "lt"}, {1044, "no_bokmal"}, {2068, "no_nynorsk"},
    {21, "pl"}, {1046, "pt_br"},     {2070, "pt_pt"},
    {25, "ru"}, {1050, "sr_cr"},     {3098, "sr_cy"},
    {27, "sk"}, {36, "sl"},          {10, "es"},
    {29, "se"}, {31, "tr"},          {34, "ua"},
}};

std::int32_t NormalizeLangId(std::int32_t language) {
  const std::int32_t primary = PrimaryLang(language);
  const std::int32_t sub = SubLang(language);
  switch (primary) {
    case kPrimaryEnglish:
      // For example 3081 (primary 9, sublanguage 3) becomes 2057.
      return sub == 1 || sub == 13 ? kLangEnglishUS : kLangEnglishUK;
    case platform::kPrimaryNorwegian:
    case platform::kPrimaryPortuguese:
      return WithSubLang(primary, sub == 2 ? 2 : 1);
    case platform::kPrimarySerbianCroatian:
      return WithSubLang(primary, sub == 1 || sub == 2 || (sub >= 4 && sub <= 6) ? 1 : 3);
    case platform::kPrimaryIrish:
      return language;
    default:
      return WithSubLang(primary, 1);
  }
}

int DownloadableLanguageIndex(std::int32_t language) {
  const std::int32_t normalized = NormalizeLangId(language);
  const std::int32_t primary = PrimaryLang(normalized);
  // These languages can have several table rows or carry a sublanguage in their id. By primary
  // language alone, 1033 would match the row of 2057, which the backward search meets first.
  const bool wholeId = primary == kPrimaryEnglish || primary == platform::kPrimaryNorwegian ||
                       primary == platform::kPrimaryPortuguese || primary == platform::kPrimarySerbianCroatian ||
                       primary == platform::kPrimaryIrish;
  for (int i = static_cast<int>(kDownloadableLanguages.size()) - 1; i >= 0; --i) {
    const std::int32_t id = kDownloadableLanguages[static_cast<std::size_t>(i)].id;
    if (wholeId ? id == normalized : PrimaryLang(id) == primary) return i;
  }
  return -1;
}

}  // namespace qm
