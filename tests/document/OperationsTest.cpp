/*
 * Tests the undo history of a TDoc: which commands leave a step, how far one undo or redo goes,
 * and what becomes of the positions and flags kept beside the list. An operation is opened with
 * BeginOperation, filled by records executed while it is current, and closed with EndOperation
 * before CommitOperation takes it. UndoIndex is the last step still applied, so -1 means none is,
 * and the steps above it are the redo tail. The hooks for grouping, field texts and window order
 * are global, so tests install them through a scope object that puts the old ones back.
 */
#include "document/Operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "support/HeadlessDocWindow.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

using testing::THeadlessWindows;

// Installs undo hooks for one test and takes them away afterwards.
class ScopedUndoServices {
 public:
  // The current hooks are copied before they are replaced, so scopes can nest and unwind in
  // reverse order.
  explicit ScopedUndoServices(TUndoServices services) : saved_(UndoServices()) {
    SetUndoServices(std::move(services));
  }
  ~ScopedUndoServices() { SetUndoServices(saved_); }

 private:
  TUndoServices saved_;
};

class Operations : public ::testing::Test {
 protected:
  // The true gives this document a history; OperationsWithoutWindow at the end passes false and
  // gets none.
  Operations() : doc(std::make_unique<TDoc>(true)) { doc->InitNewDocument(); }

  // What the typing routine does for one character.
  void Type(char16_t c) {
    // The record is applied and added by hand here: CaretAfter has to be read before
    // AddSubOperation takes the pointer away.
    auto operation = doc->BeginOperation(kOpTextInput);
    TInsDelContent content;
    content.AddText(std::u16string(1, c));
    auto record = TInsDelOperation::Insertion(*doc, doc->Caret, std::move(content));
    record->Redo();
    doc->Caret = record->CaretAfter();
    doc->AddSubOperation(std::move(record));
    doc->EndOperation();
    // The flag must be set before the commit, while this function still owns the operation. Group
    // undo tells words from separators by these two flags.
    operation->Flags |= c == u' ' ? kOpFlagTypedSeparator : kOpFlagTypedChar;
    doc->CommitOperation(std::move(operation));
  }
  void Type(std::u16string_view text) {
    for (char16_t c : text) Type(c);
  }

  // One committed operation that sets the left indent of paragraph 0.
  void Indent(std::int32_t value, std::uint8_t flags = 0) {
    // Execute both applies the record and adds it to the open operation. The extra flags let a
    // test mark the step as linked to the one before it.
    auto operation = doc->BeginOperation(kOpFormatParagraph);
    auto record = std::make_unique<TFormatParsOperation>(*doc);
    record->Add(0, kParLeftIndent, value);
    TSubOperation::Execute(std::move(record));
    doc->EndOperation();
    operation->Flags |= flags;
    doc->CommitOperation(std::move(operation));
  }

  // Leaves out the last character, the paragraph mark, so a paragraph holding just its mark gives
  // an empty string.
  std::u16string Text(std::int32_t p = 0) const {
    const TParText text = doc->Par(p).GetText();
    return std::u16string(text.View().substr(0, static_cast<std::size_t>(text.Length() - 1)));
  }
  std::int32_t LeftIndent() const { return GetAttr(doc->Par(0).format, kParLeftIndent); }

  // Makes the current undo position the saved one, which is what Modified is compared with after
  // an undo or redo.
  void Save() {
    doc->SavedUndoIndex = doc->UndoIndex;
    doc->SetModified(false);
  }

  // Declared before doc, so the windows exist when the document is built and outlive it.
  THeadlessWindows windows;
  std::unique_ptr<TDoc> doc;
};

// The last kind has a name of its own, while the count itself and -1 lie outside the table and
// fall back to the generic name of kind 0.
TEST_F(Operations, NamesComeFromTheTextTableByKind) {
  EXPECT_EQ(OperationName(0), "operation");
  EXPECT_EQ(OperationName(21), "Drag & Drop");
  EXPECT_EQ(OperationName(kOpPageNumbers), "Page Numbers");
  EXPECT_EQ(OperationName(kOperationKindCount - 1), "drop caps");
  EXPECT_EQ(OperationName(kOperationKindCount), "operation");
  EXPECT_EQ(OperationName(-1), "operation");
}

