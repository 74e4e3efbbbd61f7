// List numbering with the real line breaker: numbers of multi-level lists,
// number texts in every style, label formats, aligned labels, sample labels,
// and a second renumbering that changes nothing.
#include "document/ListNumbering.h"

#include <gtest/gtest.h>

#include "core/Twips.h"
#include "document/AutoLists.h"
#include "document/NumberFormats.h"
#include "document/StateFlags.h"
#include "layout/LineTestSupport.h"

namespace qm {
namespace {

using linetest::LineBreakingTest;

// Builds lists and paragraphs in a document, runs RenumberLists and reads the results back as
// short strings or as positions in the label's own line. NewList supplies a definition, Item ties
// a paragraph to one of its levels, and Labels renumbers before it collects the text. Changes to a
// definition or a paragraph's format therefore show up only after the next renumbering. The
// document starts with a paragraph of its own, so the first one a test adds has index 1.
class ListNumberingTest : public LineBreakingTest {
 protected:
  // A list whose level k shows "1.1." style numbers down to itself.
  TAutoList& NewList() {
    doc.ListDefs.push_back(NewAutoList());
    TAutoList& list = *doc.ListDefs.back();
    for (int k = 0; k < kListLevelCount; ++k) {
      TListLevel& level = list.Level(k);
      level.numberingStyle = kNumberingDecimal;
      level.levelText.clear();
      for (int j = 0; j <= k; ++j) {
        if (j > 0) level.levelText += u'.';
        // A character whose value is j stands for the number of level j, so level 2 gets the five
        // characters 0 . 1 . 2 and shows, for example, "1.2.1".
        level.levelText += static_cast<char16_t>(j);
      }
    }
    return list;
  }

  // The list and level are written straight into the paragraph's format; a list reference of 0
  // there means no list.
  TPar& Item(const TAutoList& list, int level, std::u16string_view text = u"item") {
    TPar& par = Par(text);
    SetAttr(par.format, kParList, list.Ref());
    SetAttr(par.format, kParListLevel, level);
    return par;
  }

  // A paragraph that never had a label gives "-", while one whose label was emptied gives an empty
  // string; ">" is the tab after the number and "?" any character beyond ASCII.
  static std::string Label(const TPar& par) {
    if (!par.listLabel) return "-";
    std::string out;
    const TParText text = par.listLabel->GetText();
    for (std::int32_t i = 0; i < text.Length(); ++i)
      out += text[i] == kSpecialTab ? '>' : text[i] < 0x80 ? char(text[i]) : '?';
    return out;
  }

