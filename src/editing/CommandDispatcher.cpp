// The editing command dispatcher: the command table, the installed workers,
// and the run of one command with its undo operation, update, commit and
// follow-up steps.
#include "editing/CommandDispatcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/FormattingWorkers.h"
#include "editing/IndexBuilder.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"

namespace qm {
namespace {

using enum TKindRule;

// Short names keep each table row on one line. RunWorker turns the first note into kFlagInserting
// for the length of the worker, and the second into an update that does not scroll to the caret.
constexpr std::uint8_t kIns = kNoteInserting;
constexpr std::uint8_t kView = kNoteKeepsView;

// A row's position is its command number, so a new command goes in at its own index and never
// simply at a convenient place. The text is used in the error for a command without a worker. The
// number is the undo kind for kFixed rows; the other rules work the kind out from the arguments,
// and kOverrideOnly rows rely on the caller setting KindOverride.
constexpr std::array<TDocCommandEntry, kDocCommandCount> kCommands{{
    {dcPageSettings, "dcPageSettings", 1, kFixed, kView},
    {dcFormatPars, "dcFormatPars", 5, kFixed, 0},
    {dcFormatFont, "dcFormatFont", 9, kFixed, 0},
    {dcScaleFont, "dcScaleFont", 9, kFixed, 0},
    {dcFormatBrush, "dcFormatBrush", 10, kFixed, 0},
    {dcShrinkPageCount, "dcShrinkPageCount", 4, kFixed, kView},
    {dcFormatTabs, "dcFormatTabs", 6, kFixed, 0},
    {dcResetToStyle, "dcResetToStyle", 5, kFontOrPar, 0},
    {dcLists, "dcLists", 5, kListsOrPar, 0},
    {dcApplyStyle, "dcApplyStyle", 7, kFixed, 0},
    {dcDocumentStyles, "dcDocumentStyles", 7, kStyleList, 0},
    {dcUpdateStyle, "dcUpdateStyle", 27, kFixed, kView},
    {dcInsertText, "dcInsertText", 15, kFixed, kIns},
    {dcTypeText, "dcTypeText", 15, kFixed, kIns},
    {dcPaste, "dcPaste", 13, kFixed, kIns},
    {dcPasteClippyBank, "dcPasteClippyBank", 13, kFixed, kIns},
    {dcDeleteRange, "dcDeleteRange", 20, kFixed, kIns},
    {dcReplaceText, "dcReplaceText", 15, kFixed, kIns},
    {dcDropFragment, "dcDropFragment", 13, kFixed, kIns},
    {dcJoinPars, "dcJoinPars", 24, kFixed, kIns},
    {dcSplitPars, "dcSplitPars", 25, kFixed, kIns},
    {dcSortPars, "dcSortPars", 26, kFixed, 0},
    {dcMovePars, "dcMovePars", 58, kFixed, 0},
    {dcConvertText, "dcConvertText", 28, kConvertText, 0},
    {dcDefaultLanguage, "dcDefaultLanguage", 39, kFixed, 0},
    {dcAutoCorrectTyped, "dcAutoCorrectTyped", 40, kFixed, 0},
    {dcAutoCorrectWord, "dcAutoCorrectWord", 40, kFixed, 0},
    {dcFormatSections, "dcFormatSections", 41, kFixed, 0},
    {dcInsertBookmark, "dcInsertBookmark", 42, kFixed, 0},
    {dcRemoveBookmark, "dcRemoveBookmark", 42, kFixed, 0},
    {dcMarkIndexEntry, "dcMarkIndexEntry", 63, kFixed, 0},
    {dcMarkAllIndexEntries, "dcMarkAllIndexEntries", 63, kFixed, 0},
    {dcEditField, "dcEditField", 0, kOverrideOnly, 0},
    {dcRemoveHyperlink, "dcRemoveHyperlink", 43, kFixed, 0},
    {dcDeactivateHyperlinks, "dcDeactivateHyperlinks", 44, kFixed, 0},
    {dcSetHyperlink, "dcSetHyperlink", 43, kFixed, 0},
    {dcFormatHyperlinks, "dcFormatHyperlinks", 43, kFixed, 0},
    {dcTableOfContents, "dcTableOfContents", 45, kFixed, kIns},
    {dcRemoveFields, "dcRemoveFields", 47, kFixed, 0},
    {dcInsertFieldAtCaret, "dcInsertFieldAtCaret", 46, kFixed, kIns},
    {dcInsertField, "dcInsertField", 46, kFixed, kIns},
    {dcUpdateFields, "dcUpdateFields", 48, kFixed, 0},
    {dcDeleteFields, "dcDeleteFields", 47, kFixed, 0},
    {dcSectionBreak, "dcSectionBreak", 49, kFixed, 0},
    {dcSameAsPrevious, "dcSameAsPrevious", 51, kFixed, 0},
    {dcAssignSection, "dcAssignSection", 41, kFixed, 0},
    {dcInsertSymbol, "dcInsertSymbol", 16, kFixed, kIns},
    {dcPageNumbers, "dcPageNumbers", 52, kFixed, 0},
    {dcEnvelope, "dcEnvelope", 53, kFixed, kIns},
    {dcHyphenationOptions, "dcHyphenationOptions", 56, kFixed, 0},
    {dcFieldProperties, "dcFieldProperties", 48, kFixed, 0},
    {dcApplyList, "dcApplyList", 57, kFixed, 0},
    {dcRemoveListFormat, "dcRemoveListFormat", 57, kFixed, 0},
    {dcRemoveList, "dcRemoveList", 57, kFixed, 0},
    {dcApplyListCopy, "dcApplyListCopy", 57, kFixed, 0},
    {dcListNumbersToText, "dcListNumbersToText", 57, kFixed, 0},
    {dcFormatPictures, "dcFormatPictures", 35, kFixed, 0},
    {dcListLevel, "dcListLevel", 57, kFixed, 0},
    {dcFormatAutoList, "dcFormatAutoList", 57, kFixed, 0},
    {dcInsertNote, "dcInsertNote", 59, kFixed, kIns},
    {dcConvertNotes, "dcConvertNotes", 59, kFixed, 0},
    {dcInsertTable, "dcInsertTable", 61, kFixed, kIns},
    {dcTabToNextCell, "dcTabToNextCell", 61, kFixed, 0},
    {dcFormatTableRows, "dcFormatTableRows", 61, kFixed, 0},
    {dcMergeCells, "dcMergeCells", 61, kFixed, kIns},
    {dcSplitCells, "dcSplitCells", 61, kFixed, kIns},
    {dcSplitTable, "dcSplitTable", 61, kFixed, kIns},
    {dcDeleteCells, "dcDeleteCells", 61, kFixed, kIns},
    {dcDistributeRows, "dcDistributeRows", 61, kFixed, 0},
    {dcDistributeColumns, "dcDistributeColumns", 61, kFixed, 0},
    {dcInsertTableRow, "dcInsertTableRow", 61, kFixed, kIns},
    {dcInsertRowsAbove, "dcInsertRowsAbove", 61, kFixed, kIns},
    {dcInsertRowsBelow, "dcInsertRowsBelow", 61, kFixed, kIns},
    {dcInsertColumnsLeft, "dcInsertColumnsLeft", 61, kFixed, kIns},
    {dcInsertColumnsRight, "dcInsertColumnsRight", 61, kFixed, kIns},
    {dcInsertCells, "dcInsertCells", 61, kFixed, kIns},
    {dcMatchTableToPrevious, "dcMatchTableToPrevious", 40, kFixed, 0},
    {dcTableToText, "dcTableToText", 61, kFixed, kIns},
    {dcTextToTable, "dcTextToTable", 61, kFixed, kIns},
    {dcDocumentProperties, "dcDocumentProperties", 62, kFixed, 0},
    {dcIndex, "dcIndex", 63, kFixed, 0},
    {dcLockSelection, "dcLockSelection", 64, kFixed, 0},
    {dcNoteSeparator, "dcNoteSeparator", 41, kFixed, 0},
    {dcBeginOvertypeMulti, "dcBeginOvertypeMulti", 0, kOverrideOnly, 0},
    {dcFastNavMark, "dcFastNavMark", 0, kOverrideOnly, 0},
    {dcFormatShapes, "dcFormatShapes", 35, kFixed, 0},
    {dcDropCaps, "dcDropCaps", 67, kFixed, 0},
    {dcSortTableRows, "dcSortTableRows", 61, kFixed, 0},
}};

// Evaluated at compile time: RunWorker picks the row by index without a search, so two swapped
// rows would give a command the kind and notes of another. The assertion below stops the build
// instead.
constexpr bool TableIsInCommandOrder() {
  for (int i = 0; i < kDocCommandCount; ++i) {
    if (kCommands[static_cast<std::size_t>(i)].command != i) return false;
  }
  return true;
}
static_assert(TableIsInCommandOrder(), "the command table is indexed by command number");

// A null worker marks a command that cannot run yet. The list test is optional and is consulted
// only for rows with the kStyleList rule.
struct TInstalledWorker {
  TCommandWorker worker = nullptr;
  TCommandListTest listTest = nullptr;
};

// A type of its own, because the program state hands out its parts by type.
struct TInstalledWorkers {
  std::array<TInstalledWorker, kDocCommandCount> workers{};
};

std::array<TInstalledWorker, kDocCommandCount>& Workers() {
  return ProgramState().Part<TInstalledWorkers>().workers;
}

// Write access stays inside this file; callers outside get the const view from DispatcherServices
// or replace the whole set at once.
TDispatcherServices& MutableDispatcherServices() {
  return ProgramState().Part<TDispatcherServices>();
}

// What the dispatcher keeps while commands run, nested ones included.
struct TRunningCommands {
  // The document the innermost paste command is pasting into.
  TDoc* pasteTarget = nullptr;
  // Drag and drop or a Daderu Vavi transfer moves text through a temporary document.
  bool internalTransfer = false;
  // The field the running worker of command 40 reported.
  TField* insertedField = nullptr;
  // The place a delete command without positions points both ends at.
  TDocPos emptyPosition{};
  // Rebuilds of an index whose pages moved under it, run after the first.
  int indexRebuilds = 0;
};

// An index changes the pages of the entries after it, so it is built again
// until its pages settle; a layout that never settles (an entry pushed back
// and forth across a page break) must not rebuild for ever.
constexpr int kMaxIndexRebuilds = 3;

// One instance serves all nesting levels, so a run that changes a member has to put the outer
// value back, as RunWorker does for pasteTarget and insertedField.
TRunningCommands& Running() { return ProgramState().Part<TRunningCommands>(); }

// Only the low byte of argument b decides where a rule looks at it. For dcLists a b of 6 or 7
// gives 57 and everything else 5; for dcConvertText a b of 2 gives 28 + 2 = 30. The result is
// provisional, since a kind override still wins at commit.
std::uint8_t KindOfCommand(const TDocCommandEntry& entry, const TInstalledWorker& installed,
                           const TCommandArgs& args) {
  switch (entry.kindRule) {
    case kFixed:
      return entry.kind;
    case kFontOrPar:
      return LowByte(args.b) != 0 ? 9 : 5;
    case kListsOrPar:
      return LowByte(args.b) == 6 || LowByte(args.b) == 7 ? 57 : 5;
    case kStyleList:
      // Without an installed list test the command counts as a single style, kind 7.
      return installed.listTest && installed.listTest(args) ? 8 : 7;
    case kConvertText:
      return static_cast<std::uint8_t>(28 + LowByte(args.b));
    case kOverrideOnly:
      return 0;
  }
  return entry.kind;
}

// Does nothing for a document without a window.
void RecreateCaret(TDoc& document) {
  if (IDocWindow* window = WindowOf(document)) window->UpdateCaret();
}

bool CaretAllowed(TDoc& document) {
  if (!WindowOf(document)) return false;
  // When no service answers, the caret is allowed.
  return MutableDispatcherServices().caretAllowed.Call(document).value_or(true);
}

TMsgResult AskOptional(int id, TUiText text) {
  return UserInterface().OptionalMessage(id, UiText(text), TMsgKind::kConfirmation,
                                         kBtnYes | kBtnNo);
}

// Optional-message ids of the dispatcher's questions.
constexpr int kDuplicatesQuestionId = 36;
constexpr int kTocBookmarksQuestionId = 12;

// After sorting: offers to select the paragraphs that repeat the text of the
// one before them.
void OfferDuplicateSelection(TDoc& doc, std::int32_t first, std::int32_t last) {
  // The bounds come from the sort command's arguments, so they are cut to existing paragraphs.
  // With 5 paragraphs, -1 to 10 becomes 0 to 4, and the loop compares paragraphs 1 to 4 with their
  // predecessors. In an empty document last becomes -1 and nothing is compared.
  first = std::max(first, 0);
  last = std::min(last, doc.ParCount() - 1);
  std::vector<std::int32_t> duplicates;
  for (std::int32_t p = first + 1; p <= last; ++p) {
    const TParText previous = doc.Par(p - 1).GetText();
    const TParText current = doc.Par(p).GetText();
    // Comparing neighbours is enough because equal texts stand together after sorting. If
    // paragraphs 3, 4 and 5 are equal, 4 and 5 are collected and 3 stays out, so deleting the
    // selection would keep one copy.
    if (current.View() == previous.View()) duplicates.push_back(p);
  }
  if (duplicates.empty()) return;
  if (AskOptional(kDuplicatesQuestionId, kTxtSelectDuplicateParagraphs) != kResultYes) return;
  SetCaret(doc, MakePos(duplicates.front(), 0), kCaretCollapseSelection);
  // Emptied so that the selection ends up holding the duplicates and nothing else.
  doc.Selection.SetCount(0);
  for (std::int32_t p : duplicates) {
    TDocRange range;
    MakeParRange(range, p, 0, doc.Par(p).length);
    doc.Selection.Insert(doc.Selection.Count(), range);
  }
  doc.Selection.Normalize();
  // The command's edit bracket is already closed when this runs, so no later update reports the
  // new selection; it has to be announced and painted here.
  SelectionChanged(doc);
  doc.NotifyStateChanged();
  Repaint(doc);
}

// The innermost field of the type whose range holds the position.
TField* FieldOfTypeAround(TDoc& doc, std::uint8_t type, const TDocPos& position) {
  TField* found = nullptr;
  for (const auto& field : doc.Fields) {
    if (field->kind != kFieldField || field->fieldType != type) continue;
    // Both ends count as inside, so a position exactly at the field's end still finds it.
    if (ComparePos(field->start, position) > 0 || ComparePos(position, field->end) > 0) continue;
    // Among fields that all hold the position, the one starting last is the innermost. With fields
    // at 10 to 50 and 20 to 30, position 25 yields the second.
    if (!found || ComparePos(field->start, found->start) > 0) found = field.get();
  }
  return found;
}

// The last field of the type that starts inside the range.
TField* LastFieldOfTypeIn(TDoc& doc, std::uint8_t type, const TDocRange& range) {
  TField* found = nullptr;
  for (const auto& field : doc.Fields) {
    if (field->kind != kFieldField || field->fieldType != type) continue;
    // Only the start is tested, with both ends of the range included; a field may reach beyond the
    // range and still count.
    if (ComparePos(field->start, range.start) < 0 || ComparePos(range.end, field->start) < 0)
      continue;
    if (!found || ComparePos(field->start, found->start) > 0) found = field.get();
  }
  return found;
}

const TField* BookmarkNamed(TDoc& doc, std::u16string_view name) { return FindBookmark(doc, name); }

TFieldTypeSet FieldTypes(std::initializer_list<std::uint8_t> types) {
  TFieldTypeSet set;
  for (std::uint8_t type : types) set.set(type);
  return set;
}

// Runs command 41 over the range for the field types, named by `kind` and
// linked to the step before it.
void UpdateFieldsLinked(TDoc& doc, std::uint8_t kind, TDocRange range, TFieldTypeSet types) {
  // Set directly before the command, because the override applies to the next operation committed,
  // whichever that is.
  doc.KindOverride = kind;
  // The range and the types are by-value parameters, so the addresses handed over stay valid until
  // the nested command returns.
  PerformCommand(doc, dcUpdateFields, nullptr, PointerArg(&range), PointerArg(&types));
  LinkNestedOperation(doc);
}

// The bookmarks that a table of contents about to be removed leads to: the
// targets of its internal links and a bookmark starting where it starts.
std::vector<std::u16string> CollectTocBookmarks(TDoc& doc) {
  // An empty result, also when there is no current table of contents, means that no question is
  // asked after the command.
  std::vector<std::u16string> names;
  const TField* contents =
      MutableDispatcherServices().currentTableOfContents.Call(doc).value_or(nullptr);
  if (!contents) return names;
  doc.SetFlag(kFlagFieldListDirty, true);
  // The comparisons below rely on positions, so the places are brought up to date before the range
  // is read.
  RefreshObjectPlaces(doc);
  const TDocRange range = contents->Range();
  for (auto field = doc.Fields.rbegin(); field != doc.Fields.rend(); ++field) {
    const TField& f = **field;
    if (f.kind == kFieldField && f.fieldType == kFieldTypeHyperlink &&
        ComparePos(f.start, range.start) >= 0 && ComparePos(f.start, range.end) <= 0) {
      const THyperlinkParts link = ParseHyperlinkField(f.text);
      // A link with an address leads out of the document and is passed over; a location counts
      // only if a bookmark of that name still exists.
      if (link.address.empty() && !link.location.empty() && BookmarkNamed(doc, link.location)) {
        names.push_back(link.location);
      }
    } else if (f.kind == kFieldBookmark && ComparePos(f.start, range.start) == 0) {
      names.push_back(f.text);
    }
  }
  return names;
}

// While a command runs, a message box takes the caret from the document's
// window; the command re-creates it at its end. The service in place is
// wrapped for the duration of the command and given back after it.
class TCaretTakingUserInterface final : public TForwardingUserInterface {
 public:
  // Takes ownership of the wrapped service but only refers to the document, which must outlive the
  // wrapper.
  TCaretTakingUserInterface(TDoc& document, std::unique_ptr<IUserInterface> inner)
      : TForwardingUserInterface(std::move(inner)), doc_(document) {}