// Opening an operation inside another makes the inner one current, and EndOperation returns to the
// outer one. Each ends up with the one record executed while it was current, and the step
// committed by Type is counted in neither.
TEST_F(Operations, NestedOperationsCollectTheirOwnRecords) {
  auto outer = doc->BeginOperation(kOpGeneric);
  Type(u'a');  // a committed operation inside: its own step
  auto inner = doc->BeginOperation(kOpGeneric);
  EXPECT_EQ(doc->CurrentOperation, inner.get());
  TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(*doc, 1031));
  doc->EndOperation();
  EXPECT_EQ(doc->CurrentOperation, outer.get());
  TSubOperation::Execute(std::make_unique<TNoteSeparatorOperation>(*doc, std::uint8_t{0}));
  doc->EndOperation();
  EXPECT_EQ(doc->CurrentOperation, nullptr);
  EXPECT_EQ(inner->Count(), 1);
  EXPECT_EQ(outer->Count(), 1);

  // Undoing the inner operation takes back the language but leaves the outer operation's record
  // alone.
  inner->Undo();
  EXPECT_EQ(doc->DefaultLanguage, 1033);
  EXPECT_EQ(doc->NoteSeparators, 0);
}

// With a null operation on top, records still change the document but are not kept for undo, and
// relayout requests go to NestedPostActions. The outer operation therefore stays empty and its
// commit leaves no step, although the language has changed.
TEST_F(Operations, NullOperationAppliesAndFreesRecordsWithItsOwnPostActions) {
  auto operation = doc->BeginOperation(kOpGeneric);
  doc->PushOperation(nullptr);
  EXPECT_EQ(&doc->PostActions(), &doc->NestedPostActions);
  TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(*doc, 1031));
  doc->MarkRelayoutFrom(0);
  doc->EndOperation();
  EXPECT_EQ(&doc->PostActions(), &doc->MainPostActions);
  EXPECT_EQ(doc->DefaultLanguage, 1031);
  EXPECT_EQ(operation->Count(), 0);
  EXPECT_EQ(doc->MainPostActions.RelayoutFromPar, kNone);
  EXPECT_EQ(doc->NestedPostActions.RelayoutFromPar, 0);
  // The first EndOperation closed the null operation; this one closes the outer operation, which
  // must happen before it is committed.
  doc->EndOperation();
  doc->CommitOperation(std::move(operation));
  EXPECT_TRUE(doc->UndoList.empty());
}

TEST_F(Operations, BrokenBracketsAndPositionsAreOurBugs) {
  EXPECT_THROW(doc->EndOperation(), EInternalError);
  Indent(100);
  // One step exists, so the valid positions are -1 and 0; 1 is past the end, and -2 below is
  // before the start.
  doc->UndoIndex = 1;
  EXPECT_THROW(doc->Undo(), EInternalError);
  EXPECT_THROW(doc->Redo(), EInternalError);
  doc->UndoIndex = -2;
  EXPECT_THROW(doc->ClearRedoTail(), EInternalError);
  // A valid position again, so that the next throw comes from committing an operation that is
  // still open.
  doc->UndoIndex = 0;
  auto operation = doc->BeginOperation(kOpGeneric);
  EXPECT_THROW(doc->CommitOperation(std::move(operation)), EInternalError);
  // The operation went away with the exception and left no dangling entry.
  EXPECT_TRUE(doc->OpenOperations.empty());
  EXPECT_EQ(doc->CurrentOperation, nullptr);
}

// An operation without records is dropped at the commit: no step, no move of UndoIndex, no
// modified mark.
TEST_F(Operations, ACommandThatChangesNothingLeavesNoStep) {
  auto operation = doc->BeginOperation(kOpFontFormat);
  doc->EndOperation();
  doc->CommitOperation(std::move(operation));
  EXPECT_TRUE(doc->UndoList.empty());
  EXPECT_EQ(doc->UndoIndex, -1);
  EXPECT_FALSE(doc->Modified);
}

