// The three name lists of the language pack, read once, over the built-in
// tables searched in place.
#include "ui/commands/LocalizedNames.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"

namespace qm {

namespace {

// Indexed directly by TNameList, so the order must match the values 0 to 2.
constexpr std::array<std::string_view, 3> kListNames = {"Commands", "CommandHints", "Events"};

// Read from the language pack of the program state, so kept with it.
struct TLangPackNameLists {
  std::array<std::optional<TLangPackNames>, kListNames.size()> lists;
};

std::array<std::optional<TLangPackNames>, kListNames.size()>& Lists() {
  return ProgramState().Part<TLangPackNameLists>().lists;
}

// A number past the three names, such as kNameListNone, gives null and so leaves only the built-in
// table. The optional tells a list not yet read from one read and found empty, which is not read
// again. The pointer holds until ResetLocalizedNameLists.
const TLangPackNames* LanguageList(TNameList list) {
  if (list >= kListNames.size()) return nullptr;
  std::optional<TLangPackNames>& names = Lists()[list];
  if (!names) names = ReadLangPackNameList(kListNames[list]);
  return &*names;
}

const std::string* TranslatedName(const TLangPackNames* names, std::int32_t id) {
  if (!names) return nullptr;
  const auto found = names->find(id);
  return found == names->end() ? nullptr : &found->second;
}

}  // namespace

std::string LocalizedNameOf(std::span<const TNameEntry> table, std::int32_t id, TNameList list) {
  if (const std::string* name = TranslatedName(LanguageList(list), id)) return *name;
  // The binary search needs the table sorted by ascending id. Among ids 10, 20 and 30, a search
  // for 25 stops at 30, and the id comparison then turns that into an empty name.
  const auto entry = std::lower_bound(
      table.begin(), table.end(), id,
      [](const TNameEntry& candidate, std::int32_t wanted) { return candidate.id < wanted; });
  if (entry == table.end() || entry->id != id) return {};
  return std::string(entry->text);
}

// Walks the table in sequence, so unlike LocalizedNameOf it does not depend on sorted ids.
std::vector<TNamedItem> FillLocalizedNames(std::span<const TNameEntry> table, TNameList list) {
  const TLangPackNames* names = LanguageList(list);
  std::vector<TNamedItem> items;
  items.reserve(table.size());
  for (const TNameEntry& entry : table) {
    const std::string* name = TranslatedName(names, entry.id);
    items.push_back({entry.id, name ? *name : std::string(entry.text)});
  }
  return items;
}

void ResetLocalizedNameLists() {
  for (std::optional<TLangPackNames>& names : Lists()) names.reset();
}

}  // namespace qm
