// The routines the command handlers share: mouse modes and the Format Brush,
// deleting the selection, and the refresh of the open documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextLocalization.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// Records the commands that reach the handlers of every range.
std::vector<std::int32_t>& RecordCommands() {
  static std::vector<std::int32_t> ran;
  ran.clear();
  for (int r = 0; r < kCommandRangeCount; ++r) {
    GetCommandManager().SetHandler(static_cast<TCommandRange>(r),
                                   [](std::int32_t command) { ran.push_back(command); });
  }
  return ran;
}

TEST(CommandRoutinesTest, MouseModesAndTheFormatBrush) {
  TRuleWorld w;
  std::vector<std::int32_t>& ran = RecordCommands();
  w.P(u"bold");
  SetAttr(w.doc.Par(0).format, kParAlignment, 2);
  w.Caret(0, 2);

  // Chosen twice, the Format Brush is off again; a bare caret gives it no
  // paragraph format.
  SetMouseMode(kMouseModeFormatBrush);
  EXPECT_EQ(MouseMode(), kMouseModeFormatBrush);
  EXPECT_FALSE(CopiedParFormatExists());
  SetMouseMode(kMouseModeFormatBrush);
  EXPECT_EQ(MouseMode(), kMouseModeNone);
  EXPECT_EQ(w.context->toolbarRepaints, 2);

  // With the paragraph mark selected the brush carries the paragraph format;
  // choosing Highlight then takes the highlight out of the brush only.
  w.Sel(0, 0, 0, 5);
  FormatBrush().styleCaption = u"Quote";
  SetMouseMode(kMouseModeFormatBrush);
  EXPECT_EQ(GetAttr(FormatBrush().parFormat, kParAlignment), 2);
  FormatBrush().charFormat[kCharHighlight] = 7;
  FormatBrush().styleCaption = u"Quote";
  SetMouseMode(kMouseModeHighlight);
  EXPECT_EQ(MouseMode(), kMouseModeFormatBrush);
  EXPECT_EQ(FormatBrush().charFormat[kCharHighlight], kUndefined);
  EXPECT_EQ(FormatBrush().styleCaption, u"");
  EXPECT_EQ(w.context->uiUpdatesRun, 1);
  ApplyMouseModeToSelection();
  EXPECT_EQ(ran, std::vector<std::int32_t>{kCmdApplyFormatBrush});

  // Outside the brush, Highlight with text selected colours it at once and
  // leaves no mode on; without a selection it becomes the mode.
  SetMouseMode(kMouseModeFormatBrush);
  ran.clear();
  SetMouseMode(kMouseModeHighlight);
  EXPECT_EQ(ran, std::vector<std::int32_t>{kCmdApplyHighlight});
  EXPECT_EQ(MouseMode(), kMouseModeNone);
  w.Caret(0, 1);
  SetMouseMode(kMouseModeFontColor);
  EXPECT_EQ(MouseMode(), kMouseModeFontColor);
  EXPECT_TRUE(IsFormatBrushCommand(12120) == false);
}

TEST(CommandRoutinesTest, DeletingUpToANotesLastMarkIsRefusedWithAMessage) {
  TRuleWorld w;
  TScriptedUserInterfaceScope ui;
  w.NoteDoc();
  const std::int32_t note = w.doc.StoryStart(kStoryFootnotes);
  w.Sel(note, 2, note, w.doc.Par(note).length);
  const std::string before = w.Dump();

  EXPECT_FALSE(DeleteSelection(false));
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, UiText(kTxtCannotDeleteLastNoteMark));
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.context->sounds.empty());

  // Short of the mark the text goes, with the deletion sound.
  w.Sel(note, 2, note, w.doc.Par(note).length - 1);
  EXPECT_FALSE(DeleteSelection(false));
  EXPECT_NE(w.Dump(), before);
  EXPECT_EQ(w.context->sounds, std::vector<std::int32_t>{2300});
  EXPECT_EQ(ui->asked.size(), 1u);
}

TEST(CommandRoutinesTest, DeletingReportsWholeParagraphsBetweenTwoTables) {
  TRuleWorld w;
  w.Row({u"a"});
  w.P(u"mid");
  w.Row({u"b"});
  w.P(u"end");
  const int depth = w.doc.FlagStackDepth();
  w.Sel(2, 0, 2, 4);
  EXPECT_TRUE(DeleteSelection(false));
  EXPECT_EQ(w.doc.FlagStackDepth(), depth);
}

TEST(CommandRoutinesTest, EmptyingTheWholeDaderuVaviRunsItsCommand) {
  TRuleWorld w;
  std::vector<std::int32_t>& ran = RecordCommands();
  w.DaderuVavi();
  w.context->daderuVavi = &w.doc;
  w.context->daderuVaviHoldsContent = true;
  w.Text({u"clip one", u"clip two"});
  const std::string before = w.Dump();
  w.Sel(0, 0, 1, w.doc.Par(1).length);
  DeleteSelection(false);
  EXPECT_EQ(ran, std::vector<std::int32_t>{kCmdEmptyDaderuVavi});
  EXPECT_EQ(w.Dump(), before);
}

TEST(CommandRoutinesTest, RefreshAfterCommandsReachesEveryDocumentFromTheLast) {
  TRuleWorld w;
  TDoc bank;
  bank.SetFlag(kFlagIsClippyBank, true);
  w.context->documents = {&w.doc, &bank, &w.second};
  RefreshDocsAfterCommand(kCmdCloseProject);
  EXPECT_EQ(w.context->closed, (std::vector<TDoc*>{&w.second, &w.doc}));

  RefreshDocsAfterCommand(4534);
  ASSERT_EQ(w.context->panelRefreshes.size(), 3u);
  EXPECT_EQ(w.context->panelRefreshes.front(), std::make_pair(&w.second, 4534));

  auto& window = qm::testing::HeadlessWindowOf(w.doc);
  window.calls.clear();
  RefreshDocsAfterCommand(kCmdFullScreen);
  EXPECT_EQ(window.Count("Relayout"), 1);
}

TEST(CommandRoutinesTest, UnderlineKindsAndHeaderClosing) {
  const std::pair<std::int32_t, int> kinds[] = {{12160, 1},  {12161, 2},  {12162, 3},  {12163, 4},
                                                {12164, 7},  {12165, 9},  {12166, 11}, {12167, 39},
                                                {12168, 43}, {12169, 27}, {3340, 27}};
  for (const auto& [command, kind] : kinds) EXPECT_EQ(UnderlineKindOfCommand(command), kind);

  TRuleWorld w;
  std::vector<std::int32_t>& ran = RecordCommands();
  w.Plain();
  CloseHeaderFooterIfOpen();
  EXPECT_TRUE(ran.empty());
  w.EditHeader();
  CloseHeaderFooterIfOpen();
  EXPECT_EQ(ran, std::vector<std::int32_t>{kCmdHeaderFooter});
}

}  // namespace
}  // namespace qm::test