  TMsgResult MessageBox(const std::string& text, TMsgKind kind, std::uint32_t buttons,
                        std::uint32_t defaultButton) override {
    TakeCaret();
    return TForwardingUserInterface::MessageBox(text, kind, buttons, defaultButton);
  }
  TMsgResult OptionalMessage(int id, const std::string& text, TMsgKind kind,
                             std::uint32_t buttons) override {
    TakeCaret();
    return TForwardingUserInterface::OptionalMessage(id, text, kind, buttons);
  }
  bool PromptPassword(const std::u16string& fileName, int attempt,
                      TSecretBytes& password) override {
    TakeCaret();
    return TForwardingUserInterface::PromptPassword(fileName, attempt, password);
  }
  bool BrowseForFolder(const std::u16string& title, std::u16string& folder) override {
    TakeCaret();
    return TForwardingUserInterface::BrowseForFolder(title, folder);
  }

 private:
  // Only notes the loss; FinishAfterCommit acts on it. Outside a running command nothing is
  // marked, so a question asked after the command has ended does not set the flag.
  void TakeCaret() {
    if (doc_.Flag(kFlagCommandRunning)) doc_.SetFlag(kFlagCaretLost, true);
  }

  TDoc& doc_;
};

// Lives as long as TCommandRun::Execute, on failure too. Nested commands stack their wrappers,
// each watch taking off only its own.
class TMessageBoxWatch {
 public:
  explicit TMessageBoxWatch(TDoc& document) {
    // Setting null hands back the service in place, which the wrapper then owns; until the next
    // SetUserInterface no service is installed.
    auto wrapper = std::make_unique<TCaretTakingUserInterface>(document, SetUserInterface(nullptr));
    wrapper_ = wrapper.get();
    SetUserInterface(std::move(wrapper));
  }
  ~TMessageBoxWatch() {
    // The installed service must be taken out to be compared. If it is our wrapper, the inner
    // service goes back in and the wrapper dies with the local pointer at the end of this
    // destructor.
    std::unique_ptr<IUserInterface> installed = SetUserInterface(nullptr);
    if (installed.get() == wrapper_) {
      SetUserInterface(wrapper_->TakeInner());
    } else {
      SetUserInterface(std::move(installed));  // replaced meanwhile: left as it is
    }
  }
  // A copy would try to restore the same service a second time.
  TMessageBoxWatch(const TMessageBoxWatch&) = delete;
  TMessageBoxWatch& operator=(const TMessageBoxWatch&) = delete;

