// Undo operations and the document's undo stack: opening, closing and
// committing operations, undo and redo with the merging of typed characters
// into words and of linked steps, and the trimming of the history.
#include "document/Operations.h"

#include <algorithm>
#include <cstdlib>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Undo.h"

namespace qm {
namespace {

// Records the changes of a command as sub-operations and keeps them in UndoList, where UndoIndex
// names the last operation done, -1 for none, and the entries behind it can be redone. A command
// calls BeginOperation, passes each applied change to AddSubOperation, calls EndOperation and only
// then CommitOperation. Undo and Redo replay whole operations, go on while neighbours merge or are
// linked, and leave the closing update to FinishStep. Fields, spelling and the user interface are
// reached through the shared TUndoServices.
static_assert(kTxtOperationKindDropCaps - kTxtOperationKindOperation == kOperationKindCount - 1,
              "the operation names are consecutive UI texts");

// Sub-operations a step must have before its undo or redo shows progress.
constexpr std::int32_t kProgressThreshold = 50;

// Counted up before use and shared by all documents, so the first id is 1 and 0 is free to mean
// "no operation" in LastOperationId and NextRedoId.
std::uint32_t lastOperationId = 0;

TUndoServices& MutableUndoServices() { return ProgramState().Part<TUndoServices>(); }

void UpdateUINow() { MutableUndoServices().updateUINow.Call(); }

void RestartSpellScan(TDoc& document) { MutableUndoServices().restartSpellScan.Call(document); }

// Without an answer from the service, typed characters are not merged and are undone one operation
// at a time.
bool GroupUndo() { return MutableUndoServices().groupUndo.Call().value_or(false); }

// Null stands for an empty selection; TOperation::Undo and Redo then clear the selection instead
// of assigning one.
std::unique_ptr<TCompoundFragment> CopyOfSelection(const TDoc& document) {
  if (IsFragmentEmpty(&document.Selection)) return nullptr;
  auto copy = std::make_unique<TCompoundFragment>();
  copy->Assign(document.Selection);
  return copy;
}

// The texts of the page-dependent fields inside an edited header or footer,
// in document order; none when there are none.
std::unique_ptr<TFieldTexts> CaptureFieldTexts(TDoc& document, const TField& headerFooter) {
  const auto& isPageField = MutableUndoServices().isPageField;
  if (!isPageField.Present()) return nullptr;
  auto texts = std::make_unique<TFieldTexts>();
  std::vector<std::size_t> open;  // entries whose end mark is still to come
  // The range is cut to the paragraphs that exist, so bounds outside the document are harmless to
  // the loop.
  const std::int32_t last = std::min(headerFooter.end.paragraph, document.ParCount() - 1);
  for (std::int32_t p = std::max(headerFooter.start.paragraph, 0); p <= last; ++p) {
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        // Page fields may be nested, so a character belongs to every entry still open, the outer
        // ones included.
        for (std::size_t entry : open) (*texts)[entry].text.push_back(PlainTextUnit(item));
        continue;
      }
      if (!IsFieldMarkCode(item.code)) continue;
      TField* field = ObjectFromRef<TField>(item.value);
      // A mark whose field no longer exists resolves to null and is passed over.
      if (!field || field->kind != kFieldField) continue;
      if (item.code == kTagFieldStart && isPageField.Call(field->fieldType).value_or(false)) {
        // Entries are remembered by index because the vector may move its elements when it grows,
        // which would leave pointers dangling.
        open.push_back(texts->size());
        texts->push_back({field, {}});
      } else if (item.code == kTagFieldEnd) {
        std::erase_if(open, [&](std::size_t entry) { return (*texts)[entry].field == field; });
      }
    }
  }
  if (texts->empty()) return nullptr;
  return texts;
}

// Puts stored field texts back and lets the fields be evaluated again,
// without leaving anything in the undo history.
void RestoreFieldTexts(TDoc& document, const TFieldTexts* texts) {
  if (!texts) return;
  const auto& update = MutableUndoServices().updateFields;
  if (!update.Present()) return;
  document.SetFlag(kFlagRestoringFieldTexts, true);
  // A null operation on top makes CurrentOperation null, so AddSubOperation drops whatever the
  // field update reports. EndOperation then brings the enclosing operation back.
  document.PushOperation(nullptr);
  update.Call(document, *texts);
  document.EndOperation();
  document.SetFlag(kFlagRestoringFieldTexts, false);
}

