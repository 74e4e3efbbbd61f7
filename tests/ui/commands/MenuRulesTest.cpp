// What menu items show as they open: check states read from mixed
// selections, captions that name the operation or object, items shown only
// where they apply, and accelerator letters that never collide.
#include "ui/commands/MenuRules.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "editing/Clipboard.h"
#include "editing/Typing.h"
#include "ui/RuleWorld.h"
#include "ui/ShownDocument.h"
#include "support/HeadlessDocWindow.h"
#include "support/TestServices.h"
#include "ui/commands/ViewCommands.h"

namespace qm::test {
namespace {

// "bold" in bold, then " plain" (bold off), in one paragraph.
void BoldThenPlain(TRuleWorld& w) {
  TPar& par = w.P(u"");
  // The content is rebuilt from nothing so that tags and text stand in exactly this order, which
  // is why the paragraph mark is appended by hand at the end.
  par.content.clear();
  par.AppendTag(kCharBold, 1);
  par.AppendText(u"bold");
  // Bold 0 ends the run: offsets 0 to 4 are bold and 4 to 10 are not. So a selection of 0 to 10
  // reads as mixed, 0 to 3 as on and 6 to 9 as off.
  par.AppendTag(kCharBold, 0);
  par.AppendText(u" plain");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
}

// "ab" with its underline kind, then "cd" with another.
void Underlined(TRuleWorld& w, std::int32_t first, std::int32_t second) {
  TPar& par = w.P(u"");
  par.content.clear();
  par.AppendTag(kCharUnderline, first);
  par.AppendText(u"ab");
  // "ab" lies at 0 to 2 and "cd" at 2 to 4. A row that selects only 0 to 2 never sees the second
  // kind, so it may pass 0 for it.
  par.AppendTag(kCharUnderline, second);
  par.AppendText(u"cd");
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
}

// Leaves two objects selected together, each with its own wrap kind; equal kinds let one wrap item
// read as on, while different kinds make the wrap items read as mixed.
void TwoPictures(TRuleWorld& w, std::int32_t firstWrap, std::int32_t secondWrap) {
  w.Plain();
  w.SelectObject().props.wrapType = firstWrap;
  w.SelectObject().props.wrapType = secondWrap;
}

// Sets both spaces on the first paragraph's format and puts the caret inside that paragraph, since
// the spacing items take their caption from where the caret is.
void Spacing(TRuleWorld& w, std::int32_t before, std::int32_t after) {
  w.Plain();
  SetAttr(w.doc.Par(0).format, kParSpaceBefore, before);
  SetAttr(w.doc.Par(0).format, kParSpaceAfter, after);
  w.Caret(0, 2);
}

// The caret in the text of a footnote or an endnote.
void CaretInNote(TRuleWorld& w, bool endnote) {
  w.NoteDoc(endnote);
  w.Caret(w.doc.StoryStart(endnote ? kStoryEndnotes : kStoryFootnotes), 1);
}

// The clipboard as a copy of table cells leaves it. The RTF holds no table, only a word of text,
// so the marker in the program's own data is what tells cells from text.
std::vector<TClipFormat> CopiedTableCells() {
  const std::uint16_t marker = static_cast<std::uint16_t>(kOwnDataTableCells);
  return {{"text/rtf", "{\\rtf1 cells}"}, {std::string(kClipOwnData), OwnDataBytes(marker)}};
}

// Asks GetCheckState directly, without building a menu item. The answer has three values: a
// property that holds for only part of the selection must come out as mixed, not as off.
TEST(MenuRulesTest, CheckStatesReadTheSelection) {
  struct TCase {
    const char* what;
    void (*build)(TRuleWorld&);
    std::int32_t command;
    std::uint8_t state;
  } const cases[] = {
      {"bold over mixed text", [](TRuleWorld& w) { BoldThenPlain(w), w.Sel(0, 0, 0, 10); }, 12120,
       kCheckMixed},
      {"bold over bold text", [](TRuleWorld& w) { BoldThenPlain(w), w.Sel(0, 0, 0, 3); }, 12120,
       kCheckOn},
      {"bold over plain text", [](TRuleWorld& w) { BoldThenPlain(w), w.Sel(0, 6, 0, 9); }, 12120,
       kCheckOff},
      {"no document", [](TRuleWorld& w) { w.NoDocument(); }, 12120, kCheckOff},
      {"the Format Brush's bold over plain text",
       [](TRuleWorld& w) {
         // The brush is taken up while bold text is selected, then the selection moves to plain
         // text. The same plain range without the brush reads as off in an earlier row, so "on"
         // here can only come from the brush.
         BoldThenPlain(w);
         w.Sel(0, 0, 0, 3);
         w.FormatBrushOn();
         w.Sel(0, 6, 0, 9);
       },
       12120, kCheckOn},
      {"objects selected read as mixed", [](TRuleWorld& w) { w.Plain(), w.SelectObject(); },
       12140, kCheckMixed},
      {"double underline as double", [](TRuleWorld& w) { Underlined(w, 3, 3), w.Sel(0, 0, 0, 4); },
       12162, kCheckOn},
      {"double underline as single", [](TRuleWorld& w) { Underlined(w, 3, 3), w.Sel(0, 0, 0, 4); },
       12160, kCheckOff},
      {"heavy wave is kind 27", [](TRuleWorld& w) { Underlined(w, 27, 27), w.Sel(0, 0, 0, 4); },
       12169, kCheckOn},
      {"long dash is kind 39", [](TRuleWorld& w) { Underlined(w, 39, 0), w.Sel(0, 0, 0, 2); },
       12167, kCheckOn},
      {"two underline kinds", [](TRuleWorld& w) { Underlined(w, 1, 4), w.Sel(0, 0, 0, 4); }, 12163,
       kCheckMixed},
      {"pictures wrapped differently", [](TRuleWorld& w) { TwoPictures(w, kWrapInline, kWrapSquare); },
       15081, kCheckMixed},
      {"the other wrap kinds too",
       [](TRuleWorld& w) { TwoPictures(w, kWrapInline, kWrapSquare); }, 15086, kCheckMixed},
      {"both tight", [](TRuleWorld& w) { TwoPictures(w, kWrapTight, kWrapTight); }, 15086,
       kCheckOn},
      {"both tight, not through", [](TRuleWorld& w) { TwoPictures(w, kWrapTight, kWrapTight); },
       15087, kCheckOff},
      {"in front of text", [](TRuleWorld& w) { TwoPictures(w, kWrapNone, kWrapNone); }, 15085,
       kCheckOn},
      {"behind text",
       [](TRuleWorld& w) {
         // The wrap kind is the same as in the row before; only the behind-document property moves
         // the check from 15085 to 15084.
         TwoPictures(w, kWrapNone, kWrapNone);
         for (TShape* shape : w.doc.SelectedShapes) shape->props.Set(kPropBehindDocument, 1);
       },
       15084, kCheckOn},
      {"one of two rows repeats",
       [](TRuleWorld& w) {
         // The selection runs from paragraph 1 to paragraph 5 and so reaches into both rows; with
         // the flag on row 0 alone the answer is mixed.
         w.Table();
         w.RowRecord(0).format.headerRow = 1;
         w.Sel(1, 0, 5, 1);
       },
       16190, kCheckMixed},
      {"both rows repeat",
       [](TRuleWorld& w) {
         w.Table();
         w.RowRecord(0).format.headerRow = 1;
         w.RowRecord(1).format.headerRow = 1;
         w.Sel(1, 0, 5, 1);
       },
       16190, kCheckOn},
      {"side by side", [](TRuleWorld& w) { w.context->sideBySide.on = true; }, 90400, kCheckOn},
      {"side by side tiled across",
       [](TRuleWorld& w) { w.context->sideBySide = {true, false, false}; }, 90403, kCheckOn},
  };
  // Each case gets a world of its own, so no selection, brush or side-by-side state is carried
  // into the next one.
  for (const TCase& c : cases) {
    TRuleWorld world;
    c.build(world);
    EXPECT_EQ(GetCheckState(c.command), c.state) << c.what;
  }
}

// RefreshMenuItemState rewrites the item in place, and each row checks all three results together.
// Where the expected caption is "x", the command keeps the caption it had and only its visibility
// or mark is under test.
TEST(MenuRulesTest, ItemsTakeTheirCaptionVisibilityAndMark) {
  struct TCase {
    const char* what;
    void (*build)(TRuleWorld&);
    std::int32_t command;
    TMenuKind kind;
    const char* caption;  // what the item shows afterwards
    bool visible;
    bool checked;
  } const cases[] = {
      {"5076 in a footnote", [](TRuleWorld& w) { CaretInNote(w, false); }, 5076, TMenuKind::kMain,
       "&Go To Endnote", true, false},
      {"5076 in an endnote", [](TRuleWorld& w) { CaretInNote(w, true); }, 5076, TMenuKind::kMain,
       "&Go To Endnote Reference", true, false},
      {"5075 in a footnote", [](TRuleWorld& w) { CaretInNote(w, false); }, 5075, TMenuKind::kMain,
       "&Go To Footnote Reference", true, false},
      {"3360 with cells in a table",
       [](TRuleWorld& w) {
         // The next row uses the same table with text on the clipboard, so the clipboard's content
         // alone turns "&Paste" into "Paste Cells".
         w.Table();
         w.clipboard->SetData(CopiedTableCells());
       },
       3360, TMenuKind::kContext, "Paste Cells", true, false},
      {"3360 with text", [](TRuleWorld& w) { w.Table(), w.ClipboardText(); }, 3360,
       TMenuKind::kContext, "&Paste", true, false},
      {"9246 with both spaces", [](TRuleWorld& w) { Spacing(w, 240, 240); }, 9246,
       TMenuKind::kMain, "Remove &Spacing Before && After", true, false},
      {"9246 with neither", [](TRuleWorld& w) { Spacing(w, 0, 120); }, 9246, TMenuKind::kMain,
       "Add &Spacing Before && After", true, false},
      {"9246 with one only", [](TRuleWorld& w) { Spacing(w, 240, 0); }, 9246, TMenuKind::kMain,
       "Add &Spacing Before && After", false, false},
      {"9240 with space before", [](TRuleWorld& w) { Spacing(w, 240, 0); }, 9240,
       TMenuKind::kMain, "Remove Spacing &Before", true, false},
      {"the caret cell's alignment",
       [](TRuleWorld& w) {
         w.Table();
         w.RowRecord(0).format.cells[0].verticalAlignment = 1;
         SetAttr(w.doc.Par(1).format, kParAlignment, 2);
       },
       16125, TMenuKind::kContext, "", true, true},
      {"cells aligned differently",
       [](TRuleWorld& w) {
         // Both cells' paragraphs have alignment 2, but only the first cell is given vertical
         // alignment 1. Agreement in one direction is not enough, so the item stays unchecked.
         w.Table();
         w.RowRecord(0).format.cells[0].verticalAlignment = 1;
         SetAttr(w.doc.Par(1).format, kParAlignment, 2);
         SetAttr(w.doc.Par(2).format, kParAlignment, 2);
         w.Sel(1, 0, 2, 1);
       },
       16125, TMenuKind::kContext, "", true, false},
      {"the break ending the caret's section",
       [](TRuleWorld& w) {
         // The break kind is stored with the end of the first section, so the caret has to be in
         // "first", not "second", for kind 2 to be the one that is marked.
         w.SectionEnd(u"first", 2);
         w.P(u"second");
         w.Caret(0, 1);
       },
       15652, TMenuKind::kMain, "x", true, true},
      {"another break kind",
       [](TRuleWorld& w) {
         w.SectionEnd(u"first", 2);
         w.P(u"second");
         w.Caret(0, 1);
       },
       15651, TMenuKind::kMain, "x", true, false},
      {"anchors stay hidden", [](TRuleWorld& w) { w.Plain(); }, 90301, TMenuKind::kMain, "x",
       false, false},
      {"side by side beside one other document",
       [](TRuleWorld& w) {
         // The caption shows the file name without its folder, and its ampersand is doubled so
         // that the menu draws it instead of taking the B as an accelerator letter.
         w.second.FileName = u"/docs/A&B.rtf";
         w.context->documents = {&w.doc, &w.second};
       },
       90400, TMenuKind::kMain, "View Side by Side With \"A&&B.rtf\"", true, false},
      {"side by side with three documents",
       [](TRuleWorld& w) { w.context->documents = {&w.doc, &w.second, &w.second}; }, 90400,
       TMenuKind::kMain, "View Side by Side With ...", true, false},
      {"side by side on", [](TRuleWorld& w) { w.context->sideBySide.on = true; }, 90400,
       TMenuKind::kMain, "Close Side by Side", true, false},
      {"ruler checked in the main menu only", [](TRuleWorld& w) { w.Plain(); }, 6060,
       TMenuKind::kContext, "x", true, false},
  };
  for (const TCase& c : cases) {
    TRuleWorld world;
    c.build(world);
    TMenuItemState item;
    item.command = c.command;
    // The caption starts with a hot key after a tab. No expected caption contains it, so every row
    // also checks that this part is dropped.
    item.caption = "x\tCtrl+Z";
    RefreshMenuItemState(item, c.kind);
    EXPECT_EQ(item.caption, c.caption) << c.what;
    EXPECT_EQ(item.visible, c.visible) << c.what;
    EXPECT_EQ(item.checked, c.checked) << c.what;
  }
}

// Typing, undoing and redoing name the operation in the Undo and Redo items.
class MenuRulesUndoTest : public ::testing::Test, protected qm::testing::TWithTestServices {
 protected:
  // Members are built in this order and destroyed in reverse, so the windows outlive the command
  // context.
  qm::testing::THeadlessWindows windows_;
  qm::testing::TScriptedCommandContextScope context;
};

TEST_F(MenuRulesUndoTest, UndoAndRedoNameTheOperation) {
  const std::unique_ptr<TDoc> doc = uitest::NewDocumentOfParagraphs({u"abc"});
  context->active = doc.get();
  context->documents = {doc.get()};
  // Builds new items on every call, so a caption from an earlier state can't pass for the current
  // one.
  const auto captions = [] {
    std::vector<std::string> shown;
    for (const std::int32_t command : {3840, 3860}) {
      TMenuItemState item{command, "x"};
      RefreshMenuItemState(item, TMenuKind::kMain);
      shown.push_back(item.caption);
    }
    return shown;
  };
  using TCaptions = std::vector<std::string>;
  // With no history both items show the bare command name.
  EXPECT_EQ(captions(), (TCaptions{"&Undo", "&Redo"}));
  TypeInEveryPlace(*doc, u"x");
  EXPECT_EQ(captions(), (TCaptions{"&Undo text input", "&Redo"}));
  // Undoing moves the operation's name from the Undo item to the Redo item.
  doc->Undo();
  EXPECT_EQ(captions(), (TCaptions{"&Undo", "&Redo text input"}));
}

// Takes the captions by value because the letters are assigned in place; the result is UTF-8 so
// that it compares with plain literals.
std::vector<std::string> Lettered(std::vector<std::u16string> captions) {
  AssignAcceleratorLetters(captions);
  std::vector<std::string> result;
  for (const std::u16string& caption : captions) result.push_back(Utf16ToUtf8(caption));
  return result;
}

// Letters compare without regard to case, and only marked letters count as taken. In the second
// row "&Close" loses C to "&Copy" and must leave L to "&Lock", so it gets o, although "Copy"
// contains an o too. In the "&B&&B" row the only letter left is another B, so the mark is removed.
// A caption that came without a mark gets none and reserves nothing, as "Plain" shows.
TEST(MenuRulesTest, AcceleratorsNeverCollide) {
  struct TCase {
    std::vector<std::u16string> captions;
    std::vector<std::string> expected;
  } const cases[] = {
      {{u"&Copy", u"&Close"}, {"&Copy", "C&lose"}},
      // A later sibling's own letter is not given away.
      {{u"&Copy", u"&Close", u"&Lock"}, {"&Copy", "Cl&ose", "&Lock"}},
      // "&&" is a literal ampersand, neither read nor taken as a letter.
      {{u"&A && B", u"&All", u"&&Bx"}, {"&A && B", "A&ll", "&&Bx"}},
      {{u"&Bold", u"&B&&B"}, {"&Bold", "B&&B"}},
      // Nothing free before the tab: no letter at all.
      {{u"&Ab", u"&Ba", u"&A\tCtrl+Q"}, {"&Ab", "&Ba", "A\tCtrl+Q"}},
      {{u"Plain", u"&Plain"}, {"Plain", "&Plain"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Lettered(c.captions), c.expected);
}

// The 200 equal captions outnumber the table. "Item" has four different letters, so the first four
// items use them up and later items within the table lose their mark.
TEST(MenuRulesTest, ALongLevelKeepsTheLettersPastItsTable) {
  std::vector<std::u16string> captions(200, u"&Item");
  AssignAcceleratorLetters(captions);
  EXPECT_EQ(captions[0], u"&Item");
  EXPECT_EQ(captions[1], u"I&tem");
  EXPECT_EQ(captions[2], u"It&em");
  EXPECT_EQ(captions[3], u"Ite&m");
  EXPECT_EQ(captions[4], u"Item");  // every letter taken
  // Index 127 is still handled, so the table covers at least 128 items.
  EXPECT_EQ(captions[127], u"Item");
  // Past the table captions are left untouched, mark included, so letters may repeat there.
  for (std::size_t i = kAcceleratorLevelSize; i < captions.size(); ++i) {
    EXPECT_EQ(captions[i], u"&Item") << i;
  }
}

// The kind selects the wording and which part of the value is read: text for the font, the number
// for the others. Font sizes are in half points, so 21 gives 10.5 pt. The same kAutoColor reads as
// "Auto" for the font color but "(None)" for the highlight, whose own parentheses produce the
// double pair.
TEST(MenuRulesTest, ValueCaptionsNameTheValue) {
  const auto number = [](std::int32_t n) {
    TCommandValue value;
    value.number = n;
    return value;
  };
  TCommandValue font;
  font.text = u"Arial";
  struct TCase {
    int kind;
    TCommandValue value;
    const char* caption;
  } const cases[] = {
      {0, font, "Font (Arial)"},
      {1, number(21), "Font size (10.5 pt)"},
      {1, number(24), "Font size (12 pt)"},
      {2, number(kAutoColor), "Font color (Auto)"},
      {3, number(kAutoColor), "Highlight color ((None))"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormatValueCaption(c.kind, c.value), c.caption);
}

// Stored toolbar numbers are not simply position plus one: 13 is at position 12, 28 comes next at
// 13, and 14 is at 14. Numbers without a position, such as 0 and 33, give 255.
TEST(MenuRulesTest, TheCatalogueListsEachCommandOnce) {
  struct TCase {
    int stored;
    int position;
  } const cases[] = {{1, 0}, {13, 12}, {28, 13}, {14, 14}, {29, 21}, {32, 28}, {25, 29}, {27, 31},
                     {33, 255}, {0, 255}};
  for (const TCase& c : cases) EXPECT_EQ(ToolbarPositionOfNumber(c.stored), c.position) << c.stored;

  TRuleWorld world;
  std::vector<TListedCommand> list;
  // Positions 22 and 23 share 5074; 7 is empty.
  ListToolbarCommands(list, (1u << 22) | (1u << 23) | (1u << 7));
  std::vector<std::int32_t> commands;
  for (const TListedCommand& entry : list) commands.push_back(entry.command);
  // 5074 appears once although two of the chosen positions hold it, and the empty position 7 adds
  // nothing.
  EXPECT_EQ(commands, (std::vector<std::int32_t>{5074, 5075, 5080, 5085, 5058, 5063, 5076, 5081,
                                                 5086, 5057, 5064}));
  EXPECT_FALSE(list.front().caption.empty());
  // Position 31 is valid, since stored number 27 maps to it, yet it has no commands; callers must
  // expect an empty list.
  EXPECT_EQ(ToolbarCommands(31).size(), 0u);
  EXPECT_EQ(ToolbarCommands(0).front(), 100);
}

}  // namespace
}  // namespace qm::test
