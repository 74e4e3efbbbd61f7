// The Tools commands of the range from 100 (600-1200): the settings windows,
// factory settings and installation, the mouse modes, spelling and the user
// dictionaries, spellchecking as you type, Veded Orar, AutoCorrect,
// hyphenation, the thesaurus, overused words and envelopes. The windows they
// open are reached through TToolWindows; a window not installed there is not
// offered, and its commands are disabled with a reason that names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/OptionalService.h"
#include "document/Document.h"
#include "document/Positions.h"

namespace qm {

class TSpellchecker;
struct TLoadSaveOptions;
enum class TProgramTool : std::uint8_t;

// What the hyphenation dialog answers.
enum class THyphenationChoice : std::uint8_t { kCancel, kKeepOptions, kHyphenateNow };

// The windows of the Tools commands. Each is empty until the window exists.
struct TToolWindows {
  TOptionalService<void(TDoc&)> wordCount;  // the target's statistics
  // The Quick Personalization wizard; true on the program's first run.
  TOptionalService<void(bool firstRun)> personalization;
  // The Options dialog on a page; -1: the page that was open last.
  TOptionalService<void(int page)> options;
  // The Options dialog's small windows: which optional messages show, and
  // the zoom of new documents (true on OK, the zoom then changed).
  TOptionalService<void()> optionalMessages;
  TOptionalService<bool(std::int32_t& zoom)> defaultZoom;
  TOptionalService<void()> soundSettings;
  TOptionalService<void()> hotKeys;
  // On the default document format.
  TOptionalService<void()> documentFormats;
  TOptionalService<void()> statusBar;
  TOptionalService<void()> customizeToolbars;
  // True when the user chose to switch to factory settings.
  TOptionalService<bool()> factorySettings;
  TOptionalService<void()> installation;
  // The backup options on the load-and-save record; true on OK.
  TOptionalService<bool(TLoadSaveOptions&)> backupOptions;
  // The spelling check of the target with the spelling dialog
  // (RunSpellingCheck once the dialog's form is installed).
  TOptionalService<void(TDoc&)> spelling;
  // The AutoCorrect options of a language, with a word offered as a new
  // entry (empty: none).
  TOptionalService<void(std::int32_t language, const std::u16string& word)> autocorrectOptions;
  // The AutoCorrect tool's question about its last change: the suggestion,
  // the word, the language, and whether to return without waiting. The
  // answer 1 to 6 (0: none yet without waiting).
  TOptionalService<int(const std::string& suggestion, const std::u16string& word,
                       std::int32_t language, bool noWait)>
      autocorrectPopup;
  // The Veded Orar word list of the spellchecker with the Veded Orar options
  // page, under its title; true on OK.
  TOptionalService<bool(TSpellchecker&, const std::string& title)> vededOrar;
  // The hyphenation dialog on a copy of the target's options, for a language.
  TOptionalService<THyphenationChoice(THyphenationSettings&, std::int32_t language)> hyphenation;
  TOptionalService<void()> overusedWords;
  TOptionalService<void()> envelopes;
};
TToolWindows& ToolWindows();
// The tool's window is installed; false for a tool these commands do not own.
bool ToolWindowInstalled(TProgramTool tool);

// The Spelling dialog's check of the target: its selection, or from the
// caret on.
void RunSpellingCheck(TDoc& target);

// Runs a Tools command on the target (null: there is none); false for a
// number that is not one of them.
bool ExecuteToolsCommand(std::int32_t command, TDoc* target);

// The word that spelling commands act on: the selected text when it lies in
// one paragraph, else the word at the caret; none without one.
struct TSpellingWord {
  TDocRange range{};
  std::u16string text;
  std::int32_t language = 0;
};
std::optional<TSpellingWord> SpellingWordOf(TDoc& document);

// The arguments of the start that switches to factory settings: no settings
// read, and fresh ones written to the settings file in use.
std::vector<std::u16string> FactorySettingsArguments();

}  // namespace qm
