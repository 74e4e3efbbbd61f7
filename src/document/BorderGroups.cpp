/*
 * Finds the run of paragraphs around a given one that share its border or its background. The
 * search starts as a run of one and grows upwards, then downwards, until a neighbour lies outside
 * the story or area, a boundary falls between two paragraphs, or the neighbour's format does not
 * fit. Both public functions use this one search and differ only in whether neighbours must be
 * shaded.
 */
#include "document/BorderGroups.h"

#include <cstdlib>

#include "core/AttrAccess.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

constexpr std::int32_t kNearTwips = 4;

// Small differences count as equal: indents of 720 and 723 match, 720 and 724 do not.
bool NearEqual(std::int32_t a, std::int32_t b) { return std::abs(a - b) < kNearTwips; }

bool InTable(const TPar& par) { return GetAttrOr(par.format, kParTableLevel, 0) > 0; }

// The paragraph ends the stretch a group may not leave: its cell, its
// section, or the text before a table or after one.
bool EndsBounds(const TPar& par, const TPar& next) {
  // The order of the arguments matters: only the earlier paragraph's last character can end the
  // stretch, so callers pass the upper paragraph first.
  const char16_t last = par.LastChar();
  if (last == kTextCellEnd || last == kTextRowEnd || last == kTextSectionBreak) return true;
  return InTable(par) != InTable(next);
}

// The header or footer that holds the paragraph, or none.
const TField* HeaderFooterOf(const TDoc& document, std::int32_t paragraph) {
  for (const auto& field : document.Fields) {
    if (field->kind == kFieldHeaderFooter && field->start.paragraph <= paragraph &&
        field->end.paragraph >= paragraph) {
      return field.get();
    }
  }
  return nullptr;
}

bool Belongs(const TPar& par, const TPar& neighbour, bool shading) {
  const TParFormat& a = par.format;
  const TParFormat& b = neighbour.format;
  if (GetAttrOr(a, kParBorderSet, 0) != GetAttrOr(b, kParBorderSet, 0)) return false;
  if (!NearEqual(GetAttrOr(a, kParLeftIndent, 0), GetAttrOr(b, kParLeftIndent, 0)) ||
      !NearEqual(GetAttrOr(a, kParRightIndent, 0), GetAttrOr(b, kParRightIndent, 0))) {
    return false;
  }
  const std::int32_t firstA = GetAttrOr(a, kParFirstIndent, 0);
  const std::int32_t firstB = GetAttrOr(b, kParFirstIndent, 0);
  // Differing first-line indents part two paragraphs only when one is negative: 0 and 360 stay
  // together, 0 and -360 do not.
  if (!NearEqual(firstA, firstB) && (firstA < 0 || firstB < 0)) return false;
  // Only the neighbour's shading is tested; a missing attribute reads as -1 and so counts as
  // unshaded.
  return !shading || GetAttrOr(b, kParShading, -1) >= 0;
}

std::pair<std::int32_t, std::int32_t> GroupOf(TDoc& document, std::int32_t paragraph,
                                              bool shading) {
  // An index outside the document comes back as a group of itself, before any paragraph is
  // fetched.
  if (paragraph < 0 || paragraph >= document.ParCount()) return {paragraph, paragraph};
  const TPar& par = document.Par(paragraph);
  const int story = document.StoryOfPar(paragraph);
  std::int32_t lowest = 0, highest = document.ParCount() - 1;
  // Headers and footers share one story, so the story test alone would let a group run from one
  // into the next; the field's own range narrows it.
  if (story == kStoryHeadersFooters) {
    if (const TField* area = HeaderFooterOf(document, paragraph)) {
      lowest = area->start.paragraph;
      highest = area->end.paragraph;
    }
  }
  const auto within = [&](std::int32_t p) {
    return p >= lowest && p <= highest && document.StoryOfPar(p) == story;
  };
  std::int32_t first = paragraph;
  // The range test must come first, as it keeps Par from being asked for index -1 or one past the
  // end. Formats are compared with the starting paragraph, not the last one added, so small
  // differences do not add up: from an indent of 0, a neighbour at 3 joins and the next at 6 ends
  // the run.
  while (within(first - 1) && !EndsBounds(document.Par(first - 1), document.Par(first)) &&
         Belongs(par, document.Par(first - 1), shading)) {
    --first;
  }
  std::int32_t last = paragraph;
  while (within(last + 1) && !EndsBounds(document.Par(last), document.Par(last + 1)) &&
         Belongs(par, document.Par(last + 1), shading)) {
    ++last;
  }
  return {first, last};
}

}  // namespace

std::pair<std::int32_t, std::int32_t> BorderGroupOfPar(TDoc& document, std::int32_t paragraph) {
  return GroupOf(document, paragraph, false);
}

std::pair<std::int32_t, std::int32_t> ShadingGroupOfPar(TDoc& document, std::int32_t paragraph) {
  return GroupOf(document, paragraph, true);
}

}  // namespace qm
