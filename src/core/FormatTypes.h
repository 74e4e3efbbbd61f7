// The character format and paragraph format records: fixed-layout values
// that every subsystem passes around, with the undefined markers that let a
// record say "mixed" or "not set" per attribute.
#pragma once

#include <array>
#include <cstdint>

namespace qm {

// An attribute holding its width's marker is undefined (mixed, or not set).
inline constexpr std::int32_t kUndefined = INT32_MIN;    // 0x80000000
inline constexpr std::int16_t kUndefined16 = INT16_MIN;  // 0x8000
inline constexpr std::int8_t kUndefined8 = INT8_MIN;     // 0x80
constexpr bool IsDefined(std::int32_t value) { return value != kUndefined; }
// 0x80000000 also means "none" for indices, positions and remembered indices.
inline constexpr std::int32_t kNone = kUndefined;
// An offset that means "to the end".
inline constexpr std::int32_t kToTheEnd = 0x7FFFFFFF;
// Colour values are Windows RGB values (red in the low byte); this one is
// "automatic" (or "none" for highlight and shading).
inline constexpr std::int32_t kAutoColor = static_cast<std::int32_t>(0xFF000000u);
// A highlight colour is set unless it is "none" or undefined.
constexpr bool IsHighlightSet(std::int32_t value) {
  return value != kAutoColor && value != kUndefined;
}

// Slots of a character format.
enum CharSlot : int {
  kCharFont = 0,  // registered-font reference, 0 none
  kCharSize = 1,  // half-points
  kCharBold = 2,
  kCharItalic = 3,
  kCharStrike = 4,
  kCharDoubleStrike = 5,
  kCharUnderline = 6,  // Word's underline codes
  kCharUnderlineColor = 7,
  kCharStyle = 8,  // character style index, -1 none
  kCharSmallCaps = 9,
  kCharAllCaps = 10,
  kCharShadow = 11,
  kCharOutline = 12,
  kCharEmboss = 13,
  kCharEngrave = 14,
  kCharColor = 15,
  kCharHighlight = 16,
  kCharVerticalPosition = 17,  // 0 normal, 1 superscript, 2 subscript
  kCharScale = 18,             // percent
  kCharSpacing = 19,           // twips
  kCharVerticalOffset = 20,    // points
  kCharKerning = 21,           // kern from this size up, half-points; 0 off
  kCharLanguage = 22,          // Windows language id
};
inline constexpr int kCharSlotCount = 23;

// The character format: 23 signed 32-bit slots, compared and copied whole.
struct TFontFormat {
  std::array<std::int32_t, kCharSlotCount> slots;

  std::int32_t& operator[](int slot) { return slots[static_cast<std::size_t>(slot)]; }
  std::int32_t operator[](int slot) const { return slots[static_cast<std::size_t>(slot)]; }
};
static_assert(sizeof(TFontFormat) == 92);

// A switch slot (bold, small capitals, ...) is on when it holds 1.
constexpr bool IsOn(std::int32_t slot) { return slot == 1; }

// Attributes of a paragraph format, by index.
enum ParAttr : int {
  kParFirstIndent = 0,  // relative to the left indent
  kParLeftIndent = 1,
  kParLineSpacing = 2,
  kParLineSpacingMultiple = 3,
  kParRightIndent = 4,
  kParAlignment = 5,  // 0 left, 1 centred, 2 right, 3 justified
  kParKeepWithNext = 6,
  kParKeepTogether = 7,
  kParPageBreakBefore = 8,
  kParWidowControl = 9,
  kParNoHyphenation = 10,
  kParSpaceBefore = 11,  // -20 automatic
  kParSpaceAfter = 12,   // -20 automatic
  kParNoSpaceSameStyle = 13,
  kParSuppressLineNumbers = 14,
  kParStyle = 15,
  kParOutlineLevel = 16,  // 0..8 headings, 9 body text
  kParTabTable = 17,      // shared tab-stop table, 0 none
  kParList = 18,          // list definition reference, 0 none
  kParListLevel = 19,
  kParTableLevel = 20,
  kParCollapsed = 21,
  kParBorderSet = 22,  // shared border set, 0 none
  kParShading = 23,    // colour; negative means none
};
inline constexpr int kParAttrCount = 24;
// The range of character sizes, in half-points.
inline constexpr std::int32_t kMinFontSize = 2;
inline constexpr std::int32_t kMaxFontSize = 2000;
// The levels of a list.
inline constexpr int kListLevelCount = 9;

// The space before or after that a paragraph leaves automatically, and the
// space in twips it stands for where a number is needed.
inline constexpr std::int32_t kAutoSpacing = -20;
inline constexpr std::int32_t kAutoSpacingTwips = 280;

// The paragraph format: a packed 40-byte record of attributes of 8, 16 and
// 32 bits. Its bytes are copied whole into paragraph-end records, so the
// layout is fixed; read and write it through GetAttr and SetAttr.
struct TParFormat {
  std::array<std::uint8_t, 40> bytes;
};
static_assert(sizeof(TParFormat) == 40);

}  // namespace qm
