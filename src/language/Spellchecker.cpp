// The spellchecker of one language: settings, lexicons, user dictionaries.
#include "language/Spellchecker.h"

#include <algorithm>

#include "core/text/CharClasses.h"
#include "core/text/CodePages.h"
#include "core/Files.h"
#include "core/settings/Settings.h"
#include "core/ShellHelpers.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "language/LanguageIds.h"
#include "language/SpellEngine.h"
#include "language/SpellFiles.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/SpellingText.h"
#include "language/VededOrarCache.h"
#include "language/WordListResources.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// The reader compares the Engine key with this text exactly, so other text or a missing key means
// the spellchecker works from word lists alone; SaveSettings writes the same text back.
constexpr std::string_view kEngineName = "hunspell";
constexpr std::string_view kSectionGeneral = "General";
constexpr std::string_view kSectionFixed = "Fixed Lexicons";
constexpr std::string_view kSectionEditable = "Editable Lexicons";

// The fixed lexicons that replace a settings file's own list when every one
// of them is in the spellcheck folder.
struct TBuiltInSet {
  std::int32_t language;
  std::vector<std::u16string_view> files;
};
// Matched by the full language id, not by the primary language, so an English that is neither US
// nor UK keeps the list of its own settings file.
const TBuiltInSet kBuiltInSets[] = {
    {kLangEnglishUS, {u"english.zlx", u"us.zlx"}},
    {kLangEnglishUK, {u"english.zlx", u"uk.zlx"}},
    {kLangFrench, {u"français.zlx"}},
};

// The English suffixes that never stand alone as the second of two words.
constexpr std::u16string_view kEnglishSuffixes[] = {u"able",  u"hood", u"ion",    u"ling",
                                                    u"mania", u"ness", u"ology",  u"phobia",
                                                    u"ship",  u"some", u"tropism"};

// Word characters, '-' and '.', and at least one character.
bool IsExceptionWord(std::u16string_view word) {
  // The emptiness test is needed because all_of is true for an empty range.
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char16_t c) {
    return c == u'-' || c == u'.' || !IsNonWordChar(c);
  });
}

// The built-in lexicons replace the settings file's own list when every one
// of them is in the folder.
void ApplyBuiltInLexiconSet(TSpellcheckerSettings& settings, const std::u16string& folder) {
  // All or nothing: the paths gather in a local list that replaces settings.fixed only after each
  // file was found. With english.zlx present but us.zlx missing, US English returns early and
  // keeps the list read from its settings file.
  for (const TBuiltInSet& set : kBuiltInSets) {
    if (set.language != settings.language) continue;
    std::vector<std::u16string> paths;
    for (const std::u16string_view file : set.files) {
      std::u16string path = folder + std::u16string(file);
      if (!SpellFileExists(path)) return;
      paths.push_back(std::move(path));
    }
    settings.fixed = std::move(paths);
  }
}

}  // namespace

// Nothing is read here: the settings wait for LoadSettings or the first LoadLexicons.
TSpellchecker::TSpellchecker(TSpellcheckManager& manager, std::u16string settingsPath)
    : manager_(manager),
      settingsPath_(std::move(settingsPath)),
      cacheGeneration_(manager.CheckGeneration()) {}

TSpellchecker::~TSpellchecker() {
  // The loader thread works on this object through a reference, so it is joined before anything is
  // torn down. The explicit call matters because UnloadLexicons returns at once when no lexicons
  // are loaded, and destroying a std::thread that is still joinable ends the program.
  WaitForVededOrarLoader();
  UnloadLexicons();
  SaveSettings();
}

std::u16string TSpellchecker::FolderOf() const { return FolderOfPath(settingsPath_); }