 private:
  TCaretTakingUserInterface* wrapper_ = nullptr;
};

// One run of PerformCommand.
class TCommandRun {
 public:
  TCommandRun(TDoc& document, TDocCommand command, const TCommandArgs& args)
      : doc_(document), command_(command), args_(args) {}

  // Opens the edit bracket, notes the state Abandon needs for a rollback, runs the worker with its
  // commit, and then does the follow-ups. The message box watch is declared first, so it is
  // removed last and also covers the follow-up questions. FinishAfterCommit stands outside the try
  // block: by then the change is committed and is not rolled back.
  void Execute() {
    const TMessageBoxWatch messageBoxes(doc_);
    doc_.BeginEdit();
    // These three values are read before StartCommand and the worker touch anything; Abandon
    // compares against them to see which flags to pop and whether something was committed in
    // between.
    flagDepth_ = doc_.FlagStackDepth();
    undoIdBefore_ = doc_.LastOperationId();
    undoIndexBefore_ = doc_.UndoIndex;
    try {
      RunWorkerInOperation();
    } catch (...) {
      Abandon();
      throw;
    }
    FinishAfterCommit();
  }

 private:
  // Resets what an earlier command left behind, so that the flags read at the end speak of this
  // command alone.
  void StartCommand() {
    doc_.SetFlag(kFlagCommandRunning, true);
    doc_.SetFlag(kFlagRepaintSuspended, true);
    doc_.SetFlag(kFlagLastCommandRecorded, false);
    doc_.SetFlag(kFlagCaretLost, false);
    if (!doc_.Flag(kFlagBuildingMarginSelection)) doc_.SetFlag(kFlagMarginSelectionMark, false);
    // Text moved by an internal transfer leaves the fast navigation return in place.
    if (!Running().internalTransfer) MutableDispatcherServices().forgetFastNavigationReturn.Call();
  }

