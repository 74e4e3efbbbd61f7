/*
 * Tints the selection and other marked ranges, and greys what lies outside a lit band, by
 * rewriting pixels of an already painted bitmap. PrepareHighlightLayers decides which layers show
 * and copies their fragments into the view's TDocPaintState. The Add functions then gather clipped
 * rectangles into that state, and PaintHighlightLayers blends the gathered regions, so preparing
 * and gathering must both come before it. Preparing resets the shown marks and fragments but not
 * the gathered regions. DimOutsideBand stands apart and needs nothing but pixel rows and its
 * arguments.
 */
#include "layout/HighlightLayers.h"

#include <algorithm>
#include <array>
#include <memory>

#include "document/Fields.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

constexpr std::int32_t kFlashInflate = 2;
// Indexed by layer number, so the order must follow the layer constants.
constexpr std::array<THighlightPattern, kHighlightLayerCount> kLayerPatterns = {
    THighlightPattern::kSolid, THighlightPattern::kStripes, THighlightPattern::kChequer,
    THighlightPattern::kChequer};
// A light layer colour keeps each channel at least this bright.
constexpr std::uint32_t kLayerChannelFloor = 208;
constexpr std::int32_t kBlurWindow = 5;
// The channel sum of a white pixel, 3 * 255.
constexpr std::int32_t kWhiteSum = 765;

bool Flashing(const TDocPaintState& paint) {
  return paint.flashState == 3 || paint.flashState == 5;
}

bool Selected(THighlightPattern pattern, std::int64_t x, std::int64_t y) {
  switch (pattern) {
    case THighlightPattern::kStripes: {
      // Diagonal stripes two pixels wide, repeating every six. The remainder of a negative sum is
      // negative in C++, so -5 stands for the same place in the stripe as 1.
      const std::int64_t mod = (x + y) % 6;
      return mod == 0 || mod == 1 || mod == -5 || mod == -6;
    }
    case THighlightPattern::kChequer:
      return ((x + y) & 1) != 0;
    default:
      return true;
  }
}

std::uint32_t RgbSum(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
}

std::uint32_t Grey(std::uint32_t level) {
  level = std::min<std::uint32_t>(level, 255);
  return 0xFF000000u | (level << 16) | (level << 8) | level;
}

void FillLockedFragment(TDoc& document, TCompoundFragment& fragment) {
  ClearFragment(fragment);
  bool any = false;
  for (const auto& field : document.Fields) {
    if (field->kind != kFieldLockedRange) continue;
    if (any) {
      fragment.Insert(fragment.Count(), field->Range());
    } else {
      // The first range overwrites range 0 of the cleared fragment; later ones are appended, and
      // Normalize runs once when all are in.
      fragment.Range(0) = field->Range();
      any = true;
    }
  }
  if (any) fragment.Normalize();
}

}  // namespace

void PrepareHighlightLayers(TDoc& document) {
  TDocView& view = ViewOf(document);
  TDocPaintState& paint = view.Paint;
  const bool direct = document.Flag(kFlagOffscreenRendering);
  // Everything is reset before the early return, so off-screen rendering ends with no layer shown
  // rather than with those of the last paint.
  paint.shown.fill(false);
  for (TCompoundFragment& fragment : paint.shownFragments) ClearFragment(fragment);
  if (direct) return;

  paint.shownFragments[kLayerSelection].Assign(document.Selection);
  paint.shown[kLayerSelection] = true;

  if (!view.PrintPreview) {
    FillLockedFragment(document, paint.shownFragments[kLayerLocked]);
    paint.shown[kLayerLocked] = !IsFragmentEmpty(&paint.shownFragments[kLayerLocked]);
  }

  // The occurrences of the selected word, once their search has finished.
  const TOccurrenceMarks& marks = document.Occurrences;
  // The selection must be a single range because only its range 0 is subtracted below. Find
  // results, when shown, take the place of the occurrences.
  const bool occurrencesShown = marks.state == TOccurrenceMarks::kFinished && !view.PrintPreview &&
                                marks.matches.Count() != 1 && document.Selection.Count() == 1 &&
                                !paint.findResultsShown;
  if (occurrencesShown) {
    // The selected word itself is not chequered.
    TCompoundFragment& fragment = paint.shownFragments[kLayerOccurrences];
    fragment.Assign(marks.matches);
    TCompoundFragment selected;
    selected.Range(0) = document.Selection.Range(0);
    fragment.Subtract(selected);
    paint.shown[kLayerOccurrences] = !IsFragmentEmpty(&fragment);
  }

  if (paint.findResultsShown) {
    paint.shownFragments[kLayerFindResults].Assign(paint.findResults);
    paint.shown[kLayerFindResults] = true;
  }
}