// Gives exactly one byte for each UTF-16 unit, with '?' for what the code page lacks, so the
// result has the length of the text and positions in one fit the other.
std::string TSpellchecker::ToCodePage(std::u16string_view text) const {
  std::string bytes;
  for (const char16_t c : text) {
    const int byte = EncodeSingleByteChar(c, codePage_);
    bytes.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return bytes;
}

std::u16string TSpellchecker::FromCodePage(std::string_view bytes) const {
  return DecodeCodePage(bytes, codePage_);
}

// ---- Settings ----

std::optional<TSpellcheckerSettings> ReadSpellcheckerSettings(const std::u16string& settingsPath) {
  TIniFile ini(settingsPath, false);
  if (ini.ReadError()) return std::nullopt;
  TSpellcheckerSettings settings;
  ini.OpenSection(kSectionGeneral);
  settings.language = ini.ReadIntegerOr0("Language");
  // A missing key reads as 0 and is refused here. The upper bound lets LoadSettings narrow the id
  // to 16 bits without loss.
  if (settings.language <= 0 || settings.language > 0xFFFF) return std::nullopt;
  settings.engine = ini.ReadString("Engine", "") == kEngineName;
  settings.utf = ini.ReadIntegerDef("UTF", 1) != 0;
  settings.collectsWords = ini.ReadBool("VededOrarCollectsWords", true);
  const std::u16string folder = FolderOfPath(settingsPath);
  for (const bool editable : {false, true}) {
    ini.OpenSection(editable ? kSectionEditable : kSectionFixed);
    const std::int32_t count = ini.ReadInteger("Count", 0, limits::kMaxLexiconsPerList, 0);
    for (std::int32_t i = 1; i <= count; ++i) {
      // Entries are numbered from 1, and a folder in the entry is cut off. A gap is skipped rather
      // than ending the list: with Count=3 and no Lexicon2, entries 1 and 3 are kept and sit at
      // indices 0 and 1.
      const std::u16string name =
          FileNameOf(Utf8ToUtf16(ini.ReadString("Lexicon" + std::to_string(i), "")));
      // Only files of the spellcheck folder: the name alone, never ".." or ".".
      if (name.empty() || name == u"." || name == u"..") continue;
      (editable ? settings.editable : settings.fixed).push_back(folder + name);
    }
  }
  // Runs after the file's own lists are read, because it overwrites the fixed one. Engine
  // spellcheckers are left out: StartEngine accepts just one fixed entry, and a built-in set may
  // hold two.
  if (!settings.engine) ApplyBuiltInLexiconSet(settings, folder);
  return settings;
}

std::u16string EngineDictionaryPath(const std::u16string& fixedPath,
                                    const std::u16string& systemDictionaries) {
  // The fallback path is not tested for existence; a file missing in both places shows only when
  // the engine fails to open it.
  return SpellFileExists(fixedPath) ? fixedPath : systemDictionaries + FileNameOf(fixedPath);
}

std::unique_ptr<TSpellcheckLexicon> ReadLexiconFile(const std::u16string& path, int codePage,
                                                    bool enginePlaceholder) {
  std::string bytes;
  if (!ReadSpellFile(path, limits::kMaxWordListFileBytes, bytes)) return nullptr;
  // The contents decide the format, not the extension. A compressed lexicon is therefore expanded
  // even when a placeholder was asked for, and a damaged one gives null instead of being read as a
  // plain word list.
  if (lexicon::LooksLikeZlx(bytes)) {
    lexicon::TZlxReadResult read = lexicon::ReadZlx(bytes);
    if (!read.lexicon) return nullptr;
    return TSpellcheckLexicon::FromExpanded(path, std::move(*read.lexicon), codePage);
  }
  if (enginePlaceholder) return TSpellcheckLexicon::EnginePlaceholder(path);
  auto lexicon = std::make_unique<TSpellcheckLexicon>(path);
  lexicon->ReadWordListFile(bytes, codePage);
  return lexicon;
}

bool TSpellchecker::LoadSettings() {
  // Cleared first, so that a failed read leaves the flag false and the next LoadLexicons tries the
  // file again.
  settingsLoaded_ = false;
  std::optional<TSpellcheckerSettings> settings = ReadSpellcheckerSettings(settingsPath_);
  if (!settings) return false;
  language_ = settings->language;
  // Must be set before any lexicon is read, since the word lists are decoded with this code page.
  codePage_ = AnsiCodePageOfLanguage(static_cast<std::uint16_t>(language_));
  externalEngine_ = settings->engine;
  utf_ = settings->utf;
  // The resource is chosen by primary language, so regional variants share it: US English, 0x0409,
  // has primary id 9 and loads PRIORITYWORDS_9.
  priorityWords_ = &LoadWordListResource("PRIORITYWORDS_" + std::to_string(PrimaryLang(language_)));
  vededOrarCollectsWords = settings->collectsWords;
  fixed_.clear();
  editable_.clear();
  // The entries start with a path and no lexicon; LoadLexicon fills in the pointer.
  for (std::u16string& path : settings->fixed) fixed_.push_back({std::move(path), nullptr});
  for (std::u16string& path : settings->editable) editable_.push_back({std::move(path), nullptr});

  const std::u16string cachePath = WithExtension(settingsPath_, u".cache");
  if (const auto& load = SpellServices().loadVededOrarCache) {
    std::string cache;
    if (ReadSpellFile(cachePath, limits::kMaxSettingsFileBytes, cache) && cache.size() > 20) {
      // Assembles four bytes, lowest first: 04 4B E5 BF gives 0xBFE54B04. The size test above
      // keeps the indexing in range. The casts to unsigned bytes prevent sign extension, and the
      // wider cast keeps the top byte from being shifted into a sign bit.
      const std::uint32_t magic =
          static_cast<std::uint8_t>(cache[0]) | static_cast<std::uint8_t>(cache[1]) << 8 |
          static_cast<std::uint8_t>(cache[2]) << 16 |
          static_cast<std::uint32_t>(static_cast<std::uint8_t>(cache[3])) << 24;
      if (magic == 0xBFE54B04 || magic == 0xBFE54B05) {
        // An earlier loader is joined first, because assigning to a std::thread that is still
        // joinable ends the program. The new thread owns the bytes but only refers to this object,
        // which must outlive it.
        WaitForVededOrarLoader();
        vededOrarLoader_ = std::thread(load, std::ref(*this), std::move(cache));
      }
    }
  }
  const std::string primary = std::to_string(PrimaryLang(language_));
  singularHarbingers_ = &LoadWordListResource("SNHARB_" + primary);
  pluralHarbingers_ = &LoadWordListResource("PLHARB_" + primary);
  settingsLoaded_ = true;
  settingsModified_ = false;
  return true;
}

void TSpellchecker::SaveSettings() {
  if (!settingsModified_ || !SettingsWritingAllowed()) return;
  TIniFile ini(settingsPath_, true);
  ini.OpenSection(kSectionGeneral);
  ini.WriteInteger("Language", language_);
  // This key and the next two are written only when they differ from what the reader assumes for a
  // missing key: no engine, UTF 1, collecting on.
  if (externalEngine_) ini.WriteString("Engine", kEngineName);
  if (!utf_) ini.WriteInteger("UTF", 0);
  if (!vededOrarCollectsWords) ini.WriteBool("VededOrarCollectsWords", false);
  for (const bool editable : {false, true}) {
    const auto& list = editable ? editable_ : fixed_;
    ini.OpenSection(editable ? kSectionEditable : kSectionFixed);
    ini.WriteIntegerNonZero("Count", static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Only the file name is stored; the reader puts the folder of the settings file in front
      // again, so the folder can move as a whole.
      ini.WriteWideString("Lexicon" + std::to_string(i + 1), FileNameOf(list[i].path));
    }
  }
  // Kept in its own variable so that both writes are attempted even when the first one fails.
  const bool cacheSaved = SaveVededOrarCache(*this);
  // A settings file or cache that cannot be written keeps its old contents,
  // and the change stays pending for the next save.
  const bool settingsSaved = !ini.Save();
  if (settingsSaved && cacheSaved) settingsModified_ = false;
}

// ---- Lexicons ----

void TSpellchecker::LoadLexicons() {
  // Starting from the unloaded state keeps a repeated call from adding a second holder to each
  // shared lexicon. When the settings or the engine fail below, lexiconsLoaded_ stays false.
  UnloadLexicons();
  if (!settingsLoaded_ && !LoadSettings()) return;
  if (externalEngine_ && !StartEngine()) return;
  // Set before the files are loaded, because UnloadLexicons does nothing while it is false.
  lexiconsLoaded_ = true;
  if (PrimaryLang(language_) == kPrimaryEnglish) {
    suffixes_.assign(std::begin(kEnglishSuffixes), std::end(kEnglishSuffixes));
  }
  // Both loops count down because LoadLexicon may erase the entry it was given. Of three entries,
  // erasing index 1 moves the old index 2 down to 1, but that one is already loaded, and index 0
  // stays where it is. An empty list ends the loop at once.
  for (std::size_t i = fixed_.size(); i-- > 0;) LoadLexicon(false, i);
  for (std::size_t i = editable_.size(); i-- > 0;) LoadLexicon(true, i);
  // The two in-memory lexicons have no path, which is how ReleaseLexicon knows to look for them in
  // owned_ and not in the manager's table.
  owned_.push_back(std::make_unique<TSpellcheckLexicon>());
  ignoreAll_ = owned_.back().get();
  loaded_.push_back(ignoreAll_);
  owned_.push_back(std::make_unique<TSpellcheckLexicon>());
  autocorrectExceptions_ = owned_.back().get();
  loaded_.push_back(autocorrectExceptions_);
  AddAutocorrectExceptions();
  replaceLexiconBuilt_ = false;
}

// The engine serves exactly one fixed entry: its dictionary, looked for in
// the spellcheck folder and then among the system's dictionaries.
bool TSpellchecker::StartEngine() {
  if (fixed_.size() != 1) return false;
  const std::u16string path = EngineDictionaryPath(fixed_[0].path, SystemDictionaryFolder());
  // An engine read ahead is taken over when there is one; otherwise the dictionary is opened here,
  // on the calling thread.
  engine_ = manager_.TakePreloadedEngine(path);
  if (!engine_) engine_ = TSpellEngine::Open(path);
  return engine_ != nullptr;
}

void TSpellchecker::AddAutocorrectExceptions() {
  const auto& exceptions = SpellServices().autocorrectExceptions;
  if (!exceptions) return;
  for (const std::u16string& word : exceptions(language_)) {
    if (IsExceptionWord(word)) autocorrectExceptions_->AddWord(word);
  }
}

void TSpellchecker::ReloadLexicons() {
  if (!lexiconsLoaded_) return;
  std::unique_ptr<TSpellcheckLexicon> kept;
  // Moves the ignore-all lexicon out of owned_ before UnloadLexicons, called by LoadLexicons,
  // clears that list. Its pointer also leaves loaded_ so the unload does not visit it, and the
  // empty slot left by the move is erased.
  for (auto& lexicon : owned_) {
    if (lexicon.get() == ignoreAll_) kept = std::move(lexicon);
  }
  std::erase(loaded_, ignoreAll_);
  std::erase(owned_, nullptr);
  LoadLexicons();
  if (!lexiconsLoaded_ || !kept) return;
  // The run made a new, empty ignore-all lexicon: the old one takes its place.
  const auto at = std::find(loaded_.begin(), loaded_.end(), ignoreAll_);
  // The new empty lexicon is destroyed before ignoreAll_ changes, since the predicate compares
  // with that member. The iterator stays valid because it points into loaded_, not owned_, so the
  // old lexicon takes over the same place in the search order.
  std::erase_if(owned_, [this](const auto& lexicon) { return lexicon.get() == ignoreAll_; });
  ignoreAll_ = kept.get();
  *at = ignoreAll_;
  owned_.push_back(std::move(kept));
}

void TSpellchecker::UnloadLexicons() {
  if (!lexiconsLoaded_) return;
  // The loader has to be finished before the state it may work on is taken apart. The loop below
  // ends because ReleaseLexicon removes its argument from loaded_ before anything else.
  WaitForVededOrarLoader();
  while (!loaded_.empty()) ReleaseLexicon(loaded_.back());
  // Only the pointers are cleared; the paths stay, so LoadLexicons can run again without reading
  // the settings file.
  for (auto& entry : fixed_) entry.lexicon = nullptr;
  for (auto& entry : editable_) entry.lexicon = nullptr;
  owned_.clear();
  ignoreAll_ = nullptr;
  autocorrectExceptions_ = nullptr;
  ClearWordCaches();
  engine_.reset();
  lexiconsLoaded_ = false;
}

void TSpellchecker::ReleaseLexicon(TSpellcheckLexicon* lexicon) {
  std::erase(loaded_, lexicon);
  if (lexicon->Path().empty()) {
    std::erase_if(owned_, [lexicon](const auto& owned) { return owned.get() == lexicon; });
    return;
  }
  // Counts the spellcheckers using a shared file. With US and UK English both loaded, english.zlx
  // has two holders: unloading one leaves it in the table, and unloading the other saves it if
  // modified and removes it. The caller must not use the pointer afterwards.
  if (--lexicon->holders > 0) return;
  lexicon->SaveIfModified(SettingsWritingAllowed());
  manager_.RemoveLexicon(lexicon);
}

std::unique_ptr<TSpellcheckLexicon> TSpellchecker::ReadLexiconFile(const std::u16string& path,
                                                                   bool editable) {
  std::unique_ptr<TSpellcheckLexicon> lexicon;
  // Only fixed lexicons are taken from the preloader; user dictionaries are read from disk at this
  // moment.
  if (!editable) lexicon = manager_.TakePreloadedLexicon(path, codePage_);
  // The qualifier is needed: without it the name would find this member function, which hides the
  // free one.
  if (!lexicon) lexicon = qm::ReadLexiconFile(path, codePage_, externalEngine_ && !editable);
  if (lexicon) {
    // Entries of several words widen the phrase window, so that CheckWordInContext can reach
    // enough neighbouring words to match them.
    for (const std::u16string& word : lexicon->Words()) NotePhraseLength(word);
  }
  return lexicon;
}

void TSpellchecker::LoadLexicon(bool editable, std::size_t index) {
  auto& list = editable ? editable_ : fixed_;
  const std::u16string path = list[index].path;
  // The shared table comes first, so a file another spellchecker has already loaded is not read
  // twice.
  TSpellcheckLexicon* lexicon = manager_.FindLexicon(path);
  if (!lexicon) {
    std::unique_ptr<TSpellcheckLexicon> read;
    if (externalEngine_ && !editable) {
      // The engine has opened the dictionary itself, so the fixed entry only needs a lexicon to
      // stand in the lists.
      read = TSpellcheckLexicon::EnginePlaceholder(path);
    } else if (editable && !SpellFileExists(path)) {
      // A missing user dictionary is created empty without asking. If that fails, read stays null
      // and the question below is put to the user.
      if (SaveStringToFile(path, "")) read = std::make_unique<TSpellcheckLexicon>(path);
    } else {
      read = ReadLexiconFile(path, editable);
    }
    if (!read) {
      const TMsgResult answer =
          UserInterface().MessageBox(FormatUiText(kTxtErrorLoadingSpellcheckDictionaryWish, path),
                                     TMsgKind::kWarning, kBtnYes | kBtnNo);
      // Refusing drops the entry from the list and from the settings at their next save. Accepting
      // keeps it.
      if (answer != kResultYes) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        settingsModified_ = true;
        return;
      }
      // A fixed entry that is kept has a null lexicon, so users of the lists must test the
      // pointer.
      if (!editable) return;
      // Kept for a later attempt: an empty list that is not written back.
      read = std::make_unique<TSpellcheckLexicon>(path);
    }
    lexicon = manager_.AddLexicon(std::move(read));
  }
  // Balanced by the decrement in ReleaseLexicon; each spellchecker counts once for each entry it
  // loads.
  ++lexicon->holders;
  loaded_.push_back(lexicon);
  list[index].lexicon = lexicon;
}