TEST_F(Operations, CommittingRecordsTheStateAfterAndMarksTheDocument) {
  doc->Selection.SetRange(0, 0, 0, 0);
  Type(u"ab");
  // Typing made steps 0 and 1, and the indent becomes step 2. The range 0 to 2 is current when
  // step 2 is committed, so it is stored as SelectionAfter, while the empty range set at the start
  // leaves SelectionBefore of step 0 null.
  doc->Selection.SetRange(0, 0, 0, 2);
  doc->SetFlag(kFlagUnchangedSinceCaretPlaced, true);
  Indent(200);
  const TOperation& last = *doc->UndoList.back();
  EXPECT_EQ(doc->UndoIndex, 2);
  EXPECT_TRUE(doc->Modified);
  ASSERT_NE(last.SelectionAfter, nullptr);
  EXPECT_EQ(last.SelectionAfter->Range(0).end.offset, 2);
  EXPECT_EQ(doc->UndoList.front()->SelectionBefore, nullptr);
  EXPECT_TRUE(last.HasFlag(kOpFlagViewFollowed));
  EXPECT_TRUE(doc->Flag(kFlagChangedSinceSafeCopy));
  EXPECT_FALSE(doc->Flag(kFlagUnchangedSinceCaretPlaced));
  EXPECT_GT(doc->UndoList[1]->Id, doc->UndoList[0]->Id);
}

TEST_F(Operations, UndoAndRedoRestoreCaretAndSelection) {
  Type(u"ab");
  doc->Selection.SetRange(0, 0, 0, 1);
  Indent(100);
  // Moves the selection away from what the indent step stored, so the range 0 to 1 after the undo
  // can come from nowhere but the step.
  doc->Selection.SetRange(0, 2, 0, 2);
  doc->Undo();
  EXPECT_EQ(doc->Caret.offset, 2);
  EXPECT_EQ(doc->Selection.Range(0).end.offset, 1);
  doc->Undo();
  EXPECT_EQ(Text(), u"a");
  EXPECT_EQ(doc->Caret.offset, 1);
  doc->Redo();
  EXPECT_EQ(doc->Caret.offset, 2);
}

// Three typed steps are saved at position 2, and two undos go back to 0. Typing "d" then becomes
// step 1 and removes the old steps 1 and 2, so the saved position no longer exists and turns into
// kNone.
TEST_F(Operations, CommittingDeletesTheRedoTailAndPositionsInIt) {
  Type(u"abc");
  Save();
  doc->Undo();
  doc->Undo();
  Type(u'd');
  EXPECT_EQ(Text(), u"ad");
  EXPECT_EQ(doc->UndoList.size(), 2u);
  EXPECT_EQ(doc->SavedUndoIndex, kNone);
  doc->Redo();  // nothing left to redo
  EXPECT_EQ(Text(), u"ad");
  doc->UndoAll();
  EXPECT_TRUE(doc->Modified);  // no position matches the saved file any more
}

// The saved position is 1. Undo goes to 0 and UndoAll to -1, both modified; redoing back to 1
// clears the mark again.
TEST_F(Operations, ModifiedFollowsTheUndoPosition) {
  Indent(100);
  Indent(200);
  Save();
  doc->Undo();
  EXPECT_TRUE(doc->Modified);
  doc->Redo();
  EXPECT_FALSE(doc->Modified);
  doc->UndoAll();
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(LeftIndent(), GetAttr(DefaultParFormat(), kParLeftIndent));
  doc->RedoAll();
  EXPECT_FALSE(doc->Modified);
  EXPECT_EQ(LeftIndent(), 200);
  // The flags raised while undo and redo run must be gone afterwards, and the flag stack must be
  // balanced.
  EXPECT_FALSE(doc->Flag(kFlagUndoing));
  EXPECT_FALSE(doc->Flag(kFlagUndoRedoRunning));
  EXPECT_EQ(doc->FlagStackDepth(), 0);
}

// Without the groupUndo hook the five characters are steps 0 to 4: the first undo takes "d" alone,
// and four more reach -1.
TEST_F(Operations, EveryTypedCharacterIsAStepWithoutGroupUndo) {
  Type(u"ab cd");
  doc->Undo();
  EXPECT_EQ(Text(), u"ab c");
  EXPECT_TRUE(doc->UndoList[4]->HasFlag(kOpFlagTypedChar));
  for (int i = 0; i < 4; ++i) doc->Undo();
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(doc->UndoIndex, -1);
}

TUndoServices WithGroupUndo() {
  TUndoServices services;
  services.groupUndo = [] { return true; };
  return services;
}

class GroupedOperations : public Operations {
 protected:
  // A member of the derived fixture, so the hook is installed after the document is built and
  // removed before it is destroyed.
  ScopedUndoServices group{WithGroupUndo()};
};

// Undo and redo cut at different places. Undo takes "cd" together with the space before it and
// leaves "ab"; redo brings "ab" back with the space after it, then "cd".
TEST_F(GroupedOperations, TypedCharactersUndoAndRedoWordByWord) {
  Type(u"ab cd");
  doc->Undo();
  EXPECT_EQ(Text(), u"ab");
  doc->Undo();
  EXPECT_EQ(Text(), u"");
  doc->Redo();
  EXPECT_EQ(Text(), u"ab ");
  doc->Redo();
  EXPECT_EQ(Text(), u"ab cd");
}

