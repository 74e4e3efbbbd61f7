// Document positions, ranges and compound fragments (ordered sets of ranges,
// the shape of every selection and command target), with the pool from which
// fragments are taken and to which they return.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qm {

// A place in the document. Only paragraph and offset take part in
// comparison; the hints are filled by layout and hit-testing and carried
// along untouched by the builders below.
struct TDocPos {
  std::int32_t paragraph = 0;  // index into the document's paragraph list (all stories)
  std::int32_t offset = 0;     // character offset; a one-position object counts as one
  std::int32_t pageHint = 0;   // page on which the position is shown
  std::int32_t lineHint = 0;   // at a wrap point: end of one line or start of the next
};

// A stretch from start to end; empty (a caret) when both are the same place.
struct TDocRange {
  TDocPos start;
  TDocPos end;
};

// A run of characters within one paragraph (a word, a part of a sentence,
// text to render); empty when its count is 0.
struct TParSpan {
  TDocPos pos;
  std::int32_t count = 0;
};

// Positions with zero hints.
TDocPos MakePos(std::int32_t paragraph, std::int32_t offset);
TDocPos MakeParStartPos(std::int32_t paragraph);

// The range builders set paragraph and offset of both ends and leave the
// hints as the range held them.
void ClearRange(TDocRange& range);
void MakeRange(TDocRange& range, std::int32_t startParagraph, std::int32_t startOffset,
               std::int32_t endParagraph, std::int32_t endOffset);
void MakeParRange(TDocRange& range, std::int32_t paragraph, std::int32_t startOffset,
                  std::int32_t endOffset);
void MakeCaretRange(TDocRange& range, std::int32_t paragraph, std::int32_t offset);
void MakeCharRange(TDocRange& range, std::int32_t paragraph, std::int32_t offset);
void MakeRangeBetween(TDocRange& range, const TDocPos& start, const TDocPos& end);
void RangeOfSpan(TDocRange& range, const TDocPos& start, std::int32_t length);

bool IsRangeEmpty(const TDocRange& range);
bool SameRange(const TDocRange& a, const TDocRange& b);
// The signed difference of the paragraphs, else of the offsets.
std::int32_t ComparePos(const TDocPos& a, const TDocPos& b);
bool PosInRange(const TDocPos& position, const TDocRange& range);           // start <= p < end
bool PosInRangeInclusive(const TDocPos& position, const TDocRange& range);  // start <= p <= end

class TCompoundFragment;
// Tested from the last range back.
bool PosInFragment(const TDocPos& position, const TCompoundFragment& fragment);
bool PosInFragmentInclusive(const TDocPos& position, const TCompoundFragment& fragment);

// True when the ranges share at least one character; ranges that merely
// touch do not. The overlap (later start, earlier end) goes to `out`.
bool IntersectRanges(TDocRange* out, const TDocRange& a, const TDocRange& b);
// The parts covered by exactly one of the two ranges: 0, 1 or 2 pieces.
int RangeDifference(TDocRange& first, TDocRange& second, const TDocRange& a, const TDocRange& b);

// An ordered set of ranges. After Normalize: at least one range, sorted by
// start, none overlapping or touching, no empty range unless it is the only one.
class TCompoundFragment {
 public:
  TCompoundFragment();
  virtual ~TCompoundFragment() = default;
  TCompoundFragment(const TCompoundFragment&) = default;
  TCompoundFragment& operator=(const TCompoundFragment&) = default;

  int Count() const { return static_cast<int>(ranges_.size()); }
  void SetCount(int count);
  TDocRange* RangePtr(int index) { return &ranges_[static_cast<std::size_t>(index)]; }
  const TDocRange* RangePtr(int index) const { return &ranges_[static_cast<std::size_t>(index)]; }
  TDocRange& Range(int index) { return *RangePtr(index); }
  const TDocRange& Range(int index) const { return *RangePtr(index); }
  TDocRange& LastRange() { return ranges_.back(); }
  const TDocRange& LastRange() const { return ranges_.back(); }
  std::span<const TDocRange> Ranges() const { return ranges_; }

  // Set when the fragment is a vertical block selection, one range a line.
  bool IsBlock() const { return block_; }
  void SetBlock(bool block) { block_ = block; }

  void Insert(int index, const TDocRange& range);  // index == Count appends
  void Delete(int index);
  // One range with these ends (its hints keep what the first range held).
  void SetRange(std::int32_t startParagraph, std::int32_t startOffset, std::int32_t endParagraph,
                std::int32_t endOffset);
  // The last range that contains the given one; -1 when none.
  int FindRange(const TDocRange& range) const;
  bool Contains(const TCompoundFragment& other) const;
  bool Equals(const TCompoundFragment& other) const;

  void Normalize();
  // Removes from this fragment everything the other covers.
  void Subtract(const TCompoundFragment& other);
  // Text at `position` of length oldLength replaced in place by newLength characters.
  void AdjustForTextChange(const TDocPos& position, std::int32_t oldLength, std::int32_t newLength);
  // `removed` (coordinates before the change) replaced by `inserted`
  // (coordinates after it). A caret at the insertion point stays before the
  // new text; a range ending there grows over it. Not normalised.
  void AdjustForReplace(const TDocRange& removed, const TDocRange& inserted);

  // Copies all ranges and the block flag.
  virtual void Assign(const TCompoundFragment& source);

 private:
  friend void AssignFragment(TCompoundFragment&, const TCompoundFragment&);
  friend TCompoundFragment* NewFragment();
  friend void ReleaseFragment(TCompoundFragment*);
  friend void TrimFragmentPool();

  std::vector<TDocRange> ranges_;
  bool block_ = false;
};

// Copies the ranges only; the block flag stays.
void AssignFragment(TCompoundFragment& fragment, const TCompoundFragment& source);
// From the start of the first range to the end of the last (no hints).
TDocRange FragmentBounds(const TCompoundFragment& fragment);
// True for no fragment, or one holding exactly one empty range.
bool IsFragmentEmpty(const TCompoundFragment* fragment);
void ClearFragment(TCompoundFragment& fragment);

// The pool. Fragments are made and dropped on every caret movement, so they
// are reused, last released first, with their small buffers kept.
TCompoundFragment* NewFragment();
void EnsureFragment(TCompoundFragment*& fragment);
TCompoundFragment* NewFragmentFromRange(const TDocRange& range);
TCompoundFragment* CopyFragment(const TCompoundFragment& source);
TCompoundFragment* NewFragmentFromRangeOrCopy(const TCompoundFragment& fragment,
                                              const TDocRange* range);
// The caller must not use the fragment afterwards.
void ReleaseFragment(TCompoundFragment* fragment);
// Frees every pooled fragment (the document model's memory trimming).
void TrimFragmentPool();
int PooledFragmentCount();

// Owns a pooled fragment for a scope and gives it back on exit.
struct FragmentReleaser {
  void operator()(TCompoundFragment* fragment) const { ReleaseFragment(fragment); }
};
using TPooledFragment = std::unique_ptr<TCompoundFragment, FragmentReleaser>;
inline TPooledFragment NewPooledFragment() { return TPooledFragment(NewFragment()); }

}  // namespace qm