void TSpellchecker::AddLexiconFile(const std::u16string& path, int kind) {
  // Both lists are searched, so a path cannot be fixed and editable at once. The comparison is
  // exact, including case.
  for (const auto* list : {&fixed_, &editable_}) {
    for (const TLexiconEntry& entry : *list) {
      if (entry.path == path) return;
    }
  }
  const bool editable = kind != 0;
  if (kind == 2 && !SpellFileExists(path)) (void)SaveStringToFile(path, "");
  auto& list = editable ? editable_ : fixed_;
  list.push_back({path, nullptr});
  // Before the lexicons are loaded the entry is only recorded, and LoadLexicons picks it up later.
  if (lexiconsLoaded_) LoadLexicon(editable, list.size() - 1);
  settingsModified_ = true;
}

void TSpellchecker::RemoveLexicon(std::size_t index, bool editable) {
  auto& list = editable ? editable_ : fixed_;
  if (index >= list.size()) return;
  // Released before the erase, while the entry still holds the pointer. If this was the last
  // holder, unsaved words are written first.
  if (list[index].lexicon) ReleaseLexicon(list[index].lexicon);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  settingsModified_ = true;
}

void TSpellchecker::SaveUserDictionaries() {
  for (const TLexiconEntry& entry : editable_) {
    if (entry.lexicon) entry.lexicon->SaveIfModified(SettingsWritingAllowed());
  }
}

