// A paragraph's spell-check state: the checked stretch grows only by what
// touches it, misspellings stay packed while they are few and short, and a
// new generation drops everything.
#include <gtest/gtest.h>

#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

// Copies the items out of the list that GetMisspellings fills, so a test can compare content and
// order with an expected vector in one step.
std::vector<TMisspelling> Listed(const TPar& par) {
  TMisspellingList list;
  par.GetMisspellings(list);
  return {list.items, list.items + list.count};
}

// The top bit of the header word tells the packed form from the array form; the list
// GetMisspellings returns reads the same for both.
bool Inline(const TPar& par) { return (par.misspellingHeader & 0x80000000u) != 0; }

class SpellMarksTest : public ::testing::Test {
 protected:
  // The generation is set through a free function and not through doc, so a raised value would
  // outlast the test. saved_ is read when the fixture is built, before the test body can change
  // it.
  void TearDown() override { SetSpellCheckGeneration(saved_); }
  TDoc doc;
  std::uint32_t saved_ = SpellCheckGeneration();
};

TEST_F(SpellMarksTest, CheckedStretchGrowsByWhatTouchesIt) {
  TPar& par = doc.AppendPar();
  par.MarkSpellChecked(10, 20);
  par.MarkSpellChecked(15, 30);
  EXPECT_TRUE(par.SpellCheckCovers(10, 30));
  par.MarkSpellChecked(40, 50);
  EXPECT_FALSE(par.SpellCheckCovers(40, 50)) << "a disjoint stretch is not recorded";
  EXPECT_TRUE(par.SpellCheckCovers(12, 28));
  // Touching at an end is enough: 10..30 takes 30..35 and becomes 10..35, then 5..10 makes it
  // 5..35, and 0..40 encloses it and replaces both ends.
  par.MarkSpellChecked(30, 35);
  par.MarkSpellChecked(5, 10);
  par.MarkSpellChecked(0, 40);
  EXPECT_EQ(par.checkedStart, 0);
  EXPECT_EQ(par.checkedEnd, 40);

  SetSpellCheckGeneration(SpellCheckGeneration() + 1);
  EXPECT_FALSE(par.SpellCheckCovers(12, 28)) << "another generation's stretch is stale";
  // The stretch 0..40 belongs to the old generation, so 100..120 is recorded although it does not
  // touch it.
  par.MarkSpellChecked(100, 120);
  EXPECT_EQ(par.checkedStart, 100);
  EXPECT_EQ(par.checkedEnd, 120);
  EXPECT_EQ(doc.HighestSpellResetPar, par.Index());
}

TEST_F(SpellMarksTest, FewShortMisspellingsStayPackedAndMoreMoveToTheArray) {
  // The last item holds the largest offset and length that still pack. The cases below go one past
  // each limit: a fourth item, offset 1024, length 64.
  const std::vector<TMisspelling> packed = {{5, 3}, {100, 7}, {1023, 63}};
  struct TCase {
    const char* what;
    std::vector<TMisspelling> items;
    bool packedAfter;
  };
  const TCase cases[] = {
      {"three short ones", packed, true},
      {"a fourth", {{5, 3}, {100, 7}, {1023, 63}, {2, 1}}, false},
      {"an offset of 1024", {{5, 3}, {1024, 1}}, false},
      {"a length of 64", {{5, 3}, {6, 64}}, false},
      {"a short one after the array", {{1024, 1}, {5, 3}}, false},
  };
  for (const TCase& c : cases) {
    TPar par(&doc);
    for (const TMisspelling& item : c.items) par.AddMisspelling(item, false);
    EXPECT_EQ(Inline(par), c.packedAfter) << c.what;
    EXPECT_EQ(Listed(par), c.items) << c.what << ": every item kept in order";
    par.AddMisspelling(c.items.front(), false);
    EXPECT_EQ(Listed(par), c.items) << c.what << ": a listed item is not added again";
  }
}

TEST_F(SpellMarksTest, MarkOnlyAddsNoItemAndANewGenerationDropsEverything) {
  TPar& par = doc.AppendPar();
  par.AddMisspelling({3, 4}, true);
  TMisspellingList list;
  par.GetMisspellings(list);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.hasUnlistedMarks);
  par.AddMisspelling({3, 4}, false);
  // Offset 2000 is beyond the packed limit of 1023, so this item moves the list to the array while
  // the mark-only flag is already set.
  par.AddMisspelling({2000, 4}, false);
  par.GetMisspellings(list);
  EXPECT_EQ(list.count, 2);
  EXPECT_TRUE(list.hasUnlistedMarks) << "the flag survives the change of form";

  par.spellSpare = std::make_shared<int>(1);
  SetSpellCheckGeneration(SpellCheckGeneration() + 1);
  par.SyncSpellCheckGeneration();
  par.GetMisspellings(list);
  EXPECT_EQ(list.count, 0);
  EXPECT_FALSE(list.hasUnlistedMarks);
  EXPECT_EQ(par.spellSpare, nullptr);
}

}  // namespace
}  // namespace qm
