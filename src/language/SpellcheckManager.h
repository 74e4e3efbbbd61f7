// The process-wide owner of the installed spellcheckers: finds them in the
// spellcheck folder, serves them by language, sets aside broken ones, shares
// loaded lexicon files between them, counts the check generation that makes
// spelling marks stale, and keeps the state of the word at the caret.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "language/Lexicon.h"
#include "language/SpellServices.h"
#include "language/Spellchecker.h"

namespace qm {

class TSpellEngine;
class TSpellPreloader;

// Manager flags.
inline constexpr std::uint8_t kSpellRestartWholeDocument = 1;
inline constexpr std::uint8_t kSpellLigaturesExpanded = 4;

// Where the word being checked lies, for rules that look around it.
struct TCheckedWordPlace {
  TDoc* document = nullptr;
  TDocRange range{};
};

class TSpellcheckManager {
 public:
  // Spellcheckers are looked for in `folder` (with a trailing "/").
  explicit TSpellcheckManager(std::u16string folder);
  ~TSpellcheckManager();
  TSpellcheckManager(const TSpellcheckManager&) = delete;
  TSpellcheckManager& operator=(const TSpellcheckManager&) = delete;

  const std::u16string& Folder() const { return folder_; }

  // Appends a spellchecker for every ".asc" file of the folder that names a
  // language (a file that cannot be read names none) and is not listed yet,
  // so a reload after an install keeps the spellcheckers already in use.
  void LoadSpellcheckers();
  // Drops every spellchecker (settings and dictionaries saved first).
  void ClearSpellcheckers();
  bool HasLanguage(std::int32_t language);
  // The spellchecker of the normalised language; with `usable`, its
  // lexicons loaded, and a broken one set aside. With `noteMissing`, a
  // downloadable language without one is remembered.
  TSpellchecker* FindSpellchecker(std::int32_t language, bool usable, bool noteMissing);
  // Makes every spelling mark stale: a new generation, the background scans
  // restarted, the word caches emptied.
  void InvalidateMarks();
  // After the options or AutoCorrect lists changed.
  void ReloadAll();
  // Deletes the spellchecker's files inside the spellcheck folder that no
  // other spellchecker lists, then drops it.
  void Uninstall(std::size_t index);
  // Settings and user dictionaries of every spellchecker.
  void SaveAll();

  // ---- Dictionaries read ahead ----
  // The worker whose reads the spellcheckers take over (none: they read
  // their files themselves). Replacing it waits for the old one's read.
  void SetPreloader(std::unique_ptr<TSpellPreloader> preloader);
  TSpellPreloader* Preloader() const { return preloader_.get(); }
  std::unique_ptr<TSpellEngine> TakePreloadedEngine(const std::u16string& dictionaryPath);
  std::unique_ptr<TSpellcheckLexicon> TakePreloadedLexicon(const std::u16string& path,
                                                           int codePage);

  // Checks the word at the active document's caret (see the members below).
  void CheckCaretWord();
  // Walks the document with the spellcheckers in one of the TCheckMode
  // modes (DocumentCheck.h).
  void CheckDocument(TDoc& document, int mode, TDocRange* range = nullptr,
                     const std::u16string& replacement = {});

  const std::vector<std::unique_ptr<TSpellchecker>>& Spellcheckers() const {
    return spellcheckers_;
  }
  std::uint32_t CheckGeneration() const { return checkGeneration_; }

  // ---- The lexicon table: loaded lexicon files shared by path ----
  TSpellcheckLexicon* FindLexicon(const std::u16string& path) const;
  TSpellcheckLexicon* AddLexicon(std::unique_ptr<TSpellcheckLexicon> lexicon);
  void RemoveLexicon(TSpellcheckLexicon* lexicon);
  std::size_t LexiconTableSize() const { return lexicons_.size(); }

  // The list for internal checks, for which suggestions are not ranked.
  TSuggestions& ScratchSuggestions() { return scratch_; }
  bool IsScratch(const TSuggestions* list) const { return list == &scratch_; }

  // Languages for which a spellchecker could be downloaded.
  const std::vector<std::int32_t>& MissingLanguages() const { return missingLanguages_; }
  void ForgetMissingLanguage(std::int32_t language);
  // Appends the language unless it is listed.
  void NoteMissingLanguage(std::int32_t language);
  // The next missing language to offer a download for, moving the offer on;
  // 0 when every one was offered.
  std::int32_t TakeMissingLanguageToOffer();
  // The missing languages whose download was not offered yet.
  std::span<const std::int32_t> LanguagesToOffer() const {
    return std::span<const std::int32_t>(missingLanguages_).subspan(nextMissingToOffer_);
  }

  TSpellchecker* forcedSpellchecker = nullptr;
  std::uint8_t flags = 0;
  // The Spelling command runs on the word at the caret only.
  bool singleWordCheck = false;
  TCheckedWordPlace checkedWord;

  // The word at the caret, from CheckCaretWord.
  struct TCaretWord {
    TDocRange range{};
    std::int32_t length = 0;  // 0: none
    std::u16string text;
    std::u16string doubledText;
    std::int32_t language = 0;
    TSpellchecker* spellchecker = nullptr;
    bool misspelt = false;
    bool doubled = false;
    bool noSpellchecker = false;
    TSuggestions suggestions;
  } caretWord;

 private:
  void SetAside(std::size_t index);

  std::u16string folder_;
  std::unique_ptr<TSpellPreloader> preloader_;
  std::uint32_t checkGeneration_ = 1;
  std::vector<std::unique_ptr<TSpellchecker>> spellcheckers_;
  std::vector<std::unique_ptr<TSpellcheckLexicon>> lexicons_;
  TSuggestions scratch_;
  std::vector<std::int32_t> missingLanguages_;
  std::size_t nextMissingToOffer_ = 0;
};

// The program's manager, made on first use over the spellcheck folder
// (which is seeded when empty) with its spellcheckers loaded.
TSpellcheckManager& GetSpellcheckManager();
// The program's manager when it is made already, else null.
TSpellcheckManager* ExistingSpellcheckManager();
// Replaces the program's manager (tests); null forgets it.
void SetSpellcheckManager(std::unique_ptr<TSpellcheckManager> manager);
// Seeds the program's spellcheck folder (when the manager is not made yet)
// and reads the spellcheckers of the languages on a worker thread, so that
// the first check finds them ready. The system's dictionary folder is taken
// from spellchecking's hooks now; the worker reads no hook.
void LoadSpellcheckersInBackground(std::vector<std::int32_t> languages);
// Waits for the read under way and drops the rest (the program's end).
void StopLoadingSpellcheckers();

}  // namespace qm
