// A command context for tests: every fact the enabled rules read is a field
// the test sets, and every request is counted.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/CommandMenus.h"

namespace qm::testing {

// Answers the questions of command code from public fields and records its requests, so a test can
// set a situation, run a command and check what was asked for. Most queries return their field as
// it stands; tools and per-document figures are looked up, while shortcut texts and the case menu
// go on to the program's own functions. The recording methods only count or append, so the facts
// stay as the test left them. The scope class installs a context, sets up the command manager,
// lends the test the context by pointer and puts the earlier one back at its end.
class TScriptedCommandContext final : public ICommandContext {
 public:
  // ---- Facts ----
  TDoc* active = nullptr;
  std::vector<TDoc*> documents;
  // Set apart from `documents`: filling that list leaves this count at 0.
  int deletableDocuments = 0;
  bool mainWindowEnabled = true;
  bool customizingToolbars = false;
  bool projectOpen = false;
  int documentBarSelection = 0;
  bool writingDataStored = false;
  // Keyed by the document's address; a document without an entry has a writing time of 0.
  std::map<const TDoc*, std::int64_t> writingTimes;
  TOpenWindowsState windows;
  std::map<const TDoc*, int> windowStates;
  // One flag answers for whichever document is passed, as with the other facts whose query ignores
  // its document argument.
  bool printPreview = false;
  bool spotlight = false;
  bool splitView = false;
  bool selectionFullyVisible = true;
  TFullScreenState fullScreen;
  TBarsState bars;
  bool systemTheme = false;
  TDoc* daderuVavi = nullptr;
  bool daderuVaviHoldsContent = false;
  bool paletteHoldsFormats = false;
  bool paletteIsDefault = true;
  TPanelsState panels;
  TDocumentMapState documentMap;
  TFindState find;
  bool historyBack = false;
  bool historyForward = false;
  TSpellingState spelling;
  THeadingFoldState folds;
  std::int32_t pictureColors = 0;
  TRuleAnswer merge{false, 45};
  bool columnsDistributable = false;
  bool listSizeCanChange = false;
  bool clipboardManagerData = false;
  bool adjustSpacesOnDelete = false;
  TSideBySideView sideBySide;

  // ---- Requests ----
  int popupsHidden = 0;
  // Requested and run updates are counted apart: RequestUiUpdate never leads to UpdateUiNow here.
  int uiUpdatesRequested = 0;
  int uiUpdatesRun = 0;
  int toolbarRepaints = 0;
  std::vector<std::int32_t> sounds;
  // In call order, repeats included; the pointers are not owned.
  std::vector<TDoc*> closed;
  std::vector<int> barsSelected;
  std::vector<std::pair<TDoc*, std::int32_t>> panelRefreshes;

