// The paragraph commands: each row runs one command on a small document and
// checks the paragraph attributes after it, and that one Undo gives the
// document back exactly (or that nothing changed and no step was kept); the
// Format Brush's cycles; the valued style and outline level commands; and the
// commands whose dialog this version lacks.
#include "ui/commands/ParagraphFormatCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Styles.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

class TParagraphWorld : public TRuleWorld {
 public:
  TParagraphWorld() { InstallParagraphCommands(); }
  std::int32_t Attr(int attribute, std::int32_t paragraph = 0) {
    return GetAttr(doc.Par(paragraph).format, attribute);
  }
  void Set(int attribute, std::int32_t value, std::int32_t paragraph = 0) {
    SetAttr(doc.Par(paragraph).format, attribute, value);
  }
};

using TAttrs = std::vector<std::pair<int, std::int32_t>>;

struct TParagraphCase {
  const char* name;
  TAttrs before;  // of the first paragraph, the caret in it
  std::int32_t command;
  TAttrs after;  // empty: nothing changes and no step is kept
};

TEST(ParagraphCommandsTest, EachCommandIsOneStepThatUndoGivesBack) {
  const TParagraphCase cases[] = {
      {"centred", {}, 9081, {{kParAlignment, 1}}},
      {"centred on centred", {{kParAlignment, 1}}, 9081, {}},
      {"justified", {}, 9083, {{kParAlignment, 3}}},
      // The lines after the first keep their place at 360.
      {"first line indent on a hanging indent",
       {{kParFirstIndent, -360}, {kParLeftIndent, 720}},
       9170,
       {{kParFirstIndent, 720}, {kParLeftIndent, 360}}},
      {"first line indent taken away", {{kParFirstIndent, 720}}, 9170, {{kParFirstIndent, 0}}},
      {"double spacing", {}, 9220, {{kParLineSpacing, 480}, {kParLineSpacingMultiple, 1}}},
      {"space before and after from 240 and 0",
       {{kParSpaceBefore, 240}, {kParSpaceAfter, 0}},
       9246,
       {{kParSpaceBefore, 240}, {kParSpaceAfter, 240}}},
      {"space before and after taken away",
       {{kParSpaceBefore, 240}, {kParSpaceAfter, 240}},
       9246,
       {{kParSpaceBefore, 0}, {kParSpaceAfter, 0}}},
      {"space after added", {}, 9243, {{kParSpaceAfter, 240}}},
      {"more space before on automatic", {{kParSpaceBefore, -20}}, 9251, {{kParSpaceBefore, 340}}},
      {"less space before on automatic", {{kParSpaceBefore, -20}}, 9250, {{kParSpaceBefore, 0}}},
      {"left indent", {{kParLeftIndent, 360}}, 9100, {{kParLeftIndent, 720}}},
      {"left indent at the margin already", {}, 9120, {}},
      {"keep with next on", {}, 9270, {{kParKeepWithNext, 1}}},
      {"keep with next off", {{kParKeepWithNext, 1}}, 9270, {{kParKeepWithNext, 0}}},
      {"page break before", {}, 9272, {{kParPageBreakBefore, 1}}},
  };
  for (const TParagraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    TParagraphWorld w;
    w.Plain();
    for (const auto& [attribute, value] : c.before) w.Set(attribute, value);
    w.Caret(0, 2);
    const std::string before = w.Dump();
    const std::size_t steps = w.doc.UndoList.size();
    ExecuteCommand(c.command);
    if (c.after.empty()) {
      EXPECT_EQ(w.doc.UndoList.size(), steps);
      EXPECT_EQ(w.Dump(), before);
      continue;
    }
    for (const auto& [attribute, value] : c.after) EXPECT_EQ(w.Attr(attribute), value) << attribute;
    EXPECT_EQ(w.Attr(kParAlignment, 1), 0) << "the next paragraph stays as it was";
    ASSERT_EQ(w.doc.UndoList.size(), steps + 1);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), before);
  }
}

