/*
 * Orders document positions by paragraph and then offset, and builds range tests, range arithmetic
 * and the fragment edits on that one comparison. Edits to a fragment move or cut its ranges in
 * place. Subtract and AdjustForTextChange then run Normalize, which restores sorted, separate
 * ranges, while AdjustForReplace leaves that to its caller. Fragments come from one process-wide
 * pool: NewFragment resets a fragment and hands over ownership, and ReleaseFragment takes it back.
 */
#include "document/Positions.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <tuple>

namespace qm {
namespace {

void SetEnds(TDocRange& range, std::int32_t startParagraph, std::int32_t startOffset,
             std::int32_t endParagraph, std::int32_t endOffset) {
  range.start.paragraph = startParagraph;
  range.start.offset = startOffset;
  range.end.paragraph = endParagraph;
  range.end.offset = endOffset;
}

void CopyPlace(TDocPos& to, const TDocPos& from) {
  to.paragraph = from.paragraph;
  to.offset = from.offset;
}

bool SamePlace(const TDocPos& a, const TDocPos& b) {
  return a.paragraph == b.paragraph && a.offset == b.offset;
}

// Orders by start and then by end, ignoring the hints, so equal places sort alike wherever they
// are shown.
bool RangeLess(const TDocRange& a, const TDocRange& b) {
  return std::tie(a.start.paragraph, a.start.offset, a.end.paragraph, a.end.offset) <
         std::tie(b.start.paragraph, b.start.offset, b.end.paragraph, b.end.offset);
}

// Moves a position that lies at or after `removed` back over the removed text,
// and one inside it to its start.
void ShiftForRemoval(TDocPos& position, const TDocRange& removed) {
  if (ComparePos(position, removed.start) >= 0 && ComparePos(position, removed.end) < 0) {
    CopyPlace(position, removed.start);
  } else if (ComparePos(position, removed.end) >= 0) {
    // Only a position in the paragraph where the removal ends has its offset changed, and this
    // must be tested before the paragraph is moved. With (2,3)-(4,5) removed, (4,9) becomes (2,7),
    // while (6,1) becomes (4,1).
    if (position.paragraph == removed.end.paragraph) {
      position.offset += removed.start.offset - removed.end.offset;
    }
    position.paragraph += removed.start.paragraph - removed.end.paragraph;
  }
}

// Moves a position forward over text inserted at `inserted.start`.
void ShiftForInsertion(TDocPos& position, const TDocRange& inserted) {
  if (position.paragraph == inserted.start.paragraph) {
    position.paragraph = inserted.end.paragraph;
    position.offset += inserted.end.offset - inserted.start.offset;
  } else {
    position.paragraph += inserted.end.paragraph - inserted.start.paragraph;
  }
}

}  // namespace

TDocPos MakePos(std::int32_t paragraph, std::int32_t offset) { return {paragraph, offset, 0, 0}; }

TDocPos MakeParStartPos(std::int32_t paragraph) { return MakePos(paragraph, 0); }

// Unlike the builders below, this resets the hints as well as the places.
void ClearRange(TDocRange& range) { range = TDocRange{}; }

void MakeRange(TDocRange& range, std::int32_t startParagraph, std::int32_t startOffset,
               std::int32_t endParagraph, std::int32_t endOffset) {
  SetEnds(range, startParagraph, startOffset, endParagraph, endOffset);
}

void MakeParRange(TDocRange& range, std::int32_t paragraph, std::int32_t startOffset,
                  std::int32_t endOffset) {
  SetEnds(range, paragraph, startOffset, paragraph, endOffset);
}

void MakeCaretRange(TDocRange& range, std::int32_t paragraph, std::int32_t offset) {
  SetEnds(range, paragraph, offset, paragraph, offset);
}

void MakeCharRange(TDocRange& range, std::int32_t paragraph, std::int32_t offset) {
  SetEnds(range, paragraph, offset, paragraph, offset + 1);
}

void MakeRangeBetween(TDocRange& range, const TDocPos& start, const TDocPos& end) {
  CopyPlace(range.start, start);
  CopyPlace(range.end, end);
}

void RangeOfSpan(TDocRange& range, const TDocPos& start, std::int32_t length) {
  // Copying the whole position brings its hints into the range start; SetEnds then leaves them
  // alone. The hints of the end stay as they were.
  range.start = start;
  SetEnds(range, start.paragraph, start.offset, start.paragraph, start.offset + length);
}

bool IsRangeEmpty(const TDocRange& range) { return SamePlace(range.start, range.end); }

bool SameRange(const TDocRange& a, const TDocRange& b) {
  return SamePlace(a.start, b.start) && SamePlace(a.end, b.end);
}

std::int32_t ComparePos(const TDocPos& a, const TDocPos& b) {
  // Differences are taken in 64 bits and held within 32: a position may hold
  // the "none" marker or "to the end", whose plain difference would overflow
  // and give the wrong sign.
  const std::int64_t difference = a.paragraph != b.paragraph
                                      ? std::int64_t{a.paragraph} - b.paragraph
                                      : std::int64_t{a.offset} - b.offset;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(difference, INT32_MIN, INT32_MAX));
}

