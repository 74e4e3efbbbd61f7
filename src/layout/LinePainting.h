// Painting one laid-out line: its highlights, field shading and selection
// rectangles, its list number, its text runs with their character effects
// (drawn glyph by glyph where layout placed each character), the marks of
// the "Special Symbols" mode, tab leaders and inline pictures; the
// overlays and PDF links of Overlays.h are called at their places.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/Canvas.h"
#include "core/Colors.h"
#include "core/FormatTypes.h"
#include "document/Document.h"
#include "document/Lines.h"

namespace qm {

class TPar;

// Paint passes: a line or a box is painted with a set of them.
enum TPaintPass : int {
  kPassBackgrounds = 1,  // backgrounds and marks
  kPassText = 2,
  kPassOverlays = 4,  // underlines, strikethrough, borders, bar tabs
  kAllPasses = 7,
};

// One underlined run, collected while the text is drawn and drawn in the
// overlay pass. Character indices count from the line's first character.
struct TDecoration {
  std::int32_t first = 0;
  std::int32_t end = 0;
  std::int32_t baseline = 0;  // device y
  std::int32_t ascent = 0;    // the run font's, pixels
  std::int32_t descent = 0;
  TFontFormat format{};
  // The input-method composition mark: its own kind, colour and offset.
  bool composition = false;
};

// A background colour behind characters (highlights, field shading), for
// text colours that must stay readable on it.
struct TBackgroundSpan {
  std::int32_t first = 0;
  std::int32_t end = 0;
  TColor color = 0;
};

// What the routines that paint one line share.
struct TLinePaint {
  TLinePaint(TLine& paintedLine, ICanvas& target, std::int32_t xOrigin, int passes,
             std::int32_t top);

  TLine& line;
  TPar& par;
  TDoc& doc;
  ICanvas& canvas;
  std::int32_t x;          // the line box's left, device pixels
  std::int32_t boxOffset;  // the box's left margin, pixels
  std::int32_t y;          // the line's top
  int pass;
  std::int32_t height;    // the line's pixel height
  std::int32_t baseline;  // device y of the line's baseline
  bool direct;            // painting to an outside device (printer, PDF, preview)
  bool symbols;           // the marks of the "Special Symbols" mode are drawn
  bool dimmed;
  std::optional<TColor> background;  // behind the paragraph's text
  // Device x of each character boundary, 0 to the line's character count.
  std::vector<std::int32_t> xs;
  std::vector<TDecoration> decorations;
  std::vector<TBackgroundSpan> spans;
  std::optional<TBoxRect> frame;  // the paragraph frame, computed once

  // The boundary's x, clamped to the line.
  std::int32_t X(std::int32_t k) const;
  bool IsListLabel() const;
};

// The baseline's distance below the line's top, pixels at the zoom (also
// for tools that compare where text stands with other renderings).
std::int32_t BaselineOffset(const TLine& line);

// Paints the line with its top at y; x is its box's left (device pixels).
void PaintLine(TLine& line, ICanvas& canvas, std::int32_t x, int pass, std::int32_t y);

// The first and last index of the fragment's ranges that share characters
// with the line (or touch it with an empty range); false when none.
bool SelectionSpan(const TLine& line, const TCompoundFragment& fragment, int& first, int& last);

// The paragraph is drawn dimmed: everything outside the headers and footers
// while one is edited, the headers and footers while the body is. Never on
// paper (off-screen rendering, print preview) or with "Di&m inactive
// headers/footers" off.
bool IsParDimmed(TDoc& document, const TPar& paragraph);

// The colour text of the format is drawn in at the line's character.
TColor TextColorAt(const TLinePaint& paint, const TFontFormat& format, std::int32_t index);
// The grey of the edges that embossed and engraved text show.
inline constexpr TColor kEmbossGrey = 0x808080;
// A colour as a dimmed line shows it.
TColor DimmedColor(TColor color);

// The y of the text's top and its height on the line (pixels), the band
// that highlights and field shading fill.
struct TTextBand {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};
TTextBand TextBandOf(const TLinePaint& paint);

// The line's highlight colours, as bands behind the text.
void PaintHighlights(TLinePaint& paint);
// The fields on the line, shaded grey (not SYMBOL and HYPERLINK fields).
void PaintFieldShading(TLinePaint& paint);
// The paragraph's list label, ending where the line's text begins.
void PaintListNumber(TLinePaint& paint);
// The line's number, on multiples of the section's counting step, ending
// the section's line-number distance left of the box's text column.
void PaintLineNumber(TLinePaint& paint);

// The labels drawn on breaks in "Special Symbols" mode.
enum TBreakLabel : int {
  kLabelPageBreak = 0,
  kLabelColumnBreak = 1,
  kLabelSectionContinuous = 2,  // then next page, even page, odd page
};

}  // namespace qm