// With no word after it, the trailing space is undone together with "ab" in one go. The flag used
// for typing steps must not stay set.
TEST_F(GroupedOperations, ASeparatorTypedLastGoesWithItsWord) {
  Type(u"ab ");
  doc->Undo();
  EXPECT_EQ(Text(), u"");
  EXPECT_FALSE(doc->Flag(kFlagSingleTypingStep));
}

// The steps are "a" at 0, the split at 1 and "b" at 2. Undoing "b" must stop at 1, not run on
// through the split to the "a" in the other paragraph.
TEST_F(GroupedOperations, OtherParagraphsAndDeletesAreNeverMerged) {
  Type(u'a');
  // A typed character in another paragraph.
  auto split = doc->BeginOperation(kOpSplitParagraphs);
  TInsDelContent content;
  content.Break();
  TSubOperation::Execute(TInsDelOperation::Insertion(*doc, doc->Caret, std::move(content)));
  doc->EndOperation();
  doc->CommitOperation(std::move(split));
  doc->Caret = MakePos(1, 0);
  Type(u'b');
  doc->Undo();
  EXPECT_EQ(Text(1), u"");
  EXPECT_EQ(doc->UndoIndex, 1);

  // A one-character delete right after typing.
  doc->Caret = MakePos(0, 1);
  // Drops the undone "b", so typing "c" goes on directly after the split.
  doc->ClearRedoTail();
  Type(u'c');
  auto erase = doc->BeginOperation(kOpDeleteText);
  TSubOperation::Execute(TInsDelOperation::Deletion(*doc, {MakePos(0, 1), MakePos(0, 2)}));
  doc->EndOperation();
  // The delete carries the typed-character flag as well, yet kOpFlagCharDelete keeps it apart: one
  // undo brings back "c" and does not remove it again by undoing its typing.
  erase->Flags = kOpFlagTypedChar | kOpFlagCharDelete;
  doc->CommitOperation(std::move(erase));
  doc->Undo();
  EXPECT_EQ(Text(), u"ac");
}

// The flag ties a step to the one before it. Undo from step 3 passes the linked steps 3 and 2,
// also undoes step 1, to which they are tied, and stops at 0; redo runs from 1 on through 3.
TEST_F(Operations, LinkedStepsUndoAndRedoTogether) {
  Indent(100);
  Indent(200);
  Indent(300, kOpFlagLinked);
  Indent(400, kOpFlagLinked);
  doc->Undo();
  EXPECT_EQ(LeftIndent(), 100);
  EXPECT_EQ(doc->UndoIndex, 0);
  doc->Redo();
  EXPECT_EQ(LeftIndent(), 400);
  EXPECT_EQ(doc->UndoIndex, 3);
}

TEST_F(Operations, ClearingTheHistoryMovesOrDropsThePositions) {
  for (int i = 1; i <= 4; ++i) Indent(100 * i);
  doc->Undo();  // UndoIndex 2, one redo step
  doc->SavedUndoIndex = 2;
  doc->SafeCopyUndoIndex = 3;
  doc->BackupUndoIndex = 1;
  // Steps 0 to 2 are dropped and the redo step 3 becomes step 0. SafeCopyUndoIndex moves with it
  // from 3 to 0, while the positions 2 and 1 become kNone.
  doc->ClearUndoHistory();
  EXPECT_EQ(doc->UndoIndex, -1);
  EXPECT_EQ(doc->UndoList.size(), 1u);
  EXPECT_EQ(doc->SavedUndoIndex, kNone);
  EXPECT_EQ(doc->SafeCopyUndoIndex, 0);
  EXPECT_EQ(doc->BackupUndoIndex, kNone);
  doc->Redo();
  EXPECT_EQ(LeftIndent(), 400);

  doc->Undo();
  // Removes the one step left, and with it the safe copy's position 0.
  doc->ClearRedoTail();
  EXPECT_TRUE(doc->UndoList.empty());
  EXPECT_EQ(doc->SafeCopyUndoIndex, kNone);
}

