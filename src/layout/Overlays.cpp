/*
 * Paints what lies over or behind the text of one line: underlines, bar tabs, misspelling
 * zig-zags, paragraph shading and borders, and the outline entries and links of a PDF export. The
 * painters work on a TLinePaint, which carries the line, its canvas and position, the underline
 * pieces collected for it and the cached paragraph frame. Shading and borders both take their
 * rectangle from ParagraphFrameRect, so they agree on the edges. Underlines are merged first, then
 * turned into a shape scaled from the text's ascent, then drawn. The misspelling lookup and the
 * frame clip live in the program state and have to be set before the painting that uses them.
 */
#include "layout/Overlays.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TabStops.h"
#include "core/Twips.h"
#include "document/BorderGroups.h"
#include "document/ContentStream.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/LineBreakerInterface.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "layout/LayoutUnits.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "layout/Pages.h"
#include "layout/PdfLinks.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

constexpr TColor kShadowGrey = 0xC0C0C0;
constexpr TColor kCompositionColor = 0x0000FF;
// A bar tab's line is one point wide, 20 twips, before zoom.
constexpr std::int32_t kBarTabTwips = 20;
// "Underline &boldness:": how strongly the edge rows of a misspelling
// zig-zag take its colour (1: no edge rows).
constexpr std::array<std::int32_t, 5> kMisspellingEdgeDivisors = {1, 16, 8, 4, 2};
// Stands in when a paragraph has no outline level; levels 0 to 8 reach the PDF outline, 9 does
// not.
constexpr std::int32_t kNoOutlineLevel = 9;

// Part finds its object by type, so this wrapper gives the lookup a slot of its own in the program
// state.
struct TInstalledMisspellingLookup {
  TMisspellingLookup lookup;
};

// Returns a reference, so the same function serves to install the lookup, to test whether there is
// one and to call it.
TMisspellingLookup& Misspellings() {
  return ProgramState().Part<TInstalledMisspellingLookup>().lookup;
}

// An empty optional means that paragraph frames are not limited; a rectangle cuts them down in
// ParagraphFrameRect.
struct TParagraphFrameClip {
  std::optional<TBoxRect> clip;
};

std::optional<TBoxRect>& FrameClip() { return ProgramState().Part<TParagraphFrameClip>().clip; }

// Tenths of a per cent of a, rounded.
std::int32_t Permille(std::int32_t a, std::int32_t tenths) {
  // Widened to 64 bits so that the product cannot overflow. The added 500 rounds to nearest for
  // values that are not negative: 120 tenths of 16 give (1920 + 500) / 1000 = 2.
  return static_cast<std::int32_t>((std::int64_t{a} * tenths + 500) / 1000);
}

// Other negative values count as no colour just like kUndefined, and the callers then fall back to
// a default.
bool IsColorSet(std::int32_t value) { return value != kUndefined && value >= 0; }

// The % operator keeps the sign of the dividend, which would shift a pattern left of the origin.
// With divisor 8, -3 gives -3 and is lifted to 5, so the result lies in 0 to divisor - 1.
std::int32_t PositiveMod(std::int64_t value, std::int32_t divisor) {
  const auto mod = static_cast<std::int32_t>(value % divisor);
  return mod < 0 ? mod + divisor : mod;
}

// ---- Underlines ----------------------------------------------------------------

enum class TDash : std::uint8_t { kSolid, kDouble, kPattern, kWave, kWaveDouble };

// Measures are in pixels. A single underline uses only below and thickness; the other fields count
// just for the dash kinds that read them in DrawUnderline.
struct TUnderlineShape {
  TDash dash = TDash::kSolid;
  std::int32_t below = 0;  // from the baseline to the top of the first bar
  std::int32_t thickness = 1;
  std::int32_t secondBar = 0;         // double: the second bar's distance below the first
  std::vector<std::int32_t> pattern;  // on, off, on, off ... lengths
  std::int32_t wavelength = 0;
  // How far the wave's middle lies below the top of the underline, so that the upper swing does
  // not rise into the text.
  std::int32_t amplitude = 0;
};

// The heavy variants share a case with their light ones in ShapeOf and differ there by thickness
// and, for patterns, distance. kUnderlineThick is absent because it has its own case.
bool IsHeavy(std::int32_t kind) {
  return kind == kUnderlineDottedHeavy || kind == kUnderlineDashHeavy ||
         kind == kUnderlineDotDashHeavy || kind == kUnderlineDotDotDashHeavy ||
         kind == kUnderlineDashLongHeavy || kind == kUnderlineWaveHeavy;
}

