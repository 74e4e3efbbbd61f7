// Language names, the language history, keyboard layouts and the frequency
// counter of records.
#include "core/Languages.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"

namespace qm {
namespace {

// Turns language ids into names, code pages and history entries, and XKB layout names into
// languages and keymaps. LangManager and LayoutManager fill their objects while creating them, so
// a caller gets them loaded. The sorted names_ list is the shared source for names:
// GetLanguageName searches it, and FillList uses that to title the history entries. Translating a
// character between layouts goes by key position, from the source keymap to the key and from the
// key to the target keymap. The record counter at the end stands on its own.
constexpr int kLastPrimaryLanguage = 146;
constexpr int kLatin = 1142;
// Sublanguage ids take 6 bits.
constexpr int kMaxSublanguage = 64;

struct TAutocorrectRules {
  int primaryLanguage;
  int ruleCount;
};
// The position in this table is the index AutocorrectLangRulesIndex returns, so French (12) has to
// stay first and Spanish (10) second.
constexpr TAutocorrectRules kAutocorrectRules[] = {{12, 3}, {10, 2}};

// XKB layout names and the language each types.
constexpr std::pair<std::string_view, platform::LangId> kLayoutLanguages[] = {
    {"us", 0x0409}, {"gb", 0x0809}, {"de", 0x0407}, {"at", 0x0C07},  {"ch", 0x0807},
    {"fr", 0x040C}, {"be", 0x080C}, {"ca", 0x0C0C}, {"es", 0x0C0A},  {"latam", 0x080A},
    {"it", 0x0410}, {"pt", 0x0816}, {"br", 0x0416}, {"nl", 0x0413},  {"se", 0x041D},
    {"no", 0x0414}, {"dk", 0x0406}, {"fi", 0x040B}, {"is", 0x040F},  {"ie", 0x1809},
    {"pl", 0x0415}, {"cz", 0x0405}, {"sk", 0x041B}, {"hu", 0x040E},  {"si", 0x0424},
    {"hr", 0x041A}, {"rs", 0x0C1A}, {"ro", 0x0418}, {"bg", 0x0402},  {"ru", 0x0419},
    {"ua", 0x0422}, {"by", 0x0423}, {"lt", 0x0427}, {"lv", 0x0426},  {"ee", 0x0425},
    {"gr", 0x0408}, {"tr", 0x041F}, {"il", 0x040D}, {"ara", 0x0401}, {"ir", 0x0429},
    {"in", 0x0439}, {"th", 0x041E}, {"vn", 0x042A}, {"jp", 0x0411},  {"kr", 0x0412},
    {"cn", 0x0804}, {"tw", 0x0404},
};

// Index 0 gives "A" and 7 gives "H", the last key that a history of eight entries needs.
std::string HistoryKey(std::size_t index) { return std::string(1, static_cast<char>('A' + index)); }

}  // namespace

// ---- Names and history ----

void TLangManager::LoadNames() {
  names_.clear();
  for (int primary = 1; primary <= kLastPrimaryLanguage; ++primary) {
    if (primary == 127) continue;
    std::u16string previous;
    for (int sub = 1; sub < kMaxSublanguage; ++sub) {
      // The sublanguage sits above the low ten bits: sublanguage 1 of primary language 7 is 1024 +
      // 7 = 1031.
      const int language = sub * 1024 + primary;
      std::u16string name = platform::LanguageDisplayName(static_cast<platform::Lcid>(language));
      // The locale data answers an unknown sublanguage with its language's
      // own name; that ends the search as an empty name would.
      if (name == previous) name.clear();
      previous = name;
      if (!name.empty()) {
        names_.push_back({name, language});
        continue;
      }
      // Latin is 1024 + 118, the first sublanguage of primary language 118. This is reached only
      // when the locale data gave it no name, and the interface texts then supply one.
      if (language == kLatin) {
        names_.push_back({Utf8ToUtf16(UiText(kTxtLanguageLatin)), kLatin});
        break;
      }
      // A first sublanguage without a name still lets the second be tried.
      if (sub >= 2) break;
    }
  }
  // Names compare by UTF-16 code unit, not by the rules of a locale. Equal names stay in the order
  // of primary language, then sublanguage.
  std::stable_sort(
      names_.begin(), names_.end(),
      [](const TLanguageEntry& a, const TLanguageEntry& b) { return a.name < b.name; });
}

void TLangManager::AddToHistory(std::int32_t language) {
  // Erasing first keeps each language in the history once, and lets the neutral language be
  // removed without being put back.
  std::erase(history_, language);
  if (language != kLanguageNeutral) history_.insert(history_.begin(), language);
  // A ninth entry pushes out the one at the back, the least recently chosen.
  if (history_.size() > kMaxLanguageHistory) history_.resize(kMaxLanguageHistory);
}

void TLangManager::LoadHistory(TSettingsStorage& settings,
                               const std::vector<std::int32_t>& spellcheckerLanguages) {
  history_.clear();
  const std::int32_t userDefault = platform::UserDefaultLanguage();
  settings.OpenSection("LangHistory");
  const std::int32_t count = settings.ReadInteger("Count", -1, kMaxLanguageHistory, -1);
  if (count < 0) {
    AddToHistory(userDefault);
    // Each call puts its language in front, so going from last to first leaves the first
    // spellchecker language at the top. With the default 1031 and spellcheckers 1033 and 1036 the
    // history becomes 1033, 1036, 1031.
    for (auto it = spellcheckerLanguages.rbegin(); it != spellcheckerLanguages.rend(); ++it)
      AddToHistory(*it);
    return;
  }
  // Read backwards for the same reason: "A" is added last and ends up in front. Repeated values
  // collapse into one entry, so the history can be shorter than "Count".
  for (std::int32_t i = count - 1; i >= 0; --i)
    AddToHistory(settings.ReadIntegerDef(HistoryKey(static_cast<std::size_t>(i)), userDefault));
}

void TLangManager::SaveHistory(TSettingsStorage& settings) const {
  settings.OpenSection("LangHistory");
  settings.WriteInteger("Count", static_cast<std::int32_t>(history_.size()));
  for (std::size_t i = 0; i < history_.size(); ++i)
    settings.WriteInteger(HistoryKey(i), history_[i]);
}

std::vector<TLanguageEntry> TLangManager::FillList(bool includeNeutral,
                                                   std::int32_t current) const {
  std::vector<TLanguageEntry> list;
  for (const std::int32_t language : history_)
    list.push_back({Utf8ToUtf16(GetLanguageName(language)), language});
  if (includeNeutral) list.push_back({Utf8ToUtf16(UiText(kTxtLanguageNone)), kLanguageNeutral});
  list.insert(list.end(), names_.begin(), names_.end());
  const bool listed = std::any_of(list.begin(), list.end(), [current](const TLanguageEntry& e) {
    return e.language == current;
  });
  // A current language of 0 or the undefined one gets no entry. The neutral language does get one,
  // titled as no language, even when includeNeutral is false.
  if (current != kLanguageUndefined && current != 0 && !listed)
    list.push_back({Utf8ToUtf16(GetLanguageName(current)), current});
  return list;
}

// LoadNames runs while the manager is still being made, so it must not use GetLanguageName, which
// would ask for this manager again.
TLangManager& LangManager() {
  return ProgramState().Part<TLangManager>([] {
    auto made = std::make_unique<TLangManager>();
    made->LoadNames();
    return made;
  });
}

std::string GetLanguageName(std::int32_t language) {
  if (language == kLanguageUndefined || language == kLanguageNeutral)
    return UiText(kTxtLanguageNone);
  for (const TLanguageEntry& entry : LangManager().Names()) {
    if (entry.language == language) return Utf16ToUtf8(entry.name);
  }
  return FormatUiText(kTxtUnknownLanguage, language);
}

// The argument is compared with the bare primary id: 12 gives 0, while the full id 1036 gives -1.
int AutocorrectLangRulesIndex(std::int32_t language) {
  for (int i = 0; i < static_cast<int>(std::size(kAutocorrectRules)); ++i) {
    if (kAutocorrectRules[i].primaryLanguage == language && kAutocorrectRules[i].ruleCount > 0)
      return i;
  }
  return -1;
}

// ---- Code pages and layouts ----

int AnsiCodePageOfLanguage(std::int32_t language) {
  switch (platform::PrimaryLanguage(static_cast<platform::LangId>(language))) {
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x24:
      // Only ids with primary language 0x1A can equal 0x0C1A; the other languages of this group
      // always get 1250.
      return language == 0x0C1A ? 1251 : 1250;  // Serbian in Cyrillic
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
      return 1251;
    case 0x08:
      return 1253;
    case 0x1F:
    case 0x2C:
      return 1254;
    case 0x0D:
      return 1255;
    case 0x01:
    case 0x20:
    case 0x29:
      return 1256;
    case 0x25:
    case 0x26:
    case 0x27:
      return 1257;
    case 0x2A:
      return 1258;
    case 0x1E:
      return 874;
    case 0x11:
      return 932;
    case 0x04:
      // The two ids listed use the simplified characters of 936; any other id of primary language
      // 4, the bare 4 included, gets 950.
      return (language == 0x0804 || language == 0x1004) ? 936 : 950;
    case 0x12:
      return 949;
    default:
      return 1252;
  }
}

// The first configured layout decides, read anew on each call. No layout, or one missing from the
// table, gives 1252.
int GetKeyboardCodePage() {
  const std::vector<platform::TLayoutName> layouts = platform::ConfiguredKeyboardLayouts();
  const platform::LangId language = layouts.empty() ? 0 : LanguageOfLayout(layouts.front().layout);
  return language == 0 ? 1252 : AnsiCodePageOfLanguage(language);
}

platform::LangId LanguageOfLayout(std::string_view layout) {
  for (const auto& [name, language] : kLayoutLanguages) {
    if (name == layout) return language;
  }
  return 0;
}

void TLayoutManager::Load() { LoadNames(platform::ConfiguredKeyboardLayouts()); }

void TLayoutManager::LoadNames(std::vector<platform::TLayoutName> names) {
  // An unchanged list returns early, which spares the keymaps already made and the active index.
  if (std::equal(names.begin(), names.end(), layouts_.begin(), layouts_.end(),
                 [](const platform::TLayoutName& name, const TLayout& layout) {
                   return name == layout.name;
                 })) {
    return;
  }
  layouts_.clear();
  for (platform::TLayoutName& name : names) layouts_.push_back({std::move(name), nullptr, false});
  // The old index could point past the end of the new list.
  active_ = 0;
}

void TLayoutManager::SetActive(int index) {
  if (index >= 0 && index < Count()) active_ = index;
}

TLayoutManager& LayoutManager() {
  return ProgramState().Part<TLayoutManager>([] {
    auto made = std::make_unique<TLayoutManager>();
    made->Load();
    return made;
  });
}

// The index must lie in 0 to Count() - 1; unlike Keymap, this does not check it.
platform::LangId TLayoutManager::LanguageAt(int index) const {
  return LanguageOfLayout(layouts_[static_cast<std::size_t>(index)].name.layout);
}

// With no layouts the result is 0, an index without a layout; Keymap answers null for it, so
// MapCharToLayout then leaves characters as they are.
int TLayoutManager::IndexOfLang(platform::LangId language) const {
  for (int i = Count() - 1; i >= 0; --i) {
    if (LanguageAt(i) == language) return i;
  }
  return active_;
}

// The layout entry owns the keymap, so the pointer holds only until LoadNames takes in a different
// list.
const platform::TKeyboardLayout* TLayoutManager::Keymap(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  TLayout& layout = layouts_[static_cast<std::size_t>(index)];
  if (!layout.tried) {
    layout.keymap = platform::TKeyboardLayout::Create(layout.name);
    // Set even when no keymap could be made, so a failed layout is not tried again on every
    // character.
    layout.tried = true;
  }
  return layout.keymap.get();
}

char16_t TLayoutManager::MapCharToLayout(char16_t character, int source, int target) {
  const platform::TKeyboardLayout* from = Keymap(source);
  const platform::TKeyboardLayout* to = Keymap(target);
  if (!from || !to) return character;
  const std::optional<platform::TKeyPosition> key = from->KeyOf(character);
  if (!key) return character;
  const std::optional<char32_t> mapped = to->CharacterOf(*key);
  // A character above U+FFFF needs two UTF-16 units and cannot be returned in one char16_t.
  if (!mapped || *mapped > 0xFFFF) return character;
  return static_cast<char16_t>(*mapped);
}

// ---- Frequencies ----

void TFrequencyMemList::Add(const void* record, std::int32_t count) {
  const int found = IndexOf(record);
  if (found >= 0) {
    std::int32_t& total = counts_[static_cast<std::size_t>(found)];
    total += count;
    // Strictly greater, so a tie changes nothing: with A and B both at 3, A stays if it got there
    // first, and one more B makes 4 and takes over. The highest count is never lowered, so counts
    // should not be negative.
    if (total > highest_) {
      highest_ = total;
      mostFrequent_ = found;
    }
    return;
  }
  if (count > highest_) {
    highest_ = count;
    // Size() is the index the new record is about to get, so this has to come before the appends
    // below.
    mostFrequent_ = Size();
  }
  records_.emplace_back(static_cast<const char*>(record), recordSize_);
  counts_.push_back(count);
}

// Compares recordSize_ raw bytes, so padding inside a record counts too and has to be set
// consistently by the caller.
int TFrequencyMemList::IndexOf(const void* record) const {
  for (int i = Size() - 1; i >= 0; --i) {
    if (std::memcmp(records_[static_cast<std::size_t>(i)].data(), record, recordSize_) == 0)
      return i;
  }
  return -1;
}

}  // namespace qm
