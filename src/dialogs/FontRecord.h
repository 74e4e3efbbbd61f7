// What the Font Format dialog edits, without its widgets: a copy of one
// character format whose slots may be undefined (a mixed selection, or "no
// change"), the font name as typed, and the rules that tie slots together
// when one control changes (strike kinds, caps kinds, shadow against emboss
// with the white font colour, spacing and offset kinds keeping their size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/FormatTypes.h"
#include "language/DocumentSearchText.h"

namespace qm {

// The dialog's mode flags.
inline constexpr std::uint32_t kFontDialogUndefinedAllowed = 1;
inline constexpr std::uint32_t kFontDialogNoHighlight = 4;
inline constexpr std::uint32_t kFontDialogAnyHighlight = 8;

inline constexpr std::int32_t kWhiteFontColor = 0xFFFFFF;

// A three-way kind: negative, normal (0) or positive; undefined: none chosen.
enum class TSignKind { kNegative = -1, kNormal = 0, kPositive = 1 };

// The underline codes in the order the style box lists them.
inline constexpr std::int32_t kUnderlineStyleOrder[] = {0,  2,  1, 3,  6,  4,  20, 7,  23,
                                                        39, 55, 9, 25, 10, 26, 11, 27, 43};

class TFontRecord {
 public:
  TFontRecord(const TFontFormat& format, std::uint32_t flags);

  TFontFormat format;
  // The name in the font box; resolved to slot 0 only at OK.
  std::u16string fontName;

  std::uint32_t Flags() const { return flags_; }
  bool UndefinedAllowed() const { return (flags_ & kFontDialogUndefinedAllowed) != 0; }

  // The font box typed into; an emptied box leaves the font undefined only
  // where undefined values are allowed.
  void TypeFontName(std::u16string name);
  // A name picked from the list, with its registered record.
  void PickFont(std::u16string name, std::int32_t fontRef);

  // Size in tenths of a point as typed; stored to the nearest half point.
  // Empty: undefined where allowed.
  void SetSizeTenths(std::optional<std::int32_t> tenths);

  // A switch (bold, italic, strike, caps, shadow, emboss ...) set to 0, 1
  // or undefined, with its companions following.
  void SetSwitch(int slot, std::int32_t state);
  // The superscript or subscript box set to 0, 1 or undefined.
  void SetVerticalPosition(bool subscript, std::int32_t state);

  void SetScale(std::optional<std::int32_t> percent);
  void SetSpacingKind(TSignKind kind);
  // Hundredths of a point; stored in twips.
  void SetSpacingHundredths(std::optional<std::int32_t> hundredths);
  void SetOffsetKind(TSignKind kind);
  void SetOffsetPoints(std::optional<std::int32_t> points);
  void SetKerning(std::int32_t state);
  // Tenths of a point; stored in half points.
  void SetKerningTenths(std::optional<std::int32_t> tenths);

  // "&Clear": the slot becomes undefined (the font also loses its name).
  void Clear(int slot);
  // "Paste": every slot from the format, the name from its font.
  void Paste(const TFontFormat& source);

  // What the controls show; empty for nothing or a blank box.
  std::optional<std::int32_t> SizeTenths() const;
  std::int32_t CheckState(int slot) const;  // 0, 1 or kUndefined
  std::int32_t PositionState(bool subscript) const;
  std::optional<TSignKind> SpacingKind() const;
  std::optional<std::int32_t> SpacingHundredths() const;
  std::optional<TSignKind> OffsetKind() const;
  std::optional<std::int32_t> OffsetPoints() const;
  std::int32_t KerningState() const;
  std::optional<std::int32_t> KerningTenths() const;
  // The underline colour box offers a choice only while there is an
  // underline (or while anything may stay undefined).
  bool UnderlineColorEnabled() const;

  // The format the caller gets on OK: the language left undefined.
  TFontFormat Result() const;

 private:
  std::uint32_t flags_;
};

// The name of the record behind slot 0; empty when undefined or unknown.
std::u16string FontNameOfSlot(std::int32_t fontRef);

}  // namespace qm
