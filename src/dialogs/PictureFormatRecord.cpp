/*
 * Folds the properties of several pictures into one view and writes each edit back to the copies
 * it fits. PicFloats splits the work: a floating picture has its size in floatRect, an in-line one
 * in scale percents of its natural size. pictures_ and copies_ are matched by index, so both need
 * the same order and length. A new position reference goes through Reexpress, which asks locate_
 * where the picture lies. Size edits go through SetSide, which reads the ratios that the
 * constructor and SetLockAspect leave in aspect_.
 */
#include "dialogs/PictureFormatRecord.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Twips.h"
#include "core/pictures/Bitmap.h"

namespace qm {

namespace {

// The order left, top, right, bottom is shared by view.distances and by the `which` argument of
// SetDistance.
constexpr std::array<std::int32_t, 4> kDistanceProps = {kPropWrapDistLeft, kPropWrapDistTop,
                                                        kPropWrapDistRight, kPropWrapDistBottom};
// What a position on each axis is stored in; `absolute`: the reference an
// absolute position starts from (the column, the paragraph).
struct TPositionAxis {
  std::int32_t pos, reference;
  // Indexes into floatRect, whose sides run left, top, right, bottom: 0 and 2 across, 1 and 3
  // down.
  std::size_t low, high;  // of the floating rectangle
  std::int32_t absolute;
};
constexpr TPositionAxis kPositionAxes[2] = {{kPropPosH, kPropPosRelH, 0, 2, 2},
                                            {kPropPosV, kPropPosRelV, 1, 3, 2}};

bool PicFloats(const TShapeProps& props) { return props.wrapType != kWrapInline; }

// The behind-document flag counts just in the default case. ChooseWrapStyle also sets it for tight
// and through, which are still told by their wrap type.
std::int32_t StyleOfProps(const TShapeProps& props) {
  switch (props.wrapType) {
    case kWrapInline: return kStyleInLine;
    case kWrapSquare: return kStyleSquare;
    case kWrapTight: return kStyleTight;
    case kWrapThrough: return kStyleThrough;
    case kWrapTopBottom: return kStyleTopAndBottom;
    default:
      return props.Get(kPropBehindDocument, 0) >= 1 ? kStyleBehindText : kStyleInFrontOfText;
  }
}

// The last two styles share kWrapNone, so the type alone does not bring the style back; the
// behind-document flag must be set with it. The index is not checked here, the caller keeps it in
// range.
std::int32_t WrapTypeOfStyle(std::int32_t style) {
  constexpr std::array<std::int32_t, kWrapStyleCount> kTypes = {
      kWrapInline, kWrapSquare, kWrapTight, kWrapThrough, kWrapTopBottom, kWrapNone, kWrapNone};
  return kTypes[static_cast<std::size_t>(style)];
}

std::int32_t PicRectWidth(const TShapeProps& props) {
  return props.floatRect[2] - props.floatRect[0];
}
std::int32_t PicRectHeight(const TShapeProps& props) {
  return props.floatRect[3] - props.floatRect[1];
}
// One undefined side makes the whole rectangle unknown, as a width or height taken from it would
// mean nothing.
bool PicRectKnown(const TShapeProps& props) {
  return std::none_of(props.floatRect.begin(), props.floatRect.end(),
                      [](std::int32_t side) { return side == kUndefined; });
}

// A natural side of nothing gives no scale: the old one stays.
std::int32_t ScaleOfSide(std::int32_t side, std::int32_t natural, std::int32_t kept) {
  if (natural <= 0) return kept;
  // The product is taken in 64 bits so that a long side cannot overflow, and the percent is cut,
  // not rounded: 1000 of 1500 gives 66.
  return static_cast<std::int32_t>(std::int64_t{side} * 100 / natural);
}

// Cuts like ScaleOfSide, so a trip through percent can lose length: 1000 of 1500 is 66, and 66
// percent of 1500 is 990.
std::int32_t InlineSide(std::int32_t natural, std::int32_t scale) {
  return static_cast<std::int32_t>(std::int64_t{natural} * scale / 100);
}

// Bounds the scale at both ends, the upper one being kMaxScaleBox times 100. Rounding and clamping
// come before the cast, which then gets a bounded number.
std::int32_t AtLeastMinScale(double scale) {
  return static_cast<std::int32_t>(
      std::clamp(std::round(scale), double{kMinScaleBox}, double{kMaxScaleBox} * 100));
}

// One combined value: the first seen, then kUndefined (or `mixed`) as soon
// as another differs.
void Combine(std::int32_t& combined, std::int32_t value, bool& seen,
             std::int32_t mixed = kUndefined) {
  // A mixed result stays mixed: 5, 7, 5 gives 5, then `mixed`, and the last 5 differs from that
  // and sets `mixed` again.
  if (!seen) {
    combined = value;
    seen = true;
  } else if (combined != value) {
    combined = mixed;
  }
}

std::string WithBlankThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right so that earlier inserts do not shift later places: 1234567 becomes 1234
  // 567, then 1 234 567. The index is signed because fewer than three digits make it negative,
  // which ends the loop.
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ' ');
  return digits;
}

}  // namespace

