// The Tools commands.
#include "ui/windows/ToolsCommands.h"

#include <algorithm>
#include <vector>

#include "core/CommandLine.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/SettingsFile.h"
#include "editing/CommandDispatcher.h"
#include "editing/ManualHyphenation.h"
#include "editing/Typing.h"
#include "language/AutocorrectTool.h"
#include "language/DocumentCheck.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/SpellingText.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/dialogs/ThesaurusForm.h"
#include "ui/windows/MainWindow.h"

namespace qm {

namespace {

// Runs the Tools menu commands and tells the interface which tool windows exist.
// ExecuteToolsCommand first offers a command to ExecuteProgramTool, which works without a
// document, then looks it up in kTargetTools, whose handlers receive the target document. Dialogs
// are reached through the hooks in ToolWindows(); a handler passes the hook's answer to
// RequireShown, which throws when nothing answered. The spelling handlers share SpellingWordOf and
// the spellchecker of that word's language, while the Veded Orar handlers go by the selection's
// language. Two bits in the editing flags tie Veded Orar to spellchecking as you type, so code
// that changes one has to keep the other in step.
enum : std::int32_t {
  kCmdWordCount = 600,
  kCmdPersonalization = 620,
  kCmdOptions = 640,
  kCmdSoundSettings = 641,
  kCmdHotKeys = 642,
  kCmdDocumentFormats = 643,
  kCmdStatusBar = 644,
  kCmdCustomizeToolbars = 645,
  kCmdCustomizeToolbarsToo = 646,
  kCmdFactorySettings = 647,
  kCmdMouseModeLast = kMouseModeCommandBase + kMouseModePickFormat,
  kCmdSpelling = 800,
  kCmdShowNextMisspelling = 845,
  kCmdIgnoreWord = 813,
  kCmdForgetIgnoredWords = 814,
  kCmdAddToDictionary = 816,
  kCmdEditDictionary = 817,
  kCmdAutoCorrectEntry = 819,
  kCmdSpellAsYouType = 825,
  kCmdUnderlineMisspellings = 828,
  kCmdSpellingOptions = 831,
  kCmdAutoCorrect = 850,
  kCmdAutoCorrectOptions = 860,
  kCmdVededOrar = 863,
  kCmdAddToVededOrar = 864,
  kCmdHyphenation = 870,
  kCmdAutoHyphenation = 875,
  kCmdThesaurus = 880,
  kCmdOverusedWords = 890,
  kCmdEnvelopes = 1200,
};

// The Options dialog's spelling page.
constexpr int kOptionsSpellingPage = 5;
// Goes to the options window in place of a page number when the plain Options command opens it;
// the spelling command passes 5 instead.
constexpr int kOptionsLastPage = -1;

// [Edit] flags: Veded Orar is on; it was switched off together with
// spellchecking as you type and comes back with it.
constexpr std::int32_t kEditVededOrar = 1 << 12;
// ToggleSpellingAsYouType moves the state between the two bits: 4096 (on) becomes 8192 (waiting
// for spellchecking) and later 4096 again. Accepting the Veded Orar window clears the waiting bit.
constexpr std::int32_t kEditVededOrarWithSpelling = 1 << 13;

// The optional questions about Veded Orar and spellchecking as you type.
constexpr int kMsgSpellingOffStopsVededOrar = 33;
constexpr int kMsgVededOrarBackWithSpelling = 34;

// The longest text Veded Orar takes.
constexpr std::size_t kMaxVededOrarText = 63;

// The result can be null when the language has no spellchecker, so callers test it before use. The
// pointer is borrowed from the manager and is not to be deleted.
TSpellchecker* SpellcheckerOf(std::int32_t language) {
  return GetSpellcheckManager().FindSpellchecker(language, true, false);
}

// A window the enabled test offered is installed; its absence here is our bug.
template <class TAnswer>
void RequireShown(const TAnswer& shown, const char* window) {
  // For an optional<bool> this tests whether there is an answer at all, not what it says: a
  // cancelled dialog answers false and passes. Callers may therefore dereference the answer right
  // after this check.
  if (!shown) throw EInternalError(std::string("the ") + window + " is not installed");
}

// Spelling marks of every document are stale and every window lays out again.
void AfterSpellingOptionChanged() {
  // Marks are invalidated before the windows lay out, so the new layout does not work from the old
  // marks. Asking for the existing manager allows for there being none yet.
  if (TSpellcheckManager* manager = ExistingSpellcheckManager()) manager->InvalidateMarks();
  for (TDoc* document : CommandContext().OpenDocuments()) {
    // An open document may have no window; it is passed over.
    if (IDocWindow* window = WindowOf(*document)) window->Relayout();
  }
}

// Both flag words are references into the live options, so each assignment takes effect at once.
// Questions are put before the change they concern, and answering No to the first leaves
// everything as it was.
void ToggleSpellingAsYouType() {
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  std::int32_t& spelling = options.general.spellcheckFlags;
  std::int32_t& editing = options.editing.flags;
  const bool wasOn = (spelling & kSpellAsYouType) != 0;
  const auto ask = [](int id, TUiText text) {
    return UserInterface().OptionalMessage(id, UiText(text), TMsgKind::kConfirmation,
                                           kBtnYes | kBtnNo) == kResultYes;
  };
  // Asked only when Veded Orar would be stopped. With flags 4096 a Yes gives 8192, which records
  // that it should be offered again when spellchecking returns.
  if (wasOn && (editing & kEditVededOrar)) {
    if (!ask(kMsgSpellingOffStopsVededOrar, kTxtDisableSpellcheckStopsVededOrar)) return;
    editing = (editing & ~kEditVededOrar) | kEditVededOrarWithSpelling;
  }
  spelling ^= kSpellAsYouType;
  AfterSpellingOptionChanged();
  // Reached with spellchecking just switched on. The waiting bit is cleared only by a Yes, so
  // after a No the offer is made again the next time spellchecking is switched on.
  if (!wasOn && !(editing & kEditVededOrar) && (editing & kEditVededOrarWithSpelling) &&
      ask(kMsgVededOrarBackWithSpelling, kTxtAlsoEnableVededOrar)) {
    editing = (editing | kEditVededOrar) & ~kEditVededOrarWithSpelling;
  }
}

// The spellchecker of the language; without one the user is told that
// Veded Orar cannot serve it.
TSpellchecker* VededOrarSpellchecker(std::int32_t language) {
  if (TSpellchecker* spellchecker = SpellcheckerOf(language)) {
    // The word list may still be loading; waiting here means that callers can read and change it
    // as soon as they have the pointer.
    spellchecker->WaitForVededOrarLoader();
    return spellchecker;
  }
  // The undefined and the neutral language both read "<none>".
  const std::string name = GetLanguageName(language);
  // The name is compared rather than the language number, so both nameless languages get the
  // message that has no place for a name.
  const std::string text = name == "<none>" ? UiText(kTxtVededOrarNoLanguage)
                                            : FormatUiText(kTxtVededOrarNoSpellchecker, name);
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
  return nullptr;
}

// The Veded Orar list under its editor; Cancel puts the options back as
// they were.
void EditVededOrar(TDoc& target) {
  const std::int32_t language = SelLanguage(target);
  TSpellchecker* spellchecker = VededOrarSpellchecker(language);
  if (!spellchecker) return;
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  // These three values are copied before the window opens, because it can change the live options
  // while it is up. A further option edited there needs its own copy here and its own line in the
  // Cancel branch.
  const std::int32_t editing = options.editing.flags;
  const std::int32_t addedLength = options.editing.suggestionAddedLength;
  const bool collects = spellchecker->vededOrarCollectsWords;
  const std::optional<bool> ok = ToolWindows().vededOrar.Call(
      *spellchecker, FormatUiText(kTxtVededOrarTitle, GetLanguageName(language)));
  RequireShown(ok, "Veded Orar window");
  if (!*ok) {
    options.editing.flags = editing;
    options.editing.suggestionAddedLength = addedLength;
    spellchecker->vededOrarCollectsWords = collects;
    return;
  }
  // Accepting the window settles whether Veded Orar is on, so the pending offer to bring it back
  // with spellchecking is dropped.
  options.editing.flags &= ~kEditVededOrarWithSpelling;
  spellchecker->MarkSettingsModified();
}

// Counts UTF-16 units that are capitals; AddSelectionToVededOrar compares two such counts to
// choose between spellings of one entry.
std::size_t CapitalCount(std::u16string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), IsUpperChar));
}

