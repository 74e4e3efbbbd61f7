// The list format dialog's record: where the number goes when a style is
// chosen, how the level text, the start value and the indents follow each
// other, and the level-type switch that gives back what the user had.
#include <gtest/gtest.h>

#include "core/AttrAccess.h"
#include "dialogs/ListFormatDialogRecord.h"
#include "document/NumberFormats.h"

namespace qm::test {
namespace {

constexpr char16_t kP0 = 0;  // the number of the first level
// The code of the character is the zero-based level, so kP1 stands for the second level's number
// wherever it occurs in a text.
constexpr char16_t kP1 = 1;

// Builds the lists by hand instead of taking gallery entries, so that the expected texts and
// indents do not depend on the gallery's contents.
std::unique_ptr<TAutoList> ListOfKind(int kind) {
  auto list = NewAutoList();
  // Just the outline list counts as having several levels. The nine levels are still filled in for
  // the other kinds.
  if (kind != kListKindOutline) list->flags = kListSingleLevel;
  for (int i = 0; i < kListLevelCount; ++i) {
    TListLevel& level = list->Level(i);
    const bool bullet = kind == kListKindBulleted;
    level.numberingStyle = bullet ? kNumberingFirstBullet : kNumberingDecimal;
    level.levelText = bullet ? std::u16string(u"\u2022") : std::u16string{static_cast<char16_t>(i), u'.'};
    // The text moves in by 360 a level and the number hangs 360 before it, so the number of level
    // i stands at 360 * i: level 2 has its text at 1080 and its number at 720.
    SetAttr(level.parFormat, kParLeftIndent, 360 * (i + 1));
    SetAttr(level.parFormat, kParFirstIndent, -360);
  }
  return list;
}

class ListFormatRecordTest : public ::testing::Test {
 protected:
  TListFormatRecord Record(const TAutoList* given, bool mixed = false, int level = 0) {
    // The record gets plain pointers and references, while the fixture keeps ownership; a record
    // must not outlive the test that made it.
    return TListFormatRecord(given, mixed, level, {bullets.get(), numbers.get(), outline.get()},
                             *bullets, *numbers);
  }
  std::unique_ptr<TAutoList> bullets = ListOfKind(kListKindBulleted);
  std::unique_ptr<TAutoList> numbers = ListOfKind(kListKindNumbered);
  std::unique_ptr<TAutoList> outline = ListOfKind(kListKindOutline);
};

TEST(ListFormatRulesTest, ChoosingAStylePlacesOrRemovesTheLevelsNumber) {
  // The number goes before a lone full stop, between a pair of parentheses, or straight behind
  // another level's number. Any other text, such as "a.", gets it at the end. A number already
  // present stays where it is, and choosing none removes the level's own number alone.
  const struct {
    const char* name;
    std::u16string text;
    int level;
    std::int32_t style;
    std::u16string after;
  } cases[] = {
      {"a lone full stop", u".", 0, kNumberingDecimal, {kP0, u'.'}},
      {"a pair of parentheses", u"()", 0, kNumberingDecimal, {u'(', kP0, u')'}},
      {"a letter and a full stop", u"a.", 0, kNumberingDecimal, {u'a', u'.', kP0}},
      {"after another level's number", {kP0, u'.'}, 1, kNumberingDecimal, {kP0, kP1, u'.'}},
      {"empty", u"", 1, kNumberingUpperRoman, {kP1}},
      {"already there", {kP0, u')'}, 0, kNumberingLowerLetter, {kP0, u')'}},
      {"none removes it", {kP0, u'.'}, 0, kNumberingNone, u"."},
      {"none keeps other levels", {kP0, u'.', kP1}, 1, kNumberingNone, {kP0, u'.'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LevelTextForStyle(c.text, c.level, c.style), c.after);
  }
}

TEST(ListFormatRulesTest, TheTextIndentKeepsTheNumberWhereItWas) {
  TListLevel level;
  SetAttr(level.parFormat, kParLeftIndent, 720);
  SetAttr(level.parFormat, kParFirstIndent, -360);
  // The number stands at 720 - 360 = 360. To keep it there with the text at 1080, the first-line
  // indent has to become 360 - 1080 = -720.
  SetTextIndent(level, 1080);
  EXPECT_EQ(NumberPosition(level), 360);
  EXPECT_EQ(GetAttr(level.parFormat, kParFirstIndent), -720);
  SetNumberPosition(level, 0);
  EXPECT_EQ(TextIndent(level), 1080);
  EXPECT_EQ(GetAttr(level.parFormat, kParFirstIndent), -1080);
  // Undefined indents count as 0.
  TListLevel fresh;
  EXPECT_EQ(NumberPosition(fresh), 0);
  // Starting from 0, the new text indent of 500 has to be balanced by a first-line indent of -500.
  SetTextIndent(fresh, 500);
  EXPECT_EQ(NumberPosition(fresh), 0);
}

TEST_F(ListFormatRecordTest, StartValueAndStyleFollowTheLevelText) {
  TListFormatRecord record = Record(numbers.get());
  ASSERT_EQ(record.CurrentKind(), kListKindNumbered);
  EXPECT_TRUE(record.SetStartValue(0));
  // The zero accepted for decimal numbers has no Roman form, so the change of style raises it to 1
  // instead of keeping a value that could not be shown.
  record.SetNumberStyle(kNumberingUpperRoman);
  EXPECT_EQ(record.Edited().startValue, 1);
  EXPECT_FALSE(record.SetStartValue(0));
  EXPECT_FALSE(record.SetStartValue(kMaxStartValue + 1));
  // Deleting the own number takes the number style away; inserting it
  // through the level drop-down gives arabic numbers back.
  record.SetLevelText(u".");
  EXPECT_EQ(record.Edited().numberingStyle, kNumberingNone);
  // The result is the caret position behind the inserted number: inserted at 0, the caret ends at
  // 1.
  EXPECT_EQ(record.InsertLevelNumber(0, 0), 1);
  EXPECT_EQ(record.Edited().levelText, (std::u16string{kP0, u'.'}));
  EXPECT_EQ(record.Edited().numberingStyle, kNumberingDecimal);
  // The working list is a copy: the given list stays as it was.
  EXPECT_EQ(numbers->Level(0).startValue, 1);
}

TEST_F(ListFormatRecordTest, InsertingALevelNumberMovesItToTheCaret) {
  TListFormatRecord record = Record(outline.get(), false, 1);
  record.Edited().levelText = {kP0, u'.', kP1, u'.'};
  // Level 1's number moves from the front to before the last full stop.
  EXPECT_EQ(record.InsertLevelNumber(0, 3), 3);
  // Taking the number out of the front moves the caret from 3 to 2. Inserted there, the number
  // lands behind kP1, and the caret is back at 3.
  EXPECT_EQ(record.Edited().levelText, (std::u16string{u'.', kP1, kP0, u'.'}));
}

TEST_F(ListFormatRecordTest, SwitchingTheLevelTypeBackRestoresTheUsersLevel) {
  TListFormatRecord record = Record(outline.get(), false, 2);
  record.SetNumberStyle(kNumberingLowerLetter);
  record.Edited().levelText = {u'(', 2, u')'};
  // True selects a bullet level. The numbered level is put aside rather than converted, which is
  // what lets the switch back return the letters and the parentheses.
  record.SetLevelType(true);
  EXPECT_TRUE(record.EditsBulletLevel());
  EXPECT_EQ(record.Edited().levelText, u"\u2022");
  record.SetLevelType(false);
  EXPECT_EQ(record.Edited().numberingStyle, kNumberingLowerLetter);
  EXPECT_EQ(record.Edited().levelText, (std::u16string{u'(', 2, u')'}));
}

TEST_F(ListFormatRecordTest, KindsKeepTheirEditsAndMixedStartsWithNone) {
  TListFormatRecord mixed = Record(nullptr, true, 4);
  // A mixed selection has its own marker in place of a kind, and no current list until a kind is
  // chosen.
  EXPECT_EQ(mixed.CurrentKind(), kMixedCurrentList);
  EXPECT_EQ(mixed.Current(), nullptr);
  mixed.ChooseKind(kListKindNumbered);
  // A numbered list has a single level, so the requested level 4 is not used here. It is not
  // forgotten either: the outline kind below opens on it.
  EXPECT_EQ(mixed.EditedIndex(), 0);
  EXPECT_TRUE(mixed.SetStartValue(5));
  mixed.ChooseKind(kListKindOutline);
  EXPECT_EQ(mixed.EditedIndex(), 4);
  mixed.ChooseKind(kListKindNumbered);
  // The start value set before the visit to the outline kind is still there, so the kinds have
  // separate working lists.
  EXPECT_EQ(mixed.Edited().startValue, 5);
  mixed.ChooseNoList();
  EXPECT_EQ(mixed.Current(), nullptr);
}

}  // namespace
}  // namespace qm::test