TPictureFormatRecord::TPictureFormatRecord(std::vector<const TShape*> pictures,
                                           std::vector<TShapeProps>& copies, TLocate locate)
    : pictures_(std::move(pictures)),
      copies_(copies),
      aspect_(copies.size(), 1.0),
      locate_(std::move(locate)) {
  // The ratios are taken before any edit, so repeated resizing under the lock starts from them and
  // does not pile up rounding errors.
  for (std::size_t i = 0; i < copies_.size(); ++i) ComputeAspect(i);
}

std::size_t TPictureFormatRecord::InlineCount() const {
  return static_cast<std::size_t>(std::count_if(
      copies_.begin(), copies_.end(), [](const TShapeProps& p) { return !PicFloats(p); }));
}

// A flat or empty picture has no ratio to keep: it counts as 1.
void TPictureFormatRecord::ComputeAspect(std::size_t index) {
  const TShapeProps& copy = copies_[index];
  double width = 0;
  double height = 0;
  if (PicFloats(copy)) {
    // A floating picture with an unknown rectangle leaves both sides at 0 and so ends with the
    // ratio 1.
    if (PicRectKnown(copy)) {
      width = PicRectWidth(copy);
      height = PicRectHeight(copy);
    }
  } else {
    // The percents need no division by 100, as it cancels in the ratio: 3000 x 2000 at 50 and 100
    // percent gives 150000 / 200000 = 0.75. The leading double keeps the products out of 32-bit
    // arithmetic.
    width = double{1} * copy.naturalWidth * copy.scaleX;
    height = double{1} * copy.naturalHeight * copy.scaleY;
  }
  aspect_[index] = width > 0 && height > 0 ? width / height : 1.0;
}