// The underline of a kind under text of ascent a (pixels), b = 1 for bold.
std::optional<TUnderlineShape> ShapeOf(std::int32_t kind, std::int32_t a, std::int32_t b) {
  // Distances and lengths are shares of the ascent with a lower limit in pixels, so an underline
  // grows with the text yet stays visible at small sizes. Ascent 20 puts a single underline 2
  // pixels below the baseline, 1 thick, or 2 thick when bold.
  TUnderlineShape shape;
  const bool heavy = IsHeavy(kind);
  const auto patterned = [&](std::vector<std::int32_t> pattern) {
    shape.dash = TDash::kPattern;
    // A heavy pattern starts closer to the text because its bar is thicker. With ascent 30 and no
    // bold, a heavy one starts 2 pixels down and is 3 thick, a light one starts 4 down and is 2
    // thick.
    shape.below = Permille(a, heavy ? 80 : 120);
    shape.thickness =
        heavy ? std::max(2, Permille(a, 110 + 20 * b)) : std::max(1, Permille(a, 70 + 20 * b));
    shape.pattern = std::move(pattern);
    return shape;
  };
  // These lengths are shared by the dash and dot patterns. Ascent 20 gives a dash of 12, a gap of
  // 3 and a dot of 2, so plain dashes repeat every 15 pixels and dot-dash every 12 + 2 + 2 + 2 =
  // 18.
  const std::int32_t dash = std::max(7, Permille(a, 600));
  const std::int32_t dashGap = std::max(2, Permille(a, 150));
  const std::int32_t dot = std::max(2, Permille(a, 120));
  switch (kind) {
    case kUnderlineSingle:
    case kUnderlineWords:
      shape.below = Permille(a, 120);
      shape.thickness = std::max(1, Permille(a, 70 + 40 * b));
      return shape;
    case kUnderlineDouble:
      shape.dash = TDash::kDouble;
      shape.below = Permille(a, 68);
      shape.thickness = std::max(1, Permille(a, 33 + 20 * b));
      // Measured from top to top, not as a gap. At ascent 20 without bold the bars are 1 thick and
      // start 1 and 4 pixels below the baseline, which leaves two clear rows between them.
      shape.secondBar = std::max(2, Permille(a, 155 + 8 * b));
      return shape;
    case kUnderlineThick:
      shape.below = Permille(a, 70);
      shape.thickness = std::max(2, Permille(a, 120));
      return shape;
    case kUnderlineDotted:
    case kUnderlineDottedHeavy: {
      const std::int32_t d = std::max(2, Permille(a, 40));
      return patterned({d, d});
    }
    case kUnderlineDash:
    case kUnderlineDashHeavy:
      return patterned({dash, dashGap});
    case kUnderlineDashLong:
    case kUnderlineDashLongHeavy:
      return patterned({std::max(18, Permille(a, 1300)), std::max(5, Permille(a, 350))});
    case kUnderlineDotDash:
    case kUnderlineDotDashHeavy:
      return patterned({dash, dot, dot, dot});
    case kUnderlineDotDotDash:
    case kUnderlineDotDotDashHeavy:
      return patterned({dash, dot, dot, dot, dot, dot});
    case kUnderlineWave:
    case kUnderlineWaveHeavy:
    case kUnderlineWaveDouble: {
      const bool twice = kind == kUnderlineWaveDouble;
      shape.dash = twice ? TDash::kWaveDouble : TDash::kWave;
      shape.below = Permille(a, twice ? 100 : 120);
      shape.thickness =
          heavy ? std::max(2, Permille(a, 50 + 10 * b)) : std::max(1, Permille(a, 30 + 10 * b));
      std::int32_t length = std::max(PaintMetrics().minimumWave, Permille(a, twice ? 200 : 180));
      // Rounds an odd length up, 7 to 8, so that the wave has two halves of equal whole pixels.
      shape.wavelength = length + (length & 1);
      shape.amplitude = std::max(1, Permille(a, twice ? 40 : 60));
      // Read only for the double wave; a single wave carries the value without using it.
      shape.secondBar = std::max(2, Permille(a, 100));
      return shape;
    }
    // A kind without a shape, such as no underline, makes DrawDecoration return before it draws.
    default:
      return std::nullopt;
  }
}

// The underline's pieces from x1 to x2 (exclusive), the pattern phased by
// `phase` so that it stays put on the canvas.
void DrawUnderline(ICanvas& canvas, const TUnderlineShape& shape, std::int32_t x1, std::int32_t x2,
                   std::int32_t baseline, TColor color, std::int32_t phase) {
  if (x2 <= x1) return;
  // Patterns start at or before x1 and their last piece may run past x2, so the clip cuts them to
  // the exact span. Vertically the canvas clip stays as it was.
  const TClipScope clip(canvas, {x1, canvas.ClipRect().top, x2, canvas.ClipRect().bottom});
  const std::int32_t top = baseline + shape.below;
  switch (shape.dash) {
    case TDash::kSolid:
      canvas.FillRect({x1, top, x2, top + shape.thickness}, color);
      return;
    case TDash::kDouble:
      canvas.FillRect({x1, top, x2, top + shape.thickness}, color);
      canvas.FillRect({x1, top + shape.secondBar, x2, top + shape.secondBar + shape.thickness},
                      color);
      return;
    case TDash::kPattern: {
      std::int32_t period = 0;
      for (std::int32_t length : shape.pattern) period += length;
      // A pattern without length would never move x forward, and the loop below would not end.
      if (period <= 0) return;
      // Steps back to the last start of a period, so that neighbouring pieces and scrolled
      // repaints continue one pattern. With x1 = 25, phase 10 and period 15, 35 mod 15 is 5 and
      // drawing begins at 20.
      std::int32_t x = x1 - PositiveMod(std::int64_t{x1} + phase, period);
      while (x < x2) {
        for (std::size_t i = 0; i < shape.pattern.size() && x < x2; ++i) {
          const std::int32_t length = shape.pattern[i];
          // Even entries are drawn and odd ones are gaps; x moves on for both.
          if (i % 2 == 0) canvas.FillRect({x, top, x + length, top + shape.thickness}, color);
          x += length;
        }
      }
      return;
    }
    case TDash::kWave:
    case TDash::kWaveDouble: {
      // The wave swings around this row, so its upper turn reaches the top of the underline.
      const std::int32_t base = top + shape.amplitude;
      DrawWavyLine(canvas, x1, x2, color, shape.thickness, shape.amplitude, shape.wavelength, phase,
                   base);
      if (shape.dash == TDash::kWaveDouble) {
        DrawWavyLine(canvas, x1, x2, color, shape.thickness, shape.amplitude, shape.wavelength,
                     phase, base + shape.secondBar);
      }
      return;
    }
  }
}