// ---- What the user teaches ----

std::u16string TSpellchecker::NewUserDictionaryName() const {
  const std::u16string folder = FolderOf();
  // Takes the lowest free number: with 1 and 2 on disk the result is 3, and a gap left by a
  // deleted file is filled again.
  for (int n = 1;; ++n) {
    const std::u16string path =
        folder + Utf8ToUtf16(FormatUiText(kTxtNewUserDictionaryName, n, "tlx"));
    if (!SpellFileExists(path)) return path;
  }
}

bool TSpellchecker::AddToUserDictionary(std::u16string word, int dictionary) {
  if (dictionary < 0) {
    AddLexiconFile(NewUserDictionaryName(), 2);
    // The new dictionary went to the end of the list; it becomes the first.
    std::rotate(editable_.begin(), editable_.end() - 1, editable_.end());
    // The other dictionaries have moved up by one, {A, B, new} having become {new, A, B}, so
    // indices taken before this point no longer fit.
    currentUserDictionary = dictionary = 0;
  }
  NormalizeSpellingWord(word, language_, true);
  const auto& adjust = SpellServices().adjustWordCase;
  // Only words with capitals reach the question: "paris" is added straight away, "Paris" is asked
  // about. Single characters and irregular capitalisation are not asked about, and without the
  // hook the word is added as it stands.
  if (word.size() > 1 && CaseClassOf(word) != kCaseAllLower &&
      CaseClassOf(word) != kCaseIrregular && adjust && !adjust(word, language_)) {
    return false;
  }
  if (static_cast<std::size_t>(dictionary) >= editable_.size()) return true;
  if (TSpellcheckLexicon* lexicon = editable_[static_cast<std::size_t>(dictionary)].lexicon) {
    // Marked for writing only when AddWord reports success, so teaching a known word again does
    // not cause a save.
    if (lexicon->AddWord(word)) lexicon->modified = true;
  }
  NotePhraseLength(word);
  AfterUserChange();
  return true;
}

