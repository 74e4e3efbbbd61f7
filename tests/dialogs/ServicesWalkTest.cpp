// After the start the windowed program makes (the shell's screen set through
// the one installing routine, then its dialogs and panels), every hook a
// feature reads is installed, but for a short list of optional ones, each
// with its reason. Each hook set is walked whole: a hook added to a set and
// not named here fails the walk, so a new hook cannot stay inert unseen.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/FileList.h"
#include "core/ShellHelpers.h"
#include "dialogs/WindowedParts.h"
#include "document/DocumentServices.h"
#include "document/Operations.h"
#include "editing/CommandDispatcher.h"
#include "editing/FontFallback.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "formats/FormatServices.h"
#include "language/AutocorrectRules.h"
#include "language/SpellServices.h"
#include "layout/SelectionServices.h"
#include "program/DocDispatcher.h"
#include "program/ProgramServices.h"
#include "program/SaveCommands.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/windows/ScreenServices.h"

namespace qm {
namespace {

// The number of members of an aggregate: the most values it can be
// brace-initialised from. Every member of a hook set is a hook.
struct TAnyValue {
  // Converts to whatever type a member has, so the count needs no knowledge of member types. The
  // compiler only checks that the conversion exists, which is why a declaration is enough and
  // nothing is missing at link time.
  template <class T>
  operator T() const;  // never defined: used unevaluated only
};

// Starts with no values and adds one placeholder per step until the braces no longer accept them.
// For an aggregate of three members, one, two and three placeholders compile and a fourth does
// not, so the result is 3. T must stay an aggregate: with a constructor of its own, the braces
// would call that constructor instead of filling members.
template <class T, class... Values>
constexpr std::size_t MemberCount() {
  // Asks whether T still accepts one more value than the pack holds. A member that is itself a
  // struct takes a single placeholder, because the placeholder converts to the whole struct, so it
  // counts as one.
  if constexpr (requires { T{Values{}..., TAnyValue{}}; }) {
    // Only the chosen branch is instantiated, so the recursion ends at the first count that fails.
    return MemberCount<T, Values..., TAnyValue>();
  } else {
    return sizeof...(Values);
  }
}

// True when the function holds a target, false for a default-constructed one. It does not call the
// hook, so it tells nothing about what the hook does. The cast is needed because the conversion to
// bool is explicit.
template <class F>
bool Installed(const std::function<F>& hook) {
  return static_cast<bool>(hook);
}
// The web pictures' caps are values with their defaults, always there.
bool Installed(const TFormatServices::TWebPictureCaps&) { return true; }
// Optional services answer through their own Present(). Overloading on the member's type lets one
// macro serve every kind of hook in the sets.
template <class F>
bool Installed(const TOptionalService<F>& hook) {
  return hook.Present();
}

// One row of the walk. The count comes from the struct's type and the list is written by hand, and
// comparing the two shows a hook that was forgotten.
struct THookSet {
  std::string name;
  std::size_t members;
  // Each pair is a member's name and whether it was installed when the row was built. It is a
  // snapshot, so a later installation does not change it.
  std::vector<std::pair<std::string, bool>> hooks;
};

// The name in the message is made from the member itself, so the two cannot drift apart:
// QM_HOOK(fonts, recentFonts) gives "recentFonts" and Installed(fonts.recentFonts). A member that
// is renamed or removed stops the build here. The set's name is not included, as it comes from the
// row.
#define QM_HOOK(set, member) {#member, Installed(set.member)}

// Reads the hooks as they stand at the call, so it must run after the installing is done. A new
// hook needs its own line in the row of its set, named once, since a repeated name would add to
// the row's size without covering another member.
std::vector<THookSet> HookSets() {
  const TFontFallbackServices& fonts = FontFallbackServices();
  const TFormatServices& formats = FormatServices();
  const TDocumentServices& documents = DocumentServices();
  const TShellServices& shell = ShellServices();
  const TFileListServices& fileLists = InstalledFileListServices();
  const TDispatcherServices& dispatcher = DispatcherServices();
  const TTypingServices& typing = TypingServices();
  const TInsertDeleteServices& insertDelete = InsertDeleteServices();
  const TFormattingServices& formatting = FormattingServices();
  const TUndoServices& undo = UndoServices();
  const TSelectionServices& selection = SelectionServices();
  const TAutocorrectServices& autocorrect = AutocorrectServices();
  const TSpellServices& spelling = SpellServices();
  const TSaveServices& saves = SaveServices();
  // This set is a member of the dispatcher object, while the sets above come from accessor
  // functions.
  const TDocDispatcherServices& documentList = DocDispatcher().services;
  // The type given to MemberCount must be that of the reference the row reads, or the list is
  // compared with another struct's count. The label is also the first half of the keys in
  // OptionalHooks.
  return {
      {"fonts", MemberCount<TFontFallbackServices>(), {QM_HOOK(fonts, recentFonts)}},
      {"formats",
       MemberCount<TFormatServices>(),
       {QM_HOOK(formats, settings), QM_HOOK(formats, shortenForStatus),
        QM_HOOK(formats, showTextConvDialog), QM_HOOK(formats, loadTemplate),
        QM_HOOK(formats, isInTemplatesFolder), QM_HOOK(formats, makeBookmarkName),
        QM_HOOK(formats, makeDecipher),
        QM_HOOK(formats, makeCipher), QM_HOOK(formats, insertPictureFile),
        QM_HOOK(formats, downloadFile), QM_HOOK(formats, webPictureCaps),
        QM_HOOK(formats, clipboardSourceAddress),
        QM_HOOK(formats, addRecentFile)}},
      {"documents",
       MemberCount<TDocumentServices>(),
       {QM_HOOK(documents, isDocumentOpen), QM_HOOK(documents, activeDocument),
        QM_HOOK(documents, documentsFolder), QM_HOOK(documents, templatesFolder),
        QM_HOOK(documents, allowEditingReadOnly), QM_HOOK(documents, authorName),
        QM_HOOK(documents, newTextEncoding)}},
      {"shell",
       MemberCount<TShellServices>(),
       {QM_HOOK(shell, configuredUserFolder), QM_HOOK(shell, recyclingTurnedOff),
        QM_HOOK(shell, activateOpenDocument), QM_HOOK(shell, openLinkedFilesInProgram),
        QM_HOOK(shell, openInProgram), QM_HOOK(shell, isDocumentFileName),
        QM_HOOK(shell, isPictureFileName), QM_HOOK(shell, copyTextToClipboard), QM_HOOK(shell, reportFileError)}},
      {"fileLists",
       MemberCount<TFileListServices>(),
       {QM_HOOK(fileLists, historyLength), QM_HOOK(fileLists, removeMissingEntries),
        QM_HOOK(fileLists, isRemovableDrive)}},
      {"dispatcher",
       MemberCount<TDispatcherServices>(),
       {QM_HOOK(dispatcher, forgetFastNavigationReturn), QM_HOOK(dispatcher, repaintAllWindows),
        QM_HOOK(dispatcher, updateTypingFormat), QM_HOOK(dispatcher, caretAllowed),
        QM_HOOK(dispatcher, currentTableOfContents),
        QM_HOOK(dispatcher, sectionOfEditedHeader)}},
      {"typing",
       MemberCount<TTypingServices>(),
       {QM_HOOK(typing, keyboardLanguage), QM_HOOK(typing, clipboardLanguage),
        QM_HOOK(typing, removeListFormat), QM_HOOK(typing, cancelInputMethod),
        QM_HOOK(typing, fastNavSlot), QM_HOOK(typing, writeDraggedText),
        QM_HOOK(typing, pasteDropped), QM_HOOK(typing, saveAnimationBackground),
        QM_HOOK(typing, drawAnimationFrame)}},
      {"insertDelete",
       MemberCount<TInsertDeleteServices>(),
       {QM_HOOK(insertDelete, normalizeTable), QM_HOOK(insertDelete, removeInvalidDropCaps),
        QM_HOOK(insertDelete, resetStoryParagraph), QM_HOOK(insertDelete, spacingRules),
        QM_HOOK(insertDelete, tableEditingAllowed)}},
      {"formatting",
       MemberCount<TFormattingServices>(),
       {QM_HOOK(formatting, wordAt), QM_HOOK(formatting, spellWordAt),
        QM_HOOK(formatting, listGallery), QM_HOOK(formatting, formatAutoList),
        QM_HOOK(formatting, formatTableRows)}},
      {"undo",
       MemberCount<TUndoServices>(),
       {QM_HOOK(undo, groupUndo), QM_HOOK(undo, isPageField), QM_HOOK(undo, updateFields),
        QM_HOOK(undo, updateUINow), QM_HOOK(undo, bringToFrontAtIdle),
        QM_HOOK(undo, endTypingAnimation), QM_HOOK(undo, restartSpellScan),
        QM_HOOK(undo, forgetEditPosition), QM_HOOK(undo, rememberEditPosition)}},
      {"selection",
       MemberCount<TSelectionServices>(),
       {QM_HOOK(selection, collapsedHeadingOf), QM_HOOK(selection, expandHeading),
        QM_HOOK(selection, collapsedRanges), QM_HOOK(selection, commitPendingSpelling),
        QM_HOOK(selection, rememberEditPosition), QM_HOOK(selection, captureSelectedWord),
        QM_HOOK(selection, clearFindMarks), QM_HOOK(selection, inputLanguage),
        QM_HOOK(selection, applyFormatBrush), QM_HOOK(selection, isSupportedFileExtension),
        QM_HOOK(selection, isSentenceException), QM_HOOK(selection, playSound),
        QM_HOOK(selection, showStatistics), QM_HOOK(selection, showProgress),
        QM_HOOK(selection, stepProgress), QM_HOOK(selection, hideProgress)}},
      {"autocorrect",
       MemberCount<TAutocorrectServices>(),
       {QM_HOOK(autocorrect, isCorrectlySpelt), QM_HOOK(autocorrect, capsLockOn),
        QM_HOOK(autocorrect, switchCapsLockOff), QM_HOOK(autocorrect, startAutoList),
        QM_HOOK(autocorrect, defaultTableFormat), QM_HOOK(autocorrect, horizontalLineProperties),
        QM_HOOK(autocorrect, enableOtherWindows), QM_HOOK(autocorrect, showSpecialSymbols)}},
      {"spelling",
       MemberCount<TSpellServices>(),
       {QM_HOOK(spelling, spellingOptions), QM_HOOK(spelling, settingsWritingAllowed),
        QM_HOOK(spelling, autocorrectExceptions), QM_HOOK(spelling, changedReplaceList),
        QM_HOOK(spelling, autocorrectLanguageFlags), QM_HOOK(spelling, expandLigatures),
        QM_HOOK(spelling, applyLigatures), QM_HOOK(spelling, replacedQuotes),
        QM_HOOK(spelling, adjustWordCase), QM_HOOK(spelling, editStringList),
        QM_HOOK(spelling, openDocuments), QM_HOOK(spelling, activeDocument),
        QM_HOOK(spelling, repaintActiveDocument), QM_HOOK(spelling, findWordForSpelling),
        QM_HOOK(spelling, spellScanNotStarted), QM_HOOK(spelling, loadVededOrarCache),
        QM_HOOK(spelling, systemDictionaryFolder)}},
      {"saves",
       MemberCount<TSaveServices>(),
       {QM_HOOK(saves, chooseSaveName), QM_HOOK(saves, askPasswordForSaving),
        QM_HOOK(saves, chooseTextEncoding), QM_HOOK(saves, backupSettings),
        QM_HOOK(saves, openDocumentOf), QM_HOOK(saves, defaultSaveFormat),
        QM_HOOK(saves, captionsChanged), QM_HOOK(saves, editDocProperties)}},
      {"documentList",
       MemberCount<TDocDispatcherServices>(),
       {QM_HOOK(documentList, settings), QM_HOOK(documentList, showWindow),
        QM_HOOK(documentList, addRecentFile), QM_HOOK(documentList, documentsChanged),
        QM_HOOK(documentList, openPicture), QM_HOOK(documentList, chooseTemplate),
        QM_HOOK(documentList, documentClosing), QM_HOOK(documentList, fastNavigationOn),
        QM_HOOK(documentList, mayClose)}},
  };
}

#undef QM_HOOK

// The hooks a started program may leave empty, and why.
const std::map<std::string, std::string>& OptionalHooks() {
  // Keys are the row label, a dot and the member name, matched exactly, so renaming a row or a
  // member means changing its key too. The test looks up keys only; the reason beside each is for
  // the reader. The map is built at the first call and lives on, so returning a reference is
  // sound.
  static const std::map<std::string, std::string> optional = {
      // Their default is the behaviour wanted.
      {"formats.shortenForStatus", "the status bar shows the whole path"},
      {"insertDelete.spacingRules", "the built-in lists are the smart-spacing rules"},
      {"spelling.systemDictionaryFolder", "/usr/share/hunspell/ is the system's folder"},
      {"formatting.wordAt", "a word is the run of word characters around the position"},
      {"selection.showStatistics", "the user interface's information box shows them"},
      {"shell.reportFileError", "the user interface's error box reports the file"},
      {"autocorrect.defaultTableFormat", "read from \"Default Table.rtf\" of the user data"},
      {"autocorrect.horizontalLineProperties", "the settings' horizontal-line look"},
      {"autocorrect.showSpecialSymbols", "the view option is set as the view command does"},
      {"documentList.chooseTemplate", "New from template runs the chooser itself"},
  };
  return optional;
}

// Checks both ways: a hook left empty must be on the optional list, and a hook on that list must
// be empty. The second half keeps the list from holding entries whose reason no longer applies.
TEST(ServicesWalkTest, TheStartedProgramLeavesNoHookAFeatureReadsEmpty) {
  // Declared first, so it is destroyed last and stays in place through the installing and the
  // whole walk.
  testing::TWithFreshProgramState fresh;
  {
    // The block ends the life of the moved-from object, so nothing below can use it by mistake.
    TProgramServices services;
    services.userInterface = std::make_unique<testing::TScriptedUserInterface>();
    AddScreenServices(services);
    // The move hands over what has been gathered, so anything added to services after this line
    // would not be installed.
    InstallProgramServices(std::move(services));
    InstallWindowedParts();
  }
  // Names are collected and checked after the loop, so one run reports every wrong hook instead of
  // stopping at the first.
  std::vector<std::string> unset;
  std::vector<std::string> optionalButSet;
  for (const THookSet& set : HookSets()) {
    // A set of four members with three named here fails as 3 against 4. EXPECT lets the walk go on
    // to the other sets.
    EXPECT_EQ(set.hooks.size(), set.members)
        << "the " << set.name << " set has a hook this walk does not name";
    for (const auto& [member, installed] : set.hooks) {
      const std::string name = set.name + "." + member;
      const bool optional = OptionalHooks().contains(name);
      // An empty "fonts.recentFonts" is reported, since it is not on the optional list, while an
      // empty "selection.showStatistics" passes.
      if (!installed && !optional) unset.push_back(name);
      // If "selection.showStatistics" were installed, it would land here, and the cure is to take
      // its entry off the optional list.
      if (installed && optional) optionalButSet.push_back(name);
    }
  }
  // Puts each name on an indented line of its own beneath the message's heading. It runs only when
  // a check fails, as the streamed text is not evaluated otherwise.
  const auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "\n  " + name;
    return text;
  };
  EXPECT_TRUE(unset.empty()) << "left empty:" << joined(unset);
  EXPECT_TRUE(optionalButSet.empty()) << "installed now, no longer optional:" << joined(optionalButSet);
}

}  // namespace
}  // namespace qm