// A selection over paragraphs that differ: the mixed attribute is set on
// every paragraph (mixed counts as off), and what they share is not touched.
TEST(ParagraphCommandsTest, MixedParagraphsAllTakeTheSwitchedAttribute) {
  TParagraphWorld w;
  w.Plain();
  w.Set(kParKeepWithNext, 1, 0);
  w.Sel(0, 0, 1, 2);
  ExecuteCommand(9270);
  EXPECT_EQ(w.Attr(kParKeepWithNext, 0), 1);
  EXPECT_EQ(w.Attr(kParKeepWithNext, 1), 1);
  EXPECT_EQ(w.Attr(kParKeepWithNext, 2), 0);
}

// In the Format Brush mode the brush's paragraph format changes and the
// document does not: a switch cycles undefined, on, off, undefined, and a
// second click on the brush's alignment takes it out again.
TEST(ParagraphCommandsTest, TheFormatBrushCyclesItsAttributes) {
  TParagraphWorld w;
  w.Plain();
  w.Caret(0, 1);
  w.FormatBrushOn();
  const std::string before = w.Dump();
  const auto brush = [](int attribute) { return GetAttr(FormatBrush().parFormat, attribute); };
  ASSERT_EQ(brush(kParKeepWithNext), kUndefined);
  const std::int32_t cycle[] = {1, 0, kUndefined};
  for (const std::int32_t expected : cycle) {
    ExecuteCommand(9270);
    EXPECT_EQ(brush(kParKeepWithNext), expected);
  }
  ExecuteCommand(9082);
  EXPECT_EQ(brush(kParAlignment), 2);
  ExecuteCommand(9082);
  EXPECT_EQ(brush(kParAlignment), kUndefined);
  ExecuteCommand(9200);
  EXPECT_EQ(brush(kParLineSpacing), 360);
  ExecuteCommand(9200);
  EXPECT_EQ(brush(kParLineSpacing), kUndefined);
  EXPECT_EQ(brush(kParLineSpacingMultiple), kUndefined);
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
  EXPECT_EQ(w.context->sounds, (std::vector<std::int32_t>{4002, 4002}));
}

