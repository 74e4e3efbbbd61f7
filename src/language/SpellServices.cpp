// The hooks spellchecking calls, and their defaults.
#include "language/SpellServices.h"

#include "core/ProgramState.h"

namespace qm {
namespace {

// Keeps one set of hooks as a part of the program state. Installing replaces the whole set at
// once, and the readers below fall back to a fixed default when their hook is empty.
TSpellServices& MutableSpellServices() { return ProgramState().Part<TSpellServices>(); }

}  // namespace

const TSpellServices& SpellServices() { return MutableSpellServices(); }

void SetSpellServices(TSpellServices services) { MutableSpellServices() = std::move(services); }

std::uint16_t SpellingOptions() {
  const auto& options = MutableSpellServices().spellingOptions;
  return options ? options() : kDefaultSpellOptions;
}

bool SettingsWritingAllowed() {
  const auto& allowed = MutableSpellServices().settingsWritingAllowed;
  // With no hook installed, writing is allowed; a hook has to return false to forbid it.
  return !allowed || allowed();
}

std::u16string SystemDictionaryFolder() {
  const auto& folder = MutableSpellServices().systemDictionaryFolder;
  return folder ? folder() : std::u16string(u"/usr/share/hunspell/");
}

}  // namespace qm