  void RunWorkerInOperation() {
    StartCommand();
    // The run owns the operation while the document lists it as open; it has to be closed before
    // its changes are judged and committed.
    operation_ = doc_.BeginOperation(kOpGeneric);
    // A number outside the table runs no worker but still passes through the whole bracket, as a
    // command that changed nothing.
    if (command_ < kDocCommandCount) RunWorker();
    doc_.EndOperation();
    doc_.SetFlag(kFlagInserting, false);
    // The places range objects keep of their marks: the update after the
    // operation refreshes them too, but a command that changed nothing may
    // still have moved marks and put them back.
    RefreshObjectPlaces(doc_);
    // A paint request turned away while the command ran would otherwise be lost, so the windows
    // are painted afresh.
    if (doc_.Flag(kFlagPaintRefused)) {
      MutableDispatcherServices().repaintAllWindows.Call(doc_);
    }
    const bool changed = operation_->Changed();
    doc_.SetFlag(kFlagLastCommandRecorded, changed);
    if (changed && doc_.ForEditing()) {
      UpdateAndCommit();
      FollowUpsOfChange();
      // Nested commands among the follow-ups reset this flag to their own outcome; it is set again
      // so that whoever called this command sees that it was recorded.
      doc_.SetFlag(kFlagLastCommandRecorded, true);
    } else {
      // No history: a change of a document without a window only brings its
      // caret and selection to where the worker left them.
      if (changed) doc_.UpdateAfterOperation();
      doc_.MainPostActions.Reset();
      operation_.reset();
    }
  }