  // The labels of every paragraph after the document's first, joined by " ".
  std::string Labels() {
    RenumberLists(doc);
    std::string out;
    for (std::int32_t p = 1; p < doc.ParCount(); ++p) {
      if (!out.empty()) out += ' ';
      out += Label(doc.Par(p));
    }
    return out;
  }
};

TEST_F(ListNumberingTest, NumbersFollowTheEarlierItemsOfTheSameList) {
  struct TCase {
    const char* what;
    std::vector<int> levels;  // -1 an ordinary paragraph, -2 an item of another list
    bool noRestart;
    const char* labels;
  };
  // In the first case the item at level 1 has no parent, so level 0 counts as 1 and the next item
  // there becomes 2. With no restart, the last item of 0, 1, 1, 0, 1 continues from 1.2 to 2.3
  // instead of starting again at 2.1.
  const TCase cases[] = {
      {"a list starting deeper counts its implied parent", {1, 0}, false, "1.1> 2>"},
      {"deeper items restart after a parent", {0, 1, 1, 0, 1}, false, "1> 1.1> 1.2> 2> 2.1>"},
      {"no-restart continues past the parent", {0, 1, 1, 0, 1}, true, "1> 1.1> 1.2> 2> 2.3>"},
      {"other paragraphs and lists do not break the count",
       {0, -1, -2, 0, -2, 0},
       false,
       "1> - 1> 2> 2> 3>"},
      {"a third level shows both parents",
       {0, 1, 2, 2, 1, 2},
       false,
       "1> 1.1> 1.1.1> 1.1.2> 1.2> 1.2.1>"},
  };
  for (const TCase& c : cases) {
    // Cuts the document back to its first paragraph, with the story length to match, before the
    // definitions are dropped, so that no item is left referring to a deleted list.
    doc.Pars.resize(1);
    doc.StoryLen = {1, 0, 0, 0};
    doc.ListDefs.clear();
    TAutoList& list = NewList();
    TAutoList& other = NewList();
    for (TListLevel& level : list.levels) level.noRestart = c.noRestart;
    for (const int level : c.levels) {
      if (level == -1) {
        Par(u"text");
      } else {
        Item(level == -2 ? other : list, level == -2 ? 0 : level);
      }
    }
    EXPECT_EQ(Labels(), c.labels) << c.what;
  }
}

TEST_F(ListNumberingTest, EmptyItemsAreNumberedAndLeavingAListEmptiesTheLabel) {
  TAutoList& list = NewList();
  Item(list, 0);
  TPar& onlyMark = Item(list, 0, u"");
  TPar& last = Item(list, 0);
  EXPECT_EQ(onlyMark.length, 1);
  EXPECT_EQ(Labels(), "1> 2> 3>");

  SetAttr(onlyMark.format, kParList, 0);
  ClearListLabelsChanged(doc);
  // The emptied label adds nothing between its two separators, hence the double space, and the
  // item after it moves up from 3 to 2.
  EXPECT_EQ(Labels(), "1>  2>");
  EXPECT_TRUE(ListLabelsChanged(doc));
  EXPECT_EQ(onlyMark.listLabel->length, 0) << "the label object stays, emptied";
  EXPECT_EQ(last.listNumber, 2);
}

TEST_F(ListNumberingTest, LegalAndLeadingZeroStyles) {
  TAutoList& list = NewList();
  list.Level(0).numberingStyle = kNumberingUpperRoman;
  // A legal level shows its parents' numbers in decimal: the second item of the Roman level above
  // appears as 2.1, not II.1.
  list.Level(1).legal = 1;
  list.Level(2).numberingStyle = kNumberingLeadingZero;
  // Only the level's own number is shown, without its parents. The space that follows it adds to
  // the one Labels puts between items, so the expected text has two.
  list.Level(2).levelText = std::u16string(1, char16_t{2});
  list.Level(2).followChar = kFollowSpace;
  Item(list, 0);
  Item(list, 0);
  Item(list, 1);
  for (int i = 0; i < 10; ++i) Item(list, 2);
  EXPECT_EQ(Labels(), "I> II> 2.1> 01  02  03  04  05  06  07  08  09  10 ");
}

TEST_F(ListNumberingTest, NumberTextsOfEveryStyle) {
  struct TCase {
    std::int32_t style, number;
    std::u16string text;
  };
  // Letters repeat after the 26th: 28 is 26 + 2, so the second letter is doubled. The leading zero
  // pads to two digits and leaves 123 alone, and the bullet, none and symbol styles give no text.
  const TCase cases[] = {
      {kNumberingDecimal, -3, u"-3"},
      {kNumberingUpperRoman, 14, u"XIV"},
      {kNumberingLowerRoman, 14, u"xiv"},
      {kNumberingUpperLetter, 28, u"BB"},
      {kNumberingLowerLetter, 28, u"bb"},
      {kNumberingOrdinal, 2, u"2nd"},
      {kNumberingCardinalText, 21, u"Twenty-one"},
      {kNumberingOrdinalText, 21, u"Twenty-first"},
      {kNumberingLeadingZero, 7, u"07"},
      {kNumberingLeadingZero, 123, u"123"},
      {kNumberingFirstBullet, 5, u""},
      {kNumberingNone, 5, u""},
      {kNumberingSymbols, 5, u""},
  };
  Par(u"english");
  for (const TCase& c : cases)
    EXPECT_EQ(NumberToText(doc, 1, c.number, c.style), c.text) << c.style << " " << c.number;

  // The words come in the language at the paragraph's end, whole characters.
  TPar& french = doc.AppendPar();
  // The language tag comes before the text so that it also covers the paragraph mark, where the
  // language is looked up.
  french.AppendTag(kCharLanguage, 1036);
  french.AppendText(u"cinq");
  french.AppendTag(kTagSpecialChar, kSpecialParMark);
  EXPECT_EQ(NumberToText(doc, french.Index(), 5, kNumberingOrdinalText), u"Cinqui\u00E8me");
}

TEST_F(ListNumberingTest, BulletLabelsKeepTheirOwnLookAndNumbersTakeTheParagraphs) {
  TAutoList& list = NewList();
  list.Level(1).numberingStyle = kNumberingFirstBullet;
  list.Level(1).levelText = u"\u2022";
  list.Level(0).charFormat[kCharColor] = 0xFF;
  // Both paragraphs are bold and italic up to their marks, so the two labels differ only by what
  // their levels take over: the number follows the paragraph, the bullet does not.
  for (const int level : {0, 1}) {
    TPar& par = doc.AppendPar();
    par.AppendTag(kCharBold, 1);
    par.AppendTag(kCharItalic, 1);
    par.AppendText(u"bold");
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    SetAttr(par.format, kParList, list.Ref());
    SetAttr(par.format, kParListLevel, level);
  }
  RenumberLists(doc);
  const TFontFormat number = CharFormatAt(*doc.Par(1).listLabel, 0);
  const TFontFormat bullet = CharFormatAt(*doc.Par(2).listLabel, 0);
  EXPECT_EQ(number[kCharBold], 1);
  EXPECT_EQ(number[kCharItalic], 1);
  EXPECT_EQ(number[kCharColor], 0xFF) << "the level's own format lies over the paragraph's";
  EXPECT_EQ(bullet[kCharBold], 0);
  EXPECT_EQ(bullet[kCharItalic], 0);
  EXPECT_EQ(Label(doc.Par(2)), "?>");
}

TEST_F(ListNumberingTest, SecondRenumberingChangesNothing) {
  TAutoList& list = NewList();
  list.Level(0).numberAlignment = kNumberRight;
  for (int i = 0; i < 3; ++i) Item(list, i % 2);
  RenumberLists(doc);
  // Every paragraph is given lines first, because a paragraph that renumbering wants laid out
  // again is recognised by its lines being gone.
  for (std::int32_t p = 1; p < doc.ParCount(); ++p) doc.Par(p).Layout(0, 10000, nullptr);
  doc.PostActions() = TPostActions{};
  ClearListLabelsChanged(doc);
  // Both marks are set again so that the run has work pending and can be seen to clear them.
  doc.SetFlag(kFlagListNumbersDirty, true);
  doc.listsNeedRenumbering = true;

  RenumberLists(doc);
  EXPECT_FALSE(ListLabelsChanged(doc));
  EXPECT_EQ(doc.PostActions().RelayoutFromPar, kNone);
  for (std::int32_t p = 1; p < doc.ParCount(); ++p) EXPECT_FALSE(doc.Par(p).lines.empty()) << p;
  EXPECT_FALSE(doc.Flag(kFlagListNumbersDirty));
  EXPECT_FALSE(doc.listsNeedRenumbering);

  // The items are at levels 0, 1 and 0, so a new start value for level 1 alters the second label
  // only, from 1.1 to 1.5.
  list.Level(1).startValue = 5;
  RenumberLists(doc);
  EXPECT_TRUE(ListLabelsChanged(doc));
  EXPECT_TRUE(doc.Par(2).lines.empty()) << "a changed label lays its paragraph out again";
  EXPECT_FALSE(doc.Par(3).lines.empty()) << "an unchanged one does not";
  EXPECT_EQ(Label(doc.Par(2)), "1.5>");
}

TEST_F(ListNumberingTest, AlignedNumbersStandLeftOfTheNumberPosition) {
  TAutoList& list = NewList();
  list.Level(0).numberAlignment = kNumberRight;
  list.Level(0).levelText = std::u16string(1, char16_t{0}) + u"MM";
  list.Level(1).numberAlignment = kNumberCentred;
  list.Level(1).followChar = kFollowSpace;
  list.Level(1).levelText = u"MM";
  TPar& right = Item(list, 0);
  TPar& centred = Item(list, 1);
  RenumberLists(doc);

  // "1MM": 500 + 750 + 750 design units.
  const std::int32_t width = linetest::Units(2000);
  const TAutoListPar& r = *right.listLabel;
  ASSERT_FALSE(r.lines.empty());
  const std::vector<std::int32_t>& rp = Positions(*r.lines.front());
  EXPECT_EQ(r.labelOffset, width);
  EXPECT_EQ(rp[0], -width);
  EXPECT_EQ(rp[3], 0) << "the number ends at the number position";
  // The tab reaches the first default stop after the number position.
  const std::int32_t stop = TwipsToPixels(doc.DefaultTabWidth, doc.DpiX) * 16;
  EXPECT_EQ(rp[4], stop);

  const TAutoListPar& c = *centred.listLabel;
  const std::vector<std::int32_t>& cp = Positions(*c.lines.front());
  // A following space counts in the width that is centred.
  const std::int32_t half = linetest::Units(1750) / 2;
  EXPECT_EQ(c.labelOffset, half);
  EXPECT_EQ(cp[0], -half);
  EXPECT_EQ(cp[2], linetest::Units(1500) - half);
}

// The numbered line's text starts where its label ends, whatever the
// indents and the alignment of the number: after the tab at the left
// indent, or after the space behind the number.
TEST_F(ListNumberingTest, TheNumberedTextStartsWhereItsLabelEnds) {
  // Rounds to whole pixels before going to layout units: at 96 dpi 720 twips are 48 pixels, or 768
  // units.
  const auto twips = [&](std::int32_t value) { return TwipsToPixels(value, doc.DpiX) * 16; };
  // The number position is the left indent plus the first-line indent, 720 - 360 = 360 twips. With
  // a space the text starts 1000 design units further on, less half of that when the number is
  // centred; with a tab it starts at the left indent whatever the alignment.
  struct Case {
    const char* name;
    std::uint8_t alignment;
    std::uint8_t follow;
    std::int32_t firstIndent;
    std::int32_t leftIndent;
    std::int32_t textStart;
  };
  // "1." is 750 design units, a space 250.
  const std::vector<Case> cases = {
      {"left, tab to the indent", kNumberLeft, kFollowTab, -360, 720, twips(720)},
      {"right, tab to the indent", kNumberRight, kFollowTab, -360, 720, twips(720)},
      {"left, space", kNumberLeft, kFollowSpace, -360, 720, twips(360) + linetest::Units(1000)},
      {"centred, space", kNumberCentred, kFollowSpace, -360, 720,
       twips(360) + linetest::Units(1000) - linetest::Units(1000) / 2},
      {"left, no indents", kNumberLeft, kFollowSpace, 0, 0, linetest::Units(1000)},
  };
  for (const Case& c : cases) {
    // A new list in each round keeps the number at 1, and so the label's width the same.
    TAutoList& list = NewList();
    list.Level(0).numberAlignment = c.alignment;
    list.Level(0).followChar = c.follow;
    list.Level(0).levelText = std::u16string(1, char16_t{0}) + u".";
    TPar& par = Item(list, 0);
    SetAttr(par.format, kParFirstIndent, c.firstIndent);
    SetAttr(par.format, kParLeftIndent, c.leftIndent);
    par.ResolveFormats();
    // The label has to exist before the paragraph is broken, since its end is where the first line
    // starts.
    RenumberLists(doc);
    Break(par, 9000);
    ASSERT_FALSE(par.lines.empty()) << c.name;
    EXPECT_EQ(Positions(*par.lines.front()).front(), c.textStart) << c.name;
  }
}

TEST_F(ListNumberingTest, SampleLabelsUseFixedNumbers) {
  TAutoList& list = NewList();
  list.Level(0).numberingStyle = kNumberingFirstBullet;
  list.Level(1).numberingStyle = kNumberingLowerLetter;
  list.Level(1).startValue = 3;
  std::vector<TSampleNumber> numbers;
  // The bullet level above still contributes a plain 1, and the start value 3 in letters is c. The
  // parts are reported innermost level first, each with its level.
  EXPECT_EQ(ListLevelNumberText(doc, list, 1, &numbers), u"1.c");
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0], TSampleNumber(u"c", 1));
  EXPECT_EQ(numbers[1], TSampleNumber(u"1", 0));
  list.Level(1).legal = 1;
  EXPECT_EQ(ListLevelNumberText(doc, list, 1), u"1.3");

  // A single-level list answers for any level with the style and text of level 0, here Roman with
  // a bracket.
  list.flags = kListSingleLevel;
  list.Level(0).numberingStyle = kNumberingUpperRoman;
  list.Level(0).levelText = std::u16string(1, char16_t{0}) + u")";
  EXPECT_EQ(ListLevelNumberText(doc, list, 2), u"III)");
}

TEST_F(ListNumberingTest, RestoredCopiesUndoAChangedDefinition) {
  TAutoList& list = NewList();
  TPar& item = Item(list, 0);
  auto copies = CopyAutoLists(doc);
  list.Level(0).startValue = 9;
  list.Level(0).levelText = u"x";
  EXPECT_EQ(Labels(), "x>");
  // The saved values are written back into the existing definition, so the reference held here and
  // the item's link to its list both stay valid.
  RestoreAutoLists(doc, std::move(copies));
  EXPECT_EQ(&list, doc.ListDefs.front().get()) << "the definition keeps its identity";
  EXPECT_EQ(Labels(), "1>");
  EXPECT_EQ(item.listNumber, 1);
}

}  // namespace
}  // namespace qm
