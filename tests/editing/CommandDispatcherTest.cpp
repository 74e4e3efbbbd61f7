#include "editing/CommandDispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "editing/EditingTestSupport.h"
#include "editing/InsertDelete.h"
#include "support/ScriptedUserInterface.h"

namespace qm::test {
namespace {

using qm::testing::HeadlessWindowOf;
using qm::testing::TScriptedUserInterfaceScope;

// ---- Stand-in workers for commands whose own workers come later --------------------------

std::uint32_t InsertX(TDoc& doc, const TCommandArgs&) {
  InsertText(doc, u"x", MakePos(0, 0), 0);
  return 0;
}
std::uint32_t ChangeNothing(TDoc&, const TCommandArgs&) { return 0; }
std::uint32_t InsertXAndSucceed(TDoc& doc, const TCommandArgs& args) {
  InsertX(doc, args);
  return kCommandSucceeded;
}
std::uint32_t InsertXThenFail(TDoc& doc, const TCommandArgs& args) {
  InsertX(doc, args);
  doc.PushFlag(kFlagNavigationMove);
  throw std::runtime_error("worker failed");
}
bool sawEmptyCellsFlag = false;
std::uint32_t SeesEmptyCellsFlag(TDoc& doc, const TCommandArgs&) {
  sawEmptyCellsFlag = doc.Flag(kFlagEmptyWholeCells);
  return 0;
}

class Dispatcher : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    P(u"alpha beta");
    P(u"gamma");
    doc.Caret = MakePos(0, 0);
  }
  void TearDown() override {
    for (int command = 0; command < kDocCommandCount; ++command) {
      SetCommandWorker(static_cast<TDocCommand>(command), nullptr);
    }
    InstallEditingWorkers();
    EditingFixture::TearDown();
  }

  std::string LastStepName() const { return OperationName(doc.UndoList.back()->Kind); }
};

// ---- The contract, over every command that is built ---------------------------------------

struct TContractCase {
  const char* name;
  TDocCommand command;
  TDocRange range;
  std::u16string text;  // command 17 only
  bool changes;
  const char* stepName;
};

const TContractCase kContractCases[] = {
    {"DeleteWord", dcDeleteRange, {{0, 0}, {0, 6}}, u"", true, "delete text"},
    {"DeleteNothing", dcDeleteRange, {{0, 3}, {0, 3}}, u"", false, ""},
    {"DeleteOnlyTheLastMark", dcDeleteRange, {{1, 5}, {1, 6}}, u"", false, ""},
    {"ReplaceWord", dcReplaceText, {{0, 6}, {0, 10}}, u"delta", true, "text input"},
    {"ReplaceNothingByNothing", dcReplaceText, {{0, 2}, {0, 2}}, u"", false, ""},
};