  void RunWorker() {
    const TDocCommandEntry& entry = kCommands[command_];
    const TInstalledWorker& installed = Workers()[command_];
    // The exception ends in Abandon, which closes the still empty operation.
    if (!installed.worker) {
      throw EInternalError("editing command " + std::to_string(command_) + " (" +
                           std::string(entry.member) + ") is not built");
    }
    operation_->Kind = KindOfCommand(entry, installed, args_);
    // Read later by UpdateAndCommit, which then keeps the view from following the caret.
    if (entry.notes & kNoteKeepsView) scrollAfter_ = false;
    if (entry.notes & kNoteInserting) doc_.SetFlag(kFlagInserting, true);

    if (command_ == dcIndex) CollectIndexEntriesBefore();
    // Measured before the switch pushes flags. Together with pushed it gives the depth the worker
    // must return at: with 3 flags before and one pushed for dcDeleteRange, it has to be 4.
    const int depthBefore = doc_.FlagStackDepth();
    int pushed = 0;
    TRunningCommands& running = Running();
    TDoc* const savedPasteTarget = running.pasteTarget;
    // The outer value is put aside and cleared, so a field reported to an enclosing command is not
    // taken for one inserted by this worker.
    TField* const outerInsertedField = std::exchange(running.insertedField, nullptr);
    switch (command_) {
      case dcInsertText:
      case dcTypeText:
        MutableDispatcherServices().updateTypingFormat.Call(doc_);
        break;
      case dcPaste:
        running.pasteTarget = &doc_;
        break;
      case dcPasteClippyBank:
        doc_.PushFlag(kFlagClippyBankPasting);
        ++pushed;
        break;
      case dcDeleteRange:
        if (!doc_.SelectedShapes.empty()) CompletePagination(doc_);
        doc_.PushFlag(kFlagEmptyWholeCells);
        ++pushed;
        // Zero in a means that the caller gave no positions. Both ends then point at one default
        // position kept in the program state; b is overwritten as well, whatever it held.
        if (args_.a == 0) {
          running.emptyPosition = TDocPos{};
          args_.a = args_.b = PointerArg(&running.emptyPosition);
        }
        break;
      case dcConvertText:
        // Lifts the suspension StartCommand set, so this worker runs with repainting allowed.
        doc_.SetFlag(kFlagRepaintSuspended, false);
        break;
      case dcInsertSymbol:
        // Copied before the insertion, since the format is applied only after the commit, when the
        // view's typing format may be another one.
        symbolFormat_ = ViewOf(doc_).TypingFormat;
        break;
      case dcRemoveFields:
        // Has to happen before the worker removes the table of contents, as its links are the
        // source of the names. The question follows once the command is done.
        tocBookmarks_ = CollectTocBookmarks(doc_);
        break;
      default:
        break;
    }
    result_ = installed.worker(doc_, args_);
    // The outer target returns, so an enclosing paste goes on with its own document. If the worker
    // throws, this line is skipped and Abandon clears the target instead.
    running.pasteTarget = savedPasteTarget;
    newField_ = std::exchange(running.insertedField, outerInsertedField);
    // Checked before popping: with a surplus flag on the stack, PopFlags would remove the worker's
    // flag and leave ours set.
    Check(doc_.FlagStackDepth() == depthBefore + pushed, "a worker left state flags pushed");
    doc_.PopFlags(pushed);
  }