bool PosInRange(const TDocPos& position, const TDocRange& range) {
  return ComparePos(range.start, position) <= 0 && ComparePos(position, range.end) < 0;
}

bool PosInRangeInclusive(const TDocPos& position, const TDocRange& range) {
  return ComparePos(range.start, position) <= 0 && ComparePos(position, range.end) <= 0;
}

bool PosInFragment(const TDocPos& position, const TCompoundFragment& fragment) {
  for (int i = fragment.Count() - 1; i >= 0; --i) {
    if (PosInRange(position, fragment.Range(i))) return true;
  }
  return false;
}

bool PosInFragmentInclusive(const TDocPos& position, const TCompoundFragment& fragment) {
  for (int i = fragment.Count() - 1; i >= 0; --i) {
    if (PosInRangeInclusive(position, fragment.Range(i))) return true;
  }
  return false;
}

// An empty range never overlaps anything, because the later start is then not before the earlier
// end. `out` is written even when the result is false, and its start may then lie at or after its
// end, so callers must test the result before using it.
bool IntersectRanges(TDocRange* out, const TDocRange& a, const TDocRange& b) {
  const TDocPos& laterStart = ComparePos(b.start, a.start) > 0 ? b.start : a.start;
  const TDocPos& earlierEnd = ComparePos(b.end, a.end) < 0 ? b.end : a.end;
  const bool overlaps = ComparePos(laterStart, earlierEnd) < 0;
  if (out) MakeRangeBetween(*out, laterStart, earlierEnd);
  return overlaps;
}

// Pieces are counted from `first`; after a result of 1, `second` may hold a leftover copy, and
// after 0 neither is written. The outputs must not be the same objects as `a` or `b`, which are
// still read after the outputs are filled.
int RangeDifference(TDocRange& first, TDocRange& second, const TDocRange& a, const TDocRange& b) {
  const bool aEmpty = IsRangeEmpty(a);
  const bool bEmpty = IsRangeEmpty(b);
  if ((aEmpty && bEmpty) || SameRange(a, b)) return 0;
  if (aEmpty || bEmpty) {
    first = aEmpty ? b : a;
    return 1;
  }
  const bool aFirst = ComparePos(a.start, b.start) <= 0;
  const TDocRange& earlier = aFirst ? a : b;
  const TDocRange& later = aFirst ? b : a;
  first = earlier;
  second = later;

  const bool startsEqual = SamePlace(earlier.start, later.start);
  const bool endsEqual = SamePlace(earlier.end, later.end);
  if (!startsEqual && !endsEqual) {
    // With 2-8 and 5-12 in one paragraph, the pieces are 2-5 and 8-12; nested ranges 2-12 and 5-8
    // give the same two. Ranges that are apart or only touch skip this step, and both are returned
    // whole.
    if (ComparePos(earlier.end, later.start) > 0) {
      CopyPlace(first.end, later.start);
      if (ComparePos(earlier.end, later.end) <= 0) {
        MakeRangeBetween(second, earlier.end, later.end);
      } else {
        MakeRangeBetween(second, later.end, earlier.end);
      }
    }
    return 2;
  }
  if (!startsEqual) {
    CopyPlace(first.end, later.start);
    return 1;
  }
  // The starts coincide here, so the difference is the stretch between the two ends: 2-5 and 2-9
  // give 5-9, whichever comes first.
  if (ComparePos(earlier.end, later.end) <= 0) {
    MakeRangeBetween(first, earlier.end, later.end);
  } else {
    CopyPlace(first.start, later.end);
  }
  return 1;
}

// A new fragment holds one caret at paragraph 0, offset 0, so Range(0) and LastRange() are valid
// from the start.
TCompoundFragment::TCompoundFragment() : ranges_(1) {}

void TCompoundFragment::SetCount(int count) { ranges_.resize(static_cast<std::size_t>(count)); }

void TCompoundFragment::Insert(int index, const TDocRange& range) {
  ranges_.insert(ranges_.begin() + index, range);
}

void TCompoundFragment::Delete(int index) { ranges_.erase(ranges_.begin() + index); }

void TCompoundFragment::SetRange(std::int32_t startParagraph, std::int32_t startOffset,
                                 std::int32_t endParagraph, std::int32_t endOffset) {
  ranges_.resize(1);
  SetEnds(ranges_[0], startParagraph, startOffset, endParagraph, endOffset);
  block_ = false;
}

