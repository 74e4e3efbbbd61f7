// Languages and keyboard layouts: language names and the list the user picks
// from, with the history of the eight most recently chosen languages; the
// configured keyboard layouts and the character the same key gives in
// another layout; and a counter of repeated fixed-size records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/DesktopSettings.h"
#include "platform/base/Locale.h"

namespace qm {

class TSettingsStorage;

inline constexpr std::int32_t kLanguageNeutral = 1024;
inline constexpr std::int32_t kLanguageUndefined = static_cast<std::int32_t>(0x80000000u);
inline constexpr int kMaxLanguageHistory = 8;

// A language with its name, as lists show it.
struct TLanguageEntry {
  std::u16string name;
  std::int32_t language = 0;
};

class TLangManager {
 public:
  // The names of every language the locale data knows, sorted by name.
  void LoadNames();
  const std::vector<TLanguageEntry>& Names() const { return names_; }

  // Section "LangHistory": "Count" and one key per entry, "A" the most
  // recent. Without "Count" the history starts with the languages the
  // spellcheckers offer (`spellcheckerLanguages`, first to last) and then
  // the user's default language. The configuration manager calls these in
  // its load and save order.
  void LoadHistory(TSettingsStorage& settings,
                   const std::vector<std::int32_t>& spellcheckerLanguages);
  void SaveHistory(TSettingsStorage& settings) const;
  // The language moves to the front; the neutral language is only removed.
  void AddToHistory(std::int32_t language);
  void ClearHistory() { history_.clear(); }
  const std::vector<std::int32_t>& History() const { return history_; }

  // A language list: the history, the neutral entry when asked for, every
  // known language, and the current language when no entry carries it.
  std::vector<TLanguageEntry> FillList(bool includeNeutral, std::int32_t current) const;

 private:
  std::vector<TLanguageEntry> names_;
  std::vector<std::int32_t> history_;
};

// The single language manager, its names loaded on first use.
TLangManager& LangManager();

// "<none>" for the undefined and the neutral language, the language's name,
// or "<Unknown language (%d)>".
std::string GetLanguageName(std::int32_t language);

// 0 French, 1 Spanish (the languages with AutoCorrect rules of their own);
// -1 for any other.
int AutocorrectLangRulesIndex(std::int32_t language);

// The ANSI code page of a language's texts; 1252 when it has none of its own.
int AnsiCodePageOfLanguage(std::int32_t language);
// The ANSI code page of the active keyboard layout's language.
int GetKeyboardCodePage();

// The Windows language of an XKB layout name ("de" 1031); 0 when unknown.
platform::LangId LanguageOfLayout(std::string_view layout);

class TLayoutManager {
 public:
  // Reads the configured layouts; the first is the active one. The same
  // list as before keeps its keymaps and active layout.
  void Load();
  // The same from a given list (tests, and the settings that name layouts).
  void LoadNames(std::vector<platform::TLayoutName> names);
  int Count() const { return static_cast<int>(layouts_.size()); }
  platform::LangId LanguageAt(int index) const;
  // The highest index whose layout is of the language; else the active one.
  int IndexOfLang(platform::LangId language) const;
  int ActiveIndex() const { return active_; }
  // The layout at the index became the active one; others are ignored.
  void SetActive(int index);
  // The character the key that types `character` in the source layout
  // gives in the target layout; the character itself when the source has no
  // key for it or the target gives nothing there.
  char16_t MapCharToLayout(char16_t character, int source, int target);

 private:
  struct TLayout {
    platform::TLayoutName name;
    std::unique_ptr<platform::TKeyboardLayout> keymap;  // made on first use
    bool tried = false;
  };
  const platform::TKeyboardLayout* Keymap(int index);

  std::vector<TLayout> layouts_;
  int active_ = 0;
};

// The program's layout manager, its layouts read on first use.
TLayoutManager& LayoutManager();

// Counts equal records of a fixed size and remembers the most frequent.
class TFrequencyMemList {
 public:
  explicit TFrequencyMemList(std::size_t recordSize) : recordSize_(recordSize) {}
  // Adds the count to the equal record, or appends a copy; ties keep the
  // record that reached the highest count first.
  void Add(const void* record, std::int32_t count);
  // The index of the equal record; -1 when none.
  int IndexOf(const void* record) const;
  int MostFrequent() const { return mostFrequent_; }
  std::int32_t Count(int index) const { return counts_[static_cast<std::size_t>(index)]; }
  int Size() const { return static_cast<int>(counts_.size()); }

 private:
  std::size_t recordSize_;
  std::vector<std::string> records_;
  std::vector<std::int32_t> counts_;
  std::int32_t highest_ = 0;
  int mostFrequent_ = -1;
};

}  // namespace qm