// Shows progress for long steps. The destructor ends it, also when a sub-operation throws.
struct TProgress {
  bool shown = false;

  void Show(TUiText text, const TOperation& operation) {
    // If a progress is already running, `shown` stays false, so this object neither advances nor
    // ends one that it did not start.
    if (operation.Count() < kProgressThreshold || UserInterface().ProgressRunning()) return;
    UserInterface().ProgressStart(FormatUiText(text, OperationName(operation.Kind)),
                                  operation.Count());
    shown = true;
  }
  void Step(std::int32_t position) const {
    if (shown) UserInterface().ProgressStep(position);
  }
  ~TProgress() {
    if (shown) UserInterface().ProgressEnd(true);
  }
};

// Keeps character deletions and other typing steps from merging with each other.
bool SameDeleteKind(const TOperation& a, const TOperation& b) {
  return a.HasFlag(kOpFlagCharDelete) == b.HasFlag(kOpFlagCharDelete);
}

// Typing moves the caret by one, so a larger gap or another paragraph means that the user went
// elsewhere in between. The subtraction is done in 64 bits to rule out overflow.
bool CaretsAdjacent(const TOperation& a, const TOperation& b) {
  return a.CaretAfter.paragraph == b.CaretAfter.paragraph &&
         std::abs(static_cast<std::int64_t>(a.CaretAfter.offset) - b.CaretAfter.offset) <= 1;
}

// Whether `earlier` is undone in the same step as `later`, which has just
// been undone; n operations and s separators have been undone in this step.
bool MergesBackward(const TOperation& earlier, const TOperation& later, int n, int s) {
  if (!SameDeleteKind(earlier, later) || !CaretsAdjacent(earlier, later)) return false;
  const bool laterIsChar = later.HasFlag(kOpFlagTypedChar);
  const bool laterIsSeparator = later.HasFlag(kOpFlagTypedSeparator);
  // A step takes at most one separator, at either end of the word. Undoing "ab cd" takes d, c and
  // the space, and stops at b because n is 3 by then. Undoing "ab cd " takes the last space first,
  // with n and s both 1, then d and c, and stops at the space before them because s is no longer
  // 0.
  if (earlier.HasFlag(kOpFlagTypedChar)) {
    return laterIsChar || (laterIsSeparator && n == 1 && s == 1);
  }
  return earlier.HasFlag(kOpFlagTypedSeparator) && laterIsChar && s == 0;
}

// Whether `later` is redone in the same step as `earlier`, which has just
// been redone.
bool MergesForward(const TOperation& earlier, const TOperation& later, int n, int s) {
  if (!SameDeleteKind(earlier, later) || !CaretsAdjacent(earlier, later)) return false;
  const bool laterIsChar = later.HasFlag(kOpFlagTypedChar);
  // The mirror of MergesBackward. Redoing "ab cd" brings a, b and the space, then stops because n
  // is 3 at c; the next step brings c and d. If a step begins with the space, n and s are both 1
  // and the word after it joins.
  if (earlier.HasFlag(kOpFlagTypedChar)) {
    return laterIsChar || (later.HasFlag(kOpFlagTypedSeparator) && s == 0);
  }
  return earlier.HasFlag(kOpFlagTypedSeparator) && laterIsChar && n == 1 && s == 1;
}

bool IsTypingStep(const TOperation* operation) {
  return operation && (operation->Flags & (kOpFlagTypedChar | kOpFlagTypedSeparator)) != 0;
}

// The valid range runs from -1, nothing done, to the last index of the list. The callers index and
// erase by UndoIndex, so they check it first.
void CheckUndoIndex(const TDoc& document) {
  Check(document.UndoIndex >= -1 &&
            document.UndoIndex < static_cast<std::int32_t>(document.UndoList.size()),
        "undo position outside the undo list");
}

// A position of the history that lies in a part being dropped becomes none.
void DropPositionsAfter(TDoc& document, std::int32_t index) {
  for (std::int32_t* position :
       {&document.SavedUndoIndex, &document.SafeCopyUndoIndex, &document.BackupUndoIndex}) {
    if (*position != kNone && *position > index) *position = kNone;
  }
}