void TSpellchecker::EditUserDictionary(int dictionary) {
  if (dictionary < 0) {
    AddLexiconFile(NewUserDictionaryName(), 2);
    std::rotate(editable_.begin(), editable_.end() - 1, editable_.end());
    currentUserDictionary = dictionary = 0;
  }
  if (static_cast<std::size_t>(dictionary) >= editable_.size()) return;
  const TLexiconEntry& entry = editable_[static_cast<std::size_t>(dictionary)];
  const auto& edit = SpellServices().editStringList;
  if (!entry.lexicon || !edit) return;
  // The hook edits a copy, so a cancelled dialog leaves the lexicon untouched.
  std::vector<std::u16string> words = entry.lexicon->Words();
  const std::u16string title =
      Utf8ToUtf16(FormatUiText(kTxtDictionaryTitle, FileNameOf(entry.path)));
  if (!edit(title, u"&Words:", words)) return;
  // Has to come before SetWords, which takes the words by move.
  for (const std::u16string& word : words) NotePhraseLength(word);
  entry.lexicon->SetWords(std::move(words));
  entry.lexicon->modified = true;
  AfterUserChange();
}

void TSpellchecker::IgnoreAll(std::u16string word) {
  NormalizeSpellingWord(word, language_, true);
  // The list exists only while the lexicons are loaded; otherwise the word is not kept, though the
  // marks are still refreshed.
  if (ignoreAll_) ignoreAll_->AddWord(word);
  AfterUserChange();
}