bool HighlightLayerShown(TDoc& document, int layer) {
  if (layer < 0 || layer >= kHighlightLayerCount) return false;
  return ViewOf(document).Paint.shown[static_cast<std::size_t>(layer)];
}

const TCompoundFragment* LayerFragment(TDoc& document, int layer) {
  if (!HighlightLayerShown(document, layer)) return nullptr;
  return &ViewOf(document).Paint.shownFragments[static_cast<std::size_t>(layer)];
}

void AddHighlightRect(TDoc& document, int layer, const TBoxRect& rect) {
  if (layer < 0 || layer >= kHighlightLayerCount) return;
  TDocPaintState& paint = ViewOf(document).Paint;
  TBoxRect r = rect;
  // Growing comes before clipping, so a flashing selection cannot reach outside the area being
  // painted.
  if (layer == kLayerSelection && Flashing(paint)) r = InflateRect(r, kFlashInflate, kFlashInflate);
  r = IntersectRects(r, paint.clip);
  paint.highlightRegions[static_cast<std::size_t>(layer)].Include(r);
}

void AddUpdateRect(TDoc& document, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom) {
  // The rectangle goes to whichever layer paintingLayer names at the time; AddHighlightRect drops
  // it if that number is out of range.
  AddHighlightRect(document, ViewOf(document).Paint.paintingLayer, {left, top, right, bottom});
}

void AddUpdateBounds(TDoc& document, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) {
  AddUpdateRect(document, x, y, x + width, y + height);
}

void AddPaintedRect(TDoc& document, const TBoxRect& rect) {
  TDocPaintState& paint = ViewOf(document).Paint;
  if (!paint.collectingPainted) return;
  paint.painted.Include(IntersectRects(rect, paint.clip));
}

void BlendHighlightRect(const TPixelRows& rows, const TBoxRect& rect, TColor color,
                        THighlightPattern pattern, TBoxPoint origin) {
  const TBoxRect r = IntersectRects(rect, {0, 0, rows.width, rows.height});
  if (IsRectEmpty(r)) return;
  // Blue, green, red: index k matches the channel at bit 8 * k of a pixel.
  const std::array<std::int32_t, 3> channel = {static_cast<std::int32_t>(BlueOf(color)),
                                               static_cast<std::int32_t>(GreenOf(color)),
                                               static_cast<std::int32_t>(RedOf(color))};
  const bool dark = RedOf(color) + GreenOf(color) + BlueOf(color) < 384;
  // With a light colour, white paper takes the colour itself and darker pixels go below it: for
  // channel 208, pixel 255 gives 208 and pixel 0 gives 208 - 170 = 38. With a dark colour the
  // pixel is inverted, so for channel 50 white gives 50 and black is capped at 255, leaving dark
  // text readable.
  const auto blend = [&](std::uint32_t pixel) {
    std::uint32_t result = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const auto p = static_cast<std::int32_t>((pixel >> (8 * k)) & 0xFF);
      const std::int32_t c = channel[static_cast<std::size_t>(k)];
      const std::int32_t value =
          dark ? std::min(255, c + (255 - p)) : std::max(0, c - (255 - p) * 2 / 3);
      result |= static_cast<std::uint32_t>(value) << (8 * k);
    }
    return result;
  };
  for (std::int32_t y = r.bottom - 1; y >= r.top; --y) {
    std::uint32_t* row = rows.Row(y);
    std::uint32_t lastIn = 0, lastOut = blend(0);
    for (std::int32_t x = r.left; x < r.right; ++x) {
      // The pattern follows the pixel position plus the origin, not the rectangle's corner, so
      // adjoining rectangles join without a seam.
      if (!Selected(pattern, std::int64_t{x} + origin.x, std::int64_t{y} + origin.y)) continue;
      const std::uint32_t pixel = row[x] | 0xFF000000u;
      // Runs of equal pixels reuse the last result. The forced opaque alpha means no pixel equals
      // the initial lastIn of 0, so the first one is always computed.
      if (pixel != lastIn) lastIn = pixel, lastOut = blend(pixel);
      row[x] = lastOut;
    }
  }
}