// Decides whether two neighbouring pieces can be drawn as one underline. For the vertical position
// only the value 2 is told apart from the rest. Bold is not compared, because Merged settles it
// for the joined piece.
bool SameLook(const TDecoration& a, const TDecoration& b) {
  const auto sub = [](const TDecoration& d) { return d.format[kCharVerticalPosition] == 2; };
  return a.composition == b.composition && a.format[kCharUnderline] == b.format[kCharUnderline] &&
         a.format[kCharUnderlineColor] == b.format[kCharUnderlineColor] &&
         a.format[kCharColor] == b.format[kCharColor] && sub(a) == sub(b) &&
         a.format[kCharVerticalOffset] == b.format[kCharVerticalOffset];
}

// Compares each piece with the last merged one only, so pieces must come in line order to be
// joined. The joined piece takes ascent, baseline and descent from its tallest part, which keeps
// one underline at one height under mixed font sizes: [0, 4) with ascent 12 and [4, 9) with ascent
// 20 become [0, 9) with ascent 20.
std::vector<TDecoration> Merged(const std::vector<TDecoration>& decorations) {
  std::vector<TDecoration> merged;
  for (const TDecoration& d : decorations) {
    if (!merged.empty() && merged.back().end == d.first && SameLook(merged.back(), d)) {
      TDecoration& m = merged.back();
      m.end = d.end;
      if (d.ascent > m.ascent) {
        m.ascent = d.ascent;
        m.baseline = d.baseline;
        m.descent = d.descent;
      }
      // One part that is not bold makes the whole underline regular, so its thickness does not
      // depend on which part came first.
      if (!IsOn(d.format[kCharBold])) m.format[kCharBold] = 0;
      continue;
    }
    merged.push_back(d);
  }
  return merged;
}

TColor UnderlineColor(const TLinePaint& paint, const TDecoration& d) {
  if (d.composition) return kCompositionColor;
  // Works on a copy in which the underline's own colour, if set, replaces the text colour.
  // TextColorAt then treats both alike, and without an own colour the underline follows the text.
  TFontFormat format = d.format;
  if (IsColorSet(format[kCharUnderlineColor])) format[kCharColor] = format[kCharUnderlineColor];
  return TextColorAt(paint, format, d.first);
}

// "Words only": pieces under characters that are neither spaces nor codes below 12.
std::vector<std::pair<std::int32_t, std::int32_t>> WordPieces(const TLinePaint& paint,
                                                              const TDecoration& d) {
  // The pieces are half-open ranges counted from the start of the line, like those of the
  // decoration. For "ab cd" at the start of a line they are (0, 2) and (3, 5).
  std::vector<std::pair<std::int32_t, std::int32_t>> pieces;
  const TParText text = paint.par.GetText();
  for (std::int32_t k = d.first; k < d.end; ++k) {
    const std::int32_t index = paint.line.firstChar + k;
    // An index past the end of the text reads as code 0, which the next test skips.
    const char16_t c = index < text.Length() ? text[index] : char16_t{0};
    if (c < 12 || IsSpaceChar(c)) continue;
    if (!pieces.empty() && pieces.back().second == k) {
      pieces.back().second = k + 1;
    } else {
      pieces.emplace_back(k, k + 1);
    }
  }
  return pieces;
}