// What undo and redo finish with: the update, the modified state following
// the undo position, and the flags of the step.
void FinishStep(TDoc& document, const TOperation* last, bool update) {
  // The flag is pushed for the update alone and popped right after it. An operation committed
  // without kOpFlagViewFollowed does not scroll to the caret here either; with no operation
  // replayed, `last` is null and adds nothing.
  document.PushFlagOr(kFlagNoScrollToCaret, last && !last->HasFlag(kOpFlagViewFollowed));
  if (update) document.UpdateAfterOperation();
  document.PopFlag();
  document.SetFlag(kFlagUndoing, false);
  document.SetFlag(kFlagUndoRedoRunning, false);
  document.SetFlag(kFlagSingleTypingStep, false);
  if (update) {
    // The modified state comes from comparing positions, so undoing or redoing back to the saved
    // position makes the document unmodified again.
    document.SetModified(document.UndoIndex != document.SavedUndoIndex);
    // In a twin run the document that started it refreshes the user interface itself.
    if (!document.Flag(kFlagTwinUndoRedo)) UpdateUINow();
  }
  document.SetFlag(kFlagChangedSinceSafeCopy, document.UndoIndex != document.SafeCopyUndoIndex);
  document.SetFlag(kFlagUnchangedSinceCaretPlaced, false);
  RestartSpellScan(document);
}

}  // namespace

// A kind out of range gets the name of kind 0, which keeps the text index inside the consecutive
// block asserted above.
const std::string& OperationName(int kind) {
  if (kind < 0 || kind >= kOperationKindCount) kind = 0;
  return UiText(static_cast<TUiText>(kTxtOperationKindOperation + kind));
}

const TUndoServices& UndoServices() { return MutableUndoServices(); }
void SetUndoServices(TUndoServices services) { MutableUndoServices() = std::move(services); }
std::uint32_t LastHandedOutOperationId() { return lastOperationId; }

// ---- TOperation ----------------------------------------------------------------------

TOperation::TOperation(TDoc& document, std::uint8_t kind)
    : Id(++lastOperationId), Kind(kind), Doc(&document) {}

// Reads the document's list of open operations, so the document must still exist when one of its
// operations is destroyed. The twin is told first, lest it keep a pointer to freed memory.
TOperation::~TOperation() {
  if (Twin && Twin->Twin == this) Twin->Twin = nullptr;
  // An operation destroyed while still open (an exception unwound its
  // command) must not stay reachable from its document.
  auto& open = Doc->OpenOperations;
  if (std::find(open.begin(), open.end(), this) != open.end()) {
    std::erase(open, this);
    Doc->CurrentOperation = open.empty() ? nullptr : open.back();
  }
  // Later records may refer to what earlier ones hold: free them in reverse.
  while (!Items.empty()) Items.pop_back();
}

// Puts back the field texts as they were after the change, since the records expect that content,
// and then undoes the records. Selection and caret are not set on the document but left in its
// post actions; when several operations are undone in one step, the last one undone decides them.
void TOperation::Undo() {
  // Restoring the field texts runs an update that may move the caret, so the caret is kept across
  // it.
  const TDocPos caret = Doc->Caret;
  RestoreFieldTexts(*Doc, FieldTextsAfter.get());
  Doc->Caret = caret;

  TProgress progress;
  progress.Show(kTxtUndoingOperation, *this);
  // Backwards, because each record fits only the content as it stood right after that record was
  // applied.
  for (std::int32_t i = Count() - 1; i >= 0; --i) {
    Doc->PostActions().ScrollX = kNone;
    Items[static_cast<std::size_t>(i)]->Undo();
    // Undoing a record may change tables, and the next record must not meet cached results from
    // before it.
    ClearTableCaches(*Doc);
    progress.Step(Count() - i);
  }

  TPostActions& post = Doc->PostActions();
  if (SelectionBefore) {
    post.Selection.Assign(*SelectionBefore);
  } else {
    ClearFragment(post.Selection);
  }
  post.Caret = CaretBefore;

  // An operation can have a twin in another document that is undone along with it. The flag set on
  // the other document makes the twin skip this same branch; without it the two would call each
  // other endlessly.
  if (Twin && !Doc->Flag(kFlagTwinUndoRedo)) {
    TDoc& other = *Twin->Doc;
    // The twin is undone only while it is the last operation done in its document. If something
    // was done after it there, that document stays as it is.
    const bool twinIsDone = other.UndoIndex >= 0 &&
                            other.UndoList[static_cast<std::size_t>(other.UndoIndex)].get() == Twin;
    if (twinIsDone) {
      other.SetFlag(kFlagTwinUndoRedo, true);
      other.Undo(true);
      other.SetFlag(kFlagTwinUndoRedo, false);
      if (TwinDocAfterUndo) {
        MutableUndoServices().bringToFrontAtIdle.Call(*TwinDocAfterUndo);
      }
    }
  }
}