TPictureView TPictureFormatRecord::View() const {
  TPictureView view;
  // The drawing properties come from a floating picture when there is one.
  std::size_t base = 0;
  // Finds the first floating picture; with none, base stays 0 and the first in-line copy supplies
  // the position and distances.
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    if (PicFloats(copies_[i])) {
      base = i;
      break;
    }
  }
  // Must come before copies_[base] is read; an empty selection gets the default view.
  if (copies_.empty()) return view;
  const TShapeProps& first = copies_[base];
  view.posH = first.Get(kPropPosH);
  view.posRelH = first.Get(kPropPosRelH);
  view.posV = first.Get(kPropPosV);
  view.posRelV = first.Get(kPropPosRelV);
  for (std::size_t k = 0; k < kDistanceProps.size(); ++k)
    view.distances[k] = static_cast<std::int32_t>(first.Get(kDistanceProps[k]) / kEmuPerTwip);
  bool seenStyle = false, seenSide = false, seenLeft = false, seenTop = false;
  bool seenWidth = false, seenHeight = false, seenScaleX = false, seenScaleY = false;
  bool seenLock = false, seenZoom = false, seenText = false;
  std::u16string text;
  for (const TShapeProps& copy : copies_) {
    Combine(view.wrapStyle, StyleOfProps(copy), seenStyle);
    std::int32_t width = 0, height = 0, scaleX = copy.scaleX, scaleY = copy.scaleY;
    if (PicFloats(copy)) {
      view.anyFloating = true;
      Combine(view.wrapSide, copy.wrapSide, seenSide);
      // Starts as true because the view already holds the base picture's values, and the other
      // floating ones are compared with those. In-line copies do not take part, so they cannot
      // make a position mixed.
      bool seenProp = true;
      Combine(view.posH, copy.Get(kPropPosH), seenProp, kMixed);
      Combine(view.posRelH, copy.Get(kPropPosRelH), seenProp, kMixed);
      Combine(view.posV, copy.Get(kPropPosV), seenProp, kMixed);
      Combine(view.posRelV, copy.Get(kPropPosRelV), seenProp, kMixed);
      // Distances are compared after conversion to twips, so two that differ by less than a twip
      // can count as equal.
      for (std::size_t k = 0; k < kDistanceProps.size(); ++k)
        Combine(view.distances[k],
                static_cast<std::int32_t>(copy.Get(kDistanceProps[k]) / kEmuPerTwip), seenProp);
      Combine(view.left, copy.floatRect[0], seenLeft);
      Combine(view.top, copy.floatRect[1], seenTop);
      width = PicRectKnown(copy) ? PicRectWidth(copy) : kUndefined;
      height = PicRectKnown(copy) ? PicRectHeight(copy) : kUndefined;
      // The scale of a floating picture is worked out from its rectangle, since SetSide changes
      // just the rectangle there and leaves scaleX and scaleY as they were.
      scaleX = ScaleOfSide(width, copy.naturalWidth, copy.scaleX);
      scaleY = ScaleOfSide(height, copy.naturalHeight, copy.scaleY);
    } else {
      view.anyInline = true;
      Combine(view.zoomToPage, copy.fitToBox ? 1 : 0, seenZoom, kMixed);
      width = InlineSide(copy.naturalWidth, copy.scaleX);
      height = InlineSide(copy.naturalHeight, copy.scaleY);
    }
    Combine(view.width, width, seenWidth);
    Combine(view.height, height, seenHeight);
    Combine(view.scaleX, scaleX, seenScaleX);
    Combine(view.scaleY, scaleY, seenScaleY);
    Combine(view.lockAspect, copy.Get(kPropLockAspectRatio, 0) ? 1 : 0, seenLock, kMixed);
    if (!seenText) {
      text = copy.description;
      seenText = true;
    } else if (text != copy.description) {
      // An empty text stands for differing ones and stays empty: a later text either equals it or
      // clears it again.
      text.clear();
    }
  }
  // Descriptions break lines with a carriage return; the view adds a line feed after each, which
  // SetAltText takes out again.
  for (const char16_t ch : text) {
    view.altText += ch;
    if (ch == u'\r') view.altText += u'\n';
  }
  return view;
}

std::string TPictureFormatRecord::InfoText() const {
  // Counted in the order the text names them: SVG, JPEG, PNG, metafile.
  constexpr std::array<std::uint8_t, 4> kOrder = {kGraphicSvg, kGraphicJpeg, kGraphicPng,
                                                  kGraphicMetafile};
  constexpr std::array<const char*, 4> kNames = {"SVG", "JPEG", "PNG", "metafile"};
  std::array<int, 4> counts{};
  std::uint64_t bytes = 0;
  bool samePixels = true;
  bool seenPixels = false;
  std::int32_t pixelWidth = 0, pixelHeight = 0;
  for (const TShape* picture : pictures_) {
    const std::uint8_t kind = picture->graphic.Kind();
    // A kind outside the table is counted under no name, yet its bytes still enter the total.
    for (std::size_t k = 0; k < kOrder.size(); ++k) {
      if (kOrder[k] == kind) ++counts[k];
    }
    if (const auto stored = picture->graphic.Bytes()) bytes += stored->size();
    // A metafile is treated as having no pixel size. One such picture, or one without a bitmap,
    // drops the pixel line for the whole selection.
    const TBitmap* bitmap = kind == kGraphicMetafile ? nullptr : picture->graphic.Graphic();
    if (!bitmap) {
      samePixels = false;
      continue;
    }
    if (seenPixels && (bitmap->Width() != pixelWidth || bitmap->Height() != pixelHeight))
      samePixels = false;
    pixelWidth = bitmap->Width();
    pixelHeight = bitmap->Height();
    seenPixels = true;
  }
  // Counts the formats present, not the pictures: two JPEG files read "JPEG", while two JPEG and
  // one PNG read "JPEG (2), PNG (1)".
  const auto kinds = std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; });
  std::string formats;
  for (std::size_t k = 0; k < kOrder.size(); ++k) {
    if (counts[k] == 0) continue;
    if (!formats.empty()) formats += ", ";
    formats += kNames[k];
    if (kinds > 1) formats += " (" + std::to_string(counts[k]) + ")";
  }
  std::string text = std::string(kinds > 1 ? "Graphic formats" : "Graphic format") + ": " +
                     formats + "\r\r" +
                     (pictures_.size() > 1 ? "Total graphic file size" : "Graphic file size") +
                     ": " + WithBlankThousands(bytes) + " bytes\r\r";
  // samePixels starts as true, so without pictures seenPixels is what keeps a size of 0 x 0 from
  // being shown.
  if (samePixels && seenPixels) {
    text += "Original size in pixels: " + WithBlankThousands(std::uint64_t(pixelWidth)) + " x " +
            WithBlankThousands(std::uint64_t(pixelHeight));
  }
  return text;
}