void DrawDecoration(TLinePaint& paint, const TDecoration& d) {
  // Text under composition gets a dotted underline whatever its own format says.
  const std::int32_t kind = d.composition ? kUnderlineDotted : d.format[kCharUnderline];
  const std::int32_t bold = IsOn(d.format[kCharBold]) ? 1 : 0;
  const std::optional<TUnderlineShape> shape = ShapeOf(kind, d.ascent, bold);
  if (!shape) return;
  std::int32_t baseline = d.baseline;
  // Moves the composition underline further down, by 3 pixels at ascent 20.
  if (d.composition) baseline += Permille(d.ascent, 150);
  // Adding the view's origin to x gives a position that scrolling does not change, so a dash or
  // wave keeps its place on the text when only a strip is repainted. Direct painting has no
  // scrolled view to follow.
  const std::int32_t phase = paint.direct ? 0 : ViewOf(paint.doc).ViewOrigin.x;
  std::vector<std::pair<std::int32_t, std::int32_t>> pieces{{d.first, d.end}};
  if (kind == kUnderlineWords) pieces = WordPieces(paint, d);
  const TColor color = UnderlineColor(paint, d);
  const auto draw = [&](std::int32_t dx, std::int32_t dy, TColor c) {
    for (const auto& [from, to] : pieces) {
      DrawUnderline(paint.canvas, *shape, paint.X(from) + dx, paint.X(to) + dx, baseline + dy, c,
                    phase);
    }
  };
  const TFontFormat& f = d.format;
  // The shadow comes first so that the real underline covers it where they overlap. Ascent and
  // descent of 20 together give an offset of 1 pixel right and down, or 2 for outlined text.
  if (IsOn(f[kCharShadow])) {
    const std::int32_t s =
        std::max(1, Permille(d.ascent + d.descent, 40)) + (IsOn(f[kCharOutline]) ? 1 : 0);
    draw(s, s, kShadowGrey);
  }
  const bool emboss = IsOn(f[kCharEmboss]), engrave = IsOn(f[kCharEngrave]);
  // Grey is drawn in place and the colour over it, shifted up and left for emboss, down and right
  // for engrave. The return keeps the plain underline from being drawn over the effect.
  if (emboss || engrave) {
    draw(0, 0, kEmbossGrey);
    const std::int32_t s = std::max(1, Permille(d.ascent + d.descent, 20)) * (emboss ? -1 : 1);
    draw(s, s, color);
    return;
  }
  draw(0, 0, color);
}

// ---- Paragraph frames ---------------------------------------------------------

const TBorderSet* BorderSetOf(const TPar& par) {
  // Index 0 stands for no borders, and an index outside the table is treated the same way, so
  // callers need to test only for null.
  const std::int32_t index = GetAttrOr(par.format, kParBorderSet, 0);
  if (index <= 0 || index >= BorderSetCount()) return nullptr;
  return &BorderSetByIndex(index);
}

bool Present(const TBorder& border) {
  return border.style != kNoBorder && border.style != kUndefined;
}

// The run of paragraphs the frame encloses together: the border group of a
// paragraph with borders (as line measuring reserved room for its borders),
// else the run of shaded neighbours, so that a shaded group shows one
// background and leaves out only its outer spacing.
std::pair<std::int32_t, std::int32_t> FrameGroupOf(const TPar& par) {
  TDoc& doc = *par.document;
  const std::int32_t index = par.Index();
  if (GetAttrOr(par.format, kParBorderSet, 0) > 0) return BorderGroupForLayout(doc, index);
  return ShadingGroupOfPar(doc, index);
}

bool IsFirstTextLine(const TLine& line) {
  if (line.index == 0) return true;
  return line.index == 1 && !line.paragraph->lines.empty() &&
         (line.paragraph->lines.front()->flags & kLineDropCapLine);
}

// Compares addresses, so the line has to be the paragraph's own object and not a copy. A line
// flagged as part of the last band counts too, though others follow it in the list.
bool IsLastLineOrBand(const TLine& line) {
  const auto& lines = line.paragraph->lines;
  return (!lines.empty() && lines.back() == &line) || (line.flags & kLineLastBand);
}

std::int32_t PixelsX(const TDoc& doc, std::int32_t twips) {
  return TwipsToPixels(twips, ViewOf(doc).Zoom, doc.DpiX);
}

// Dimmed painting overrides the border's own colour. An unset colour becomes the automatic text
// colour, and the mask keeps only the three colour bytes.
TColor BorderColor(const TLinePaint& paint, const TBorder& border) {
  if (paint.dimmed) return 0xC0C0C0;
  if (!IsColorSet(border.color)) return ColorManager().DrawingPalette().Color(kColorAutoText);
  return static_cast<TColor>(border.color) & 0xFFFFFF;
}

// ---- PDF links -----------------------------------------------------------------

using TFieldScan = TDocFieldLookup;

// Where a link to a position leads: its line's page, and the line's top less
// the painted line's height.
std::optional<TPdfDestination> DestinationOf(TLinePaint& paint, const TDocPos& position) {
  TDoc& doc = paint.doc;
  // The position may come from a field whose target has no laid-out line or page; each such case
  // yields no destination, and the caller then adds no link.
  if (position.paragraph < 0 || position.paragraph >= doc.ParCount()) return std::nullopt;
  TPar& par = doc.Par(position.paragraph);
  if (par.lines.empty()) return std::nullopt;
  const std::int32_t index = par.LineOfChar(position.offset, 0, false);
  // The clamp keeps the index inside the list whatever LineOfChar answers; the list is known not
  // to be empty here.
  const TLine& line =
      *par.lines[static_cast<std::size_t>(std::clamp(index, 0, par.LineCount() - 1))];
  const TBox* box = BoxOfLine(line);
  if (!box || !box->Page) return std::nullopt;
  const TBoxPoint top = box->ClientToPage({0, box->ViewMargins.top});
  return TPdfDestination{box->Page->PageIndex,
                         std::max(0, top.y + TwipsToPixelsY(doc, line.top) - paint.height)};
}