// Both ends are compared inclusively, so a caret on the edge of a range counts as contained.
int TCompoundFragment::FindRange(const TDocRange& range) const {
  for (int i = Count() - 1; i >= 0; --i) {
    const TDocRange& candidate = Range(i);
    if (ComparePos(range.start, candidate.start) >= 0 &&
        ComparePos(range.end, candidate.end) <= 0) {
      return i;
    }
  }
  return -1;
}

// Each range of `other` must fit inside a single range here. Touching ranges 2-5 and 5-8 do not
// contain 3-7 until Normalize has merged them into 2-8.
bool TCompoundFragment::Contains(const TCompoundFragment& other) const {
  for (const TDocRange& range : other.ranges_) {
    if (FindRange(range) < 0) return false;
  }
  return true;
}

// Compares ranges pairwise in stored order, so both fragments should be normalised first. The
// hints and the block flag play no part.
bool TCompoundFragment::Equals(const TCompoundFragment& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    if (!SameRange(Range(i), other.Range(i))) return false;
  }
  return true;
}

void TCompoundFragment::Normalize() {
  if (ranges_.empty()) {
    ranges_.resize(1);
    return;
  }
  std::sort(ranges_.begin(), ranges_.end(), RangeLess);

  std::size_t current = 0;
  for (std::size_t next = 1; next < ranges_.size(); ++next) {
    TDocRange& kept = ranges_[current];
    const TDocRange& candidate = ranges_[next];
    // The sort guarantees that a candidate starts no earlier than the kept range, so comparing
    // with the kept end is enough to find overlap or touch. The end only ever grows, since the
    // candidate may lie wholly inside: 2-9 followed by 3-5 stays 2-9.
    if (ComparePos(candidate.start, kept.end) <= 0) {
      if (ComparePos(candidate.end, kept.end) > 0) kept.end = candidate.end;
    } else {
      ranges_[++current] = candidate;
    }
  }
  ranges_.resize(current + 1);

  // Carets touching a range were merged above; this drops the isolated ones. Going backwards keeps
  // the remaining indexes valid, and if all ranges are empty the first one survives.
  for (int i = Count() - 1; i >= 0 && Count() > 1; --i) {
    if (IsRangeEmpty(Range(i))) Delete(i);
  }
}

void TCompoundFragment::Subtract(const TCompoundFragment& other) {
  for (int r = other.Count() - 1; r >= 0; --r) {
    const TDocRange& cut = other.Range(r);
    // A tail appended below is not visited again for this cut, which it cannot overlap because it
    // starts at the cut's end. The next cut starts from the new Count() and does see it.
    for (int s = Count() - 1; s >= 0; --s) {
      TDocRange overlap;
      if (!IntersectRanges(&overlap, Range(s), cut)) continue;
      TDocRange& kept = Range(s);
      if (SamePlace(overlap.start, kept.start) && SamePlace(overlap.end, kept.end)) {
        // Wholly removed: what is left is a caret where the range began.
        CopyPlace(kept.end, kept.start);
      } else if (SamePlace(overlap.start, kept.start)) {
        CopyPlace(kept.start, overlap.end);
      } else if (ComparePos(overlap.end, kept.end) < 0) {
        TDocRange tail = kept;
        CopyPlace(tail.start, overlap.end);
        CopyPlace(kept.end, overlap.start);
        ranges_.push_back(tail);
      } else {
        CopyPlace(kept.end, overlap.start);
      }
    }
  }
  // Drops the carets left by wholly removed ranges and sorts in the appended tails. If everything
  // was removed, one caret remains at the start of the first range.
  Normalize();
}

void TCompoundFragment::AdjustForTextChange(const TDocPos& position, std::int32_t oldLength,
                                            std::int32_t newLength) {
  if (oldLength == newLength) return;
  // 64 bits: a length may be kToTheEnd.
  const std::int64_t replacedEnd = std::int64_t{position.offset} + oldLength;
  const std::int32_t lastInsideOffset = position.offset + std::max(newLength - 1, 0);
  // Applied to starts and ends alike. With 5 characters at offset 10 replaced by 3, an end at 20
  // moves to 18, one at 14 is held to 12, and those at 10 or before stay. With no new text, an end
  // inside falls back to 10.
  auto adjust = [&](TDocPos& end) {
    if (end.paragraph != position.paragraph || end.offset <= position.offset) return;
    if (end.offset >= replacedEnd) {
      end.offset += newLength - oldLength;
    } else {
      end.offset = std::min(end.offset, lastInsideOffset);
    }
  };
  for (TDocRange& range : ranges_) {
    adjust(range.start);
    adjust(range.end);
  }
  Normalize();
}