  TDoc* ActiveDocument() override { return active; }
  // Returns a copy, so a caller can loop over it while the test's list changes.
  std::vector<TDoc*> OpenDocuments() override { return documents; }
  int DeletableDocumentCount() override { return deletableDocuments; }
  bool MainWindowEnabled() override { return mainWindowEnabled; }
  bool CustomizeToolbarsOpen() override { return customizingToolbars; }
  bool DocumentProjectOpen() override { return projectOpen; }
  // A whole program: every tool is there but the ones listed missing.
  std::vector<TProgramTool> missingTools;
  // With `missingTools` empty the search ends at end(), so any tool is offered; listing one turns
  // the answer to false for that tool alone.
  bool Offers(TProgramTool tool) override {
    return std::find(missingTools.begin(), missingTools.end(), tool) == missingTools.end();
  }
  int DocumentBarSelectionCount() override { return documentBarSelection; }
  bool WritingDataStored() override { return writingDataStored; }
  std::int64_t WritingTime(const TDoc& document) override {
    // find() rather than operator[], so that asking about an unknown document adds no entry to the
    // map.
    const auto found = writingTimes.find(&document);
    return found == writingTimes.end() ? 0 : found->second;
  }
  TOpenWindowsState OpenWindows() override { return windows; }
  int WindowState(const TDoc& document) override {
    const auto found = windowStates.find(&document);
    return found == windowStates.end() ? 0 : found->second;
  }
  bool InPrintPreview(const TDoc&) override { return printPreview; }
  bool SpotlightOn(const TDoc&) override { return spotlight; }
  bool SplitViewOn(const TDoc&) override { return splitView; }
  bool SelectionFullyVisible(const TDoc&) override { return selectionFullyVisible; }
  TFullScreenState FullScreen() override { return fullScreen; }
  TBarsState Bars() override { return bars; }
  bool SystemReportsTheme() override { return systemTheme; }
  TDoc* DaderuVavi() override { return daderuVavi; }
  bool DaderuVaviHoldsContent() override { return daderuVaviHoldsContent; }
  bool FormatPaletteHoldsFormats() override { return paletteHoldsFormats; }
  bool FormatPaletteIsDefault() override { return paletteIsDefault; }
  TPanelsState Panels() override { return panels; }
  TDocumentMapState DocumentMap() override { return documentMap; }
  TFindState Find() override { return find; }
  bool HyperlinkHistoryBack(const TDoc&) override { return historyBack; }
  bool HyperlinkHistoryForward(const TDoc&) override { return historyForward; }
  TSpellingState Spelling() override { return spelling; }
  THeadingFoldState HeadingFolds(const TDoc&) override { return folds; }
  std::int32_t SelectedPictureColors(const TDoc&) override { return pictureColors; }
  TRuleAnswer CanMergeCells(const TDoc&) override { return merge; }
  bool ColumnsDistributable(const TDoc&) override { return columnsDistributable; }
  bool ListLabelSizeCanChange(const TDoc&, bool, bool) override { return listSizeCanChange; }
  bool ClipboardManagerHoldsData() override { return clipboardManagerData; }
  bool AdjustSpacesOnDelete() override { return adjustSpacesOnDelete; }
  TSideBySideView SideBySideView() override { return sideBySide; }
  // The keys of the program's hot-key manager, as the windows show them.
  std::string ShortcutText(std::int32_t command) override { return FirstHotKeyText(command); }
  // The windows' case menu.
  void ShowCaseMenu(TDoc& document) override { qm::ShowCaseMenu(document); }
  void HideTypingPopups() override { ++popupsHidden; }
  void RequestUiUpdate() override { ++uiUpdatesRequested; }
  void UpdateUiNow() override { ++uiUpdatesRun; }
  void RepaintToolbars() override { ++toolbarRepaints; }
  void PlaySoundEvent(std::int32_t event) override { sounds.push_back(event); }
  // Only notes the address: the document stays alive and remains in `documents` and `active` until
  // the test changes them.
  void CloseDocument(TDoc& document) override { closed.push_back(&document); }
  void SelectBarForCustomizing(int bar) override { barsSelected.push_back(bar); }
  void RefreshPanelsAfterCommand(TDoc& document, std::int32_t command) override {
    panelRefreshes.emplace_back(&document, command);
  }
};

// Installs a scripted context and a fresh command manager for a scope, and
// restores the previous context afterwards.
class TScriptedCommandContextScope {
 public:
  TScriptedCommandContextScope() {
    auto context = std::make_unique<TScriptedCommandContext>();
    // Taken before the move below, which leaves `context` null.
    context_ = context.get();
    previous_ = SetCommandContext(std::move(context));
    // Runs after the scripted context is in place, so whatever the set-up asks of the context is
    // answered by the script's defaults.
    InitCommandManager();
  }
  ~TScriptedCommandContextScope() {
    // Set up anew while the scripted context is still installed; only then does the previous one
    // return.
    InitCommandManager();
    SetCommandContext(std::move(previous_));
  }
  // Two copies would each put the previous context back; declaring these also rules out moves.
  TScriptedCommandContextScope(const TScriptedCommandContextScope&) = delete;
  TScriptedCommandContextScope& operator=(const TScriptedCommandContextScope&) = delete;
  TScriptedCommandContext& operator*() { return *context_; }
  TScriptedCommandContext* operator->() { return context_; }

 private:
  // Not owned: ownership went to SetCommandContext, so this is good only while that context stays
  // installed.
  TScriptedCommandContext* context_;
  // Keeps the displaced context alive during the scope; nested scopes must therefore end in
  // reverse order.
  std::unique_ptr<ICommandContext> previous_;
};

}  // namespace qm::testing