// A text not in the list goes in lower case when the spellchecker knows it
// so, in the lexicon's spelling when its first suggestion differs only in
// case, else as typed.
std::u16string VededOrarSpelling(TSpellchecker& spellchecker, std::u16string text,
                                 std::int32_t language) {
  // Text already in lower case is kept without asking the spellchecker, even if the word is
  // unknown.
  if (IsAllLower(text)) return text;
  std::u16string lower = ToLower(text);
  TSuggestions suggestions;
  // One call gives both the verdict and the suggestions used below. If "house" is correct, "House"
  // is stored as "house".
  if (spellchecker.CheckWord(lower, false, &suggestions, language) == kSpellCorrect) return lower;
  // Only the first suggestion is looked at. For "PARIS", if "paris" is not correct and the first
  // suggestion is "Paris", that is the spelling stored; an unrelated first suggestion leaves
  // "PARIS" as typed.
  if (!suggestions.empty() && EqualNoCase(suggestions.front(), lower)) return suggestions.front();
  return text;
}

// Each selected text joins the list, or counts once more there in the
// spelling with fewer capitals. One text too long refuses them all before
// any is added.
void AddSelectionToVededOrar(TDoc& target) {
  const std::int32_t language = SelLanguage(target);
  TSpellchecker* spellchecker = VededOrarSpellchecker(language);
  if (!spellchecker) return;
  // Texts are gathered and checked here first, and the list is changed in a second loop. That is
  // what lets one overlong text refuse the whole selection without leaving part of it added.
  std::vector<std::u16string> texts;
  const auto& ranges = target.Selection.Ranges();
  // Ranges are taken from last to first, so new entries are also added in that order.
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    std::u16string text = RangeTextAllPars(target, *range, 0);
    // For a text of blanks alone the search gives npos; the min turns that into the full length,
    // so all of it is erased and the text is skipped below. Blanks at the end are kept and count
    // towards the length.
    text.erase(0, std::min(text.find_first_not_of(u" \t"), text.size()));
    // The length is in UTF-16 units after the leading blanks are gone: 63 units pass, 64 are
    // refused.
    if (text.size() > kMaxVededOrarText) {
      UserInterface().MessageBox(
          FormatUiText(kTxtVededOrarStringTooLong, static_cast<int>(kMaxVededOrarText)),
          TMsgKind::kWarning, kBtnOK);
      return;
    }
    if (!text.empty()) texts.push_back(std::move(text));
  }
  // With nothing but blank texts the settings are not marked modified.
  if (texts.empty()) return;
  TVededOrarWords& words = spellchecker->vededOrarWords;
  for (std::u16string& text : texts) {
    if (TVededOrarEntry* entry = words.Find(text)) {
      // If Find returns "Hello" with count 2 for the selected "hello", the entry becomes "hello"
      // with count 3. On equal numbers of capitals the stored spelling stays.
      if (CapitalCount(text) < CapitalCount(entry->text)) entry->text = std::move(text);
      ++entry->count;
      continue;
    }
    // A new entry starts at count 0; adding the same text again then takes the branch above and
    // makes it 1.
    words.Add(VededOrarSpelling(*spellchecker, std::move(text), language), 0);
  }
  spellchecker->MarkSettingsModified();
}

