// The spellcheck manager: spellcheckers by language, shared lexicons, the
// check generation and the word at the caret.
#include "language/SpellcheckManager.h"

#include <algorithm>
#include <filesystem>

#include "core/text/CharClasses.h"
#include "core/settings/Settings.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "language/DocumentCheck.h"
#include "language/LanguageIds.h"
#include "language/SpellEngine.h"
#include "language/SpellFiles.h"
#include "language/SpellPreload.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellingText.h"

namespace qm {
namespace {

// The program's spelling: the manager, made on first use, and the worker
// started before it exists, which the manager takes over when it is made.
struct TProgramSpelling {
  std::unique_ptr<TSpellPreloader> pendingPreloader;
  std::unique_ptr<TSpellcheckManager> manager;
};

TProgramSpelling& ProgramSpelling() { return ProgramState().Part<TProgramSpelling>(); }

std::unique_ptr<TSpellcheckManager>& ProgramManager() { return ProgramSpelling().manager; }

std::unique_ptr<TSpellPreloader>& PendingPreloader() { return ProgramSpelling().pendingPreloader; }

// The file lies directly in the folder: uninstalling never reaches further.
bool IsInFolder(const std::u16string& path, const std::u16string& folder) {
  // Compares the exact text, so `folder` must end in its separator, as `folder_` does. An empty
  // folder matches nothing.
  return !folder.empty() && FolderOfPath(path) == folder;
}

void DeleteFileIn(const std::u16string& path, const std::u16string& folder) {
  std::error_code error;
  // The error code keeps a missing file from throwing; uninstalling simply goes on.
  if (IsInFolder(path, folder)) std::filesystem::remove(Utf16ToUtf8(path), error);
}

}  // namespace

TSpellcheckManager::TSpellcheckManager(std::u16string folder) : folder_(WithBackslash(folder)) {}

TSpellcheckManager::~TSpellcheckManager() {
  // The worker goes first, then the spellcheckers. They are cleared here, while the manager's
  // members are all alive, because they reach back into the lexicon table as they die.
  preloader_.reset();
  ClearSpellcheckers();
}

void TSpellcheckManager::SetPreloader(std::unique_ptr<TSpellPreloader> preloader) {
  preloader_ = std::move(preloader);
}

std::unique_ptr<TSpellEngine> TSpellcheckManager::TakePreloadedEngine(
    const std::u16string& dictionaryPath) {
  // Null without a worker, so the caller has to be ready to get no engine.
  return preloader_ ? preloader_->TakeEngine(dictionaryPath) : nullptr;
}

std::unique_ptr<TSpellcheckLexicon> TSpellcheckManager::TakePreloadedLexicon(
    const std::u16string& path, int codePage) {
  return preloader_ ? preloader_->TakeLexicon(path, codePage) : nullptr;
}

void TSpellcheckManager::LoadSpellcheckers() {
  for (const std::u16string& path : ListFiles(folder_, u".asc")) {
    if (FolderOfPath(path) != folder_) continue;  // files of subfolders are not ours
    // Spellcheckers already held are kept as they are, so a repeated call only adds settings files
    // that are new in the folder.
    if (std::any_of(spellcheckers_.begin(), spellcheckers_.end(),
                    [&](const auto& held) { return held->SettingsPath() == path; }))
      continue;
    TIniFile ini(path, false);
    if (ini.ReadError()) continue;
    ini.OpenSection("General");
    // Only the language is looked at here, to leave out files that are not spellchecker settings.
    // The spellchecker's own settings are loaded when a lookup first needs them.
    if (ini.ReadIntegerOr0("Language") == 0) continue;
    spellcheckers_.push_back(std::make_unique<TSpellchecker>(*this, path));
  }
}

void TSpellcheckManager::ClearSpellcheckers() {
  // Destroying a spellchecker saves it and releases its lexicons into the
  // table, so the table must outlive the list.
  while (!spellcheckers_.empty()) spellcheckers_.pop_back();
  lexicons_.clear();
}

void TSpellcheckManager::SaveAll() {
  for (const auto& spellchecker : spellcheckers_) {
    spellchecker->SaveSettings();
    spellchecker->SaveUserDictionaries();
  }
}

// Loads settings where needed but no lexicons, so a true answer does not promise that the
// spellchecker works. Unlike FindSpellchecker it leaves broken ones in the list.
bool TSpellcheckManager::HasLanguage(std::int32_t language) {
  const std::int32_t normalized = NormalizeLangId(language);
  for (std::size_t i = spellcheckers_.size(); i-- > 0;) {
    TSpellchecker& spellchecker = *spellcheckers_[i];
    if (!spellchecker.SettingsLoaded()) spellchecker.LoadSettings();
    if (spellchecker.SettingsLoaded() && spellchecker.Language() == normalized) return true;
  }
  return false;
}

// With `usable` false, matching settings are enough and the lexicons may still be unloaded. With
// `usable` true, the lexicons are loaded as well, and a spellchecker that fails to load is set
// aside, which shows a message and changes the list.
TSpellchecker* TSpellcheckManager::FindSpellchecker(std::int32_t language, bool usable,
                                                    bool noteMissing) {
  const std::int32_t normalized = NormalizeLangId(language);
  // Runs from the end because SetAside erases in place. With three entries, erasing index 1 moves
  // the last one, already visited, down to 1, and the loop goes on with 0.
  for (std::size_t i = spellcheckers_.size(); i-- > 0;) {
    TSpellchecker& spellchecker = *spellcheckers_[i];
    if (!spellchecker.SettingsLoaded() && !spellchecker.LoadSettings()) {
      if (usable) SetAside(i);
      continue;
    }
    if (spellchecker.Language() != normalized) continue;
    if (!usable) return &spellchecker;
    if (!spellchecker.LexiconsLoaded()) spellchecker.LoadLexicons();
    if (spellchecker.LexiconsLoaded()) return &spellchecker;
    SetAside(i);
    // The language does have a spellchecker, only a broken one, so it is not noted as missing and
    // no other entry is tried.
    return nullptr;
  }
  // Only a language that can be downloaded is noted, and only once, since the list is there to
  // make offers from.
  if (noteMissing && DownloadableLanguageIndex(normalized) >= 0 &&
      std::find(missingLanguages_.begin(), missingLanguages_.end(), normalized) ==
          missingLanguages_.end()) {
    missingLanguages_.push_back(normalized);
  }
  return nullptr;
}

// A broken spellchecker's settings file moves to "._sc", where the folder
// scan no longer finds it; the user is told once.
void TSpellcheckManager::SetAside(std::size_t index) {
  const std::u16string path = spellcheckers_[index]->SettingsPath();
  std::error_code error;
  std::filesystem::rename(Utf16ToUtf8(path), Utf16ToUtf8(WithExtension(path, u"._sc")), error);
  UserInterface().MessageBox(FormatUiText(kTxtErrorInitializingSpellchecker, path),
                             TMsgKind::kError, kBtnOK);
  // This destroys the spellchecker and moves later entries down one, so the caller's reference and
  // any higher index are no longer valid.
  spellcheckers_.erase(spellcheckers_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TSpellcheckManager::ForgetMissingLanguage(std::int32_t language) {
  const auto at = std::find(missingLanguages_.begin(), missingLanguages_.end(), language);
  if (at == missingLanguages_.end()) return;
  // `nextMissingToOffer_` counts the entries already offered, so removing one of them must lower
  // it. With A, B, C and a count of 2, removing A leaves B, C and a count of 1, and C is still
  // next; without this, C would be passed over.
  if (static_cast<std::size_t>(at - missingLanguages_.begin()) < nextMissingToOffer_) {
    --nextMissingToOffer_;
  }
  missingLanguages_.erase(at);
}

// Takes the language as given: it neither normalizes it nor asks whether a download exists, as
// FindSpellchecker does.
void TSpellcheckManager::NoteMissingLanguage(std::int32_t language) {
  if (std::find(missingLanguages_.begin(), missingLanguages_.end(), language) ==
      missingLanguages_.end())
    missingLanguages_.push_back(language);
}

// Returns 0 when nothing is left to offer. An offered language stays in the list, so noting it
// again does not bring a second offer.
std::int32_t TSpellcheckManager::TakeMissingLanguageToOffer() {
  if (nextMissingToOffer_ >= missingLanguages_.size()) return 0;
  return missingLanguages_[nextMissingToOffer_++];
}

void TSpellcheckManager::InvalidateMarks() {
  ++checkGeneration_;
  // The paragraphs drop their marks lazily, on their next use.
  SetSpellCheckGeneration(SpellCheckGeneration() + 1);
  const TSpellServices& services = SpellServices();
  for (TDoc* document : services.OpenDocuments()) {
    // A scan that has not begun needs no restart.
    if (services.SpellScanNotStarted(*document)) continue;
    UndoServices().restartSpellScan.Call(*document);
  }
  // The cached answers may come from lexicons or options that have changed since.
  for (const auto& spellchecker : spellcheckers_) spellchecker->ClearWordCaches();
}

void TSpellcheckManager::ReloadAll() {
  // The lexicons are reloaded before the marks are dropped, so that the restarted scans check
  // against the new words.
  for (const auto& spellchecker : spellcheckers_) spellchecker->ReloadLexicons();
  InvalidateMarks();
  if (const auto& repaint = SpellServices().repaintActiveDocument) repaint();
}

// Removes a spellchecker together with the files only it uses. The file list is built first, while
// its entries and those of the others can still be compared; an index out of range does nothing.
void TSpellcheckManager::Uninstall(std::size_t index) {
  if (index >= spellcheckers_.size()) return;
  TSpellchecker& spellchecker = *spellcheckers_[index];
  // Fixed lexicons are compared with fixed ones and editable with editable. Uninstalling English
  // (UK) thus keeps "english.zlx", which English (US) also lists, and removes "uk.zlx".
  const auto listedElsewhere = [&](const std::u16string& path, bool editable) {
    for (std::size_t i = 0; i < spellcheckers_.size(); ++i) {
      if (i == index) continue;
      const auto& list =
          editable ? spellcheckers_[i]->EditableLexicons() : spellcheckers_[i]->FixedLexicons();
      if (std::any_of(list.begin(), list.end(),
                      [&](const auto& entry) { return entry.path == path; }))
        return true;
    }
    return false;
  };
  std::vector<std::u16string> files;
  for (const bool editable : {false, true}) {
    const auto& list = editable ? spellchecker.EditableLexicons() : spellchecker.FixedLexicons();
    for (const TLexiconEntry& entry : list) {
      if (listedElsewhere(entry.path, editable)) continue;
      files.push_back(entry.path);
      if (!editable && spellchecker.UsesEngine())
        files.push_back(WithExtension(entry.path, u".aff"));
    }
  }
  const std::u16string settings = spellchecker.SettingsPath();
  files.push_back(WithExtension(settings, u".cache"));
  files.push_back(WithExtension(settings, u".hyph"));
  // Its lexicons are released before their files go, and nothing of it is
  // written back afterwards.
  spellchecker.UnloadLexicons();
  spellchecker.DiscardSettingsChanges();
  // The settings file goes through RecycleFile, while the other files are removed outright.
  if (IsInFolder(settings, folder_)) RecycleFile(settings);
  // The folder test matters for engine spellcheckers: their dictionary can lie in the system's
  // folder, and it stays there.
  for (const std::u16string& file : files) DeleteFileIn(file, folder_);
  spellcheckers_.erase(spellcheckers_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Lexicons are shared by exact path, so two spellings of one path count as two lexicons.
TSpellcheckLexicon* TSpellcheckManager::FindLexicon(const std::u16string& path) const {
  for (const auto& lexicon : lexicons_) {
    if (lexicon->Path() == path) return lexicon.get();
  }
  return nullptr;
}

TSpellcheckLexicon* TSpellcheckManager::AddLexicon(std::unique_ptr<TSpellcheckLexicon> lexicon) {
  lexicons_.push_back(std::move(lexicon));
  // The table holds pointers, so this address stays good while further lexicons are added, until
  // RemoveLexicon or ClearSpellcheckers.
  return lexicons_.back().get();
}

// Destroys the lexicon as well, so no spellchecker may still be using it. A pointer that is not in
// the table changes nothing.
void TSpellcheckManager::RemoveLexicon(TSpellcheckLexicon* lexicon) {
  std::erase_if(lexicons_, [lexicon](const auto& entry) { return entry.get() == lexicon; });
}

// ---- The word at the caret ----

void TSpellcheckManager::CheckCaretWord() {
  caretWord.misspelt = false;
  caretWord.doubled = false;
  const TSpellServices& services = SpellServices();
  TDoc* document = services.activeDocument ? services.activeDocument() : nullptr;
  if (!document || document->IsReadOnly() || !services.findWordForSpelling) {
    // A length of 0 says there is no word. The range, text and spellchecker keep their earlier
    // values, so the length has to be looked at first.
    caretWord.length = 0;
    return;
  }
  std::optional<TSpellWord> word = services.findWordForSpelling(*document, document->Caret);
  if (!word) {
    // The caret just after a word and its punctuation still means the word.
    TDocPos position = document->Caret;
    const TParText text = document->Par(position.paragraph).GetText();
    // In "word)," with the caret at offset 6, the loop steps back over the comma and the bracket
    // to offset 4, the end of the word. A space stops it, so a caret after "word, " does not reach
    // back.
    while (position.offset > 0 && IsNonWordChar(text[position.offset - 1]) &&
           text[position.offset - 1] != u' ') {
      --position.offset;
    }
    word = services.findWordForSpelling(*document, position);
  }
  if (!word || word->isAddress) {
    caretWord.length = 0;
    return;
  }
  caretWord.range = word->range;
  caretWord.length = static_cast<std::int32_t>(word->text.size());
  caretWord.text = word->text;
  caretWord.language = word->language;
  if (services.SpellScanNotStarted(*document)) {
    UndoServices().restartSpellScan.Call(*document);
    services.RepaintActiveDocument();
  }
  // Asked before FindSpellchecker, which may drop a broken entry from the list. A language whose
  // lexicons fail to load thus has `noSpellchecker` false and still a null `spellchecker`, which
  // tells it from a language with none.
  caretWord.noSpellchecker = !HasLanguage(word->language);
  // The last argument also notes a downloadable language for a later offer.
  caretWord.spellchecker = FindSpellchecker(word->language, true, true);
  caretWord.suggestions.clear();
  if (!caretWord.spellchecker) return;
  TSpellchecker& spellchecker = *caretWord.spellchecker;
  // Names the word under check only while the checks below run; it is cleared at the end.
  checkedWord = {document, word->range};
  // The word counts as misspelt only when both checks say so. The check in context runs just for a
  // word that failed alone, and can still clear it.
  caretWord.misspelt =
      spellchecker.CheckWord(word->text, true, &caretWord.suggestions, word->language) ==
          kSpellMisspelt &&
      spellchecker.CheckWordInContext(*document, word->range, word->language,
                                      &caretWord.suggestions, word->text) == kSpellMisspelt;
  // A doubled word is looked for only when the spelling is right. It sets `misspelt` too, so
  // `doubled` has to be read to tell the two cases apart.
  if (!caretWord.misspelt && (SpellingOptions() & kSpellReportDoubled)) {
    if (const std::optional<TDoubledWord> doubled = FindDoubledWord(*document, *word, spellchecker)) {
      caretWord.doubledText = doubled->text;
      caretWord.doubled = true;
      caretWord.misspelt = true;
    }
  }
  checkedWord = {};
}

void TSpellcheckManager::CheckDocument(TDoc& document, int mode, TDocRange* range,
                                       const std::u16string& replacement) {
  // The qualifier is needed: the plain name would find this member instead of the free function.
  qm::CheckDocument(*this, document, mode, range, replacement);
}

// ---- The program's manager ----

TSpellcheckManager& GetSpellcheckManager() {
  // A reference to the slot in the program state, so the assignment below installs the manager.
  auto& manager = ProgramManager();
  if (!manager) {
    std::unique_ptr<TSpellPreloader> preloader = std::move(PendingPreloader());
    // A pending worker brings its own folder, so that manager and worker agree on the paths.
    const std::u16string folder =
        preloader ? preloader->Folder() : GetProgramFolder(kSpellcheckFolder);
    if (preloader) {
      // The worker was started with seeding on, so the folder must not be listed before it is
      // ready. Without a worker, seeding happens right here.
      preloader->WaitUntilListed();
    } else {
      SeedSpellcheckFolder(folder);
    }
    manager = std::make_unique<TSpellcheckManager>(folder);
    // The worker is attached before the spellcheckers are made, so they can take over what it has
    // loaded.
    manager->SetPreloader(std::move(preloader));
    manager->LoadSpellcheckers();
  }
  return *manager;
}

// Null until the manager has been made; asking does not make one.
TSpellcheckManager* ExistingSpellcheckManager() { return ProgramManager().get(); }

void SetSpellcheckManager(std::unique_ptr<TSpellcheckManager> manager) {
  // A worker started for the program's folder must not be left over for another manager.
  PendingPreloader().reset();
  ProgramManager() = std::move(manager);
}

void LoadSpellcheckersInBackground(std::vector<std::int32_t> languages) {
  TSpellPreloader::TOptions options;
  // The hook is read here, before the worker is made, and the result is passed along as plain
  // text.
  options.systemDictionaries = SystemDictionaryFolder();
  options.languages = std::move(languages);
  if (TSpellcheckManager* manager = ProgramManager().get()) {
    // With a manager in place the folder has already been set up, so seeding stays off and the
    // worker goes straight to it.
    options.folder = manager->Folder();
    manager->SetPreloader(std::make_unique<TSpellPreloader>(std::move(options)));
    return;
  }
  options.folder = WithBackslash(GetProgramFolder(kSpellcheckFolder));
  options.seed = true;
  PendingPreloader() = std::make_unique<TSpellPreloader>(std::move(options));
}

void StopLoadingSpellcheckers() {
  // The worker is in one of two places, depending on whether the manager exists yet, so both are
  // emptied.
  PendingPreloader().reset();
  if (TSpellcheckManager* manager = ProgramManager().get()) manager->SetPreloader(nullptr);
}

}  // namespace qm