std::int32_t TPictureFormatRecord::LargestNaturalSize() const {
  std::int32_t largest = 0;
  for (const TShapeProps& copy : copies_)
    largest = std::max({largest, copy.naturalWidth, copy.naturalHeight});
  return largest;
}

// ---- Wrapping ----

// The in-line picture floats where it was drawn, at its displayed size;
// the floating one goes in line at its size.
void TPictureFormatRecord::ConvertInlineFloating(std::size_t index, bool floating) {
  TShapeProps& copy = copies_[index];
  // The current state is read from wrapType, so the caller must convert before it stores the new
  // type.
  if (PicFloats(copy) == floating) return;
  // The conversion runs on a scratch shape, and just the fields named below are taken back into
  // the copy.
  TShape probe;
  probe.props = copy;
  if (floating) {
    // A rectangle that is already known and has a width is kept, and the property changes below
    // are then skipped too.
    if (PicRectKnown(copy) && PicRectWidth(copy) > 0) return;
    probe.ConvertToFloating({0, probe.DisplayedSize().second, 0});
    copy.floatRect = probe.props.floatRect;
    // A horizontal position the copy already has wins over the one from the conversion.
    if (!copy.Has(kPropPosH)) copy.Set(kPropPosH, probe.props.Get(kPropPosH));
    copy.Set(kPropLayoutInCell, 1);
    copy.fitToBox = 0;
  } else {
    const TPixelSize decoded = pictures_[index]->NaturalPixelSize();
    probe.ConvertToInline(decoded);
    copy.naturalWidth = probe.props.naturalWidth;
    copy.naturalHeight = probe.props.naturalHeight;
    copy.scaleX = probe.props.scaleX;
    copy.scaleY = probe.props.scaleY;
    copy.floatRect = probe.props.floatRect;
  }
}

void TPictureFormatRecord::ChooseWrapStyle(std::int32_t style) {
  if (style < 0 || style >= kWrapStyleCount) return;
  const std::int32_t type = WrapTypeOfStyle(style);
  const bool tight = type == kWrapTight || type == kWrapThrough;
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    TShapeProps& copy = copies_[i];
    // Tight and through wrapping follow an outline; one is traced from the graphic unless the copy
    // has a custom polygon, which must not be overwritten.
    if (tight && !copy.HasCustomWrapPolygon()) {
      const TShape& picture = *pictures_[i];
      copy.wrapPolygon = picture.graphic.TraceWrapPolygon(picture.NaturalPixelSize());
    }
    if (tight || style == kStyleBehindText) {
      copy.Set(kPropBehindDocument, 1);
    } else {
      // With the flag removed, StyleOfProps reads its default of 0 and tells in front of text from
      // behind text.
      copy.Remove(kPropBehindDocument);
    }
    // Must run before wrapType is assigned: afterwards PicFloats would already give the new state
    // and the conversion would return at once.
    ConvertInlineFloating(i, type != kWrapInline);
    copy.wrapType = type;
  }
}

void TPictureFormatRecord::SetWrapSide(std::int32_t side) {
  for (TShapeProps& copy : copies_) {
    if (PicFloats(copy)) copy.wrapSide = side;
  }
}

void TPictureFormatRecord::SetDistance(int which, std::int32_t twips) {
  // The mask keeps the index within the four distances; 4 wraps to 0.
  const std::int32_t id = kDistanceProps[static_cast<std::size_t>(which & 3)];
  for (TShapeProps& copy : copies_) {
    if (PicFloats(copy)) copy.Set(id, static_cast<std::int32_t>(twips * kEmuPerTwip));
  }
}