// The current spellchecker of the spelling word, with the word.
struct TSpellingTarget {
  TSpellingWord word;
  // Borrowed, not owned. SpellingTargetOf never returns a target with a null pointer, so the
  // handlers use it without a test.
  TSpellchecker* spellchecker = nullptr;
};
// Gives nothing when there is no usable word or no spellchecker for the word's own language, which
// can differ from that of the rest of the document. The handlers then do nothing, without a
// message.
std::optional<TSpellingTarget> SpellingTargetOf(TDoc& target) {
  std::optional<TSpellingWord> word = SpellingWordOf(target);
  if (!word) return std::nullopt;
  TSpellchecker* spellchecker = SpellcheckerOf(word->language);
  if (!spellchecker) return std::nullopt;
  return TSpellingTarget{std::move(*word), spellchecker};
}

// A spellchecker without a user dictionary offers to make one.
void AddToUserDictionary(TDoc& target) {
  const std::optional<TSpellingTarget> spelling = SpellingTargetOf(target);
  if (!spelling) return;
  TSpellchecker& spellchecker = *spelling->spellchecker;
  int dictionary = spellchecker.currentUserDictionary;
  // With no editable lexicon the current dictionary number is not used: after a Yes, -1 is passed
  // in its place, and any other answer leaves the word out.
  if (spellchecker.EditableLexicons().empty()) {
    const std::string question =
        FormatUiText(kTxtAskCreateCustomDictionary, GetLanguageName(spellchecker.Language()));
    if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) !=
        kResultYes)
      return;
    dictionary = -1;
  }
  spellchecker.AddToUserDictionary(spelling->word.text, dictionary);
}