void PaintHighlightLayers(TDoc& document, ICanvas& bitmap) {
  TDocView& view = ViewOf(document);
  TDocPaintState& paint = view.Paint;
  const TPixelRows* rows = bitmap.Pixels();
  if (!rows) return;
  const TColor selection = ColorManager().DrawingPalette().Color(kColorSelection);
  const TBoxPoint origin{ViewOf(document).ViewOrigin.x, ViewOf(document).ViewOrigin.y};
  for (int layer = 0; layer < kHighlightLayerCount; ++layer) {
    if (!paint.shown[static_cast<std::size_t>(layer)]) continue;
    TColor color = selection;
    if (layer != kLayerSelection) {
      const auto lighten = [](std::uint32_t c) {
        // A channel of 0 would become 85 and is raised to 208; one of 210 becomes 225.
        return std::max(kLayerChannelFloor, c + (255 - c) / 3);
      };
      color = MakeRgb(lighten(RedOf(color)), lighten(GreenOf(color)), lighten(BlueOf(color)));
    }
    const THighlightPattern pattern = kLayerPatterns[static_cast<std::size_t>(layer)];
    // Where the selection lies the other layers do not show: it stays solid.
    TPixelRegion& region = paint.highlightRegions[static_cast<std::size_t>(layer)];
    if (layer != kLayerSelection) {
      // Blending is not idempotent: a pixel covered by two layers would be tinted twice. The
      // exclusion alters the stored region itself.
      for (const TBoxRect& r : paint.highlightRegions[kLayerSelection].Rects()) region.Exclude(r);
    }
    for (const TBoxRect& r : region.Rects()) {
      BlendHighlightRect(*rows, r, color, pattern, origin);
    }
    if (layer != kLayerSelection) continue;
    for (const TBoxRect& r : paint.extraHighlight.Rects()) {
      BlendHighlightRect(*rows, r, color, pattern, origin);
    }
    if (Flashing(paint)) {
      const TColor frame = ColorManager().DrawingPalette().Color(kColorSpecialSymbol);
      for (const TBoxRect& r : paint.highlightRegions[kLayerSelection].Rects()) {
        // Drawn after the blending so that the frame keeps its own colour.
        FrameBorder(bitmap, r, frame, 2);
      }
    }
  }
}

void DimOutsideBand(const TPixelRows& rows, const TBoxRect& clip, const TBoxRect& band,
                    std::int32_t top, std::int32_t bottom, std::int32_t level, bool blur) {
  const TBoxRect area = IntersectRects(
      IntersectRects(clip, {0, 0, rows.width, rows.height}),
      {clip.left, std::max(top, clip.top), clip.right, std::min(bottom, clip.bottom)});
  if (IsRectEmpty(area)) return;
  // Level 0 gives 6 and level 4 gives 2. As the sum is divided by 18, strength 6 yields the plain
  // mean of the three channels, and strength 2 turns white into 2 * 765 / 18 = 85.
  const std::int64_t strength = 6 - std::clamp(level, 0, 4);
  std::vector<std::uint32_t> source(static_cast<std::size_t>(area.Width()));
  for (std::int32_t y = area.bottom - 1; y >= area.top; --y) {
    std::uint32_t* row = rows.Row(y);
    const bool rowInBand = y >= band.top && y < band.bottom;
    const auto width = static_cast<std::int32_t>(source.size());
    for (std::int32_t i = 0; i < width; ++i)
      source[static_cast<std::size_t>(i)] = row[area.left + i];
    const auto sumAt = [&](std::int32_t i) -> std::int64_t {
      // Past the right edge of the area, pixels count as white.
      return i < width ? RgbSum(source[static_cast<std::size_t>(i)]) : kWhiteSum;
    };
    std::array<std::int64_t, kBlurWindow> ring;
    ring.fill(kWhiteSum);
    // Six whites plus the first five pixels make eleven values, and each step below adds one and
    // removes one. At i = 0 the sum holds five whites and pixels 0 to 5; from i = 5 on it holds
    // one white and pixels i - 4 to i + 5.
    std::int64_t sum = 6 * std::int64_t{kWhiteSum};
    for (std::int32_t i = 0; i < kBlurWindow; ++i) sum += sumAt(i);
    for (std::int32_t i = 0; i < width; ++i) {
      const std::int64_t own = sumAt(i);
      if (blur) {
        std::int64_t& oldest = ring[static_cast<std::size_t>(i % kBlurWindow)];
        sum += sumAt(i + kBlurWindow) - oldest;
        // Stored only after the old value has left the sum; the slot is read again five pixels
        // later.
        oldest = own;
      }
      const std::int32_t x = area.left + i;
      // The skip must follow the update of the sum, or the blur to the right of the lit band would
      // start from stale values.
      if (rowInBand && x >= band.left && x < band.right) continue;
      // 198 is 18 * 11, which averages the eleven values, so a white row gets the same grey with
      // or without blur.
      const std::int64_t grey = blur ? strength * sum / 198 : strength * own / 18;
      row[x] = Grey(static_cast<std::uint32_t>(grey));
    }
  }
}

}  // namespace qm