// Links run both ways: a note reference leads to the start of its note, and a field inside a
// note's text leads back to the reference. A missing partner gives no target.
std::optional<TDocPos> NoteTargetOf(TFieldScan& scan, const TField& field) {
  if (field.kind == kFieldNoteReference) {
    if (field.linked) return field.linked->start;
    return std::nullopt;
  }
  // A note's own mark leads back to its reference.
  if (const TField* note = scan.ObjectOfKindAt(field.start, kFieldNoteText)) {
    if (note->linked) return note->linked->start;
  }
  return std::nullopt;
}

// The list label comes first with nothing put between it and the text. Control codes below 0x20
// are dropped except the tab, which becomes a space so that words stay apart.
std::u16string OutlineText(TPar& par) {
  std::u16string text = par.GetListLabelText();
  const TParText plain = par.GetText();
  for (char16_t c : plain.View()) {
    if (c >= 0x20 || c == kSpecialTab) text += c == kSpecialTab ? u' ' : c;
  }
  return text;
}

}  // namespace

// The list is emptied after drawing so that the same pieces are not drawn again if the paint
// record is used further.
void PaintDecorations(TLinePaint& paint) {
  for (const TDecoration& d : Merged(paint.decorations)) DrawDecoration(paint, d);
  paint.decorations.clear();
}

void PaintBarTabs(TLinePaint& paint) {
  // Bars belong to the whole line, so a line split into segments draws them for its first segment
  // only. On screen they are inverted, and a second pass over the same bar would cancel the first.
  if (paint.IsListLabel() || (paint.line.flags & kLineDropCapLine) ||
      &FirstSegment(paint.line) != &paint.line) {
    return;
  }
  const std::int32_t table = GetAttrOr(paint.par.format, kParTabTable, 0);
  const TTabManager& tabs = SharedTabManager();
  if (table <= 0 || table >= tabs.Count()) return;
  // At least one pixel, so the bar does not vanish at a small zoom.
  const std::int32_t width = std::max(1, PixelsX(paint.doc, kBarTabTwips));
  for (TPackedTab packed : tabs.Table(table)) {
    const TTabStop stop = UnpackTabStop(packed);
    if (stop.alignment != kTabBar) continue;
    const std::int32_t left = paint.x + paint.boxOffset + PixelsX(paint.doc, stop.position);
    const TBoxRect bar{left, paint.y, left + width, paint.y + paint.height};
    // Direct output gets the automatic text colour; elsewhere inverting makes the bar stand out
    // from whatever was painted behind it.
    if (paint.direct) {
      paint.canvas.FillRect(bar, ColorManager().DrawingPalette().Color(kColorAutoText));
    } else {
      paint.canvas.InvertRect(bar);
    }
  }
}

void SetMisspellingLookup(TMisspellingLookup lookup) { Misspellings() = std::move(lookup); }

std::vector<TDocRange> MisspellingsFromMarks(TDoc&, const TLine& line) {
  std::vector<TDocRange> ranges;
  const TPar* par = line.paragraph;
  // Marks from an earlier spell check generation are ignored, since they may no longer match the
  // current settings or dictionary state. Such a paragraph shows none until it is checked again.
  if (!par || (par->flags & kParIsListLabel) || par->spellGeneration != SpellCheckGeneration())
    return ranges;
  TMisspellingList listed;
  par->GetMisspellings(listed);
  const std::int32_t first = line.firstChar;
  const std::int32_t end = line.firstChar + line.charCount;
  const std::int32_t index = par->Index();
  for (std::int32_t i = 0; i < listed.count; ++i) {
    const TMisspelling& item = listed.items[i];
    // Keeps words that overlap the line at all, as half-open ranges. On a line holding [10, 30) a
    // word at 8 with length 5 is kept, since it ends at 13. It is returned whole, and
    // PaintMisspellings cuts it to the line.
    if (item.length <= 0 || item.offset >= end || item.offset + item.length <= first) continue;
    ranges.push_back({MakePos(index, item.offset), MakePos(index, item.offset + item.length)});
  }
  return ranges;
}

// To be asked before PaintMisspellings, which calls the lookup without testing that one is
// installed. Print preview, direct or dimmed painting, read-only documents and list labels show no
// marks.
bool MisspellingsToShow(TLinePaint& paint) {
  const TDisplayOptions& options = ViewOptions();
  if (!Misspellings() || !options.underlineMisspellings || paint.direct || paint.dimmed)
    return false;
  if (ViewOf(paint.doc).PrintPreview || paint.doc.IsReadOnly() || paint.IsListLabel()) return false;
  return true;
}