  void UpdateAndCommit() {
    operation_->SaveEditFieldAfter();
    // This push and the next one belong to PopFlags(2) below. If the update throws, Abandon pops
    // them by comparing depths.
    doc_.PushFlagOr(kFlagNoScrollToCaret, !scrollAfter_);
    // Our repaint only asks the window to invalidate, which is safe while the
    // command runs; it is the window's painting that waits for the command.
    doc_.PushFlagOff(kFlagRepaintSuspended);
    doc_.UpdateAfterOperation();
    doc_.PopFlags(2);
    // The kind override replaces the operation's kind as it is committed.
    doc_.CommitOperation(std::move(operation_));
    doc_.SetFlag(kFlagUnchangedSinceCaretPlaced, false);
  }

  // Runs only after a recorded change and after its commit, so each nested command gets an
  // operation of its own that can be linked to the committed one.
  void FollowUpsOfChange() {
    switch (command_) {
      case dcFormatFont:
      case dcDefaultLanguage:
        UndoServices().restartSpellScan.Call(doc_);
        break;
      case dcSplitCells:
        doc_.KindOverride = 61;
        // Linked to the split just committed, so the two steps stay together in the history.
        PerformCommand(doc_, dcDistributeRows);
        LinkNestedOperation(doc_);
        break;
      case dcInsertSymbol:
        GiveSymbolTheTypingFormat();
        break;
      case dcTableOfContents:
        UpdatePageReferencesOfContents();
        break;
      case dcInsertField:
        UpdateInsertedField();
        break;
      case dcPageNumbers:
        UpdatePageFieldsOfSection();
        break;
      default:
        break;
    }
  }

  // A new table of contents shows page numbers through page references:
  // they are updated once the pages reach the last heading they refer to.
  void UpdatePageReferencesOfContents() {
    TDocPos before = doc_.Caret;
    // One step to the left moves a caret standing just behind the contents into them: offset 12
    // becomes 11. At offset 0 it stays, and a field ending there is still found.
    before.offset = std::max(before.offset - 1, 0);
    const TField* contents = FieldOfTypeAround(doc_, kFieldTypeTOC, before);
    if (!contents) return;
    const TDocRange range = contents->Range();
    const TField* reference = LastFieldOfTypeIn(doc_, kFieldTypePageRef, range);
    if (!reference) return;
    const std::vector<std::u16string> arguments = SplitFieldCodeArgs(reference->text);
    const TField* bookmark = arguments.empty() ? nullptr : BookmarkNamed(doc_, arguments.front());
    // Only the last reference is followed, and only if its first argument names an existing
    // bookmark. Without one the references are updated with the pages as they stand.
    if (bookmark) PaginateThroughPar(doc_, bookmark->start.paragraph);
    UpdateFieldsLinked(doc_, 45, range, FieldTypes({kFieldTypePageRef}));
  }

  // Works only if the worker called ReportInsertedField. The pointer is used again after the
  // update, so the field object must survive it.
  void UpdateInsertedField() {
    if (!newField_) return;
    TField& field = *newField_;
    UpdateFieldsLinked(doc_, 46, field.Range(), FieldTypes({field.fieldType}));
    // The update may change the length of the field, so its end is refreshed before it is read.
    RefreshObjectPlaces(doc_);
    // The newest history step, be it the update or the insertion, records the same caret place
    // that is set below.
    if (!doc_.UndoList.empty()) doc_.UndoList.back()->CaretAfter = field.end;
    SetCaret(doc_, field.end, 0);
  }

  // Page numbers: the page fields of the section they went to are updated.
  void UpdatePageFieldsOfSection() {
    // Page numbers put into a header belong to the section of that header; otherwise the first
    // selected range decides, and without a selection the caret.
    TSection* section =
        MutableDispatcherServices().sectionOfEditedHeader.Call(doc_).value_or(nullptr);
    if (!section) {
      const std::int32_t paragraph =
          HasSelection(doc_) ? doc_.Selection.Range(0).start.paragraph : doc_.Caret.paragraph;
      section = &doc_.SectionOfPar(std::clamp(paragraph, 0, doc_.ParCount() - 1));
    }
    // Must come before firstPar and lastPar are read, since the worker may have moved the
    // section's bounds.
    doc_.UpdateSectionBounds();
    const std::int32_t last = section->lastPar;
    // The range ends one place before the end of the last paragraph: length 8 gives offset 7, and
    // length 0 stays at 0.
    const TDocRange range{MakePos(section->firstPar, 0),
                          MakePos(last, std::max(doc_.Par(last).length - 1, 0))};
    UpdateFieldsLinked(doc_, 52, range, FieldTypes({kFieldTypePage, kFieldTypePageRef}));
  }

  // The inserted symbol takes the typing format it was inserted with, as a
  // linked step; a bare caret must not widen the formatting to its word.
  void GiveSymbolTheTypingFormat() {
    // Has to stay a named local: it holds until the function returns and so covers the nested
    // command.
    const TCaretFormattingOnly caretOnly;
    // The step takes the kind of dcInsertSymbol instead of kind 9, which dcFormatFont would have.
    doc_.KindOverride = 16;
    PerformCommand(doc_, dcFormatFont, &doc_.Selection, 0, PointerArg(&symbolFormat_), 0);
    LinkNestedOperation(doc_);
  }