// An id of 0 stands for no step, so counting after 0 counts the whole list. LastOperationId
// follows the end of the list and not UndoIndex, which is why it equals NextRedoId after one undo.
TEST_F(Operations, IdsTellWhetherACommandLeftAStep) {
  EXPECT_EQ(doc->LastOperationId(), 0u);
  Indent(100);
  const std::uint32_t first = doc->LastOperationId();
  Indent(200);
  Indent(300);
  EXPECT_EQ(CountOperationsAfter(*doc, first), 2);
  EXPECT_EQ(CountOperationsAfter(*doc, 0), 3);
  EXPECT_EQ(doc->NextRedoId(), 0u);
  doc->Undo();
  EXPECT_EQ(doc->NextRedoId(), doc->LastOperationId());
  EXPECT_EQ(LastHandedOutOperationId(), doc->LastOperationId());
}

// The override holds for one commit and is then reset to 255, so the second indent keeps its own
// kind.
TEST_F(Operations, KindOverrideNamesTheNextCommittedOperation) {
  doc->KindOverride = kOpPageNumbers;
  Indent(100);
  EXPECT_EQ(doc->UndoList.back()->Kind, kOpPageNumbers);
  EXPECT_EQ(doc->KindOverride, 255);
  Indent(200);
  EXPECT_EQ(doc->UndoList.back()->Kind, kOpFormatParagraph);
}

TEST_F(Operations, LongStepsShowTheirProgress) {
  std::vector<std::string> shown;
  std::vector<std::int32_t> steps;
  int hidden = 0;
  testing::TScriptedUserInterfaceScope ui;
  ui->progressStart = [&](const std::string& text, std::int64_t) { shown.push_back(text); };
  ui->progressStep = [&](std::int64_t position) {
    steps.push_back(static_cast<std::int32_t>(position));
  };
  ui->progressEnd = [&](bool) { ++hidden; };
  // 49 records stay silent and 50 show progress. The undo and the redo of the larger step each
  // report positions 1 to 50, which makes 100 entries, and the last language set is 1000 + 49.
  for (int count : {49, 50}) {
    auto operation = doc->BeginOperation(kOpFontFormat);
    for (int i = 0; i < count; ++i) {
      TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(*doc, 1000 + i));
    }
    doc->EndOperation();
    doc->CommitOperation(std::move(operation));
  }
  doc->Undo();
  doc->Undo();
  doc->Redo();
  doc->Redo();
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Undoing font format ...", "Redoing font format ..."}));
  EXPECT_EQ(hidden, 2);
  ASSERT_EQ(steps.size(), 100u);
  EXPECT_EQ(steps[0], 1);
  EXPECT_EQ(steps[49], 50);
  EXPECT_EQ(steps[50], 1);
  EXPECT_EQ(doc->DefaultLanguage, 1049);
}

// The first argument is the record to start from: from record 1 the deletion at offset 1 is still
// found behind the language record, and from record 0 it wins over the one at offset 2. The
// position passed in, 3, is lowered to the earliest start.
TEST_F(Operations, EarliestInsDelStartLooksAtTheContentRecords) {
  Type(u"abcd");
  auto operation = doc->BeginOperation(kOpGeneric);
  TSubOperation::Execute(TInsDelOperation::Deletion(*doc, {MakePos(0, 2), MakePos(0, 3)}));
  TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(*doc, 1031));
  TSubOperation::Execute(TInsDelOperation::Deletion(*doc, {MakePos(0, 1), MakePos(0, 2)}));
  doc->EndOperation();
  TDocPos position = MakePos(0, 3);
  operation->EarliestInsDelStart(1, position);
  EXPECT_EQ(position.offset, 1);
  position = MakePos(0, 3);
  operation->EarliestInsDelStart(0, position);
  EXPECT_EQ(position.offset, 1);
}

