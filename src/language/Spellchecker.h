// The spellchecker of one language: its settings file (".asc"), the
// lexicons and user dictionaries it searches, its temporary word lists and
// caches, and the lookup that decides whether a word is spelled right and
// which suggestions a misspelt one gets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "document/Positions.h"
#include "language/Lexicon.h"
#include "language/VededOrarWords.h"

namespace qm {

class TDoc;
class TSpellcheckManager;
class TSpellEngine;

// The result of a check.
enum TSpellResult : std::uint8_t {
  kSpellCorrect = 0,
  kSpellChangeAll = 1,  // replaced with Change All before: its one suggestion is the replacement
  kSpellMisspelt = 2,
};

inline constexpr std::size_t kMaxSuggestions = 6;
// The neighbouring words tried for phrases, at first and at most.
inline constexpr int kInitialPhraseWindow = 3;
inline constexpr int kMaxPhraseWindow = 11;

using TSuggestions = std::vector<std::u16string>;

// An entry of a lexicon list: the file and, once loaded, its lexicon (owned
// by the manager's lexicon table or by the spellchecker).
struct TLexiconEntry {
  std::u16string path;
  TSpellcheckLexicon* lexicon = nullptr;
};

// What a spellchecker's settings file names, read without a spellchecker so
// that a worker thread may read ahead: the lexicon files are full paths in
// the settings file's folder, the built-in set in place of the file's own
// list where it applies.
struct TSpellcheckerSettings {
  std::int32_t language = 0;
  bool engine = false;
  bool utf = true;
  bool collectsWords = true;
  std::vector<std::u16string> fixed;
  std::vector<std::u16string> editable;
};
// Nothing when the file cannot be read or names no language.
std::optional<TSpellcheckerSettings> ReadSpellcheckerSettings(const std::u16string& settingsPath);
// The dictionary an engine opens for its one fixed entry: the file in the
// spellcheck folder, else the one of that name among the system's.
std::u16string EngineDictionaryPath(const std::u16string& fixedPath,
                                    const std::u16string& systemDictionaries);
// A lexicon file read into memory: a compressed lexicon, or a word list in
// `codePage`; with `enginePlaceholder`, a file that is no compressed lexicon
// stands for the engine's dictionary. Null when it cannot be read. Touches
// nothing shared.
std::unique_ptr<TSpellcheckLexicon> ReadLexiconFile(const std::u16string& path, int codePage,
                                                    bool enginePlaceholder);

class TSpellchecker {
 public:
  TSpellchecker(TSpellcheckManager& manager, std::u16string settingsPath);
  ~TSpellchecker();
  TSpellchecker(const TSpellchecker&) = delete;
  TSpellchecker& operator=(const TSpellchecker&) = delete;

  // ---- Settings and lexicons ----
  // Reads the settings file; false (and nothing usable) when it cannot be
  // read or names no language.
  bool LoadSettings();
  // Writes the settings when they changed and writing is allowed.
  void SaveSettings();
  // Unloads, reads the settings when needed, then the engine or the lexicon
  // files, and builds the in-memory lexicons.
  void LoadLexicons();
  // Loads again, keeping the words ignored with Ignore All.
  void ReloadLexicons();
  void UnloadLexicons();
  // kind 0 fixed, 1 editable, 2 editable and created empty when missing.
  void AddLexiconFile(const std::u16string& path, int kind);
  void RemoveLexicon(std::size_t index, bool editable);
  // The first "My Dictionary <n>.tlx" of the settings file's folder that
  // does not exist yet.
  std::u16string NewUserDictionaryName() const;
  // Forgets settings changes not yet written (the files are being removed).
  void DiscardSettingsChanges() { settingsModified_ = false; }
  // The settings (and the Veded Orar words saved with them) are to be written.
  void MarkSettingsModified() { settingsModified_ = true; }
  // Writes every modified user dictionary.
  void SaveUserDictionaries();

  // ---- What the user teaches ----
  // Adds a word to user dictionary `dictionary` (-1: a new one); false only
  // when the capitalisation question was cancelled.
  bool AddToUserDictionary(std::u16string word, int dictionary);
  void EditUserDictionary(int dictionary);
  void IgnoreAll(std::u16string word);
  // Forgets every word ignored with Ignore All; the spelling marks go stale.
  void ForgetIgnoredWords();
  // Remembers a Change All replacement for the rest of the check.
  void AddChangeAll(const std::u16string& word, const std::u16string& replacement);
  // Forgets them (a dialog check is over).
  void ClearChangeAll() { changeAll_.Clear(); }
  // The words with their replacements (values).
  const TSpellcheckLexicon& ChangeAllPairs() const { return changeAll_; }
  // Widens the phrase window to the word's count of spaces (at most 11).
  void NotePhraseLength(std::u16string_view word);
  void ClearWordCaches();
  // The answer remembered for a hyphenated compound: checked as one unit
  // (true) or part by part (false); nothing when it was never judged.
  std::optional<bool> CachedCompound(std::u16string_view word) const;
  void CacheCompound(const std::u16string& word, bool asUnit);
  void WaitForVededOrarLoader();