// The hyphenation dialog's options become the target's, or hyphenate it now.
void RunHyphenationDialog(TDoc& target) {
  // The dialog edits this copy, so the document keeps its settings until one of the two choices
  // below is made; with any other choice the copy is simply dropped.
  THyphenationSettings settings = target.Hyphenation;
  // A selection in several languages has no single one to offer, so the language at the caret is
  // taken instead.
  const std::int32_t language = SelectionLanguageDefined(target)
                                    ? SelLanguage(target)
                                    : CharFormatAt(target, target.Caret)[kCharLanguage];
  const std::optional<THyphenationChoice> choice =
      ToolWindows().hyphenation.Call(settings, language);
  RequireShown(choice, "hyphenation dialog");
  if (*choice == THyphenationChoice::kKeepOptions) {
    // Keeping the options goes through the command dispatcher; hyphenating now passes the copy
    // straight to Hyphenate and does not store it in the document here.
    PerformCommand(target, dcHyphenationOptions, &settings);
  } else if (*choice == THyphenationChoice::kHyphenateNow) {
    Hyphenate(target, settings);
  }
}

// Changes one field in a copy and sends the whole set through the same command as the dialog, so
// the other hyphenation settings keep their values.
void ToggleAutomaticHyphenation(TDoc& target) {
  THyphenationSettings settings = target.Hyphenation;
  settings.AutoHyphenate = !settings.AutoHyphenate;
  PerformCommand(target, dcHyphenationOptions, &settings);
}

// The commands that need no document.
bool ExecuteProgramTool(std::int32_t command) {
  // The mouse modes are a run of consecutive command numbers. The distance from the base is the
  // mode itself, so base + 2 selects mode 2, and the command order must match TMouseMode.
  if (command >= kMouseModeCommandBase && command <= kCmdMouseModeLast) {
    SetMouseMode(static_cast<TMouseMode>(command - kMouseModeCommandBase));
    return true;
  }
  TToolWindows& windows = ToolWindows();
  switch (command) {
    case kCmdPersonalization:
      RequireShown(windows.personalization.Call(false), "personalization wizard");
      return true;
    // Both commands open the same dialog and differ only in the page they ask for.
    case kCmdOptions:
    case kCmdSpellingOptions:
      RequireShown(
          windows.options.Call(command == kCmdOptions ? kOptionsLastPage : kOptionsSpellingPage),
          "Options dialog");
      return true;
    case kCmdSoundSettings:
      RequireShown(windows.soundSettings.Call(), "sound settings window");
      return true;
    case kCmdHotKeys:
      RequireShown(windows.hotKeys.Call(), "Hot Keys dialog");
      return true;
    case kCmdDocumentFormats:
      RequireShown(windows.documentFormats.Call(), "document formats dialog");
      CommandContext().UpdateUiNow();
      CommandContext().RequestUiUpdate();
      return true;
    case kCmdStatusBar:
      RequireShown(windows.statusBar.Call(), "status bar window");
      return true;
    case kCmdCustomizeToolbars:
    case kCmdCustomizeToolbarsToo:
      RequireShown(windows.customizeToolbars.Call(), "Customize Toolbars window");
      return true;
    case kCmdFactorySettings: {
      const std::optional<bool> reset = windows.factorySettings.Call();
      RequireShown(reset, "Factory Settings window");
      // A declined reset still counts as a handled command, so the result is true and not false.
      if (!*reset) return true;
      // The arguments for the next start are recorded before the window is told to close, since
      // closing ends this run of the program.
      RememberRelaunch(FactorySettingsArguments());
      if (TMainWindow* window = MainWindow()) window->CloseProgram();
      return true;
    }
    case kCmdInstallPortable:
      // Every process here has its user's rights: the window always shows.
      RequireShown(windows.installation.Call(), "installation window");
      return true;
    case kCmdSpellAsYouType:
      ToggleSpellingAsYouType();
      return true;
    case kCmdUnderlineMisspellings:
      // XOR flips this one bit and leaves the other spelling flags alone; the marks and layouts
      // then have to be renewed, as when spellchecking itself is switched.
      GetConfigMan().Options().general.spellcheckFlags ^= kSpellUnderline;
      AfterSpellingOptionChanged();
      return true;
    case kCmdOverusedWords:
      RequireShown(windows.overusedWords.Call(), "overused words window");
      return true;
    case kCmdEnvelopes:
      RequireShown(windows.envelopes.Call(), "envelopes window");
      return true;
    default:
      // False means that the number is not a program tool, and ExecuteToolsCommand goes on to the
      // target table.
      return false;
  }
}