// ---- Position ----

void TPictureFormatRecord::Reexpress(std::size_t index, int axis, std::int32_t reference) {
  const TPositionAxis& on = kPositionAxes[axis & 1];
  TShapeProps& copy = copies_[index];
  // Read before the position is set to 0 below, which would make each picture look absolute.
  const bool absolute = copy.Get(on.pos) == 0;
  std::optional<TShapeRect> before;
  std::optional<TShapeRect> after;
  TShapeProps references = copy;
  // Locates the picture twice as an absolute one, under its present reference and under the new
  // one. The trials use a scratch copy, so the copy itself is still unchanged here.
  if (locate_) {
    references.Set(on.pos, 0);
    before = locate_(index, references);
    references = copy;
    references.Set(on.pos, 0);
    references.Set(on.reference, reference);
    after = locate_(index, references);
  }
  copy.Set(on.pos, 0);
  copy.Set(on.reference, after ? references.Get(on.reference) : reference);
  // Without both places the offset cannot be converted: the reference changes and the rectangle
  // keeps its numbers.
  if (!after || !before) return;
  const auto low = [&on](const TShapeRect& rect) { return on.low == 0 ? rect.left : rect.top; };
  const std::int32_t laidOutLength = on.low == 0 ? before->Width() : before->Height();
  const bool known = copy.floatRect[on.low] != kUndefined && copy.floatRect[on.high] != kUndefined;
  // An offset typed since the picture was laid out moves it from there.
  const std::int32_t typed = absolute && known ? copy.floatRect[on.low] - low(*before) : 0;
  const std::int32_t length =
      known ? copy.floatRect[on.high] - copy.floatRect[on.low] : laidOutLength;
  copy.floatRect[on.low] = low(*after) + typed;
  copy.floatRect[on.high] = copy.floatRect[on.low] + length;
}

void TPictureFormatRecord::ChooseAlignment(int axis) {
  const TPositionAxis& on = kPositionAxes[axis & 1];
  for (TShapeProps& copy : copies_) {
    // A position that is already 1 keeps its reference; any other value, 0 for absolute included,
    // goes to the first alignment and reference 0.
    if (!PicFloats(copy) || copy.Get(on.pos) == 1) continue;
    copy.Set(on.pos, 1);
    copy.Set(on.reference, 0);
  }
}

void TPictureFormatRecord::SetAlignment(int axis, std::int32_t index) {
  for (TShapeProps& copy : copies_) {
    // Stored one higher than the list index because 0 means an absolute position: index 2 is
    // stored as 3.
    if (PicFloats(copy)) copy.Set(kPositionAxes[axis & 1].pos, index + 1);
  }
}

void TPictureFormatRecord::SetAlignReference(int axis, std::int32_t reference) {
  for (TShapeProps& copy : copies_) {
    if (PicFloats(copy)) copy.Set(kPositionAxes[axis & 1].reference, reference);
  }
}

void TPictureFormatRecord::ChooseAbsolute(int axis) {
  const TPositionAxis& on = kPositionAxes[axis & 1];
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    // Pictures that are already absolute are passed over, so choosing the button again does not
    // reset their reference.
    if (PicFloats(copies_[i]) && copies_[i].Get(on.pos) != 0) Reexpress(i, axis & 1, on.absolute);
  }
}

void TPictureFormatRecord::SetOffset(int axis, std::int32_t twips) {
  const TPositionAxis& on = kPositionAxes[axis & 1];
  for (TShapeProps& copy : copies_) {
    if (!PicFloats(copy)) continue;
    // The length is measured before the low side is overwritten, so the picture moves and is not
    // stretched: 100 to 1100 with an offset of 300 becomes 300 to 1300. An unknown rectangle gets
    // length 0.
    const std::int32_t length =
        PicRectKnown(copy) ? copy.floatRect[on.high] - copy.floatRect[on.low] : 0;
    copy.floatRect[on.low] = twips;
    copy.floatRect[on.high] = twips + length;
  }
}