void TSpellchecker::ForgetIgnoredWords() {
  if (ignoreAll_) ignoreAll_->Clear();
  AfterUserChange();
}

void TSpellchecker::AddChangeAll(const std::u16string& word, const std::u16string& replacement) {
  // Removing the old pair first makes the latest replacement for a word the one that counts.
  changeAll_.RemoveWord(word);
  changeAll_.AddWord(word, replacement);
}

void TSpellchecker::AfterUserChange() {
  // The marks go stale before the repaint, so that the drawing does not rely on the old ones.
  manager_.InvalidateMarks();
  if (const auto& repaint = SpellServices().repaintActiveDocument) repaint();
}

void TSpellchecker::NotePhraseLength(std::u16string_view word) {
  const auto spaces = static_cast<int>(std::count(word.begin(), word.end(), u' '));
  // The window only grows here and is capped: 2 spaces leave the initial 3 alone, 5 raise it to 5,
  // and 14 give 11.
  if (spaces > phraseWindow_) phraseWindow_ = std::min(kMaxPhraseWindow, spaces);
}

void TSpellchecker::ClearWordCaches() {
  // These answers depend on the loaded lexicons, so they must go whenever the lexicons do.
  goodWords_.clear();
  compoundUnits_.clear();
  compoundSplits_.clear();
}

std::optional<bool> TSpellchecker::CachedCompound(std::u16string_view word) const {
  // Three outcomes: an empty result means the compound was not judged yet, which callers must not
  // mistake for false.
  if (compoundUnits_.contains(word)) return true;
  if (compoundSplits_.contains(word)) return false;
  return std::nullopt;
}

void TSpellchecker::CacheCompound(const std::u16string& word, bool asUnit) {
  (asUnit ? compoundUnits_ : compoundSplits_).insert(word);
}

bool TSpellchecker::IsGoodWordCached(std::u16string_view word) const {
  return goodWords_.contains(word);
}

void TSpellchecker::WaitForVededOrarLoader() {
  // Joining a thread that was never started or is already joined would throw; the test makes
  // repeated calls harmless.
  if (vededOrarLoader_.joinable()) vededOrarLoader_.join();
}

}  // namespace qm