// Copy keeps the caret paragraph's format; Paste gives it to another
// paragraph in one step.
TEST(ParagraphCommandsTest, CopiedParagraphFormatIsPastedElsewhere) {
  TParagraphWorld w;
  w.Plain();
  w.Set(kParAlignment, 2);
  w.Set(kParSpaceAfter, 120);
  w.Caret(0, 1);
  ExecuteCommand(9020);
  EXPECT_TRUE(w.doc.UndoList.empty());
  w.Caret(2, 0);
  const std::string before = w.Dump();
  ExecuteCommand(9040);
  EXPECT_EQ(w.Attr(kParAlignment, 2), 2);
  EXPECT_EQ(w.Attr(kParSpaceAfter, 2), 120);
  EXPECT_EQ(w.Attr(kParAlignment, 1), 0);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// ---- Valued commands ----

TEST(ParagraphCommandsTest, AnUnknownStyleDeclinedLeavesNothing) {
  TParagraphWorld w;
  TScriptedUserInterfaceScope ui;
  w.Plain();
  w.Caret(0, 1);
  const std::string before = w.Dump();
  TCommandValue value;
  value.text = u"Nope";
  ExecuteValueCommand(209050, value);
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "Style with name \"Nope\" is absent from the document style list.\rAdd as new style "
            "to the document style list using the formatting of the selected text?");
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// Accepted, the new style takes the selection's formats, is based on its
// style and is applied, all in one step.
TEST(ParagraphCommandsTest, AnUnknownStyleAcceptedIsMadeFromTheSelection) {
  TParagraphWorld w;
  TScriptedUserInterfaceScope ui;
  w.Plain();
  w.Set(kParAlignment, 1, 1);
  w.Caret(1, 1);
  const int count = w.doc.Styles.Count();
  const std::string before = w.Dump();
  ui->answers = {kResultYes};
  TCommandValue value;
  value.text = u"Centred text";
  ExecuteValueCommand(209050, value);
  ASSERT_EQ(w.doc.Styles.Count(), count + 1);
  const TStyle& made = w.doc.Styles[count];
  EXPECT_EQ(made.name, u"Centred text");
  EXPECT_EQ(made.basedOn, 0);
  EXPECT_EQ(GetAttr(made.parFormat, kParAlignment), 1);
  EXPECT_EQ(w.Attr(kParStyle, 1), count);
  EXPECT_EQ(w.Attr(kParStyle, 0), 0);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST(ParagraphCommandsTest, AnEmptyStyleNameIsRefusedWhereAStyleIsSelected) {
  TParagraphWorld w;
  TScriptedUserInterfaceScope ui;
  w.Plain();
  w.Caret(0, 1);
  const std::string before = w.Dump();
  ExecuteValueCommand(209050, TCommandValue{});
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text, "This value cannot be blank.");
  EXPECT_EQ(w.Dump(), before);
}

// In the Format Brush mode the style goes to the brush, which loses the
// formats it carried; the document is not touched.
TEST(ParagraphCommandsTest, AStyleChosenInBrushModeEmptiesTheBrushFormats) {
  TParagraphWorld w;
  w.Plain();
  w.Set(kParAlignment, 2);
  w.Sel(0, 0, 0, w.doc.Par(0).length);
  w.FormatBrushOn();
  ASSERT_EQ(GetAttr(FormatBrush().parFormat, kParAlignment), 2);
  const std::string before = w.Dump();
  TCommandValue value;
  value.text = w.doc.Styles[0].name;
  ExecuteValueCommand(209050, value);
  EXPECT_EQ(GetAttr(FormatBrush().parFormat, kParAlignment), kUndefined);
  EXPECT_EQ(FormatBrush().charFormat[kCharSize], kUndefined);
  EXPECT_EQ(FormatBrush().styleCaption, value.text);
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

// The outline level goes to every selected paragraph that lacks it, in one
// step; asked again it changes nothing.
TEST(ParagraphCommandsTest, OutlineLevelBySelectedRuns) {
  TParagraphWorld w;
  w.Plain();
  w.P(u"epsilon");
  w.Set(kParOutlineLevel, 0, 0);
  w.Set(kParOutlineLevel, 9, 1);
  w.Set(kParOutlineLevel, 2, 2);
  w.Set(kParOutlineLevel, 9, 3);
  w.Sel(0, 1, 2, 1);
  const std::string before = w.Dump();
  TCommandValue value;
  value.number = 2;
  ExecuteValueCommand(209150, value);
  for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(w.Attr(kParOutlineLevel, p), 2) << p;
  EXPECT_EQ(w.Attr(kParOutlineLevel, 3), 9);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  ExecuteValueCommand(209150, value);
  EXPECT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

// ---- Tools this version lacks ----

// A context that has the document and no tool.
class TWithoutTools final : public ICommandContext {
 public:
  explicit TWithoutTools(TDoc& document) : document_(document) {}
  TDoc* ActiveDocument() override { return &document_; }
  std::vector<TDoc*> OpenDocuments() override { return {&document_}; }

 private:
  TDoc& document_;
};

TEST(ParagraphCommandsTest, CommandsWhoseDialogIsMissingAreDisabledNamingIt) {
  TParagraphWorld w;
  w.Plain();
  w.Caret(0, 1);
  auto previous = SetCommandContext(std::make_unique<TWithoutTools>(w.doc));
  const std::pair<std::int32_t, const char*> cases[] = {
      {9000, "the paragraph format dialog is not part of this version"},
      {9002, "the find and replace window is not part of this version"},
      {9060, "the toolbar boxes and drop-down menus are not part of this version"},
      {9235, "the toolbar boxes and drop-down menus are not part of this version"},
      {9280, "the tabs dialog is not part of this version"},
      {209100, "the tabs dialog is not part of this version"},
      {9285, "the borders and shading dialog is not part of this version"},
      {9300, "the style dialogs are not part of this version"},
      {9315, "the list format dialog is not part of this version"},
      {9331, "the Lists panel is not part of this version"},
      {9600, "the Styles panel is not part of this version"},
  };
  for (const auto& [command, reason] : cases) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(IsCommandEnabled(command));
    EXPECT_EQ(DisabledReasonText(), reason);
  }
  // What works without them stays enabled.
  for (const std::int32_t command : {9081, 9170, 9246, 9270, 9320, 209050, 209150}) {
    EXPECT_TRUE(IsCommandEnabled(command)) << command;
  }
  SetCommandContext(std::move(previous));
}

}  // namespace
}  // namespace qm::test
