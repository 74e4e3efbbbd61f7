// The hooks spellchecking calls, and their defaults.
#include "language/SpellServices.h"

namespace qm {
namespace {

TSpellServices& Services() {
  static TSpellServices services;
  return services;
}

}  // namespace

const TSpellServices& SpellServices() { return Services(); }

void SetSpellServices(TSpellServices services) { Services() = std::move(services); }

std::uint16_t SpellingOptions() {
  const auto& options = Services().spellingOptions;
  return options ? options() : kDefaultSpellOptions;
}

bool SettingsWritingAllowed() {
  const auto& allowed = Services().settingsWritingAllowed;
  return !allowed || allowed();
}

std::u16string SystemDictionaryFolder() {
  const auto& folder = Services().systemDictionaryFolder;
  return folder ? folder() : std::u16string(u"/usr/share/hunspell/");
}

}  // namespace qm
