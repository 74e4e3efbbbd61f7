// What spellchecking needs of the program around it (AutoCorrect lists, the
// options, dialogs, the open documents, the word extractor), as hooks that
// start-up installs. Every hook may be left empty; the comment says what
// happens then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TSpellchecker;

// The spelling option flags of the general options.
enum TSpellOption : std::uint16_t {
  kSpellIgnoreCapitalized = 1,
  kSpellIgnoreAllCaps = 2,
  kSpellIgnoreWithNumbers = 4,
  kSpellIgnoreMixedCase = 8,
  kSpellIgnoreAddresses = 16,
  kSpellCheckCapitalization = 32,
  kSpellReportDoubled = 64,
  kSpellAsYouType = 128,
  kSpellUnderline = 256,
};
inline constexpr std::uint16_t kDefaultSpellOptions =
    kSpellCheckCapitalization | kSpellReportDoubled | kSpellAsYouType | kSpellUnderline;

// A word that the document's word extractor found for spelling.
struct TSpellWord {
  TDocRange range;
  std::u16string text;
  std::int32_t language = 0;
  bool isAddress = false;  // an Internet or file address
};

using TReplaceList = std::vector<std::pair<std::u16string, std::u16string>>;

struct TSpellServices {
  // ---- Options ----
  // The spelling option flags. Empty: kDefaultSpellOptions.
  std::function<std::uint16_t()> spellingOptions;
  // Settings and user dictionaries may be written (not under "dss" or after
  // the program's drive was released). Empty: they may.
  std::function<bool()> settingsWritingAllowed;

  // ---- AutoCorrect lists of a language ----
  // The capitalisation exceptions and the other exceptions. Empty: none.
  std::function<std::vector<std::u16string>(std::int32_t language)> autocorrectExceptions;
  // The replace list when it changed since it was last asked for, else
  // nothing. Empty: no list.
  std::function<std::optional<TReplaceList>(std::int32_t language)> changedReplaceList;
  // The language flags (bit 2 of the French ones: Canadian spelling). Empty: 0.
  std::function<std::uint32_t(std::int32_t language)> autocorrectLanguageFlags;
  // Ligatures written out ("œ" as "oe") and put back. Empty: unchanged.
  std::function<std::u16string(std::u16string_view text, std::int32_t language)> expandLigatures;
  std::function<std::u16string(std::u16string_view text, std::int32_t language)> applyLigatures;
  // The opening and closing double quote of the language when its AutoCorrect
  // replaces straight quotes. Empty: straight quotes stay.
  std::function<std::optional<std::pair<char16_t, char16_t>>(std::int32_t language)> replacedQuotes;

  // ---- Dialogs ----
  // Asks the capitalisation pattern of a word added to a dictionary of the
  // language and may change it; false when cancelled. Empty: the word as it is.
  std::function<bool(std::u16string& word, std::int32_t language)> adjustWordCase;
  // Edits a word list under a title and label; true when it changed. Empty:
  // nothing changes.
  std::function<bool(const std::u16string& title, const std::u16string& label,
                     std::vector<std::u16string>& words)>
      editStringList;

  // ---- Documents ----
  // Every open document. Empty: none.
  std::function<std::vector<TDoc*>()> openDocuments;
  // The active document and its caret. Empty: none.
  std::function<TDoc*()> activeDocument;
  // Repaints the active document when the user is idle. Empty: nothing.
  std::function<void()> repaintActiveDocument;
  // The word for spelling at a position, with its language. Empty: none.
  std::function<std::optional<TSpellWord>(TDoc&, const TDocPos&)> findWordForSpelling;
  // The document's background spelling scan has not started yet. Empty: false.
  std::function<bool(TDoc&)> spellScanNotStarted;

  // The answers of the members above, their defaults where one is empty.
  std::vector<TDoc*> OpenDocuments() const {
    return openDocuments ? openDocuments() : std::vector<TDoc*>{};
  }
  void RepaintActiveDocument() const {
    if (repaintActiveDocument) repaintActiveDocument();
  }
  bool SpellScanNotStarted(TDoc& document) const {
    return spellScanNotStarted ? spellScanNotStarted(document) : false;
  }

  // ---- Word completion ----
  // Reads a spellchecker's word-completion cache (its bytes, the header's
  // magic checked) into its counts. Runs on a thread of its own that the
  // spellchecker starts and joins. Empty: the counts stay empty.
  std::function<void(TSpellchecker&, std::string cacheBytes)> loadVededOrarCache;

  // ---- Files ----
  // The system's folder of Hunspell dictionaries, with a trailing "/".
  // Empty: "/usr/share/hunspell/".
  std::function<std::u16string()> systemDictionaryFolder;
};

const TSpellServices& SpellServices();
void SetSpellServices(TSpellServices services);

// The installed option flags, or the defaults.
std::uint16_t SpellingOptions();
bool SettingsWritingAllowed();
// The system's folder of Hunspell dictionaries, with a trailing "/".
std::u16string SystemDictionaryFolder();

}  // namespace qm
