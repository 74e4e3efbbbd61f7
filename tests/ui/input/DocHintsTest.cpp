// Hint texts over links, bookmarks and notes, and the pointer numbers of
// what lies under the mouse, as tables over small documents.
#include "ui/input/DocHints.h"

#include <gtest/gtest.h>

#include <string>

#include "layout/DocHitTest.h"
#include "layout/LayoutTestSupport.h"
#include "layout/SelectionState.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/input/DocPointers.h"

namespace qm::test {
namespace {

// Builds small documents by hand and compares the hint text, and separately the pointer number,
// with tables of expected values. The hint tests put field marks straight into a paragraph's
// content stream, fill in a hit record themselves instead of hit-testing a mouse point, and pass
// both to DocHintFor. The pointer tests need no document: they give HoverPointer a hit and the
// input state, or WheelScrollPointer an offset. Because the hits are handmade, a failure here
// concerns the choice of hint or pointer, not the layout.
class DocHints : public LayoutFixture {
 protected:
  // The field (or bookmark) marks around characters [from, to) of the paragraph.
  TField* Mark(int kind, std::int32_t paragraph, std::int32_t from, std::int32_t to) {
    TField* field = NewField(kind);
    TPar& par = doc.Par(paragraph);
    field->start = MakePos(paragraph, from);
    field->end = MakePos(paragraph, to);
    // The end mark goes in first, so that this insertion leaves the stream before `from` as it
    // was. For an empty range, such as 0 to 0, the start mark is then the second one put in at
    // that character.
    InsertFormatChange(par.content, par.CharStreamOffset(to), kTagFieldEnd, field->Ref());
    InsertFormatChange(par.content, par.CharStreamOffset(from), kTagFieldStart, field->Ref());
    // The marks went straight into the content stream, so the flag that calls the paragraph's
    // formats resolved no longer holds.
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
    return field;
  }
  // Each call marks the same first four characters of paragraph 0 again, so links pile up over the
  // table's cases. That does no harm, because HintOver names the link it means in the hit.
  TField* Link(std::u16string code) {
    TField* link = Mark(kFieldField, 0, 0, 4);
    link->fieldType = kFieldTypeHyperlink;
    link->text = std::move(code);
    return link;
  }
  TDocHint HintOver(TField* link, bool ctrlClick = false) {
    TDocHitInfo hit;
    // Character 1 lies inside the range 0 to 4 that Link marks.
    hit.Pos = MakePos(0, 1);
    hit.Hyperlink = link;
    return DocHintFor(doc, hit, ctrlClick);
  }
};

TEST_F(DocHints, LinksShowTheirTipAddressPlaceOrBookmarkSentence) {
  Par(u"Link text here.");
  Par(u"The target sentence is this one. Another follows.");
  Par(u"");
  // Characters 4 up to 10 of the paragraph are the word "target"; the field's text holds the
  // bookmark's name, which the link's \l switch refers to.
  Mark(kFieldBookmark, 1, 4, 10)->text = u"target";
  // An empty range in an empty paragraph: the bookmark exists but has no sentence to show, so the
  // hint falls back to "#" and the name, as it does for an unknown one.
  Mark(kFieldBookmark, 2, 0, 0)->text = u"blank";
  struct TCase {
    const char* name;
    std::u16string code;
    std::u16string hint;
  };
  const TCase cases[] = {
      {"tip", u"HYPERLINK \"https://example.org\" \\o \"A tip\"", u"A tip"},
      {"address", u"HYPERLINK \"https://example.org\"", u"https://example.org"},
      {"address and place", u"HYPERLINK \"https://example.org\" \\l \"part\"",
       u"https://example.org#part"},
      // The bookmark's sentence, to the end of its paragraph when that is near.
      {"bookmark", u"HYPERLINK \\l \"target\"",
       u"The target sentence is this one. Another follows."},
      {"bookmark with no text", u"HYPERLINK \\l \"blank\"", u"#blank"},
      {"unknown bookmark", u"HYPERLINK \\l \"nowhere\"", u"#nowhere"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDocHint hint = HintOver(Link(c.code));
    EXPECT_TRUE(hint.show);
    EXPECT_EQ(hint.reshowDelay, 50);
    EXPECT_EQ(hint.text, c.hint);
  }
  TField* tip = Link(u"HYPERLINK \"https://example.org\" \\o \"A tip\"");
  // The Ctrl+Click sentence follows the tip after two paragraph breaks; the table above leaves it
  // out by passing false.
  EXPECT_EQ(HintOver(tip, true).text, u"A tip\r\rUse Ctrl+Click to follow hyperlink");
  // With something selected no link hint shows.
  Select(doc, 1, 0, kSelectQuiet, 3, 1);
  // The same link gave a text just before, so the selection alone makes the difference.
  EXPECT_TRUE(HintOver(tip).text.empty());
}

TEST_F(DocHints, NotesShowSeventeenParagraphsAndAThousandCharacters) {
  TPar& owner = Par(u"Text with a note");
  TField* reference = AddNote(owner, u"first");
  // Adds 19 paragraphs, "pc" to "pu", which with "first" make 20, three more than a hint shows.
  for (int i = 2; i <= 20; ++i) StoryPar(kStoryFootnotes, u"p" + std::u16string(1, u'a' + i));
  TField* note = reference->linked;
  const std::int32_t last = doc.StoryStart(kStoryFootnotes) + 19;
  // Stretches the note to the end of its twentieth paragraph, so that the added ones count as part
  // of it.
  note->end = MakePos(last, doc.Par(last).length);
  TDocHitInfo hit;
  hit.Pos = MakePos(0, 2);
  hit.NoteRef = reference;
  const TDocHint hint = DocHintFor(doc, hit, false);
  ASSERT_TRUE(hint.show);
  // Breaks stand between paragraphs only: 17 paragraphs have 16 of them.
  EXPECT_EQ(std::count(hint.text.begin(), hint.text.end(), u'\r'), 16);
  EXPECT_EQ(hint.text.substr(0, 6), u"first\r");

  // A long note is cut at 1024 characters with "..." after.
  StartOver();
  TPar& longOwner = Par(u"Another");
  TField* longRef = AddNote(longOwner, std::u16string(1500, u'x'));
  // The hit keeps its position, but its reference belonged to the document before StartOver and
  // has to be replaced.
  hit.NoteRef = longRef;
  const std::u16string text = DocHintFor(doc, hit, false).text;
  // 1024 characters of the note's 1500, plus the three dots.
  EXPECT_EQ(text.size(), 1027u);
  EXPECT_EQ(text.substr(1024), u"...");
}

TEST_F(DocHints, TheSpaceBetweenPagesTellsWhatADoubleClickDoes) {
  TDocHitInfo hit;
  hit.InPageGap = true;
  ViewOptions().hideSpaceBetweenPages = false;
  EXPECT_EQ(DocHintFor(doc, hit, false).text, u"Double-click to hide white space");
  ViewOptions().hideSpaceBetweenPages = true;
  EXPECT_EQ(DocHintFor(doc, hit, false).text, u"Double-click to show white space");
  EXPECT_EQ(DocHintFor(doc, hit, false).reshowDelay, 200);
  // The view options are shared beyond this test, so the setting must not stay on for the tests
  // that follow.
  ViewOptions().hideSpaceBetweenPages = false;
}

TEST(DocPointers, ThePointerFollowsWhatIsUnderTheMouse) {
  // Both fields stay outside any document; the cases keep their addresses, so they must live until
  // the loop ends.
  TField link(kFieldField);
  link.fieldType = kFieldTypeHyperlink;
  TField noteRef(kFieldNoteReference);
  struct TCase {
    const char* name;
    TDocHitInfo hit;
    TPointerInputs in;
    int pointer;
  };
  const auto text = [] {
    TDocHitInfo hit;
    hit.Pos = MakePos(0, 1);
    hit.InLineHorizontally = hit.InLineVertically = true;
    return hit;
  };
  // Changes a fresh copy of the plain text hit, so a case differs from "text" only in what its
  // lambda sets.
  const auto with = [&](auto change) {
    TDocHitInfo hit = text();
    change(hit);
    return hit;
  };
  const TPointerInputs none;
  TPointerInputs ctrl;
  ctrl.ctrl = true;
  TPointerInputs italic;
  italic.italicAtPos = true;
  TPointerInputs brush;
  brush.tool = kMouseModeFormatBrush;
  TPointerInputs noCtrlOption;
  // With the option off Ctrl works the other way round: a plain hover over a link gives 8 and Ctrl
  // gives 9, where the default inputs give 9 and 8.
  noCtrlOption.ctrlClickFollowsLinks = false;
  TPointerInputs hidden;
  hidden.whiteSpaceHidden = true;
  const TCase cases[] = {
      {"text", text(), none, 9},
      {"italic text", text(), italic, 10},
      {"text under the Format Brush", text(), brush, 14},
      {"selection bar", with([](TDocHitInfo& h) { h.InSelectionBar = true; }), none, 12},
      {"selection bar under the brush", with([](TDocHitInfo& h) { h.InSelectionBar = true; }),
       brush, 17},
      {"list number", with([](TDocHitInfo& h) { h.InSelectionBar = h.OnListNumber = true; }), none,
       42},
      {"link without Ctrl", with([&](TDocHitInfo& h) { h.Hyperlink = &link; }), none, 9},
      {"link with Ctrl", with([&](TDocHitInfo& h) { h.Hyperlink = &link; }), ctrl, 8},
      {"link, option off", with([&](TDocHitInfo& h) { h.Hyperlink = &link; }), noCtrlOption, 8},
      {"link, option off, Ctrl", with([&](TDocHitInfo& h) { h.Hyperlink = &link; }),
       [] {
         TPointerInputs in;
         in.ctrlClickFollowsLinks = false;
         in.ctrl = true;
         return in;
       }(),
       9},
      {"word with Ctrl", with([](TDocHitInfo& h) { h.InWord = true; }), ctrl, 8},
      {"note reference", with([&](TDocHitInfo& h) { h.NoteRef = &noteRef; }), none, 43},
      {"inside the selection", with([](TDocHitInfo& h) { h.InSelection = true; }), none, 1},
      {"outside the Spotlight", with([](TDocHitInfo& h) { h.OutsideSpotlight = true; }), none, 57},
      {"gap between pages", with([](TDocHitInfo& h) {
         // Between pages there is no text position, so the one that the base hit carries is taken
         // away.
         h.Pos.paragraph = kUndefined;
         h.InPageGap = true;
       }),
       none, 44},
      {"gap, white space hidden", with([](TDocHitInfo& h) {
         h.Pos.paragraph = kUndefined;
         h.InPageGap = true;
       }),
       hidden, 45},
      {"cell zone", with([](TDocHitInfo& h) { h.InCellZone = true; }), none, 46},
      {"column zone under the brush", with([](TDocHitInfo& h) { h.InColumnZone = true; }), brush,
       51},
      {"row zone", with([](TDocHitInfo& h) { h.InRowZone = true; }), none, 12},
      {"row border", with([](TDocHitInfo& h) { h.BorderKind = kCellBottomBorder; }), none, 54},
      {"column border", with([](TDocHitInfo& h) { h.BorderKind = kCellRightBorder; }), none, 55},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoverPointer(c.hit, c.in), c.pointer);
  }
}

TEST(DocPointers, TheMiddleButtonsArrowsPointWhereTheViewScrolls) {
  struct TCase {
    std::int32_t dx, dy;
    // False keeps the pointer in the middle column whatever dx is: (40, 40) gives 37 instead of
    // 38.
    bool sideways;
    int pointer;
  };
  const TCase cases[] = {
      {0, 0, true, 34},
      {-17, -17, true, 30},
      {0, -17, true, 31},
      {17, -17, true, 32},
      {-17, 0, true, 33},
      {17, 0, true, 35},
      {-17, 17, true, 36},
      {0, 17, true, 37},
      {17, 17, true, 38},
      {16, 16, true, 34},
      // A fitted zoom never scrolls sideways: up, none or down only.
      {-40, -40, false, 31},
      {40, 0, false, 34},
      {40, 40, false, 37},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    // 16 is the still zone on each axis, its edge included: 16 counts as no movement and 17 as
    // movement. The numbers run row by row from 30 at the top left, so (17, -17) is row 0, column
    // 2, which is 32, and the centre is 34.
    EXPECT_EQ(WheelScrollPointer(c.dx, c.dy, 16, c.sideways), c.pointer);
  }
}

}  // namespace
}  // namespace qm::test
