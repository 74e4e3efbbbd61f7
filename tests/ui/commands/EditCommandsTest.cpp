// The editing range's commands on a shown document: each row runs one
// command on a small document and checks the text after it, and that one
// Undo gives back the document exactly (or that nothing changed and no
// step was kept); then the keystrokes that reach them through the hot keys,
// prefix keys and Alt codes included.
#include "ui/commands/EditCommands.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/Formats.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/DocumentDump.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "editing/Clipboard.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "editing/CommandDispatcher.h"
#include "editing/EditingSession.h"
#include "editing/NoteCommands.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/input/HotKeys.h"
#include "ui/commands/SelectionCommands.h"
#include "ui/ShownDocument.h"
#include "ui/windows/CommandMenus.h"

namespace qm {
namespace {

using testing::TScriptedUserInterfaceScope;

// The paragraphs' text as the model keeps it (a line break is 7, a page
// break 8, a no-break space 11), joined by "|".
std::string Text(const TDoc& doc) {
  std::u16string text;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    if (p > 0) text += u'|';
    const TPar& par = doc.Par(p);
    for (std::int32_t i = 0; i + 1 < par.length; ++i) text.push_back(par.CharAt(i));
  }
  return Utf16ToUtf8(text);
}

class EditCommandsTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  EditCommandsTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {
    InitHotKeyManager();
    InstallEditCommands();
    savedClipboard_ = SetClipboard(std::make_unique<testing::TFakeClipboard>());
  }
  ~EditCommandsTest() override {
    document_.reset();
    SetClipboard(std::move(savedClipboard_));
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open(const std::vector<std::u16string>& paragraphs) {
    document_.reset();
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
      par.AppendTag(kCharSize, 24);
      par.AppendText(paragraphs[i]);
      par.AppendTag(kTagSpecialChar, kSpecialParMark);
    }
    doc.InitNewDocument();
    form_ = uitest::ShowAsActiveDocument(doc, context_, 600, 400);
    return doc;
  }

  // The caret at `from`, or the range from `from` to `to` selected.
  void Place(TDocPos from, std::optional<TDocPos> to) {
    TDoc& doc = *document_;
    LayOutToPos(doc, from, false);
    SetCaret(doc, from, kCaretCollapseSelection);
    if (to) Select(doc, from.paragraph, from.offset, 0, to->offset, to->paragraph);
  }

  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<IClipboard> savedClipboard_;
};

struct TCommandRow {
  const char* name;
  std::vector<std::u16string> paragraphs;
  TDocPos from;
  std::optional<TDocPos> to;
  std::int32_t command;
  std::string after;  // the text after the command
};

TDocPos At(std::int32_t paragraph, std::int32_t offset) { return MakePos(paragraph, offset); }

