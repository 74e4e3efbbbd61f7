// The paragraph dialog's record.
#include "dialogs/ParagraphRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/AttrAccess.h"
#include "core/Twips.h"

namespace qm {
namespace {

// Line spacing in 1/240 line of the named multiples, and the values the
// list's entries store (spacing, multiple rule).
constexpr std::int32_t kSingleLine = 240;
constexpr std::int32_t kOneAndHalfLines = 360;
constexpr std::int32_t kDoubleLines = 480;
// One row of the line-spacing list: the pair of attributes an entry writes. With multiple 1 the
// spacing counts 1/240 lines; with 0 it is twips, and its sign tells "at least" from "exactly".
struct TLineEntryValue {
  std::int32_t spacing;
  std::int32_t multiple;
};
// Indexed by TLineSpacingEntry, so the order must match that enum. The last three rows are
// starting values: at least 12 pt, exactly 12 pt (stored negative) and 3 lines (720 / 240).
constexpr TLineEntryValue kLineEntryValues[] = {
    {kSingleLine, 1}, {kOneAndHalfLines, 1}, {kDoubleLines, 1}, {240, 0}, {-240, 0}, {720, 1},
};

// Attributes that Copy leaves out of the brush and Paste does not take.
bool IsStyleOrListAttr(int index) {
  // The range test relies on the list attributes having consecutive indexes from kParList to
  // kParCollapsed; an attribute added between them is left out as well.
  return index == kParStyle || index == kParOutlineLevel ||
         (index >= kParList && index <= kParCollapsed);
}

}  // namespace

// lineEntry_ is still kNoListEntry during this call, so a stored 240, 360 or 480 opens under its
// named entry and not as "Multiple".
TParagraphRecord::TParagraphRecord(const TParFormat& format) : format_(format) {
  lineEntry_ = LineSpacing().entry;
}

std::int32_t TParagraphRecord::Attr(int index) const { return GetAttr(format_, index); }

// An outdent is stored as a negative first indent, so the first line starts at the sum: left 1080
// with first -360 shows 720. With the first indent undefined or not negative, the stored left
// indent is shown as it is.
std::int32_t TParagraphRecord::ShownLeftIndent() const {
  const std::int32_t left = Attr(kParLeftIndent);
  const std::int32_t first = Attr(kParFirstIndent);
  if (left == kUndefined || first == kUndefined || first >= 0) return left;
  return left + first;
}

int TParagraphRecord::FirstLineEntry() const {
  const std::int32_t first = Attr(kParFirstIndent);
  if (first == kUndefined) return kNoListEntry;
  if (first < 0) return kFirstLineOutdent;
  return first > 0 ? kFirstLineIndent : kFirstLineNone;
}

std::optional<std::int32_t> TParagraphRecord::FirstLineAmount() const {
  const std::int32_t first = Attr(kParFirstIndent);
  if (first == kUndefined || first == 0) return std::nullopt;
  return std::abs(first);
}

std::optional<std::int32_t> TParagraphRecord::SpaceShown(int attribute) const {
  const std::int32_t space = Attr(attribute);
  if (space == kUndefined) return std::nullopt;
  // Tested before the conversion because the automatic value is a marker, not a distance. Other
  // values are twips, 20 to the point, so 120 twips gives 600, that is 6 pt.
  if (space == kAutoSpaceTwips) return kAutoSpaceHundredths;
  return space * 5;
}

// Both attributes must be defined, otherwise the view keeps no entry and an empty box. The result
// also depends on lineEntry_, so callers that change the spacing refresh that field afterwards.
TLineSpacingView TParagraphRecord::LineSpacing() const {
  const std::int32_t spacing = Attr(kParLineSpacing);
  const std::int32_t multiple = Attr(kParLineSpacingMultiple);
  TLineSpacingView view;
  if (spacing == kUndefined || multiple == kUndefined) return view;
  if (multiple == 0) {
    view.pointsMode = true;
    view.entry = spacing <= 0 ? kLineExactly : kLineAtLeast;
    view.box = std::abs(spacing) * 5;
    return view;
  }
  // Widened to 64 bits before the multiplication so that a large spacing cannot overflow. A
  // spacing of 276 gives 115, that is 1.15 lines.
  const auto inLines = MulDivRoundHalfUp(std::int64_t{spacing} * 100, kSingleLine);
  // Without this test, typing 1.5 under "Multiple" would make the list jump to the named entry and
  // empty the box.
  if (lineEntry_ != kLineMultiple) {
    switch (spacing) {
      case kSingleLine:
        view.entry = kLineSingle;
        return view;
      case kOneAndHalfLines:
        view.entry = kLineOneAndHalf;
        return view;
      case kDoubleLines:
        view.entry = kLineDouble;
        return view;
      default:
        break;
    }
  }
  view.entry = kLineMultiple;
  view.box = inLines;
  return view;
}

bool TParagraphRecord::LeftIndentFits(std::int32_t left) const {
  return left == kUndefined || (left >= -kMaxIndentTwips && left <= kMaxIndentTwips);
}

std::int32_t TParagraphRecord::MaxShownLeftIndent() const {
  const std::int32_t first = Attr(kParFirstIndent);
  // The stored left indent is the shown one minus the negative first indent, so an outdent of 720
  // lowers the limit from 31680 to 30960.
  return first != kUndefined && first < 0 ? kMaxIndentTwips + first : kMaxIndentTwips;
}

std::int32_t TParagraphRecord::MaxFirstLineAmount() const {
  const std::int32_t shown = ShownLeftIndent();
  if (FirstLineEntry() != kFirstLineOutdent || shown == kUndefined) return kMaxIndentTwips;
  // With the first line shown at 31000 only 680 twips are left for the outdent. The clamp matters
  // for a negative shown indent, which would otherwise allow more than 31680.
  return std::clamp(kMaxIndentTwips - shown, 0, kMaxIndentTwips);
}

bool TParagraphRecord::SetShownLeftIndent(std::int32_t twips) {
  const std::int32_t first = Attr(kParFirstIndent);
  // The inverse of ShownLeftIndent: typing 720 with an outdent of 360 stores 1080, so the first
  // line lands where the box says and the outdent keeps its size.
  const std::int32_t left = first != kUndefined && first < 0 ? twips - first : twips;
  if (!LeftIndentFits(left)) return false;
  SetAttr(format_, kParLeftIndent, left);
  return true;
}

// Turns the stored left indent into the shown one. It does not touch the first indent, so the
// caller must replace or clear that next; a second call before then would subtract the outdent
// again.
void TParagraphRecord::BringBackLeftIndent() {
  const std::int32_t left = Attr(kParLeftIndent);
  const std::int32_t first = Attr(kParFirstIndent);
  if (left != kUndefined && first != kUndefined && first < 0) {
    SetAttr(format_, kParLeftIndent, left + first);
  }
}

bool TParagraphRecord::ChooseFirstLine(int entry, std::optional<std::int32_t> typed) {
  // Kept for the refusal below: by then both indents have been changed, and the caller is promised
  // an untouched record.
  const TParFormat before = format_;
  BringBackLeftIndent();
  const std::int32_t amount = typed.value_or(kDefaultFirstLineTwips);
  switch (entry) {
    case kFirstLineNone:
      SetAttr(format_, kParFirstIndent, 0);
      break;
    case kFirstLineIndent:
      SetAttr(format_, kParFirstIndent, amount);
      break;
    case kFirstLineOutdent: {
      SetAttr(format_, kParFirstIndent, -amount);
      // Left is already back at its shown value here. From left 1080 and first -360, an outdent of
      // 720 goes through 720 to a stored 1440, and the first line still shows at 720. A mixed left
      // indent stays mixed and only the outdent is stored.
      const std::int32_t left = Attr(kParLeftIndent);
      if (left == kUndefined) break;
      if (!LeftIndentFits(left + amount)) {
        format_ = before;
        return false;
      }
      SetAttr(format_, kParLeftIndent, left + amount);
      break;
    }
    default:
      break;
  }
  return true;
}

bool TParagraphRecord::SetFirstLineAmount(std::int32_t twips) {
  // Any entry but "Outdent", the mixed state included, takes the number as a plain indent; only an
  // outdent has to move the left indent along and can be refused.
  if (FirstLineEntry() != kFirstLineOutdent) {
    BringBackLeftIndent();
    SetAttr(format_, kParFirstIndent, twips);
    return true;
  }
  return ChooseFirstLine(kFirstLineOutdent, twips);
}

void TParagraphRecord::SetSpace(int attribute, std::int32_t hundredths) {
  auto twips = static_cast<std::int32_t>(std::lround(hundredths / 5.0));
  // Negative distances are not kept: whatever lies between 0 and the automatic value snaps to
  // automatic, so -50 becomes -10 twips and then -20.
  if (twips < 0 && twips > kAutoSpaceTwips) twips = kAutoSpaceTwips;
  SetAttr(format_, attribute, twips);
}

void TParagraphRecord::ChooseLineSpacing(int entry) {
  // Guards the table index; kNoListEntry, which is -1, changes nothing.
  if (entry < kLineSingle || entry > kLineMultiple) return;
  SetAttr(format_, kParLineSpacing, kLineEntryValues[entry].spacing);
  SetAttr(format_, kParLineSpacingMultiple, kLineEntryValues[entry].multiple);
  lineEntry_ = entry;
}

void TParagraphRecord::SetLineSpacingBox(std::int32_t hundredths) {
  // Read before anything is written, since the current mode decides the unit of the typed number.
  // Mixed spacing reports lines mode, so a number typed then becomes a multiple.
  const TLineSpacingView view = LineSpacing();
  if (view.pointsMode) {
    const std::int32_t twips = MulDivRoundHalfUp(hundredths, 5);
    // The sign keeps the chosen rule: 1200 hundredths is stored as 240 for "At least" and as -240
    // for "Exactly".
    SetAttr(format_, kParLineSpacing, view.entry == kLineAtLeast ? twips : -twips);
    SetAttr(format_, kParLineSpacingMultiple, 0);
  } else {
    SetAttr(format_, kParLineSpacing,
            MulDivRoundHalfUp(std::int64_t{hundredths} * kSingleLine, 100));
    SetAttr(format_, kParLineSpacingMultiple, 1);
  }
  lineEntry_ = LineSpacing().entry;
}

// Does not refresh lineEntry_, so line spacing is changed through its own methods.
void TParagraphRecord::Set(int attribute, std::int32_t value) {
  SetAttr(format_, attribute, value);
}

void TParagraphRecord::Clear(int attribute) {
  // Must come before the clearing, because the outdent's size is lost with the attribute.
  if (attribute == kParFirstIndent) BringBackLeftIndent();
  if (attribute == kParLineSpacingMultiple) ClearAttr(format_, kParLineSpacing);
  ClearAttr(format_, attribute);
  lineEntry_ = LineSpacing().entry;
}

TParFormat TParagraphRecord::BrushCopy() const {
  TParFormat copy = format_;
  for (int index = 0; index < kParAttrCount; ++index) {
    if (IsStyleOrListAttr(index)) ClearAttr(copy, index);
  }
  return copy;
}

void TParagraphRecord::PasteFrom(const TParFormat& brush) {
  for (int index = 0; index < kParAttrCount; ++index) {
    if (!IsStyleOrListAttr(index)) CopyAttr(format_, index, brush);
  }
  // The pasted spacing may belong to another entry. If "Multiple" was selected, it stays so for a
  // pasted 240, 360 or 480.
  lineEntry_ = LineSpacing().entry;
}

}  // namespace qm