  // ---- Lookup ----
  // Decides a word: normalisation, ignore rules, the good-word cache and
  // English and Dutch contraction endings around LookupWord. With a list,
  // a misspelt word gets up to six ranked suggestions.
  TSpellResult CheckWord(std::u16string_view word, bool useCache, TSuggestions* suggestions,
                         std::int32_t language);
  // The search proper: Change All replacements, banned words, the lexicons
  // with their fallbacks, Roman numerals, then the suggestions.
  TSpellResult LookupWord(std::u16string_view word, TSuggestions* suggestions,
                          std::int32_t language);
  // A word found misspelt at `range` is correct as part of a multi-word
  // entry with its neighbours, or as "word(s)".
  TSpellResult CheckWordInContext(TDoc& document, const TDocRange& range, std::int32_t language,
                                  TSuggestions* suggestions, std::u16string_view word);
  // The word as the lexicons spell it ("paris" gives "Paris").
  std::u16string GetLexiconSpelling(std::u16string_view word);

  // ---- State ----
  std::int32_t Language() const { return language_; }
  TSpellcheckManager& Manager() const { return manager_; }
  const std::u16string& SettingsPath() const { return settingsPath_; }
  bool SettingsLoaded() const { return settingsLoaded_; }
  bool LexiconsLoaded() const { return lexiconsLoaded_; }
  bool UsesEngine() const { return externalEngine_; }
  bool SettingsModified() const { return settingsModified_; }
  int CodePage() const { return codePage_; }
  int PhraseWindow() const { return phraseWindow_; }
  const std::vector<TLexiconEntry>& FixedLexicons() const { return fixed_; }
  const std::vector<TLexiconEntry>& EditableLexicons() const { return editable_; }
  const std::vector<TSpellcheckLexicon*>& LoadedLexicons() const { return loaded_; }
  bool IsGoodWordCached(std::u16string_view word) const;
  int currentUserDictionary = 0;
  bool vededOrarCollectsWords = true;
  // The words and phrases Veded Orar completes from; wait for the loader
  // before using them.
  TVededOrarWords vededOrarWords;
  TVededOrarWords vededOrarPhrases;

  std::string ToCodePage(std::u16string_view text) const;
  std::u16string FromCodePage(std::string_view bytes) const;

 private:
  struct TLookup;
  friend struct TLookup;

  void LoadLexicon(bool editable, std::size_t index);
  void ReleaseLexicon(TSpellcheckLexicon* lexicon);
  std::unique_ptr<TSpellcheckLexicon> ReadLexiconFile(const std::u16string& path, bool editable);
  bool StartEngine();
  void AddAutocorrectExceptions();
  void RefreshReplaceLexicon(std::int32_t language);
  std::u16string FolderOf() const;
  void AfterUserChange();

  // Lookup steps (WordLookup.cpp, Suggestions.cpp).
  TSpellResult CheckOneLevel(const std::u16string& word, bool useCache, std::int32_t language);
  TSpellResult CheckWithEndings(const std::u16string& word, bool useCache,
                                TSuggestions* suggestions, std::int32_t language);
  bool IsBanned(std::u16string_view word) const;
  bool IsStoredMisspelling(std::u16string_view word) const;
  bool SearchLexicons(TLookup& lookup, std::u16string_view text);
  bool SearchWithFallbacks(TLookup& lookup, std::u16string_view text);
  void GenerateSuggestions(TLookup& lookup);
  void RankSuggestions(TLookup& lookup);
  std::size_t LongestEntry() const;
  // The nearest double quote around the word being checked is a straight
  // one (or there is none).
  bool NearestQuoteIsStraight() const;

  TSpellcheckManager& manager_;
  std::u16string settingsPath_;
  std::int32_t language_ = 0;
  int codePage_ = 1252;
  int phraseWindow_ = kInitialPhraseWindow;
  bool utf_ = true;
  bool settingsLoaded_ = false;
  bool lexiconsLoaded_ = false;
  bool settingsModified_ = false;
  bool externalEngine_ = false;
  std::unique_ptr<TSpellEngine> engine_;

  std::vector<TLexiconEntry> fixed_;
  std::vector<TLexiconEntry> editable_;
  std::vector<TSpellcheckLexicon*> loaded_;
  // Lexicons that live only in memory, or that no table shares.
  std::vector<std::unique_ptr<TSpellcheckLexicon>> owned_;
  TSpellcheckLexicon* ignoreAll_ = nullptr;
  TSpellcheckLexicon* autocorrectExceptions_ = nullptr;
  TSpellcheckLexicon replaceLexicon_;
  bool replaceLexiconBuilt_ = false;
  TSpellcheckLexicon changeAll_;

  // Words found correct, and compounds found to be one unit or to split,
  // exactly as written. Hashed: a document check adds thousands of words,
  // and a sorted list moved its tail at each one.
  struct TWordHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view word) const {
      return std::hash<std::u16string_view>{}(word);
    }
  };
  using TWordSet = std::unordered_set<std::u16string, TWordHash, std::equal_to<>>;
  TWordSet goodWords_;
  TWordSet compoundUnits_;
  TWordSet compoundSplits_;
  // Built-in word lists of the primary language, sorted without case.
  const std::vector<std::string>* priorityWords_ = nullptr;
  std::vector<std::u16string> suffixes_;
  std::vector<std::pair<std::u16string, std::uint8_t>> spellingCache_;  // sorted by word
  std::uint32_t cacheGeneration_ = 0;
  const std::vector<std::string>* singularHarbingers_ = nullptr;
  const std::vector<std::string>* pluralHarbingers_ = nullptr;

  // The thread that reads the word-completion cache; only this thread
  // starts and joins it, so nothing is shared but the counts it fills.
  std::thread vededOrarLoader_;
};

}  // namespace qm