void PaintMisspellings(TLinePaint& paint) {
  // The zig-zag is blended into the pixels directly, so a canvas that does not give access to them
  // gets none.
  const TPixelRows* rows = paint.canvas.Pixels();
  if (!rows) return;
  const std::vector<TDocRange> ranges = Misspellings()(paint.doc, paint.line);
  if (ranges.empty()) return;
  const TDisplayOptions& options = ViewOptions();
  const TColor color = options.adjustTextColors
                           ? ColorManager().ReadableOnPalette(options.misspellingColor)
                           : options.misspellingColor;
  // The clamp keeps an option value out of range from indexing past the table. Boldness 0 gives
  // divisor 1, 1 gives 16 and 4 gives 2, so higher settings make the edge rows stronger.
  const std::int32_t divisor = kMisspellingEdgeDivisors[static_cast<std::size_t>(
      std::clamp(options.misspellingBoldness, 0, 4))];
  const std::int32_t amplitude = std::max(1, PaintMetrics().misspellAmplitude);
  const std::int32_t period = std::max(2, PaintMetrics().misspellPeriod);
  std::int32_t base = paint.baseline + 1;
  // Under a drop cap the wave is placed up from the bottom of the line. Its lowest row is then
  // height - 2, and the edge row below it still falls on the line's last row.
  if (paint.line.flags & kLineDropCapLine) base = paint.y + paint.height - amplitude - 2;
  // Writing pixels bypasses the canvas's own clipping, so blendPixel tests against this rectangle,
  // which also stays inside the bitmap.
  const TBoxRect clip = IntersectRects(paint.canvas.ClipRect(), {0, 0, rows->width, rows->height});
  const std::int32_t paragraph = paint.par.Index();
  const auto blendPixel = [&](std::int32_t x, std::int32_t y, std::int32_t d) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    std::uint32_t& pixel = rows->Row(y)[x];
    const TColor under = ColorOfPixel(pixel);
    // Moves a channel one d-th of the way to the mark's colour: from 200 towards 0 with d = 4
    // gives 150, and d = 1 gives the colour itself. The difference is taken as signed because it
    // is often negative.
    const auto channel = [&](std::uint32_t b, std::uint32_t c) {
      return static_cast<std::uint32_t>(
          static_cast<std::int32_t>(b) +
          (static_cast<std::int32_t>(c) - static_cast<std::int32_t>(b)) / d);
    };
    pixel = PixelOfColor(MakeRgb(channel(RedOf(under), RedOf(color)),
                                 channel(GreenOf(under), GreenOf(color)),
                                 channel(BlueOf(under), BlueOf(color))));
  };
  for (const TDocRange& range : ranges) {
    // A range that begins in an earlier paragraph starts at the line's first character, and one
    // that ends in a later paragraph runs to the line's end. The clamps below cut ranges that go
    // past this line.
    std::int32_t from =
        range.start.paragraph < paragraph ? 0 : range.start.offset - paint.line.firstChar;
    std::int32_t to = range.end.paragraph > paragraph ? paint.line.charCount
                                                      : range.end.offset - paint.line.firstChar;
    from = std::clamp(from, 0, paint.line.charCount);
    to = std::clamp(to, 0, paint.line.charCount);
    for (std::int32_t x = paint.X(from); x < paint.X(to); ++x) {
      // A triangle wave: down for half the period, up for the other half.
      const std::int32_t t = PositiveMod(std::int64_t{x} + ViewOf(paint.doc).ViewOrigin.x, period);
      const std::int32_t half = period / 2;
      // With period 4 and amplitude 2, t = 0, 1, 2, 3 gives offsets 0, 1, 2, 1 below the base row.
      const std::int32_t y = base + (t < half ? t : period - t) * amplitude / std::max(half, 1);
      blendPixel(x, y, 1);
      // Divisor 1 would paint the edge rows at full strength, so it is the case that leaves them
      // out.
      if (divisor > 1) {
        blendPixel(x, y - 1, divisor);
        blendPixel(x, y + 1, divisor);
      }
    }
  }
}

// Takes effect for frames worked out afterwards; a paint record that already holds its frame keeps
// it. An empty optional lifts the limit.
void SetParagraphFrameClip(std::optional<TBoxRect> clip) { FrameClip() = clip; }