  void FinishAfterCommit() {
    // The bracket and the flags are cleared before the follow-ups, which repaint, ask questions
    // and start commands of their own.
    doc_.EndEdit();
    doc_.SetFlag(kFlagCommandRunning, false);
    doc_.SetFlag(kFlagPaintRefused, false);
    doc_.SetFlag(kFlagRepaintSuspended, false);
    FollowUpsOfEveryCommand();
    if (doc_.Flag(kFlagCaretLost) && CaretAllowed(doc_)) RecreateCaret(doc_);
  }

  // Runs even when nothing was changed or recorded, so each case judges by the worker's result
  // bits or by data collected earlier.
  void FollowUpsOfEveryCommand() {
    switch (command_) {
      case dcFormatFont:
      case dcScaleFont:
      case dcResetToStyle:
        // A new typing format may leave the text untouched, in which case no update has told the
        // window about it.
        if (result_ & kCommandTypingFormatChanged) {
          if (CaretAllowed(doc_)) RecreateCaret(doc_);
          doc_.NotifyStateChanged();
        }
        break;
      case dcShrinkPageCount:
        if (!(result_ & kCommandSucceeded)) {
          Repaint(doc_);
          UserInterface().MessageBox(UiText(kTxtCannotShrinkPageCount), TMsgKind::kInformation,
                                     kBtnOK);
        }
        break;
      case dcPaste:
      case dcDropFragment:
        UserInterface().ProgressReset();
        break;
      case dcSortPars:
        if (result_ & kCommandSucceeded) {
          // The sorted paragraphs arrive as first in data and last in a.
          OfferDuplicateSelection(doc_, static_cast<std::int32_t>(DataValue(args_)),
                                  static_cast<std::int32_t>(args_.a));
        }
        break;
      case dcRemoveFields:
        OfferTocBookmarkRemoval();
        break;
      case dcIndex:
        RebuildIndexWhilePagesMove();
        break;
      default:
        break;
    }
  }

  // The index is built from its entries as laid out in page view; their
  // pages are kept to see afterwards whether the index moved them.
  void CollectIndexEntriesBefore() {
    // The temporary view mode stays on through the worker and is ended in
    // RebuildIndexWhilePagesMove.
    if (doc_.ViewMode != 0) BeginTempViewMode(doc_, 0);
    indexEntries_ = CollectIndexEntries(doc_);
    // A list passed by the caller is kept. Otherwise the worker gets the address of our member,
    // which must stay unchanged until the worker is done.
    if (args_.a == 0) args_.a = PointerArg(&indexEntries_);
  }

  void RebuildIndexWhilePagesMove() {
    // Compared while the temporary view mode is still on, so the pages before and after come from
    // the same kind of layout.
    const bool outOfDate = IndexOutOfDate(doc_, indexEntries_);
    indexEntries_.clear();
    EndTempViewMode(doc_, true);
    UpdateViewLayout(doc_);
    Repaint(doc_);
    int& rebuilds = Running().indexRebuilds;
    // The counter is shared by the nested runs: the first build sees 0, its rebuilds see 1, 2 and
    // 3, and the run that sees 3 stops. An index that never settles is thus built four times in
    // all.
    if (!outOfDate || !(result_ & kCommandSucceeded) || rebuilds >= kMaxIndexRebuilds) return;
    // Only the run that found the counter at 0 resets it, on an exception too; the test is made
    // before the increment below. Without the reset the next index command would have fewer
    // rebuilds left.
    struct TCountReset {
      int& count;
      bool outermost;
      ~TCountReset() {
        if (outermost) count = 0;
      }
    } reset{rebuilds, rebuilds == 0};
    ++rebuilds;
    // The caret goes back into the index just built, so that it is replaced.
    const std::int32_t paragraph = std::max(doc_.Caret.paragraph - 1, 0);
    SetCaret(doc_, MakePos(paragraph, std::max(doc_.Par(paragraph).length - 1, 0)),
             kCaretCollapseSelection);
    // Passes on data alone. Argument a may point at this run's emptied list, so it stays 0 and the
    // nested run collects the entries anew.
    PerformCommand(doc_, dcIndex, args_.data);
    LinkNestedOperation(doc_);
  }

  void OfferTocBookmarkRemoval() {
    if (tocBookmarks_.empty()) return;
    // One question covers all the names; each bookmark then goes in a linked step of its own.
    if (AskOptional(kTocBookmarksQuestionId, kTxtRemoveTocBookmarks) != kResultYes) return;
    for (std::u16string& name : tocBookmarks_) {
      doc_.KindOverride = 47;
      PerformCommand(doc_, dcRemoveBookmark, &name);
      LinkNestedOperation(doc_);
    }
  }