// Mirrors Undo: the field texts from before the change are restored, the records run forwards, and
// the state saved at commit goes into the post actions.
void TOperation::Redo() {
  const TDocPos caret = Doc->Caret;
  RestoreFieldTexts(*Doc, FieldTextsBefore.get());
  Doc->Caret = caret;

  TProgress progress;
  progress.Show(kTxtRedoingOperation, *this);
  for (std::int32_t i = 0; i < Count(); ++i) {
    Doc->PostActions().ScrollX = kNone;
    Items[static_cast<std::size_t>(i)]->Redo();
    ClearTableCaches(*Doc);
    progress.Step(i + 1);
  }

  TPostActions& post = Doc->PostActions();
  if (SelectionAfter) {
    post.Selection.Assign(*SelectionAfter);
  } else {
    ClearFragment(post.Selection);
  }
  post.Caret = CaretAfter;

  if (Twin && !Doc->Flag(kFlagTwinUndoRedo)) {
    TDoc& other = *Twin->Doc;
    const std::size_t next = static_cast<std::size_t>(other.UndoIndex + 1);
    // The twin is redone only if it is the very next operation to redo in its document.
    if (next < other.UndoList.size() && other.UndoList[next].get() == Twin) {
      other.SetFlag(kFlagTwinUndoRedo, true);
      other.Redo();
      other.SetFlag(kFlagTwinUndoRedo, false);
      if (TwinDocAfterRedo) {
        MutableUndoServices().bringToFrontAtIdle.Call(*TwinDocAfterRedo);
      }
    }
  }
}

// Counterpart of the capture in BeginOperation, to be made once the changes are done: Undo
// restores these texts before it runs the records. Does nothing when no header or footer is being
// edited.
void TOperation::SaveEditFieldAfter() {
  if (!Doc->EditedHeaderFooter) return;
  EditFieldAfter = Doc->EditedHeaderFooter;
  FieldTextsAfter = CaptureFieldTexts(*Doc, *EditFieldAfter);
}

bool TOperation::IsNavigationOnly() const {
  return Kind == kOpLockSelection || Kind == kOpFastNavigation;
}

// `position` is both input and result: it only ever moves towards the start of the document, to
// the smallest start of an insertion or deletion from fromIndex on. Other records are ignored, and
// a negative fromIndex covers them all.
void TOperation::EarliestInsDelStart(std::int32_t fromIndex, TDocPos& position) const {
  for (std::int32_t i = Count() - 1; i >= std::max(fromIndex, 0); --i) {
    const auto* change =
        dynamic_cast<const TInsDelOperation*>(Items[static_cast<std::size_t>(i)].get());
    if (!change || ComparePos(change->Start, position) >= 0) continue;
    position.paragraph = change->Start.paragraph;
    position.offset = change->Start.offset;
  }
}

// With five operations and the id at index 2 the result is 5 - 1 - 2 = 2. An id not in the list
// gives the full count, as if every operation were newer. Operations that could be redone are
// counted too.
std::int32_t CountOperationsAfter(const TDoc& document, std::uint32_t id) {
  const auto count = static_cast<std::int32_t>(document.UndoList.size());
  for (std::int32_t i = 0; i < count; ++i) {
    if (document.UndoList[static_cast<std::size_t>(i)]->Id == id) return count - 1 - i;
  }
  return count;
}

// ---- The operation bracket ---------------------------------------------------------------

std::unique_ptr<TOperation> TDoc::BeginOperation(std::uint8_t kind) {
  MutableUndoServices().endTypingAnimation.Call(*this);
  auto operation = std::make_unique<TOperation>(*this, kind);
  // Selection, caret and field texts must be taken before the command changes anything, since Undo
  // returns to exactly this state.
  operation->SelectionBefore = CopyOfSelection(*this);
  operation->CaretBefore = Caret;
  if (EditedHeaderFooter) {
    operation->EditFieldBefore = EditedHeaderFooter;
    operation->FieldTextsBefore = CaptureFieldTexts(*this, *EditedHeaderFooter);
  }
  // The stack holds only a raw pointer; the caller owns the operation.
  PushOperation(operation.get());
  return operation;
}

// Null is allowed and suspends recording until the matching EndOperation.
void TDoc::PushOperation(TOperation* operation) {
  OpenOperations.push_back(operation);
  CurrentOperation = operation;
}

