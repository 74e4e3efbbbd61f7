// The parts of painting a line that do not draw its text: the paragraph
// frame with its shading and borders, the underlines collected while the
// text was drawn (every kind, merged across runs), misspelling zig-zags,
// bar tabs, and, during PDF export, the line's outline entry and the link
// annotations of the fields on it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "layout/LinePainting.h"

namespace qm {

// Underline kinds (Word's numbers).
enum TUnderlineKind : std::int32_t {
  kUnderlineNone = 0,
  kUnderlineSingle = 1,
  kUnderlineWords = 2,
  kUnderlineDouble = 3,
  kUnderlineDotted = 4,
  kUnderlineThick = 6,
  kUnderlineDash = 7,
  kUnderlineDotDash = 9,
  kUnderlineDotDotDash = 10,
  kUnderlineWave = 11,
  kUnderlineDottedHeavy = 20,
  kUnderlineDashHeavy = 23,
  kUnderlineDotDashHeavy = 25,
  kUnderlineDotDotDashHeavy = 26,
  kUnderlineWaveHeavy = 27,
  kUnderlineDashLong = 39,
  kUnderlineWaveDouble = 43,
  kUnderlineDashLongHeavy = 55,
};

// Draws the decoration list, consecutive records of the same look merged.
void PaintDecorations(TLinePaint& paint);
// The paragraph's bar tabs over the line's height.
void PaintBarTabs(TLinePaint& paint);

// The misspelt ranges of a line (document ranges); the spellchecker
// installs the lookup. Without one no misspelling is shown.
using TMisspellingLookup = std::function<std::vector<TDocRange>(TDoc&, const TLine&)>;
void SetMisspellingLookup(TMisspellingLookup lookup);
// The lookup the paragraphs' own spell-check marks answer: the listed
// misspellings of the current generation that overlap the line.
std::vector<TDocRange> MisspellingsFromMarks(TDoc& document, const TLine& line);
bool MisspellingsToShow(TLinePaint& paint);
// A zig-zag under each misspelling, written into the bitmap's pixels with
// edge rows blended toward the background.
void PaintMisspellings(TLinePaint& paint);

// The rectangle paragraph shading and borders fill, computed once per line.
TBoxRect ParagraphFrameRect(TLinePaint& paint);
// A rectangle paragraph frames stay inside (previews); none to lift it.
void SetParagraphFrameClip(std::optional<TBoxRect> clip);
void PaintParagraphShading(TLinePaint& paint);
void PaintParagraphBorders(TLinePaint& paint);

// During PDF export: the line's outline entry (on a heading's numbering
// line) and its link annotations.
void AddPdfOutlineAndLinks(TLinePaint& paint);
void PaintLinkAnnotations(TLinePaint& paint);

}  // namespace qm
