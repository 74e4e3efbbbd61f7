/*
 * Checks document positions, ranges and fragments (lists of ranges), from comparing two positions
 * up to recycling whole fragments through a pool. Single ranges come from R and lists from
 * Fragment; most results are turned into text by Dump, so that one string comparison covers every
 * range and its order. The table-driven tests pair inputs with the expected text, and most other
 * tests check one call at a time. The pool test depends on state shared by the whole process, so
 * it empties the pool before it starts and again when it ends.
 */
#include "document/Positions.h"

#include <gtest/gtest.h>

#include "core/FormatTypes.h"

#include <sstream>
#include <string>

namespace qm {
namespace {

// Arguments run start paragraph, start offset, end paragraph, end offset, so R(0, 5, 1, 2) is
// {0,5}-{1,2}.
TDocRange R(std::int32_t sp, std::int32_t so, std::int32_t ep, std::int32_t eo) {
  TDocRange range;
  MakeRange(range, sp, so, ep, eo);
  return range;
}

// "{0,5}-{0,12} {1,0}-{1,0}": the ranges of a fragment, for comparing whole fragments.
std::string Dump(const TCompoundFragment& fragment) {
  std::ostringstream out;
  for (int i = 0; i < fragment.Count(); ++i) {
    const TDocRange& r = fragment.Range(i);
    out << (i ? " " : "") << "{" << r.start.paragraph << "," << r.start.offset << "}-{"
        << r.end.paragraph << "," << r.end.offset << "}";
  }
  return out.str();
}

// Emptying the fragment first makes it hold exactly the listed ranges. Appending at Count() keeps
// the given order, overlaps and carets, which the Normalize cases need as raw input.
TCompoundFragment Fragment(std::initializer_list<TDocRange> ranges) {
  TCompoundFragment fragment;
  fragment.SetCount(0);
  for (const TDocRange& range : ranges) fragment.Insert(fragment.Count(), range);
  return fragment;
}

TEST(Positions, CompareReturnsTheSignedDifference) {
  // In the same paragraph the offsets decide: 10 - 4 = 6.
  EXPECT_EQ(ComparePos(MakePos(3, 10), MakePos(3, 4)), 6);
  // Different paragraphs decide alone: 2 - 5 = -3, and the offsets 99 and 0 play no part.
  EXPECT_EQ(ComparePos(MakePos(2, 99), MakePos(5, 0)), -3);
  TDocPos hinted = MakePos(3, 4);
  hinted.pageHint = 7;
  hinted.lineHint = 2;
  // The hints take no part in the comparison, so the same place with and without them is equal.
  EXPECT_EQ(ComparePos(hinted, MakePos(3, 4)), 0);
  // "None" and "to the end" keep the sign their order gives.
  EXPECT_LT(ComparePos(MakePos(kNone, 0), MakePos(5, 0)), 0);
  EXPECT_GT(ComparePos(MakePos(0, kToTheEnd), MakePos(0, -5)), 0);
}

TEST(Positions, BuildersKeepHints) {
  TDocRange range;
  range.start.pageHint = 5;
  range.end.lineHint = 6;
  MakeParRange(range, 2, 1, 4);
  EXPECT_EQ(range.start.pageHint, 5);
  EXPECT_EQ(range.end.lineHint, 6);
  EXPECT_TRUE(SameRange(range, R(2, 1, 2, 4)));
  // Covers a single character: offset 9 gives the end 10.
  MakeCharRange(range, 2, 9);
  EXPECT_TRUE(SameRange(range, R(2, 9, 2, 10)));
  // Unlike the builders above, clearing wipes the hints too.
  ClearRange(range);
  EXPECT_EQ(range.start.pageHint, 0);
}

TEST(Positions, InRangeBounds) {
  const TDocRange range = R(1, 5, 2, 3);
  EXPECT_TRUE(PosInRange(MakePos(1, 5), range));
  // Offset 900 counts as inside because the range ends in a later paragraph; no paragraph length
  // is looked up.
  EXPECT_TRUE(PosInRange(MakePos(1, 900), range));
  // The end is exclusive here; the inclusive variant on the next line accepts the same position.
  EXPECT_FALSE(PosInRange(MakePos(2, 3), range));
  EXPECT_TRUE(PosInRangeInclusive(MakePos(2, 3), range));
  EXPECT_FALSE(PosInRangeInclusive(MakePos(1, 4), range));

  const TCompoundFragment fragment = Fragment({R(0, 0, 0, 2), range});
  EXPECT_TRUE(PosInFragment(MakePos(1, 7), fragment));
  // {0,2} is the exclusive end of the first range and lies before the start of the second, so
  // neither holds it.
  EXPECT_FALSE(PosInFragment(MakePos(0, 2), fragment));
  EXPECT_TRUE(PosInFragmentInclusive(MakePos(0, 2), fragment));
}

TEST(Positions, IntersectionNeedsSharedCharacters) {
  TDocRange out;
  // The result takes the later start and the earlier end: {0,8} and {0,10}.
  EXPECT_TRUE(IntersectRanges(&out, R(0, 5, 0, 10), R(0, 8, 1, 0)));
  EXPECT_TRUE(SameRange(out, R(0, 8, 0, 10)));
  EXPECT_FALSE(IntersectRanges(&out, R(0, 5, 0, 8), R(0, 8, 0, 12)));  // touching
  EXPECT_TRUE(IsRangeEmpty(out));
  // The output may be null when only the answer matters. A caret inside a range shares no
  // characters with it, so the answer is still no.
  EXPECT_FALSE(IntersectRanges(nullptr, R(0, 6, 0, 6), R(0, 5, 0, 12)));  // a caret
}

TEST(Positions, RangeDifference) {
  // Each row gives two ranges, the number of pieces covered by just one of them, and those pieces
  // in document order. A caret contributes nothing and does not split the other range: the caret
  // {0,2} against {0,1}-{0,4} leaves that range whole.
  const struct {
    TDocRange a, b;
    int count;
    TDocRange first, second;
  } cases[] = {
      {R(0, 0, 0, 0), R(0, 3, 0, 3), 0, {}, {}},
      {R(0, 1, 0, 4), R(0, 1, 0, 4), 0, {}, {}},
      {R(0, 2, 0, 2), R(0, 1, 0, 4), 1, R(0, 1, 0, 4), {}},
      {R(0, 1, 0, 4), R(0, 6, 0, 9), 2, R(0, 1, 0, 4), R(0, 6, 0, 9)},  // apart
      {R(0, 1, 0, 6), R(0, 4, 0, 9), 2, R(0, 1, 0, 4), R(0, 6, 0, 9)},  // overlapping
      {R(0, 4, 0, 9), R(0, 1, 0, 6), 2, R(0, 1, 0, 4), R(0, 6, 0, 9)},  // given the other way
      {R(0, 1, 0, 9), R(0, 4, 0, 6), 2, R(0, 1, 0, 4), R(0, 6, 0, 9)},  // one inside the other
      {R(0, 1, 0, 9), R(0, 4, 0, 9), 1, R(0, 1, 0, 4), {}},             // same end
      {R(0, 1, 0, 4), R(0, 1, 0, 9), 1, R(0, 4, 0, 9), {}},             // same start
      {R(0, 1, 0, 9), R(0, 1, 0, 4), 1, R(0, 4, 0, 9), {}},
  };
  for (const auto& c : cases) {
    TDocRange first{}, second{};
    const int count = RangeDifference(first, second, c.a, c.b);
    ASSERT_EQ(count, c.count) << Dump(Fragment({c.a, c.b}));
    // Only as many outputs as the count announces are compared; what an unused output holds is
    // left open.
    if (count >= 1) {
      EXPECT_TRUE(SameRange(first, c.first)) << Dump(Fragment({c.a, c.b}));
    }
    if (count == 2) {
      EXPECT_TRUE(SameRange(second, c.second)) << Dump(Fragment({c.a, c.b}));
    }
  }
}

TEST(Fragments, NormalizeSortsMergesAndDropsCarets) {
  // Touching ranges merge as well as overlapping ones, so 5-8 and 8-12 become 5-12. Carets go once
  // a real range exists; if there are only carets, the earliest in the document stays, here {1,4}
  // although it was listed second.
  const struct {
    TCompoundFragment fragment;
    std::string expected;
  } cases[] = {
      {Fragment({R(0, 8, 0, 12), R(0, 5, 0, 8)}), "{0,5}-{0,12}"},
      {Fragment({R(2, 0, 2, 4), R(0, 1, 0, 3), R(0, 2, 1, 0)}), "{0,1}-{1,0} {2,0}-{2,4}"},
      {Fragment({R(3, 1, 3, 1), R(1, 4, 1, 4), R(2, 0, 2, 0)}), "{1,4}-{1,4}"},
      {Fragment({R(0, 1, 0, 1), R(4, 0, 4, 2)}), "{4,0}-{4,2}"},
      {Fragment({R(0, 1, 0, 9), R(0, 3, 0, 4)}), "{0,1}-{0,9}"},
  };
  // Copied by value because the table is const and Normalize changes the fragment in place.
  for (auto c : cases) {
    c.fragment.Normalize();
    EXPECT_EQ(Dump(c.fragment), c.expected);
  }
}

TEST(Fragments, Subtract) {
  // A fragment never ends up without a range: cutting everything from {0,4}-{0,10} leaves a caret
  // at its start, {0,4}. In the last row two cuts split one range into three pieces across
  // paragraphs.
  const struct {
    TCompoundFragment fragment, cut;
    std::string expected;
  } cases[] = {
      {Fragment({R(0, 0, 0, 10)}), Fragment({R(0, 3, 0, 5)}), "{0,0}-{0,3} {0,5}-{0,10}"},
      {Fragment({R(0, 0, 0, 2), R(1, 0, 1, 2)}), Fragment({R(1, 0, 1, 2)}), "{0,0}-{0,2}"},
      {Fragment({R(0, 4, 0, 10)}), Fragment({R(0, 0, 0, 20)}), "{0,4}-{0,4}"},
      {Fragment({R(0, 0, 0, 10)}), Fragment({R(0, 0, 0, 4), R(0, 8, 0, 12)}), "{0,4}-{0,8}"},
      {Fragment({R(0, 0, 2, 0)}), Fragment({R(0, 5, 1, 0), R(1, 2, 1, 3)}),
       "{0,0}-{0,5} {1,0}-{1,2} {1,3}-{2,0}"},
  };
  for (auto c : cases) {
    c.fragment.Subtract(c.cut);
    EXPECT_EQ(Dump(c.fragment), c.expected);
  }
}

TEST(Fragments, AdjustForTextChange) {
  TCompoundFragment fragment = Fragment({R(0, 10, 0, 12), R(0, 13, 0, 20), R(1, 12, 1, 13)});
  // Three characters go and one comes at {0,10}, so later offsets in that paragraph change by -2:
  // 13 to 11 and 20 to 18. The range in paragraph 1 has similar offsets but must not move.
  fragment.AdjustForTextChange(MakePos(0, 10), 3, 1);
  // The first range shrinks to a caret and is dropped; the second moves back.
  EXPECT_EQ(Dump(fragment), "{0,11}-{0,18} {1,12}-{1,13}");
}

TEST(Fragments, AdjustForReplaceKeepsCaretBeforeInsertedText) {
  // Three characters inserted at {0,5}: nothing removed.
  const TDocRange removed = R(0, 5, 0, 5);
  const TDocRange inserted = R(0, 5, 0, 8);
  // A caret exactly at the insertion point stays in front of the new text.
  TCompoundFragment fragment = Fragment({R(0, 5, 0, 5)});
  fragment.AdjustForReplace(removed, inserted);
  EXPECT_EQ(Dump(fragment), "{0,5}-{0,5}");

  // A real range that ends at the insertion point grows over the new text, 5 to 8, unlike the
  // caret above. The second range starts after it and moves 6 to 9, while its end in paragraph 1
  // stays.
  fragment = Fragment({R(0, 1, 0, 5), R(0, 6, 1, 2)});
  fragment.AdjustForReplace(removed, inserted);
  EXPECT_EQ(Dump(fragment), "{0,1}-{0,8} {0,9}-{1,2}");
}

TEST(Fragments, AdjustForReplaceAcrossParagraphs) {
  // {1,4}..{3,2} removed, two paragraph breaks' worth inserted: {1,4}..{2,1}.
  const TDocRange removed = R(1, 4, 3, 2);
  const TDocRange inserted = R(1, 4, 2, 1);
  TCompoundFragment fragment =
      Fragment({R(0, 0, 1, 2), R(2, 0, 2, 5), R(3, 6, 3, 9), R(5, 1, 5, 2)});
  // {2,0}-{2,5} lay wholly in the removed text and comes out as {1,4}-{2,1}, the span of the
  // inserted text. {3,6} follows the removed end by 4, so it lands at {2,5}. Paragraph 5 becomes
  // 4, since the text is one paragraph shorter.
  fragment.AdjustForReplace(removed, inserted);
  // A range inside the removed text shrinks to the insertion point; text
  // after it in the removed range's last paragraph moves along.
  EXPECT_EQ(Dump(fragment), "{0,0}-{1,2} {1,4}-{2,1} {2,5}-{2,8} {4,1}-{4,2}");
}

TEST(Fragments, FindContainsEquals) {
  const TCompoundFragment fragment = Fragment({R(0, 0, 0, 5), R(1, 0, 1, 5)});
  EXPECT_EQ(fragment.FindRange(R(1, 1, 1, 5)), 1);
  // The range starts in the first range and ends in the second, so no single one holds it.
  EXPECT_EQ(fragment.FindRange(R(0, 4, 1, 1)), -1);
  EXPECT_TRUE(fragment.Contains(Fragment({R(0, 1, 0, 2), R(1, 3, 1, 3)})));
  EXPECT_FALSE(fragment.Contains(Fragment({R(0, 1, 0, 6)})));
  EXPECT_TRUE(fragment.Equals(Fragment({R(0, 0, 0, 5), R(1, 0, 1, 5)})));
  EXPECT_FALSE(fragment.Equals(Fragment({R(0, 0, 0, 5)})));
  EXPECT_TRUE(SameRange(FragmentBounds(fragment), R(0, 0, 1, 5)));
}

TEST(Fragments, EmptinessAndAssignment) {
  EXPECT_TRUE(IsFragmentEmpty(nullptr));
  const TCompoundFragment caret = Fragment({R(2, 3, 2, 3)});
  EXPECT_TRUE(IsFragmentEmpty(&caret));
  const TCompoundFragment twoCarets = Fragment({R(0, 1, 0, 1), R(0, 4, 0, 4)});
  // Empty means at most one caret; two carets already count as content.
  EXPECT_FALSE(IsFragmentEmpty(&twoCarets));

  TCompoundFragment block = Fragment({R(0, 0, 0, 3), R(1, 0, 1, 3)});
  block.SetBlock(true);
  TCompoundFragment copy;
  copy.Assign(block);
  EXPECT_TRUE(copy.IsBlock());
  TCompoundFragment rangesOnly;
  // Copies the ranges but not the block flag, which Assign does carry over. Equals ignores that
  // flag, so the two still match.
  AssignFragment(rangesOnly, block);
  EXPECT_FALSE(rangesOnly.IsBlock());
  EXPECT_TRUE(rangesOnly.Equals(block));
  ClearFragment(copy);
  EXPECT_TRUE(IsFragmentEmpty(&copy));
  EXPECT_FALSE(copy.IsBlock());
}

TEST(FragmentPool, ReusesLastReleasedWithSmallBuffersKept) {
  // The pool outlives a single test, so fragments left by others would upset the counts below.
  TrimFragmentPool();
  TCompoundFragment* small = NewFragment();
  // Index 1 is valid because a new fragment already holds one empty range.
  small->Insert(1, R(0, 4, 0, 6));
  ReleaseFragment(small);
  TCompoundFragment* again = NewFragment();
  // The last fragment released is the first handed out, reset to a single empty range.
  EXPECT_EQ(again, small);
  EXPECT_EQ(again->Count(), 1);
  EXPECT_TRUE(IsFragmentEmpty(again));

  for (int i = 0; i < 8; ++i) again->Insert(0, R(0, i, 0, i + 1));
  ReleaseFragment(again);  // nine ranges: its buffer is freed, not kept
  TCompoundFragment* fresh = NewFragment();
  EXPECT_EQ(fresh, again);
  EXPECT_EQ(fresh->Count(), 1);
  EXPECT_LE(fresh->Ranges().size(), 1u);

  TDocRange range = R(3, 1, 3, 2);
  range.start.pageHint = 4;
  TCompoundFragment* fromRange = NewFragmentFromRange(range);
  EXPECT_EQ(fromRange->Range(0).start.pageHint, 4);  // copied whole, hints included
  // With no range given, the fragment is copied.
  TCompoundFragment* copy = NewFragmentFromRangeOrCopy(*fromRange, nullptr);
  EXPECT_TRUE(copy->Equals(*fromRange));
  for (TCompoundFragment* f : {fresh, fromRange, copy}) ReleaseFragment(f);
  EXPECT_EQ(PooledFragmentCount(), 3);

  {
    // The handle takes one of the three pooled fragments and gives it back when the block ends.
    TPooledFragment scoped = NewPooledFragment();
    EXPECT_EQ(PooledFragmentCount(), 2);
  }
  EXPECT_EQ(PooledFragmentCount(), 3);
  TrimFragmentPool();
  EXPECT_EQ(PooledFragmentCount(), 0);
}

}  // namespace
}  // namespace qm
