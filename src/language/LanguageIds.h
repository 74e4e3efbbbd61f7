// Language ids as spellcheckers see them: the id a spellchecker is
// registered under, and the languages whose spellchecker can be downloaded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/Locale.h"

namespace qm {

using platform::kPrimaryDutch;
using platform::kPrimaryEnglish;
using platform::kPrimaryFrench;
using platform::kPrimarySpanish;
inline constexpr std::int32_t kLangEnglishUS = 1033;
inline constexpr std::int32_t kLangEnglishUK = 2057;
inline constexpr std::int32_t kLangFrench = 1036;
inline constexpr std::int32_t kLangFrenchCanada = 3084;
inline constexpr std::int32_t kLangGermanSwiss = 2055;
// The "<none>" language.
inline constexpr std::int32_t kLangNone = 1024;

constexpr std::int32_t PrimaryLang(std::int32_t language) { return language & 0x3FF; }
constexpr std::int32_t SubLang(std::int32_t language) { return (language >> 10) & 0x3F; }

// The id spellcheckers of the language are registered under: English
// sublanguages 1 and 13 are US English, the others UK English; Norwegian and
// Portuguese keep sublanguage 2; Serbian and Croatian split into 1 and 3;
// Irish stays; every other language takes sublanguage 1.
std::int32_t NormalizeLangId(std::int32_t language);

struct TDownloadableLanguage {
  std::int32_t id;
  std::string_view module;
};
extern const std::array<TDownloadableLanguage, 30> kDownloadableLanguages;

// The language's index in kDownloadableLanguages (searched from the end), -1
// when none: English, Norwegian, Portuguese, Serbian and Irish compare the
// whole normalised id, the others the primary language.
int DownloadableLanguageIndex(std::int32_t language);

}  // namespace qm