void TPictureFormatRecord::SetAbsReference(int axis, std::int32_t reference) {
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    // Aligned pictures are included, and Reexpress turns them into absolute ones.
    if (PicFloats(copies_[i])) Reexpress(i, axis & 1, reference);
  }
}

// ---- Size ----

// One side set, on axis 0 (width) or 1 (height): a floating picture's
// rectangle, an in-line picture's scale; with the lock the other side
// follows the picture's ratio (width / height). A picture without a
// natural size keeps its scale.
void TPictureFormatRecord::SetSide(int axis, std::int32_t twips, std::int32_t percent) {
  const std::size_t along = axis == 0 ? 0 : 1;
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    TShapeProps& copy = copies_[i];
    const bool locked = copy.Get(kPropLockAspectRatio, 0) != 0;
    // The ratio of the other side to this one.
    const double across = axis == 0 ? 1.0 / aspect_[i] : aspect_[i];
    const std::int32_t natural = axis == 0 ? copy.naturalWidth : copy.naturalHeight;
    const std::int32_t otherNatural = axis == 0 ? copy.naturalHeight : copy.naturalWidth;
    // References into the copy, so that one body serves both axes and assigning to them changes
    // the picture.
    std::int32_t& scale = axis == 0 ? copy.scaleX : copy.scaleY;
    std::int32_t& otherScale = axis == 0 ? copy.scaleY : copy.scaleX;
    if (PicFloats(copy)) {
      if (!PicRectKnown(copy)) continue;
      std::int32_t length = twips;
      // A defined percent takes the place of twips. It is measured against the natural side, so
      // without one the picture is left alone.
      if (percent != kUndefined) {
        if (natural <= 0) continue;
        length = InlineSide(natural, percent);
      }
      // The left or top edge stays put and the opposite one moves. Under the lock, a ratio of 1.5
      // and a width of 3000 give a height of 2000.
      copy.floatRect[along + 2] = copy.floatRect[along] + length;
      if (locked) {
        const std::size_t other = 1 - along;
        copy.floatRect[other + 2] =
            copy.floatRect[other] + static_cast<std::int32_t>(std::round(length * across));
      }
      continue;
    }
    if (percent != kUndefined) {
      scale = percent;
    } else {
      if (natural <= 0) continue;
      // Rounded down so that the drawn side does not exceed the typed one, unless the minimum
      // scale lifts it: 1000 of 1500 gives 66 percent, drawn as 990.
      scale = AtLeastMinScale(std::floor(double(twips) * 100 / natural));
    }
    // Turns the new length into a percent of the other natural side: 3000 x 2000 with ratio 1.5
    // and width scale 50 gives 3000 * 50 / 1.5 / 2000 = 50. Both natural sides must be positive,
    // one being the divisor.
    if (locked && natural > 0 && otherNatural > 0)
      otherScale = AtLeastMinScale(double(natural) * scale * across / double(otherNatural));
  }
}

void TPictureFormatRecord::SetWidth(std::int32_t twips) { SetSide(0, twips, kUndefined); }
void TPictureFormatRecord::SetHeight(std::int32_t twips) { SetSide(1, twips, kUndefined); }
// The percent must not be kUndefined, or SetSide would take the 0 passed as twips for the new
// length.
void TPictureFormatRecord::SetScaleX(std::int32_t percent) { SetSide(0, 0, percent); }
void TPictureFormatRecord::SetScaleY(std::int32_t percent) { SetSide(1, 0, percent); }

void TPictureFormatRecord::SetLockAspect(bool on) {
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    copies_[i].Set(kPropLockAspectRatio, on ? 1 : 0);
    // Takes the ratio from the present size, so a picture stretched from 3000 x 2000 to 3000 x
    // 3000 while unlocked is then held at 1.
    ComputeAspect(i);
  }
}

void TPictureFormatRecord::SetZoomToPage(bool on) {
  for (TShapeProps& copy : copies_) {
    // Floating pictures are left out, matching ConvertInlineFloating, which clears the setting
    // when it makes a picture float.
    if (!PicFloats(copy)) copy.fitToBox = on ? 1 : 0;
  }
}

void TPictureFormatRecord::SetAltText(std::u16string text) {
  // Undoes the line feeds that View added; left in, they would be stored and View would add
  // another after each carriage return.
  std::erase(text, u'\n');
  for (TShapeProps& copy : copies_) copy.description = text;
}

}  // namespace qm