TEST_F(EditCommandsTest, EachChangingCommandIsOneStepThatUndoGivesBack) {
  const TCommandRow rows[] = {
      {"paragraph end", {u"abcd"}, At(0, 2), {}, 3000, "ab|cd"},
      {"line break", {u"abcd"}, At(0, 2), {}, 3001, "ab\acd"},
      {"page break mid-paragraph", {u"abcd"}, At(0, 2), {}, 3002, "ab|\b|cd"},
      {"page break at a paragraph start", {u"abcd"}, At(0, 0), {}, 3002, "\b|abcd"},
      {"tab over a selection", {u"abcd"}, At(0, 1), At(0, 3), 3003, "a\td"},
      {"no-break space", {u"ab"}, At(0, 1), {}, 3007, "a\vb"},
      {"ellipsis", {u"ab"}, At(0, 2), {}, 3010, "ab\u2026"},
      {"Delete", {u"abcd"}, At(0, 1), {}, 3200, "acd"},
      {"Delete joins at a paragraph end", {u"ab", u"cd"}, At(0, 2), {}, 3200, "abcd"},
      {"Delete a selection", {u"abcd"}, At(0, 1), At(0, 3), 3200, "ad"},
      {"Backspace", {u"abcd"}, At(0, 2), {}, 3220, "acd"},
      {"Backspace joins at a paragraph start", {u"ab", u"cd"}, At(1, 0), {}, 3220, "abcd"},
      {"delete previous word", {u"one two three"}, At(0, 8), {}, 3240, "one three"},
      {"delete next word", {u"one two three"}, At(0, 4), {}, 3260, "one three"},
      {"delete current line", {u"one", u"two"}, At(0, 1), {}, 3280, "two"},
      {"delete to line start", {u"one two"}, At(0, 4), {}, 3300, "two"},
      {"delete to line end", {u"one two"}, At(0, 3), {}, 3320, "one"},
      {"cut", {u"one two"}, At(0, 3), At(0, 7), 3420, "one"},
      {"duplicate a whole word", {u"ab cd"}, At(0, 0), At(0, 2), 3500, "ab ab cd"},
      {"duplicate a whole paragraph", {u"ab", u"cd"}, At(0, 0), At(0, 3), 3500, "ab|ab|cd"},
      {"section break", {u"abcd"}, At(0, 2), {}, 3081, "ab|cd"},
      {"join paragraphs", {u"a", u"b", u"c"}, At(0, 0), At(2, 1), 3920, "a b c"},
      {"sort ascending", {u"b", u"c", u"a"}, At(0, 0), At(2, 1), 3930, "a|b|c"},
      {"sort descending", {u"b", u"c", u"a"}, At(0, 0), At(2, 1), 3931, "c|b|a"},
      {"move paragraph up", {u"a", u"b"}, At(1, 0), {}, 3935, "b|a"},
      {"move paragraph down", {u"a", u"b"}, At(0, 0), {}, 3936, "b|a"},
      {"uppercase", {u"one two"}, At(0, 0), At(0, 3), 3980, "ONE two"},
      {"lowercase", {u"ONE TWO"}, At(0, 4), At(0, 7), 4000, "ONE two"},
      {"invert capitals", {u"One"}, At(0, 0), At(0, 3), 4020, "oNE"},
      {"cycle: lower to heading", {u"one two"}, At(0, 0), At(0, 7), 4035, "One Two"},
      {"cycle: heading to upper", {u"One Two"}, At(0, 0), At(0, 7), 4035, "ONE TWO"},
      {"cycle: upper to lower", {u"ONE"}, At(0, 0), At(0, 3), 4035, "one"},
  };
  for (const TCommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDoc& doc = Open(row.paragraphs);
    Place(row.from, row.to);
    const std::string before = DumpDocument(doc);
    const std::size_t steps = doc.UndoList.size();
    ExecuteCommand(row.command);
    EXPECT_EQ(Text(doc), row.after);
    EXPECT_EQ(doc.UndoList.size(), steps + 1);
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// Whole paragraphs copied after the story's last paragraph, or to before a
// table, need a paragraph to go to: the handler makes one and removes the one
// left over, so exactly one copy and no empty paragraph remain, and one Undo
// takes back all of it.
TEST_F(EditCommandsTest, DuplicatingWholeParagraphsAtTheEndLeavesOneCopy) {
  const TCommandRow rows[] = {
      {"the story's last paragraph", {u"ab", u"cd"}, At(1, 0), At(1, 3), 3500, "ab|cd|cd"},
      {"two paragraphs up to the end", {u"ab", u"cd"}, At(0, 0), At(1, 3), 3500, "ab|cd|ab|cd"},
      {"the only paragraph", {u"ab"}, At(0, 0), At(0, 3), 3500, "ab|ab"},
  };
  for (const TCommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDoc& doc = Open(row.paragraphs);
    Place(row.from, row.to);
    const std::string before = DumpDocument(doc);
    ExecuteCommand(row.command);
    EXPECT_EQ(Text(doc), row.after);
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

std::int32_t FirstTablePar(const TDoc& doc) {
  std::int32_t p = 0;
  while (p < doc.ParCount() && !IsTablePar(doc, p)) ++p;
  return p;
}

// A two-row table between "before" and "after", the caret in the first row.
void AddTable(TDoc& doc) {
  SetCaret(doc, MakePos(1, 0), kCaretCollapseSelection);
  PerformCommand(doc, dcInsertTable, nullptr, 2, 2);
  doc.ClearUndoHistory();
}

// Breaks typed in a table split it first, and one Undo takes back both;
// Enter at the table's very start opens a paragraph above it.
TEST_F(EditCommandsTest, BreaksTypedInATableSplitItFirst) {
  const struct {
    const char* name;
    std::int32_t command;
    bool secondRow;
    std::size_t steps;
  } cases[] = {
      {"Enter at the table's start", 3000, false, 1},
      {"page break in the second row", 3002, true, 2},
      {"column break in the second row", 3022, true, 2},
      {"section break in the second row", 3081, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open({u"before", u"after"});
    AddTable(doc);
    const std::int32_t first = FirstTablePar(doc);
    const std::int32_t target = c.secondRow ? RowLastPar(doc, first) + 1 : first;
    Place(At(target, 0), {});
    const std::string before = DumpDocument(doc);
    ExecuteCommand(c.command);
    EXPECT_EQ(doc.UndoList.size(), c.steps);
    EXPECT_FALSE(IsTablePar(doc, target));  // the break stands between the parts
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// A selection that takes the mark before a table gives the mark back
// before a break replaces it: the typed text stays out of the table.
TEST_F(EditCommandsTest, BreaksTypedOverTheMarkBeforeATableKeepIt) {
  for (const std::int32_t command : {3000, 3081}) {
    SCOPED_TRACE(command);
    TDoc& doc = Open({u"before", u"after"});
    AddTable(doc);
    ASSERT_EQ(FirstTablePar(doc), 1);
    const std::int32_t count = doc.ParCount();
    Place(At(0, 0), At(0, doc.Par(0).length));
    const std::string before = DumpDocument(doc);
    ExecuteCommand(command);
    EXPECT_EQ(FirstTablePar(doc), 2);
    EXPECT_EQ(doc.ParCount(), count + 1);
    ExecuteCommand(3840);
    EXPECT_EQ(DumpDocument(doc), before);
  }
}

// Deleting the empty paragraph between two tables, with Delete on it or
// Backspace from the lower table, gives the lower table the column edges of
// the upper one when they differ by little.
TEST_F(EditCommandsTest, JoiningTwoTablesAlignsTheLowerOne) {
  for (const std::int32_t command : {3200, 3220}) {
    SCOPED_TRACE(command);
    TDoc& doc = Open({u"before", u"after"});
    AddTable(doc);
    const std::int32_t first = FirstTablePar(doc);
    const std::int32_t lower = RowLastPar(doc, first) + 1;
    Place(At(lower, 0), {});
    PerformCommand(doc, dcSplitTable, nullptr);
    const std::int32_t empty = lower;  // the split left it before the lower row
    ASSERT_FALSE(IsTablePar(doc, empty));
    for (auto& cell : RowOf(doc, empty + 1).format.Cells()) cell.rightEdge += 60;
    ClearTableCaches(doc);
    const std::int32_t upperEdge = RowOf(doc, first).format.Cells().back().rightEdge;
    ASSERT_NE(RowOf(doc, empty + 1).format.Cells().back().rightEdge, upperEdge);
    Place(At(command == 3200 ? empty : empty + 1, 0), {});
    ExecuteCommand(command);
    ASSERT_TRUE(IsTablePar(doc, empty));
    EXPECT_EQ(RowOf(doc, empty).format.Cells().back().rightEdge, upperEdge);
  }
}

TEST_F(EditCommandsTest, CommandsThatChangeNothingKeepNoStep) {
  const TCommandRow rows[] = {
      {"Backspace at the story's start", {u"ab"}, At(0, 0), {}, 3220, "ab"},
      {"Delete at the story's end", {u"ab"}, At(0, 2), {}, 3200, "ab"},
      {"move the first paragraph up", {u"a", u"b"}, At(0, 0), {}, 3935, "a|b"},
      {"join one paragraph", {u"a"}, At(0, 0), {}, 3920, "a"},
      {"copy", {u"one two"}, At(0, 0), At(0, 3), 3340, "one two"},
  };
  for (const TCommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDoc& doc = Open(row.paragraphs);
    Place(row.from, row.to);
    const std::string before = DumpDocument(doc);
    ExecuteCommand(row.command);
    EXPECT_EQ(DumpDocument(doc), before);
    EXPECT_TRUE(doc.UndoList.empty());
  }
}

TEST_F(EditCommandsTest, CopyThenPasteAtTheEndAndUndoRedo) {
  TDoc& doc = Open({u"alpha beta"});
  Place(At(0, 0), At(0, 5));
  ExecuteCommand(3340);
  // A whole word pasted after a word gets a space between them.
  Place(At(0, 10), {});
  ExecuteCommand(3360);
  EXPECT_EQ(Text(doc), "alpha beta alpha");
  ExecuteCommand(3840);
  EXPECT_EQ(Text(doc), "alpha beta");
  ExecuteCommand(3860);
  EXPECT_EQ(Text(doc), "alpha beta alpha");
  EXPECT_EQ(context_->sounds, (std::vector<std::int32_t>{2320, 2340, 2540, 2560}));
}

// The bank lives in the editing session for the run of the program. A test of
// it has a session of its own: it starts with no bank left by another test,
// and leaves none, laid out for its window, to the tests that count live
// layout boxes.
class TOwnEditingSession {
 public:
  TOwnEditingSession() { StartWithTheProgramsOptions(); }
  ~TOwnEditingSession() { StartWithTheProgramsOptions(); }
  TOwnEditingSession(const TOwnEditingSession&) = delete;
  TOwnEditingSession& operator=(const TOwnEditingSession&) = delete;

 private:
  static void StartWithTheProgramsOptions() {
    StartFreshEditingSession();
    ReadClipboardOptions(GetConfigMan().Options(), ClipboardManager().Options);
  }
};

TEST_F(EditCommandsTest, TheDaderuVaviCollectsCutTextAndPastesIt) {
  testing::TTempHome home;
  TOwnEditingSession session;
  TDoc& doc = Open({u"keep cut"});
  Place(At(0, 4), At(0, 8));
  ExecuteCommand(3445);
  EXPECT_EQ(Text(doc), "keep");
  // The enabled rules read the bank through the program's context.
  context_->daderuVavi = &ClipboardManager().GetClippyBank().Document();
  context_->daderuVaviHoldsContent = true;
  Place(At(0, 0), {});
  ExecuteCommand(3480);
  EXPECT_EQ(Text(doc), "cut keep");
  ExecuteCommand(3840);
  EXPECT_EQ(Text(doc), "keep");
  ExecuteCommand(3460);
  EXPECT_TRUE(ClipboardManager().GetClippyBank().IsEmpty());
  context_->daderuVavi = nullptr;
}

TEST_F(EditCommandsTest, EachAppendToTheDaderuVaviStartsAParagraphThatUndoTakesBackWithIt) {
  testing::TTempHome home;
  TOwnEditingSession session;
  Open({u"one two"});
  TDoc& bank = ClipboardManager().GetClippyBank().Document();
  Place(At(0, 0), At(0, 3));
  ExecuteCommand(3440);
  Place(At(0, 4), At(0, 7));
  ExecuteCommand(3440);
  EXPECT_EQ(Text(bank), "one|two");
  bank.Undo(true);
  EXPECT_EQ(Text(bank), "one");
}

// Paste special pastes the format chosen from those the clipboard holds;
// cancelling changes nothing.
TEST_F(EditCommandsTest, PasteSpecialPastesTheChosenFormat) {
  const struct {
    const char* name;
    std::optional<int> choice;
    std::string after;
  } cases[] = {
      {"rich text", 1, "rich"},
      {"plain text", 0, "plain"},
      {"cancelled", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> offered;
    SetPasteSpecialDialog([&](std::string& format) {
      const std::vector<TPasteChoice> choices = PasteChoices(ClipboardManager());
      for (const TPasteChoice& choice : choices) offered.push_back(choice.name);
      if (!c.choice) return false;
      format = choices[static_cast<std::size_t>(*c.choice)].format;
      return true;
    });
    TDoc& doc = Open({u""});
    Clipboard().SetData(
        {{std::string(kClipRtf), "{\\rtf1 rich}"}, {std::string(kClipUnicodeText), "plain"}});
    Place(At(0, 0), {});
    ExecuteCommand(3400);
    EXPECT_EQ(offered, (std::vector<std::string_view>{"Plain Text", "Rich Text Format"}));
    EXPECT_EQ(Text(doc), c.after);
    EXPECT_EQ(doc.UndoList.size(), c.choice ? 1u : 0u);
  }
  SetPasteSpecialDialog({});
}

TEST_F(EditCommandsTest, SelectionCommandsSelectWithoutAStep) {
  struct TSelectRow {
    const char* name;
    TDocPos caret;
    std::int32_t command;
    TDocPos start, end;
  } const rows[] = {
      {"select all", At(0, 2), 3740, At(0, 0), At(1, 12)},
      {"word at a paragraph end", At(0, 9), 3760, At(0, 4), At(0, 9)},
      {"paragraph", At(1, 3), 3800, At(1, 0), At(1, 12)},
      {"sentence", At(1, 8), 3785, At(1, 6), At(1, 11)},
      {"line", At(0, 2), 3780, At(0, 0), At(0, 10)},
  };
  for (const TSelectRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDoc& doc = Open({u"one three", u"Four. Five."});
    Place(row.caret, {});
    ExecuteCommand(row.command);
    ASSERT_TRUE(HasSelection(doc));
    const TDocRange range = FragmentBounds(doc.Selection);
    EXPECT_EQ(std::make_pair(range.start.paragraph, range.start.offset),
              std::make_pair(row.start.paragraph, row.start.offset));
    EXPECT_EQ(std::make_pair(range.end.paragraph, range.end.offset),
              std::make_pair(row.end.paragraph, row.end.offset));
    EXPECT_TRUE(doc.UndoList.empty());
  }
}

// The page of a position's laid-out line.
std::int32_t PageAt(TDoc& doc, TDocPos position) {
  LayOutToPos(doc, position, false);
  return doc.LayoutState->PageOfLine(
      *doc.Par(position.paragraph).lines.at(static_cast<std::size_t>(position.lineHint)));
}

// Select current page takes the main text from the page's first line to its
// last: the character before the selection and the one after it stand on
// other pages.
TEST_F(EditCommandsTest, SelectCurrentPageSelectsThePageOfTheCaret) {
  std::vector<std::u16string> paragraphs(120, u"A line of text that fills part of a page.");
  TDoc& doc = Open(paragraphs);
  Place(At(70, 3), {});
  const std::int32_t page = PageAt(doc, doc.Caret);
  ASSERT_GT(page, 0);
  ExecuteCommand(3805);
  ASSERT_TRUE(HasSelection(doc));
  const TDocRange range = FragmentBounds(doc.Selection);
  EXPECT_EQ(PageAt(doc, range.start), page);
  EXPECT_EQ(range.start.offset, 0);
  EXPECT_LT(PageAt(doc, MakePos(range.start.paragraph - 1, 0)), page);
  EXPECT_EQ(PageAt(doc, MakePos(range.end.paragraph, range.end.offset - 1)), page);
  const TDocPos after = range.end.offset == doc.Par(range.end.paragraph).length
                            ? MakePos(range.end.paragraph + 1, 0)
                            : range.end;
  EXPECT_GT(PageAt(doc, after), page);
  EXPECT_TRUE(doc.UndoList.empty());
}

// The locked-fragment commands work on the fragments picked in the
// Selection panel, whatever is selected in the text.
TEST_F(EditCommandsTest, LockedFragmentCommandsTakeThePickedFragments) {
  struct TCase {
    const char* name;
    std::int32_t command;
    std::string after;
    std::size_t lockedAfter;
  } const cases[] = {
      {"exclude the second", 5352, "one two three", 1},
      {"delete the second", 5353, "one  three", 1},
      {"copy the second", 5354, "one two three", 2},
      {"reselect the second", 5355, "one two three", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open({u"one two three"});
    for (const auto& [from, to] : {std::pair{0, 3}, std::pair{4, 7}}) {
      Place(At(0, from), At(0, to));
      PerformCommand(doc, dcLockSelection, nullptr);
    }
    RefreshObjectPlaces(doc);
    ASSERT_EQ(doc.LockedRangeObjects.size(), 2u);
    const TDocRange second = doc.LockedRangeObjects[1]->Range();
    context_->panels.lockedFragmentHighlighted = true;
    context_->panels.highlightedLockedFragments = {1};
    Place(At(0, 12), {});
    const std::string before = DumpDocument(doc);
    const std::size_t steps = doc.UndoList.size();
    ExecuteCommand(c.command);
    EXPECT_EQ(Text(doc), c.after);
    RefreshObjectPlaces(doc);
    EXPECT_EQ(doc.LockedRangeObjects.size(), c.lockedAfter);
    if (c.command == 5354) {
      EXPECT_EQ(Clipboard().Data(kClipUnicodeText).value_or(""), "two");
      EXPECT_FALSE(HasSelection(doc));  // the selection before is back
    }
    if (c.command == 5355) {
      EXPECT_EQ(ComparePos(FragmentBounds(doc.Selection).start, second.start), 0);
    }
    if (doc.UndoList.size() > steps) {
      ExecuteCommand(3840);
      EXPECT_EQ(DumpDocument(doc), before);
    }
  }
}

// Collapse and Expand fold the selection's headings, the All commands every
// heading; a caret that folding would hide goes to the first heading folded.
TEST_F(EditCommandsTest, HeadingFoldCommandsFoldAndKeepTheCaretVisible) {
  TDoc& doc = Open({u"Head one", u"body one", u"Head two", u"body two"});
  for (const std::int32_t heading : {0, 2}) SetAttr(doc.Par(heading).format, kParOutlineLevel, 0);
  const auto run = [&](std::int32_t command) {
    context_->folds = HeadingFoldsOf(doc);
    ExecuteCommand(command);
  };
  const auto folded = [&] {
    return std::make_pair(IsHeadingFolded(doc, 0), IsHeadingFolded(doc, 2));
  };
  Place(At(2, 1), {});
  run(5810);
  EXPECT_EQ(folded(), std::make_pair(false, true));
  EXPECT_EQ(doc.Caret.paragraph, 2);
  Place(At(1, 3), {});
  run(5812);
  EXPECT_EQ(folded(), std::make_pair(true, true));
  EXPECT_EQ(std::make_pair(doc.Caret.paragraph, doc.Caret.offset), std::make_pair(0, 0));
  context_->folds = HeadingFoldsOf(doc);
  EXPECT_FALSE(IsCommandEnabled(5812));  // nothing left to collapse
  run(5813);
  EXPECT_EQ(folded(), std::make_pair(false, false));
  EXPECT_TRUE(doc.UndoList.empty());
}

// Change case opens the case conversions as a menu at the caret.
TEST_F(EditCommandsTest, ChangeCaseOffersTheCaseConversions) {
  TDoc& doc = Open({u"word"});
  Place(At(0, 0), At(0, 4));
  std::vector<std::int32_t> commands;
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (const QAction* action : menu->actions()) {
        if (const auto* item = dynamic_cast<const TCommandAction*>(action)) commands.push_back(item->Command());
      }
      menu->close();
    }
  });
  ExecuteCommand(4040);
  EXPECT_NE(std::find(commands.begin(), commands.end(), 3980), commands.end()) << "Uppercase";
  EXPECT_NE(std::find(commands.begin(), commands.end(), 4035), commands.end()) << "Cycle through case";
  EXPECT_EQ(Text(doc), "word");
}

TEST_F(EditCommandsTest, AReadOnlyDocumentRefusesWithTheReasonAndChangesNothing) {
  TScriptedUserInterfaceScope ui;
  TDoc& doc = Open({u"fixed"});
  doc.SetFlag(kFlagOpenedReadOnly, true);
  Place(At(0, 5), {});
  QTest::keyClick(form_, Qt::Key_Return);
  EXPECT_EQ(Text(doc), "fixed");
  EXPECT_TRUE(doc.UndoList.empty());
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_NE(ui->asked[0].text.find("Insert paragraph end mark"), std::string::npos)
      << ui->asked[0].text;
  EXPECT_NE(ui->asked[0].text.find("read-only"), std::string::npos) << ui->asked[0].text;
}

// Word and line deletes that would take a note's final mark refuse with a
// message and change nothing; one that stops short of it deletes.
TEST_F(EditCommandsTest, DeletesThatWouldTakeANotesEndRefuse) {
  const struct {
    const char* name;
    std::int32_t command;
    bool refused;
  } rows[] = {
      {"Delete", 3200, true},
      {"delete next word", 3260, true},
      {"delete current line", 3280, true},
      {"delete to line start", 3300, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TScriptedUserInterfaceScope ui;
    TDoc& doc = Open({u"text"});
    Place(At(0, 4), {});
    InsertNote(doc, {});
    const std::int32_t note = doc.StoryStart(kStoryFootnotes);
    Place(At(note, 2), {});  // after the note's mark and its space
    std::u16string words = u"noted";
    PerformCommand(doc, dcTypeText, &words, 0);
    ASSERT_EQ(doc.Caret.paragraph, note);
    const std::string before = DumpDocument(doc);
    const std::size_t steps = doc.UndoList.size();
    ExecuteCommand(row.command);
    EXPECT_EQ(DumpDocument(doc) == before, row.refused);
    EXPECT_EQ(doc.UndoList.size(), steps + (row.refused ? 0 : 1));
    EXPECT_EQ(ui->asked.size(), row.refused ? 1u : 0u);
  }
}

// Enter in a list item hands the character format at the caret to the new
// item; outside lists the new paragraph starts from its mark's format.
TEST_F(EditCommandsTest, EnterInAListItemKeepsTheCharacterFormat) {
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed);
    TDoc& doc = Open({u"item"});
    if (listed) SetAttr(doc.Par(0).format, kParList, 1);
    Place(At(0, 0), At(0, 4));
    TFontFormat bold;
    ClearCharFormat(bold);
    bold[kCharBold] = 1;
    PerformCommand(doc, dcFormatFont, &doc.Selection, 0, PointerArg(&bold), 0);
    Place(At(0, 4), {});
    ASSERT_EQ(ViewOf(doc).TypingFormat[kCharBold], 1);
    ExecuteCommand(3000);
    ASSERT_EQ(doc.Caret.paragraph, 1);
    EXPECT_EQ(ViewOf(doc).TypingFormat[kCharBold] == 1, listed);
    EXPECT_FALSE(doc.Flag(kFlagKeepListCharFormat));
  }
}

// ---- Keystrokes ----

struct TStroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  const char* text = nullptr;  // a typed character's text
};

TEST_F(EditCommandsTest, KeystrokeSequencesRunTheirCommandOrTypeTheirCharacter) {
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                              alt = Qt::AltModifier, pad = Qt::KeypadModifier;
  struct TCase {
    const char* name;
    std::vector<TStroke> strokes;
    std::string after;
  } const cases[] = {
      {"one stroke: Enter", {{Qt::Key_Return}}, "ab|cd"},
      {"one stroke: Ctrl+Shift+Space", {{Qt::Key_Space, ctrl | shift}}, "ab\vcd"},
      {"a character", {{Qt::Key_X, Qt::NoModifier, "x"}}, "abxcd"},
      {"prefix + Y deletes the line", {{Qt::Key_K, ctrl}, {Qt::Key_Y, Qt::NoModifier, "y"}}, ""},
      {"prefix + Ctrl+Y is the same", {{Qt::Key_K, ctrl}, {Qt::Key_Y, ctrl}}, ""},
      {"prefix + unknown key is swallowed",
       {{Qt::Key_K, ctrl}, {Qt::Key_Q, Qt::NoModifier, "q"}, {Qt::Key_X, Qt::NoModifier, "x"}},
       "abxcd"},
      {"Esc during a prefix ends it",
       {{Qt::Key_K, ctrl}, {Qt::Key_Escape}, {Qt::Key_X, Qt::NoModifier, "x"}},
       "abxcd"},
      {"Alt + keypad digits",
       {{Qt::Key_2, alt | pad}, {Qt::Key_3, alt | pad}, {Qt::Key_3, alt | pad}},
       "ab\u0398cd"},
      {"Ctrl+Clear selects all, then Delete", {{Qt::Key_Clear, ctrl}, {Qt::Key_Delete}}, ""},
      {"Ctrl+Z after typing", {{Qt::Key_X, Qt::NoModifier, "x"}, {Qt::Key_Z, ctrl}}, "abcd"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open({u"abcd"});
    Place(At(0, 2), {});
    for (const TStroke& stroke : c.strokes) {
      const QString text = stroke.text ? QString::fromUtf8(stroke.text) : QString();
      QKeyEvent press(QEvent::KeyPress, stroke.key, stroke.modifiers, text);
      QApplication::sendEvent(form_, &press);
      if (stroke.modifiers & Qt::AltModifier) continue;  // Alt stays down
      QKeyEvent release(QEvent::KeyRelease, stroke.key, stroke.modifiers, text);
      QApplication::sendEvent(form_, &release);
    }
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(form_, &altUp);
    EXPECT_EQ(Text(doc), c.after);
    EXPECT_EQ(GetHotKeyManager().PendingKey(), 0u);
  }
  // The application keeps the modifiers of the last key it saw; later tests
  // read them.
  QTest::keyRelease(form_, Qt::Key_Control);
}

}  // namespace
}  // namespace qm