class DispatcherContract : public Dispatcher, public ::testing::WithParamInterface<TContractCase> {
 protected:
  void Perform(TDoc& target) {
    const TContractCase& c = GetParam();
    TDocPos start = c.range.start;
    TDocPos end = c.range.end;
    std::u16string text = c.text;
    if (c.command == dcDeleteRange) {
      PerformCommand(target, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
    } else {
      PerformCommand(target, dcReplaceText, &start, PointerArg(&end), 0, PointerArg(&text));
    }
  }
};

TEST_P(DispatcherContract, OneNamedStepPerChangeAndNoneOtherwise) {
  const TContractCase& c = GetParam();
  const std::string before = Dump();
  Perform(doc);
  const std::string after = Dump();
  EXPECT_FALSE(doc.Flag(kFlagCommandRunning));
  EXPECT_FALSE(doc.Flag(kFlagPaintSuspended));
  EXPECT_FALSE(doc.Flag(kFlagInserting));
  EXPECT_EQ(EditBracketDepth(), 0);
  EXPECT_TRUE(doc.OpenOperations.empty());
  if (!c.changes) {
    EXPECT_EQ(after, before);
    EXPECT_TRUE(doc.UndoList.empty());
    EXPECT_FALSE(doc.Modified);
    EXPECT_FALSE(doc.Flag(kFlagCommandChanged));
    return;
  }
  EXPECT_NE(after, before);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(LastStepName(), c.stepName);
  EXPECT_TRUE(doc.Modified);
  EXPECT_TRUE(doc.Flag(kFlagCommandChanged));
  ExpectUndoRedo(before, after);
}

TEST_P(DispatcherContract, DocumentWithoutWindowChangesButKeepsNoHistory) {
  TDoc plain(false);
  TPar& first = plain.Par(0);
  first.AppendText(u"alpha beta");
  first.AppendTag(kTagSpecialChar, kSpecialParMark);
  TPar& second = plain.AppendPar();
  second.AppendText(u"gamma");
  second.AppendTag(kTagSpecialChar, kSpecialParMark);
  const std::string before = DumpDocument(plain);
  Perform(plain);
  EXPECT_EQ(DumpDocument(plain) != before, GetParam().changes);
  EXPECT_TRUE(plain.UndoList.empty());
  EXPECT_FALSE(plain.Modified);
  EXPECT_TRUE(plain.OpenOperations.empty());
}

INSTANTIATE_TEST_SUITE_P(BuiltCommands, DispatcherContract, ::testing::ValuesIn(kContractCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Dispatcher mechanics -------------------------------------------------------------------

TEST_F(Dispatcher, CommandWithoutWorkerIsOurBugAndLeavesNoTrace) {
  const std::string before = Dump();
  const int depth = doc.FlagStackDepth();
  EXPECT_THROW(PerformSimple(doc, dcInsertTable), EInternalError);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.OpenOperations.empty());
  EXPECT_EQ(doc.CurrentOperation, nullptr);
  EXPECT_EQ(EditBracketDepth(), 0);
  EXPECT_EQ(doc.FlagStackDepth(), depth);
  EXPECT_FALSE(doc.Flag(kFlagCommandRunning));
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(Dispatcher, NumberAbove87RunsNothing) {
  const std::string before = Dump();
  PerformSimple(doc, static_cast<TDocCommand>(kDocCommandCount));
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(Dispatcher, FailingWorkerIsUndoneAndLaterCommandsWork) {
  SetCommandWorker(dcInsertTable, InsertXThenFail);
  const std::string before = Dump();
  const int depth = doc.FlagStackDepth();
  EXPECT_THROW(PerformSimple(doc, dcInsertTable), std::runtime_error);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_TRUE(doc.OpenOperations.empty());
  EXPECT_EQ(doc.FlagStackDepth(), depth);
  EXPECT_FALSE(doc.Flag(kFlagNavigationMove));
  EXPECT_EQ(EditBracketDepth(), 0);

  SetCommandWorker(dcInsertTable, InsertX);
  PerformSimple(doc, dcInsertTable);
  EXPECT_EQ(Show(0), "xalpha beta¶");
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

struct TKindCase {
  const char* name;
  TDocCommand command;
  std::intptr_t b;
  const char* stepName;
};

const TKindCase kKindCases[] = {
    {"ResetWithFont", dcResetToStyle, 1, "font format"},
    {"ResetParagraphs", dcResetToStyle, 0, "format paragraph"},
    {"ListsStep", dcLists, 6, "Lists"},
    {"ListsOtherMode", dcLists, 2, "format paragraph"},
    {"ConvertInvertCase", dcConvertText, 3, "invert case"},
    {"EditFieldHasNoKind", dcEditField, 0, "operation"},
};

class DispatcherKinds : public Dispatcher, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(DispatcherKinds, KindFollowsTheCommandsRule) {
  SetCommandWorker(GetParam().command, InsertX);
  PerformCommand(doc, GetParam().command, nullptr, 0, GetParam().b);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(LastStepName(), GetParam().stepName);
}

INSTANTIATE_TEST_SUITE_P(Rules, DispatcherKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Dispatcher, CallersOverrideNamesTheNextStepThatChangesSomething) {
  TDocPos start = MakePos(0, 0), end = MakePos(0, 0);
  doc.KindOverride = 11;  // highlight
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_EQ(doc.KindOverride, 11);
  end = MakePos(0, 5);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  ASSERT_EQ(doc.UndoList.size(), 1u);
  EXPECT_EQ(LastStepName(), "highlight");
  EXPECT_EQ(doc.KindOverride, 255);
}

TEST_F(Dispatcher, SplitCellsAndItsRowDistributionUndoAsOneStep) {
  SetCommandWorker(dcSplitCells, InsertX);
  SetCommandWorker(dcDistributeRows, InsertX);
  const std::string before = Dump();
  PerformSimple(doc, dcSplitCells);
  const std::string after = Dump();
  EXPECT_EQ(Show(0), "xxalpha beta¶");
  ASSERT_EQ(doc.UndoList.size(), 2u);
  EXPECT_TRUE(doc.UndoList.back()->HasFlag(kOpFlagLinked));
  EXPECT_EQ(OperationName(doc.UndoList.back()->Kind), "format table");
  ExpectUndoRedo(before, after);
}

TEST_F(Dispatcher, ShrinkFailureIsToldOnceAndLeavesNoStep) {
  TScriptedUserInterfaceScope ui;
  SetCommandWorker(dcShrinkPageCount, ChangeNothing);
  PerformSimple(doc, dcShrinkPageCount);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "Cannot shrink page count.");
  EXPECT_EQ(ui->asked[0].kind, TMsgKind::kInformation);
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_FALSE(doc.Modified);

  SetCommandWorker(dcShrinkPageCount, InsertXAndSucceed);
  PerformSimple(doc, dcShrinkPageCount);
  EXPECT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(doc.UndoList.size(), 1u);
}

class SortedDuplicates : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    for (const char16_t* text : {u"b", u"a", u"a", u"c", u"c", u"d"}) P(text);
    SetCommandWorker(dcSortPars, InsertXAndSucceed);
  }
  void TearDown() override {
    SetCommandWorker(dcSortPars, nullptr);
    EditingFixture::TearDown();
  }
  void Sort(std::intptr_t first, std::intptr_t last) {
    PerformCommand(doc, dcSortPars, reinterpret_cast<void*>(first), last);
  }
};

TEST_F(SortedDuplicates, YesSelectsEachRepeatedParagraphWhole) {
  TScriptedUserInterfaceScope ui;
  ui->answers.push_back(kResultYes);
  Sort(1, 5);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, UiText(kTxtSelectDuplicateParagraphs));
  ASSERT_EQ(doc.Selection.Count(), 2);
  EXPECT_EQ(doc.Selection.Range(0).start.paragraph, 2);
  EXPECT_EQ(doc.Selection.Range(0).end.offset, doc.Par(2).length);
  EXPECT_EQ(doc.Selection.Range(1).start.paragraph, 4);
  EXPECT_EQ(doc.Caret.paragraph, 2);
}

TEST_F(SortedDuplicates, NoDuplicatesAsksNothing) {
  TScriptedUserInterfaceScope ui;
  Sort(3, 3);  // "c" alone
  Sort(4, 5);  // "c", "d"
  EXPECT_TRUE(ui->asked.empty());
}

TEST_F(Dispatcher, DeleteCommandEmptiesWholeCellsWhileItsWorkerRuns) {
  SetCommandWorker(dcDeleteRange, SeesEmptyCellsFlag);
  sawEmptyCellsFlag = false;
  PerformSimple(doc, dcDeleteRange);
  EXPECT_TRUE(sawEmptyCellsFlag);
  EXPECT_FALSE(doc.Flag(kFlagEmptyWholeCells));
  EXPECT_TRUE(doc.UndoList.empty());
}

TEST_F(Dispatcher, ChangeIsRepaintedAfterTheCommand) {
  PaginateAll();
  HeadlessWindowOf(doc).calls.clear();
  TDocPos start = MakePos(0, 0), end = MakePos(0, 6);
  PerformCommand(doc, dcDeleteRange, nullptr, PointerArg(&start), PointerArg(&end), 0);
  EXPECT_GE(HeadlessWindowOf(doc).Count("Invalidate"), 1);
}

}  // namespace
}  // namespace qm::test