// Brackets close in reverse order of opening; the enclosing operation, if there is one, becomes
// current again.
void TDoc::EndOperation() {
  Check(!OpenOperations.empty(), "operation closed without being opened");
  OpenOperations.pop_back();
  CurrentOperation = OpenOperations.empty() ? nullptr : OpenOperations.back();
}

// Takes a change that has already been applied. With no current operation the record is freed and
// the change stays, but cannot be undone.
void TDoc::AddSubOperation(std::unique_ptr<TSubOperation> record) {
  Check(record != nullptr, "no sub-operation to add");
  // The record has just been applied: tables found before may have changed.
  ClearTableCaches(*this);
  if (!CurrentOperation) return;
  // Without editing no record is kept; the counter alone remembers that something was changed.
  if (!ForEditing()) {
    ++CurrentOperation->DiscardedCount;
    return;
  }
  CurrentOperation->Items.push_back(std::move(record));
}

void TDoc::CommitOperation(std::unique_ptr<TOperation> operation) {
  Check(operation != nullptr, "no operation to commit");
  Check(std::find(OpenOperations.begin(), OpenOperations.end(), operation.get()) ==
            OpenOperations.end(),
        "operation committed while still open");
  // An operation without changes is freed here, before KindOverride is read, so the override waits
  // for the next one that has changes.
  if (!operation->Changed()) return;
  // 255 means no override; a set one serves a single operation.
  if (KindOverride != 255) {
    operation->Kind = KindOverride;
    KindOverride = 255;
  }
  if (!ForEditing()) return;  // no history kept
  SetModified(true);

  CheckUndoIndex(*this);
  operation->SelectionAfter = CopyOfSelection(*this);
  operation->CaretAfter = Caret;
  if (!Flag(kFlagNoScrollToCaret)) operation->Flags |= kOpFlagViewFollowed;
  // Has to run before UndoIndex moves. With UndoIndex 2 and a saved position of 3, the position
  // becomes kNone. After the increment the test 3 > 3 would fail, and the new operation at index 3
  // would pass for the saved state.
  DropPositionsAfter(*this, UndoIndex);
  ++UndoIndex;
  // Cuts off the operations that could still be redone, so that the new one lands exactly at
  // UndoIndex.
  UndoList.erase(UndoList.begin() + UndoIndex, UndoList.end());
  UndoList.push_back(std::move(operation));
  SetFlag(kFlagChangedSinceSafeCopy, true);
  SetFlag(kFlagUnchangedSinceCaretPlaced, false);
  NotifyStateChanged();
}

// ---- Undo and redo -------------------------------------------------------------------------

void TDoc::Undo(bool update) {
  CheckUndoIndex(*this);
  BeginEdit();
  SetFlag(kFlagUndoing, true);
  SetFlag(kFlagUndoRedoRunning, true);
  const bool group = GroupUndo();
  int n = 0;
  int s = 0;
  TOperation* last = nullptr;
  // Each round undoes the operation at UndoIndex and then compares it with the one before. With an
  // empty history the loop does not run, and FinishStep gets a null operation.
  while (UndoIndex >= 0) {
    TOperation& current = *UndoList[static_cast<std::size_t>(UndoIndex)];
    SetFlag(kFlagKeepShapeSelection, false);
    current.Undo();
    last = &current;
    --UndoIndex;
    ++n;
    if (current.HasFlag(kOpFlagTypedSeparator)) ++s;
    if (UndoIndex < 0) break;
    const TOperation& previous = *UndoList[static_cast<std::size_t>(UndoIndex)];
    if (group && MergesBackward(previous, current, n, s)) continue;
    // The flag ties an operation to the one before it, so here it is read from the operation just
    // undone, while Redo reads it from the next one. A linked pair thus stays together in both
    // directions.
    if (!current.HasFlag(kOpFlagLinked)) break;
  }
  // A step merged from several operations does not count as a single typing step.
  if (n == 1 && IsTypingStep(last)) SetFlag(kFlagSingleTypingStep, true);
  FinishStep(*this, last, update);
  EndEdit();
}