void IgnoreSpellingWord(TDoc& target) {
  if (const auto spelling = SpellingTargetOf(target))
    spelling->spellchecker->IgnoreAll(spelling->word.text);
}

void ForgetIgnoredWords(TDoc& target) {
  if (const auto spelling = SpellingTargetOf(target)) spelling->spellchecker->ForgetIgnoredWords();
}

// Unlike adding a word, this asks nothing when there is no editable lexicon: -1 goes straight to
// the spellchecker's editor.
void EditUserDictionary(TDoc& target) {
  const auto spelling = SpellingTargetOf(target);
  if (!spelling) return;
  TSpellchecker& spellchecker = *spelling->spellchecker;
  spellchecker.EditUserDictionary(
      spellchecker.EditableLexicons().empty() ? -1 : spellchecker.currentUserDictionary);
}

// With the word of the spelling commands offered as a new entry (819), or
// none for the language of the selection (860).
void OpenAutocorrectOptions(TDoc& target, bool withWord) {
  // If a word was wanted but none is found, the dialog still opens, with the selection's language
  // and an empty entry.
  const std::optional<TSpellingWord> word = withWord ? SpellingWordOf(target) : std::nullopt;
  RequireShown(ToolWindows().autocorrectOptions.Call(word ? word->language : SelLanguage(target),
                                                     word ? word->text : std::u16string()),
               "AutoCorrect options dialog");
}

// The commands that act on the target, each after BeginTargetCommand.
struct TTargetToolRow {
  std::int32_t command;
  // A plain function pointer, so a handler in the table must be a free function or a lambda
  // without captures.
  void (*run)(TDoc& target);
};
constexpr TTargetToolRow kTargetTools[] = {
    {kCmdWordCount,
     [](TDoc& target) { RequireShown(ToolWindows().wordCount.Call(target), "word count window"); }},
    {kCmdSpelling,
     [](TDoc& target) { RequireShown(ToolWindows().spelling.Call(target), "spelling dialog"); }},
    {kCmdShowNextMisspelling,
     [](TDoc&) {
       // Carried out at the next idle moment, after the command's own refresh.
       RequestPendingSpellcheck();
       CommandContext().RequestUiUpdate();
     }},
    {kCmdIgnoreWord, IgnoreSpellingWord},
    {kCmdForgetIgnoredWords, ForgetIgnoredWords},
    {kCmdAddToDictionary, AddToUserDictionary},
    {kCmdEditDictionary, EditUserDictionary},
    {kCmdAutoCorrectEntry, [](TDoc& target) { OpenAutocorrectOptions(target, true); }},
    {kCmdAutoCorrectOptions, [](TDoc& target) { OpenAutocorrectOptions(target, false); }},
    {kCmdAutoCorrect, [](TDoc& target) { AutoCorrectRange(target); }},
    {kCmdVededOrar, EditVededOrar},
    {kCmdAddToVededOrar, AddSelectionToVededOrar},
    {kCmdHyphenation, RunHyphenationDialog},
    {kCmdAutoHyphenation, ToggleAutomaticHyphenation},
    {kCmdThesaurus, ThesaurusCommand},
};

// A type of its own under which the program state keeps the windows; ToolWindows() asks for the
// part by this type.
struct TInstalledToolWindows {
  TToolWindows windows;
};

}  // namespace

TToolWindows& ToolWindows() { return ProgramState().Part<TInstalledToolWindows>().windows; }