TEST_F(Operations, EditedHeaderFieldTextsArePutBackAroundUndo) {
  // A header paragraph with a PAGE field showing "7".
  auto header = NewFieldOfKind(kFieldHeaderFooter);
  auto page = NewFieldOfType(kFieldTypePage);
  TPar& paragraph = *doc->Pars.emplace_back(doc->NewPar());
  paragraph.AppendTag(kTagFieldStart, header->Ref());
  paragraph.AppendTag(kTagFieldStart, page->Ref());
  paragraph.AppendText(u"7");
  paragraph.AppendTag(kTagFieldEnd, page->Ref());
  paragraph.AppendTag(kTagSpecialChar, kSpecialParMark);
  paragraph.AppendTag(kTagFieldEnd, header->Ref());
  doc->StoryLen[kStoryHeadersFooters] = 1;
  header->start = MakePos(1, 0);
  header->end = MakePos(1, 2);
  // Has to be set before BeginOperation, which collects the field texts of the edited header into
  // FieldTextsBefore.
  doc->EditedHeaderFooter = header.get();

  std::vector<std::u16string> restored;
  bool insideNullOperation = false;
  TUndoServices hooks;
  hooks.isPageField = [](std::uint8_t type) { return type == kFieldTypePage; };
  hooks.updateFields = [&](TDoc& d, const TFieldTexts& texts) {
    // The hook must run under a null operation, so that the fields it changes add no records; the
    // list still has one step at the end.
    insideNullOperation = d.CurrentOperation == nullptr && !d.OpenOperations.empty() &&
                          d.Flag(kFlagRestoringFieldTexts);
    for (const TFieldText& entry : texts) restored.push_back(entry.text);
  };
  ScopedUndoServices services(hooks);
  auto operation = doc->BeginOperation(kOpHeaderFooter);
  ASSERT_NE(operation->FieldTextsBefore, nullptr);
  EXPECT_EQ(operation->FieldTextsBefore->front().field, page.get());
  TSubOperation::Execute(std::make_unique<TFastReplaceOperation>(*doc, 1, 0, u"8"));
  doc->EndOperation();
  operation->SaveEditFieldAfter();
  doc->CommitOperation(std::move(operation));
  doc->Undo();
  doc->Redo();
  // The undo hands over "8" and the redo "7", in both cases the text that was showing just before.
  // The hook here merely notes the texts and changes nothing.
  EXPECT_EQ(restored, (std::vector<std::u16string>{u"8", u"7"}));
  EXPECT_TRUE(insideNullOperation);
  EXPECT_FALSE(doc->Flag(kFlagRestoringFieldTexts));
  EXPECT_EQ(doc->UndoList.size(), 1u);
  // The fields are locals and die before the fixture's document, so the document and its history
  // must let go of them here.
  doc->EditedHeaderFooter = nullptr;
  doc->UndoList.clear();
  doc->UndoIndex = -1;
}

TEST_F(Operations, ATwinOperationIsUndoneAndRedoneWithItsPartner) {
  TDoc other(true);
  other.InitNewDocument();
  std::vector<TDoc*> broughtToFront;
  TUndoServices hooks;
  hooks.bringToFrontAtIdle = [&](TDoc& d) { broughtToFront.push_back(&d); };
  ScopedUndoServices services(hooks);
  Indent(100);
  auto operation = other.BeginOperation(kOpGeneric);
  TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(other, 1031));
  other.EndOperation();
  other.CommitOperation(std::move(operation));
  // The links are set after the commits, when the operations sit in their lists and can be
  // referred to by address.
  TOperation& mine = *doc->UndoList.back();
  TOperation& theirs = *other.UndoList.back();
  mine.Twin = &theirs;
  theirs.Twin = &mine;
  mine.TwinDocAfterUndo = &other;
  theirs.TwinDocAfterRedo = doc.get();

  // An undo in one document also undoes the twin in the other, and the redo started from the other
  // document brings back both. Each direction asks for the window named in the operation it
  // started from.
  doc->Undo();
  EXPECT_EQ(other.DefaultLanguage, 1033);
  EXPECT_EQ(other.UndoIndex, -1);
  other.Redo();
  EXPECT_EQ(LeftIndent(), 100);
  EXPECT_EQ(broughtToFront, (std::vector<TDoc*>{&other, doc.get()}));
  doc->UndoList.clear();  // the twin's link back is cleared
  EXPECT_EQ(theirs.Twin, nullptr);
}

// Records still change such a document, both inside an operation and, as the last call shows, with
// none open, but no step is kept.
TEST(OperationsWithoutWindow, KeepNoHistory) {
  TDoc doc(false);
  doc.InitNewDocument();
  auto operation = doc.BeginOperation(kOpFormatParagraph);
  auto record = std::make_unique<TFormatParsOperation>(doc);
  record->Add(0, kParLeftIndent, 500);
  TSubOperation::Execute(std::move(record));
  doc.EndOperation();
  doc.CommitOperation(std::move(operation));
  EXPECT_EQ(GetAttr(doc.Par(0).format, kParLeftIndent), 500);
  EXPECT_TRUE(doc.UndoList.empty());
  TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(doc, 1031));
  EXPECT_EQ(doc.DefaultLanguage, 1031);
}

}  // namespace
}  // namespace qm
