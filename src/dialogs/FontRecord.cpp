/*
 * Applies each change of a control to one character format and converts between the units the
 * controls use and those the slots store. The setters write the slots in place and adjust related
 * ones, and the const readers derive what a control shows from the same slots, so the two sides
 * must use matching units. An empty optional passed to a setter writes kUndefined only where the
 * flags allow it; otherwise the old value stays. The font name is held beside its slot and can
 * differ from it while the user types.
 */
#include "dialogs/FontRecord.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/Fonts.h"

namespace qm {

namespace {

constexpr std::int32_t kDefaultSpacingTwips = 20;  // 1 pt
constexpr std::int32_t kDefaultOffsetPoints = 3;
constexpr std::int32_t kDefaultKerningHalfPoints = 20;

bool IsSet(std::int32_t value) { return value != kUndefined; }

// Serves both unit pairs, since a half point is five tenths and a twip five hundredths of a point.
// Halves round away from zero: 108 tenths give 21.6, stored as 22 half points (11 pt).
std::int32_t RoundedFifth(std::int32_t value) {
  return static_cast<std::int32_t>(std::lround(static_cast<double>(value) / 5.0));
}

// The magnitude a kind keeps when it changes sign.
std::int32_t WithKind(std::int32_t current, TSignKind kind, std::int32_t fallback) {
  if (kind == TSignKind::kNormal) return 0;
  // Undefined is ruled out before taking the magnitude, so the marker is never treated as a size.
  // Spacing of -40 switched to positive becomes 40; from 0 or undefined it becomes the fallback,
  // so passing through normal loses the old magnitude.
  const std::int32_t magnitude = IsSet(current) && current != 0 ? std::abs(current) : fallback;
  return kind == TSignKind::kNegative ? -magnitude : magnitude;
}

std::optional<TSignKind> KindOf(std::int32_t value) {
  if (!IsSet(value)) return std::nullopt;
  if (value > 0) return TSignKind::kPositive;
  if (value < 0) return TSignKind::kNegative;
  return TSignKind::kNormal;
}

}  // namespace

std::u16string FontNameOfSlot(std::int32_t fontRef) {
  if (!IsSet(fontRef)) return {};
  const TRegFont* font = RegFontByRef(fontRef);
  return font ? font->name : std::u16string();
}

TFontRecord::TFontRecord(const TFontFormat& source, std::uint32_t flags)
    : format(source), fontName(FontNameOfSlot(source[kCharFont])), flags_(flags) {}

// A non-empty name leaves the font slot alone, so the slot may still refer to the previously
// picked font.
void TFontRecord::TypeFontName(std::u16string name) {
  fontName = std::move(name);
  if (fontName.empty() && UndefinedAllowed()) format[kCharFont] = kUndefined;
}

void TFontRecord::PickFont(std::u16string name, std::int32_t fontRef) {
  fontName = std::move(name);
  format[kCharFont] = fontRef;
}

void TFontRecord::SetSizeTenths(std::optional<std::int32_t> tenths) {
  if (tenths) {
    format[kCharSize] = RoundedFifth(*tenths);
  } else if (UndefinedAllowed()) {
    format[kCharSize] = kUndefined;
  }
}

void TFontRecord::SetSwitch(int slot, std::int32_t state) {
  format[slot] = state;
  // Swaps only automatic and white, so any other chosen colour survives. An undefined state counts
  // as off here.
  auto followWhite = [this](bool on) {
    std::int32_t& color = format[kCharColor];
    if (on && color == kAutoColor) {
      color = kWhiteFontColor;
    } else if (!on && color == kWhiteFontColor) {
      color = kAutoColor;
    }
  };
  switch (slot) {
    case kCharStrike:
    case kCharDoubleStrike: {
      const int other = slot == kCharStrike ? kCharDoubleStrike : kCharStrike;
      // Only a companion that is on gets cleared; an undefined one stays undefined.
      if (state == 1 && format[other] == 1) format[other] = 0;
      break;
    }
    case kCharSmallCaps:
    case kCharAllCaps: {
      const int other = slot == kCharSmallCaps ? kCharAllCaps : kCharSmallCaps;
      // Unlike the strikes, turning one kind on clears the other even if it was undefined. Where
      // undefined is allowed, 0 or undefined is copied to the other slot as well.
      if (state == 1) {
        format[other] = 0;
      } else if (UndefinedAllowed()) {
        format[other] = state;
      }
      break;
    }
    case kCharShadow:
    case kCharOutline:
      // Shadow and outline may be on together, but a defined state of either, even 0, clears
      // emboss and engrave.
      if (IsSet(state)) format[kCharEmboss] = format[kCharEngrave] = 0;
      if (state == 1 && format[kCharColor] == kWhiteFontColor) format[kCharColor] = kAutoColor;
      break;
    case kCharEmboss:
    case kCharEngrave:
      if (IsSet(state)) {
        format[kCharShadow] = format[kCharOutline] = 0;
        format[slot == kCharEmboss ? kCharEngrave : kCharEmboss] = 0;
      }
      followWhite(state == 1);
      break;
    default:
      break;
  }
}

void TFontRecord::SetVerticalPosition(bool subscript, std::int32_t state) {
  // Both boxes share one slot: 1 is superscript, 2 subscript. Checking one therefore unchecks the
  // other, while 0 and undefined are stored as they are.
  format[kCharVerticalPosition] = state == 1 && subscript ? 2 : state;
}

void TFontRecord::SetScale(std::optional<std::int32_t> percent) {
  if (percent) {
    format[kCharScale] = *percent;
  } else if (UndefinedAllowed()) {
    format[kCharScale] = kUndefined;
  }
}

void TFontRecord::SetSpacingKind(TSignKind kind) {
  format[kCharSpacing] = WithKind(format[kCharSpacing], kind, kDefaultSpacingTwips);
}

void TFontRecord::SetSpacingHundredths(std::optional<std::int32_t> hundredths) {
  if (hundredths) {
    format[kCharSpacing] = RoundedFifth(*hundredths);
  } else if (UndefinedAllowed()) {
    format[kCharSpacing] = kUndefined;
  }
}

void TFontRecord::SetOffsetKind(TSignKind kind) {
  format[kCharVerticalOffset] = WithKind(format[kCharVerticalOffset], kind, kDefaultOffsetPoints);
}

void TFontRecord::SetOffsetPoints(std::optional<std::int32_t> points) {
  if (points) {
    format[kCharVerticalOffset] = *points;
  } else if (UndefinedAllowed()) {
    format[kCharVerticalOffset] = kUndefined;
  }
}

void TFontRecord::SetKerning(std::int32_t state) {
  if (state == 1) {
    // The slot holds a size in half points, not a flag, so switching on starts from the current
    // font size, or from 20 (10 pt) if that is undefined.
    format[kCharKerning] = IsSet(format[kCharSize]) ? format[kCharSize] : kDefaultKerningHalfPoints;
  } else {
    format[kCharKerning] = state;
  }
}

void TFontRecord::SetKerningTenths(std::optional<std::int32_t> tenths) {
  if (tenths) {
    format[kCharKerning] = RoundedFifth(*tenths);
  } else if (UndefinedAllowed()) {
    format[kCharKerning] = kUndefined;
  }
}

void TFontRecord::Clear(int slot) {
  format[slot] = kUndefined;
  if (slot == kCharFont) fontName.clear();
}

void TFontRecord::Paste(const TFontFormat& source) {
  format = source;
  fontName = FontNameOfSlot(source[kCharFont]);
}

std::optional<std::int32_t> TFontRecord::SizeTenths() const {
  if (!IsSet(format[kCharSize])) return std::nullopt;
  return format[kCharSize] * 5;
}

std::int32_t TFontRecord::CheckState(int slot) const {
  const std::int32_t value = format[slot];
  if (!IsSet(value)) return kUndefined;
  return value == 1 ? 1 : 0;
}

std::int32_t TFontRecord::PositionState(bool subscript) const {
  const std::int32_t value = format[kCharVerticalPosition];
  if (!IsSet(value)) return kUndefined;
  // A stored 2 gives 1 for the subscript box and 0 for the superscript box.
  return value == (subscript ? 2 : 1) ? 1 : 0;
}

std::optional<TSignKind> TFontRecord::SpacingKind() const { return KindOf(format[kCharSpacing]); }

std::optional<std::int32_t> TFontRecord::SpacingHundredths() const {
  const std::int32_t value = format[kCharSpacing];
  // Zero leaves the box blank, while SpacingKind still reports normal; 30 twips show as 150
  // hundredths.
  if (!IsSet(value) || value == 0) return std::nullopt;
  return value * 5;
}

std::optional<TSignKind> TFontRecord::OffsetKind() const {
  return KindOf(format[kCharVerticalOffset]);
}

std::optional<std::int32_t> TFontRecord::OffsetPoints() const {
  const std::int32_t value = format[kCharVerticalOffset];
  if (!IsSet(value) || value == 0) return std::nullopt;
  return value;
}

std::int32_t TFontRecord::KerningState() const {
  const std::int32_t value = format[kCharKerning];
  if (!IsSet(value)) return kUndefined;
  return value != 0 ? 1 : 0;
}

std::optional<std::int32_t> TFontRecord::KerningTenths() const {
  const std::int32_t value = format[kCharKerning];
  if (!IsSet(value) || value == 0) return std::nullopt;
  return value * 5;
}

bool TFontRecord::UnderlineColorEnabled() const {
  // An undefined underline differs from 0, so it enables the colour box too.
  return format[kCharUnderline] != 0 || UndefinedAllowed();
}

TFontFormat TFontRecord::Result() const {
  // Works on a copy, so the record keeps its own language slot.
  TFontFormat result = format;
  result[kCharLanguage] = kUndefined;
  return result;
}

}  // namespace qm