void TCompoundFragment::AdjustForReplace(const TDocRange& removed, const TDocRange& inserted) {
  if (SameRange(removed, inserted)) return;
  for (TDocRange& range : ranges_) {
    // Must be read before the shifts: a non-empty range inside the removed text also collapses to
    // one place, but its end then grows over the inserted text, while a real caret must stay a
    // caret.
    const bool wasEmpty = IsRangeEmpty(range);
    ShiftForRemoval(range.start, removed);
    ShiftForRemoval(range.end, removed);
    if (ComparePos(range.start, inserted.start) > 0) ShiftForInsertion(range.start, inserted);
    if (wasEmpty) {
      CopyPlace(range.end, range.start);
    } else if (ComparePos(range.end, inserted.start) >= 0) {
      ShiftForInsertion(range.end, inserted);
    }
  }
}

void TCompoundFragment::Assign(const TCompoundFragment& source) {
  ranges_ = source.ranges_;
  block_ = source.block_;
}

void AssignFragment(TCompoundFragment& fragment, const TCompoundFragment& source) {
  fragment.ranges_ = source.ranges_;
}

// Needs at least one range, and gives the true outer bounds only for a normalised fragment, since
// it does not search for the furthest end.
TDocRange FragmentBounds(const TCompoundFragment& fragment) {
  TDocRange bounds;
  MakeRangeBetween(bounds, fragment.Range(0).start, fragment.LastRange().end);
  return bounds;
}

bool IsFragmentEmpty(const TCompoundFragment* fragment) {
  return !fragment || (fragment->Count() == 1 && IsRangeEmpty(fragment->Range(0)));
}

void ClearFragment(TCompoundFragment& fragment) {
  // Comes first so that Range(0) exists even if the fragment had been emptied.
  fragment.SetCount(1);
  ClearRange(fragment.Range(0));
  fragment.SetBlock(false);
}

namespace {

// Released fragments are kept with their buffers up to this many ranges.
constexpr std::size_t kRetainedRanges = 8;
constexpr std::size_t kInitialPoolRoom = 16384;
constexpr std::size_t kTrimmedPoolRoom = 32;

std::vector<std::unique_ptr<TCompoundFragment>>& Pool() {
  static std::vector<std::unique_ptr<TCompoundFragment>> pool = [] {
    std::vector<std::unique_ptr<TCompoundFragment>> fresh;
    fresh.reserve(kInitialPoolRoom);
    return fresh;
  }();
  return pool;
}

}  // namespace

TCompoundFragment* NewFragment() {
  auto& pool = Pool();
  if (pool.empty()) return new TCompoundFragment();
  TCompoundFragment* fragment = pool.back().release();
  pool.pop_back();
  // Resets places and hints but reuses the buffer that the fragment kept in the pool.
  fragment->ranges_.assign(1, TDocRange{});
  fragment->block_ = false;
  return fragment;
}

// A fragment that already exists keeps its ranges; only a null pointer is filled.
void EnsureFragment(TCompoundFragment*& fragment) {
  if (!fragment) fragment = NewFragment();
}

TCompoundFragment* NewFragmentFromRange(const TDocRange& range) {
  TCompoundFragment* fragment = NewFragment();
  fragment->Range(0) = range;
  return fragment;
}

TCompoundFragment* CopyFragment(const TCompoundFragment& source) {
  TCompoundFragment* fragment = NewFragment();
  fragment->Assign(source);
  return fragment;
}

TCompoundFragment* NewFragmentFromRangeOrCopy(const TCompoundFragment& fragment,
                                              const TDocRange* range) {
  return range ? NewFragmentFromRange(*range) : CopyFragment(fragment);
}

// Null is ignored. The fragment must come from `new`, as the pool will delete it, and must be
// released only once, or the pool would own it twice.
void ReleaseFragment(TCompoundFragment* fragment) {
  if (!fragment) return;
  if (fragment->ranges_.capacity() > kRetainedRanges) {
    // Swapping with an empty vector gives up the buffer; clear() would keep its capacity. One
    // large selection therefore does not hold its memory while pooled.
    std::vector<TDocRange>().swap(fragment->ranges_);
  }
  Pool().emplace_back(fragment);
}

void TrimFragmentPool() {
  auto& pool = Pool();
  // Deletes only the fragments waiting in the pool; those handed out are unaffected and can still
  // be released later. The list's own room is then given up before the smaller reserve, which
  // could not shrink it by itself.
  pool.clear();
  pool.shrink_to_fit();
  pool.reserve(kTrimmedPoolRoom);
}

int PooledFragmentCount() { return static_cast<int>(Pool().size()); }

}  // namespace qm