// Lets the interface find out beforehand whether a command's window is there, since running the
// command without it makes RequireShown throw. A new tool needs a case here, or it is reported as
// absent.
bool ToolWindowInstalled(TProgramTool tool) {
  const TToolWindows& windows = ToolWindows();
  switch (tool) {
    case TProgramTool::kWordCountWindow:
      return windows.wordCount.Present();
    case TProgramTool::kPersonalizationWizard:
      return windows.personalization.Present();
    case TProgramTool::kOptionsDialog:
      return windows.options.Present();
    case TProgramTool::kSoundSettingsWindow:
      return windows.soundSettings.Present();
    case TProgramTool::kHotKeysDialog:
      return windows.hotKeys.Present();
    case TProgramTool::kDocumentFormatsDialog:
      return windows.documentFormats.Present();
    case TProgramTool::kStatusBarWindow:
      return windows.statusBar.Present();
    case TProgramTool::kCustomizeToolbarsWindow:
      return windows.customizeToolbars.Present();
    case TProgramTool::kFactorySettingsWindow:
      return windows.factorySettings.Present();
    case TProgramTool::kInstallationWindow:
      return windows.installation.Present();
    case TProgramTool::kBackupOptions:
      return windows.backupOptions.Present();
    case TProgramTool::kSpellingDialog:
      return windows.spelling.Present();
    case TProgramTool::kNextMisspelling:
      // Opens no window of its own: the command only requests a pending spellcheck.
      return true;
    case TProgramTool::kDictionaryEditor:
      // The dictionary editor is a function of the spelling services and not one of the tool
      // windows, so its presence is tested there.
      return static_cast<bool>(SpellServices().editStringList);
    case TProgramTool::kAutocorrectOptionsDialog:
      return windows.autocorrectOptions.Present();
    case TProgramTool::kVededOrarWindow:
      return windows.vededOrar.Present();
    case TProgramTool::kHyphenationDialog:
      return windows.hyphenation.Present();
    case TProgramTool::kOverusedWordsWindow:
      return windows.overusedWords.Present();
    case TProgramTool::kEnvelopesWindow:
      return windows.envelopes.Present();
    default:
      return false;
  }
}

// The result tells whether the command belongs to Tools, not whether it did anything.
bool ExecuteToolsCommand(std::int32_t command, TDoc* target) {
  if (ExecuteProgramTool(command)) return true;
  const auto row =
      std::find_if(std::begin(kTargetTools), std::end(kTargetTools),
                   [command](const TTargetToolRow& each) { return each.command == command; });
  if (row == std::end(kTargetTools)) return false;
  // A Tools command without a target is reported as handled and does nothing. The test comes after
  // the table lookup so that foreign numbers still return false.
  if (!target) return true;
  BeginTargetCommand(*target);
  row->run(*target);
  return true;
}

void RunSpellingCheck(TDoc& target) {
  GetSpellcheckManager().CheckDocument(target, kCheckWithDialog);
}

// A selection takes precedence over the word at the caret. It must be a single range inside one
// paragraph; otherwise there is no word, and the caret is not tried instead.
std::optional<TSpellingWord> SpellingWordOf(TDoc& document) {
  if (HasSelection(document)) {
    const TDocRange range = document.Selection.Range(0);
    if (document.Selection.Count() != 1 || range.start.paragraph != range.end.paragraph) {
      return std::nullopt;
    }
    TSpellingWord word;
    word.range = range;
    word.text = FragmentText(document, range, 0);
    // The language is read one position past the start, but not beyond the end: a selection from 4
    // to 9 reads at 5, and one from 4 to 5 also reads at 5.
    word.language =
        CharFormatAtParOffset(document, range.start.paragraph,
                              std::min(range.start.offset + 1, range.end.offset))[kCharLanguage];
    return word;
  }
  // The search is an installable function; while none is set, there is no word at the caret.
  const auto& find = SpellServices().findWordForSpelling;
  const std::optional<TSpellWord> found = find ? find(document, document.Caret) : std::nullopt;
  // Words recognised as addresses are refused here, so the commands that ignore a word or add it
  // to a dictionary leave them alone. Selected text does not go through this test.
  if (!found || found->isAddress) return std::nullopt;
  return TSpellingWord{found->range, found->text, found->language};
}

// The arguments for the restart after a factory reset. The settings file name is an element of its
// own directly after "-sfn", so the order of the last two matters.
std::vector<std::u16string> FactorySettingsArguments() {
  return {u"-dls", u"-sfn", GetSwitchValue(kSwitchSettingsFile, Utf16ToUtf8(kSettingsFileName))};
}

}  // namespace qm