TBoxRect ParagraphFrameRect(TLinePaint& paint) {
  // Worked out once per paint record, so shading and borders get the same rectangle.
  if (paint.frame) return *paint.frame;
  TDoc& doc = paint.doc;
  const TPar& par = paint.par;
  const TBox* lineBox = BoxOfLine(paint.line);
  // A line painted outside the boxes of a page (a label lent to another line) has no frame.
  if (!lineBox) return {paint.x, paint.y, paint.x, paint.y + paint.height};
  const TBox& box = *lineBox;
  const TBorderSet* borders = BorderSetOf(par);
  // How far the frame goes beyond the text on one side: the border's width and its spacing, or
  // nothing without a border there.
  const auto reach = [&](int side) -> std::int32_t {
    if (!borders || !Present(borders->borders[static_cast<std::size_t>(side)])) return 0;
    const TBorder& border = borders->borders[static_cast<std::size_t>(side)];
    return PixelsX(doc, border.width + border.spacing);
  };
  // Only a hanging first line moves the frame's left edge, so that its text lies inside. With a
  // left indent of 720 and a first indent of -360 the frame starts at 360 twips; a positive first
  // indent is ignored.
  const std::int32_t firstIndent = std::min(GetAttrOr(par.format, kParFirstIndent, 0), 0);
  TBoxRect frame;
  frame.left = paint.x + box.ViewMargins.left +
               PixelsX(doc, GetAttrOr(par.format, kParLeftIndent, 0) + firstIndent) -
               reach(kBorderLeft);
  frame.right = paint.x + box.ViewRect.Width() - box.ViewMargins.right -
                PixelsX(doc, GetAttrOr(par.format, kParRightIndent, 0)) + reach(kBorderRight);
  const bool inTable = GetAttrOr(par.format, kParTableLevel, 0) > 0;
  // In this view mode the box may be wider than the page's text, so outside tables the right edge
  // is held to the text width of the paragraph's page setup.
  if (doc.ViewMode == 1 && !inTable) {
    const TPageParams& setup = PageSetupOfPar(doc, std::max(par.Index(), 0));
    frame.right =
        std::min(frame.right, paint.x + box.ViewMargins.left + PixelsX(doc, TextWidthOf(setup)));
  }
  if (doc.ViewMode != 0) {
    frame.left = std::max(frame.left, paint.x);
    frame.right = std::min(frame.right, paint.x + box.ViewRect.Width());
  }
  // By default the frame fills the line's full height, so the shading of successive lines joins
  // without gaps. Only the first and last line of the group pull it in.
  frame.top = paint.y;
  frame.bottom = paint.y + paint.height;
  const auto [groupFirst, groupLast] = FrameGroupOf(par);
  const std::int32_t index = par.Index();
  if (IsFirstTextLine(paint.line) && index == groupFirst) {
    if (borders && Present(borders->borders[kBorderTop])) {
      const TBorder& top = borders->borders[kBorderTop];
      // Taking the difference of two converted positions rounds the same way as the lines' own
      // places. If the text starts 10 pixels down and the border with its spacing takes 3, the
      // frame starts 7 below the line's top, and never above it.
      const std::int32_t textTop = TwipsToPixelsY(doc, paint.line.top + SpaceAbove(paint.line)) -
                                   TwipsToPixelsY(doc, paint.line.top);
      frame.top =
          std::max(paint.y, paint.y + textTop - TwipsToPixelsY(doc, top.width + top.spacing));
    } else {
      frame.top = paint.y + TwipsToPixelsY(doc, par.spacingAbove);
    }
  }
  // The space below the group's last paragraph stays outside its frame; between paragraphs of a
  // group it is covered.
  if (IsLastLineOrBand(paint.line) && index == groupLast) {
    frame.bottom -= TwipsToPixelsY(doc, par.spacingBelow);
  }
  if (FrameClip()) frame = IntersectRects(frame, *FrameClip());
  paint.frame = frame;
  return frame;
}

void PaintParagraphShading(TLinePaint& paint) {
  const std::int32_t shading = GetAttr(paint.par.format, kParShading);
  // An unset or negative value means no shading.
  if (shading == kUndefined || shading < 0) return;
  const TColor color = static_cast<TColor>(shading) & 0xFFFFFF;
  paint.canvas.FillRect(ParagraphFrameRect(paint), paint.dimmed ? DimmedColor(color) : color);
}

void PaintParagraphBorders(TLinePaint& paint) {
  const TBorderSet* borders = BorderSetOf(paint.par);
  if (!borders || paint.IsListLabel()) return;
  TDoc& doc = paint.doc;
  // A copy, because the edges are moved in below as bars are drawn and the cached frame must stay
  // as it is.
  TBoxRect frame = ParagraphFrameRect(paint);
  const auto [groupFirst, groupLast] = FrameGroupOf(paint.par);
  const std::int32_t index = paint.par.Index();
  const auto thickness = [&](const TBorder& border) {
    return std::max(1, TwipsToPixelsY(doc, border.width));
  };
  const auto side = [&](int which) -> const TBorder& {
    return borders->borders[static_cast<std::size_t>(which)];
  };
  if (IsFirstTextLine(paint.line)) {
    // The group's first paragraph draws the top border, later ones the inside border between
    // paragraphs. In a group of paragraphs 5 to 7, 5 draws the top, 6 and 7 the inside bar, and 7
    // the bottom.
    const bool opens = index == groupFirst;
    const TBorder& border = side(opens ? kBorderTop : kBorderInside);
    if (Present(border)) {
      TBoxRect bar{frame.left, frame.top, frame.right, frame.top + thickness(border)};
      // The inside bar stops short of the side borders, which run on through the group without a
      // break.
      if (!opens) {
        if (Present(side(kBorderLeft))) bar.left += PixelsX(doc, side(kBorderLeft).width);
        if (Present(side(kBorderRight))) bar.right -= PixelsX(doc, side(kBorderRight).width);
      }
      paint.canvas.FillRect(bar, BorderColor(paint, border));
      // The side borders then begin under the top bar, so differing colours do not overlap at the
      // corners; the bottom bar does the same at the other end.
      if (opens) frame.top = bar.bottom;
    }
  }
  if (IsLastLineOrBand(paint.line) && index == groupLast && Present(side(kBorderBottom))) {
    const TBorder& border = side(kBorderBottom);
    const TBoxRect bar{frame.left, frame.bottom - thickness(border), frame.right, frame.bottom};
    paint.canvas.FillRect(bar, BorderColor(paint, border));
    frame.bottom = bar.top;
  }
  if (Present(side(kBorderLeft))) {
    const TBorder& border = side(kBorderLeft);
    const std::int32_t w = std::max(1, PixelsX(doc, border.width));
    paint.canvas.FillRect({frame.left, frame.top, frame.left + w, frame.bottom},
                          BorderColor(paint, border));
  }
  if (Present(side(kBorderRight))) {
    const TBorder& border = side(kBorderRight);
    const std::int32_t w = std::max(1, PixelsX(doc, border.width));
    paint.canvas.FillRect({frame.right - w, frame.top, frame.right, frame.bottom},
                          BorderColor(paint, border));
  }
}