void TDoc::Redo() {
  CheckUndoIndex(*this);
  BeginEdit();
  // kFlagUndoing is left unset, which tells redo from undo; FinishStep clears both flags.
  SetFlag(kFlagUndoRedoRunning, true);
  const bool group = GroupUndo();
  const auto count = static_cast<std::int32_t>(UndoList.size());
  int n = 0;
  int s = 0;
  TOperation* last = nullptr;
  while (UndoIndex < count - 1) {
    // UndoIndex names the last operation done, so the one to redo lies one behind it.
    TOperation& current = *UndoList[static_cast<std::size_t>(UndoIndex + 1)];
    SetFlag(kFlagKeepShapeSelection, false);
    current.Redo();
    last = &current;
    ++UndoIndex;
    ++n;
    if (current.HasFlag(kOpFlagTypedSeparator)) ++s;
    if (UndoIndex >= count - 1) break;
    const TOperation& next = *UndoList[static_cast<std::size_t>(UndoIndex + 1)];
    if (group && MergesForward(current, next, n, s)) continue;
    if (!next.HasFlag(kOpFlagLinked)) break;
  }
  if (n == 1 && IsTypingStep(last)) SetFlag(kFlagSingleTypingStep, true);
  FinishStep(*this, last, true);
  EndEdit();
}

// Takes everything back in one step, so merging and links play no part, and the update runs once
// at the end.
void TDoc::UndoAll() {
  CheckUndoIndex(*this);
  BeginEdit();
  SetFlag(kFlagUndoing, true);
  SetFlag(kFlagUndoRedoRunning, true);
  TOperation* last = nullptr;
  for (std::int32_t i = UndoIndex; i >= 0; --i) {
    SetFlag(kFlagKeepShapeSelection, false);
    last = UndoList[static_cast<std::size_t>(i)].get();
    last->Undo();
    // Moved along with each operation, so that it still names the right place if a later one
    // throws.
    UndoIndex = i - 1;
  }
  UndoIndex = -1;
  FinishStep(*this, last, true);
  EndEdit();
}

// Redoes from the current position to the end of the list, with a single update; UndoIndex ends at
// the last entry.
void TDoc::RedoAll() {
  CheckUndoIndex(*this);
  BeginEdit();
  SetFlag(kFlagUndoRedoRunning, true);
  TOperation* last = nullptr;
  const auto count = static_cast<std::int32_t>(UndoList.size());
  for (std::int32_t i = UndoIndex + 1; i < count; ++i) {
    SetFlag(kFlagKeepShapeSelection, false);
    last = UndoList[static_cast<std::size_t>(i)].get();
    last->Redo();
    UndoIndex = i;
  }
  FinishStep(*this, last, true);
  EndEdit();
}

// ---- Trimming ------------------------------------------------------------------------------

void TDoc::ClearUndoHistory() {
  CheckUndoIndex(*this);
  // Positions behind UndoIndex move down by the number of operations removed; the others become
  // kNone. With UndoIndex 2, a saved position of 4 becomes 4 - 3 = 1. This needs the old UndoIndex
  // and so comes before the reset to -1.
  for (std::int32_t* position : {&SavedUndoIndex, &SafeCopyUndoIndex, &BackupUndoIndex}) {
    *position = *position != kNone && *position > UndoIndex ? *position - (UndoIndex + 1) : kNone;
  }
  // Done operations are freed newest first, as undo would have met them.
  for (std::int32_t i = UndoIndex; i >= 0; --i) UndoList[static_cast<std::size_t>(i)].reset();
  // The entries up to UndoIndex are null by now; erasing them moves the operations that can still
  // be redone to the front.
  UndoList.erase(UndoList.begin(), UndoList.begin() + (UndoIndex + 1));
  UndoIndex = -1;
  NotifyStateChanged();
}

void TDoc::ClearRedoTail() {
  CheckUndoIndex(*this);
  // Positions in the tail would otherwise come to point at operations committed later.
  DropPositionsAfter(*this, UndoIndex);
  while (static_cast<std::int32_t>(UndoList.size()) > UndoIndex + 1) UndoList.pop_back();
  NotifyStateChanged();
}

// The newest entry of the list, which after an undo is one waiting to be redone and not the last
// one done.
std::uint32_t TDoc::LastOperationId() const { return UndoList.empty() ? 0 : UndoList.back()->Id; }

// With nothing done, UndoIndex is -1 and the first entry is next. Gives 0 when there is nothing to
// redo.
std::uint32_t TDoc::NextRedoId() const {
  const auto next = static_cast<std::size_t>(UndoIndex + 1);
  return UndoIndex >= -1 && next < UndoList.size() ? UndoList[next]->Id : 0;
}

}  // namespace qm