  // Leaves the document as it was before the command when nothing else was
  // committed meanwhile, and in any case with no open operation, balanced
  // flags and the edit bracket closed, so that later commands, painting and
  // undo work normally.
  void Abandon() noexcept {
    // The exception may have skipped the lines of RunWorker that put these back.
    Running().pasteTarget = nullptr;
    Running().insertedField = nullptr;
    if (operation_) {
      const auto& open = doc_.OpenOperations;
      // The failure may have come after EndOperation, when ours is no longer in the list. Without
      // this test the loop would throw away operations of enclosing commands.
      if (std::find(open.begin(), open.end(), operation_.get()) != open.end()) {
        // Operations opened after ours are dropped first, so that EndOperation closes ours and not
        // one of them.
        while (!doc_.OpenOperations.empty() && doc_.OpenOperations.back() != operation_.get()) {
          doc_.OpenOperations.pop_back();
        }
        doc_.EndOperation();
      }
      // Undoing is right only if our operation is the latest change. Once a nested command has
      // committed, the items would be applied to a document that has moved on.
      const bool nothingCommittedMeanwhile =
          doc_.LastOperationId() == undoIdBefore_ && doc_.UndoIndex == undoIndexBefore_;
      if (nothingCommittedMeanwhile && !operation_->Items.empty()) {
        try {
          doc_.PushFlag(kFlagUndoing);
          operation_->Undo();
          doc_.PopFlag();
        } catch (...) {
          // The first failure is the one worth reporting.
        }
      }
      operation_.reset();
    }
    // Also removes kFlagUndoing if Undo threw before its PopFlag.
    if (doc_.FlagStackDepth() > flagDepth_) doc_.PopFlags(doc_.FlagStackDepth() - flagDepth_);
    // An override meant for this command must not name the next one.
    doc_.KindOverride = 255;
    doc_.SetFlag(kFlagInserting, false);
    doc_.SetFlag(kFlagCommandRunning, false);
    doc_.SetFlag(kFlagPaintRefused, false);
    doc_.SetFlag(kFlagRepaintSuspended, false);
    if (doc_.ForEditing()) {
      // The function is noexcept, so an exception leaving it would end the program; if the update
      // fails, its pending actions are dropped.
      try {
        doc_.UpdateAfterOperation();
      } catch (...) {
        doc_.MainPostActions.Reset();
      }
    } else {
      doc_.MainPostActions.Reset();
    }
    // Pairs with BeginEdit in Execute, as EndEdit in FinishAfterCommit does on the normal path.
    doc_.EndEdit();
  }

  TDoc& doc_;
  TDocCommand command_;
  // A copy, because dcDeleteRange and dcIndex fill in arguments the caller left at zero.
  TCommandArgs args_;
  std::unique_ptr<TOperation> operation_;
  // The worker's result bits; it stays 0 when no worker ran, which reads as not succeeded.
  std::uint32_t result_ = 0;
  TFontFormat symbolFormat_{};
  TField* newField_ = nullptr;
  std::vector<std::u16string> tocBookmarks_;
  std::vector<TIndexEntryPage> indexEntries_;
  bool scrollAfter_ = true;
  int flagDepth_ = 0;
  std::uint32_t undoIdBefore_ = 0;
  std::int32_t undoIndexBefore_ = -1;
};

}  // namespace

std::span<const TDocCommandEntry, kDocCommandCount> DocCommands() { return kCommands; }

// A second call for the same number replaces both the worker and its list test, so leaving the
// test out removes an earlier one.
void SetCommandWorker(TDocCommand command, TCommandWorker worker, TCommandListTest listTest) {
  Check(command < kDocCommandCount, "worker installed for a command number outside the table");
  Workers()[command] = {worker, listTest};
}

// Takes a plain int, so negative and too large numbers are answered with false before the array is
// indexed.
bool IsCommandBuilt(int command) {
  return command >= 0 && command < kDocCommandCount &&
         Workers()[static_cast<std::size_t>(command)].worker != nullptr;
}

const TDispatcherServices& DispatcherServices() { return MutableDispatcherServices(); }
void SetDispatcherServices(TDispatcherServices services) {
  MutableDispatcherServices() = std::move(services);
}

bool InternalTransfer() { return Running().internalTransfer; }
void SetInternalTransfer(bool on) { Running().internalTransfer = on; }

// Returns once the follow-ups are done, so pointers among the arguments need to live only for the
// call. A failure of the worker is thrown on after the rollback. Calls may nest, each with a
// TCommandRun of its own.
void PerformCommand(TDoc& document, TDocCommand command, void* data, std::intptr_t a,
                    std::intptr_t b, std::intptr_t c, std::intptr_t d) {
  TCommandRun(document, command, TCommandArgs{data, a, b, c, d}).Execute();
}

void PerformSimple(TDoc& document, TDocCommand command) { PerformCommand(document, command); }

void Perform(TDoc& document, TDocCommand command, void* data) {
  PerformCommand(document, command, data);
}

void PerformEx(TDoc& document, TDocCommand command, void* data, std::intptr_t a) {
  PerformCommand(document, command, data, a);
}

void PerformEx2(TDoc& document, TDocCommand command, void* data, std::intptr_t a, std::intptr_t b) {
  PerformCommand(document, command, data, a, b);
}

void PerformEx3(TDoc& document, TDocCommand command, void* data, std::intptr_t a, std::intptr_t b,
                std::intptr_t c) {
  PerformCommand(document, command, data, a, b, c);
}

// To be called right after the nested command, as it goes by the flag and the history step that
// one left. If nothing was recorded, the newest step is not the nested command's and must not be
// marked; only the flag is set back for the enclosing command.
void LinkNestedOperation(TDoc& document) {
  if (!document.Flag(kFlagLastCommandRecorded)) {
    document.SetFlag(kFlagLastCommandRecorded, true);
    return;
  }
  if (document.ForEditing() && !document.UndoList.empty()) {
    document.UndoList.back()->Flags |= kOpFlagLinked;
  }
}

// For a worker to call while it runs: RunWorker takes the pointer as soon as the worker returns
// and keeps it for the follow-ups.
void ReportInsertedField(TField* field) { Running().insertedField = field; }

// Null unless a dcPaste worker is running.
TDoc* PasteTargetDocument() { return Running().pasteTarget; }

}  // namespace qm