void AddPdfOutlineAndLinks(TLinePaint& paint) {
  IPdfExport* pdf = ViewOf(paint.doc).PdfExport;
  if (!pdf) return;
  const std::int32_t level = GetAttrOr(paint.par.format, kParOutlineLevel, kNoOutlineLevel);
  const TBox* box = BoxOfLine(paint.line);
  // The test for the numbering line keeps a paragraph from adding an entry for every line it has.
  // The target lies one line height above the line, but not above the page: y 50 with height 14
  // gives 36, y 10 gives 0.
  if (IsNumberingLine(paint.line) && level >= 0 && level < kNoOutlineLevel && box && box->Page) {
    pdf->AddOutlineEntry(OutlineText(paint.par), level,
                         {box->Page->PageIndex, std::max(0, paint.y - paint.height)});
  }
  PaintLinkAnnotations(paint);
}

void PaintLinkAnnotations(TLinePaint& paint) {
  IPdfExport* pdf = ViewOf(paint.doc).PdfExport;
  if (!pdf) return;
  TDoc& doc = paint.doc;
  TFieldScan scan(doc);
  TDocRange lineRange;
  GetLineRange(paint.line, lineRange);
  const std::int32_t paragraph = lineRange.start.paragraph;
  for (const auto& owned : doc.Fields) {
    const TField& field = *owned;
    TDocRange part;
    // A field running over several lines yields a rectangle for its part on each painted line, so
    // every part can be clicked.
    if (!IntersectRanges(&part, field.Range(), lineRange)) continue;
    TPdfLink link;
    link.kind = TPdfLink::TKind::kGoTo;
    std::optional<TDocPos> target;
    if (field.kind == kFieldField && field.fieldType == kFieldTypeHyperlink) {
      const THyperlinkParts parts = ParseHyperlinkField(field.text);
      // An address wins over a location; the location is looked up as a bookmark in this document
      // only when there is no address.
      if (!parts.address.empty()) {
        // Only web and mail addresses: a document must not make its PDF
        // open local files or start programs.
        std::optional<std::string> uri = PdfLinkUri(parts.address, parts.location);
        if (!uri) continue;
        link.kind = TPdfLink::TKind::kUri;
        link.uri = std::move(*uri);
      } else if (const TField* bookmark = scan.FindBookmark(parts.location)) {
        target = bookmark->start;
      }
    } else if (field.kind == kFieldField && field.fieldType == kFieldTypePageRef &&
               RefFieldIsHyperlink(field)) {
      if (const TField* bookmark = scan.FindBookmark(ParseRefSwitches(field.text).argument)) {
        target = bookmark->start;
      }
    } else if (field.kind == kFieldField && field.fieldType == kFieldTypeNoteRef &&
               RefFieldIsHyperlink(field)) {
      if (const TField* reference = ResolveRefTarget(field, scan))
        target = NoteTargetOf(scan, *reference);
    } else if (field.kind == kFieldNoteReference || field.kind == kFieldNoteMark) {
      target = NoteTargetOf(scan, field);
    } else {
      continue;
    }
    // A link inside the document needs a target that has been laid out on a page. Without one no
    // link is added, rather than one leading nowhere.
    if (link.kind == TPdfLink::TKind::kGoTo) {
      if (!target) continue;
      const std::optional<TPdfDestination> destination = DestinationOf(paint, *target);
      if (!destination) continue;
      link.destination = *destination;
    }
    // Offsets in the part count from its own paragraph, so an end that lies in another paragraph
    // is replaced by the line's own edge. Taking off firstChar then gives the place in the line
    // that X expects.
    const std::int32_t from =
        part.start.paragraph == paragraph ? part.start.offset : lineRange.start.offset;
    const std::int32_t to =
        part.end.paragraph == paragraph ? part.end.offset : lineRange.end.offset;
    link.rect = {paint.X(from - paint.line.firstChar), paint.y, paint.X(to - paint.line.firstChar),
                 paint.y + paint.height};
    // A part without width on this line leaves nothing to click, so it is dropped.
    if (link.rect.right <= link.rect.left) continue;
    pdf->AddLink(std::move(link));
  }
}

}  // namespace qm
