// The inline markup of hyper boxes: the codes, the builders of links, and
// the cleaning of outside text (headings, style and bookmark names, tree
// captions, file names) before it enters a markup string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The UTF-16 code units with a meaning in hyper-box markup; every other unit
// is text.
namespace hb {
inline constexpr char16_t kLink = 1;           // 1 ... 1: an active link
inline constexpr char16_t kIdOpen = 2;         // 2 id[:sub-id] 3: a link's hidden id
inline constexpr char16_t kIdClose = 3;
inline constexpr char16_t kAttached = 4;       // 4 ... 4: a link's hidden attached text
inline constexpr char16_t kInactiveLink = 5;   // 5 ... 5: shown like text, never clicked
inline constexpr char16_t kCollapse = 6;       // expander showing a minus
inline constexpr char16_t kExpand = 7;         // expander showing a plus
inline constexpr char16_t kUnchecked = 8;
inline constexpr char16_t kChecked = 9;
inline constexpr char16_t kExpanderSpace = 11;  // an empty place of an expander's width
inline constexpr char16_t kBold = 12;
inline constexpr char16_t kLineEnd = 13;
inline constexpr char16_t kTextColor = 14;      // 14 n 14; empty: the default text colour
inline constexpr char16_t kHighlight = 15;      // toggles the highlight text colour
inline constexpr char16_t kBackColor = 16;      // 16 n 16; empty: the box's background
inline constexpr char16_t kRule = 17;
inline constexpr char16_t kGlyph = 18;          // 18 n 18: a shared glyph
inline constexpr char16_t kSwatch = 19;         // 19 n 19: a colour swatch
inline constexpr char16_t kIndent1 = 20;
inline constexpr char16_t kIndent2 = 21;
inline constexpr char16_t kCenter = 22;
inline constexpr char16_t kRight = 23;
inline constexpr char16_t kLastCode = 23;
inline constexpr char16_t kNoBreakSpace = 160;
}  // namespace hb

// Text from a document or a file made safe for markup: every code of the
// markup (1 to 23) becomes a space, so that a stray code from an imported
// document cannot open or close a link, hide the rest of the text or end a
// line. Everything that puts outside text into markup goes through here.
std::u16string MarkupSafeText(std::u16string_view text);

// An active link with the id: code 1, 2, the id in decimal, 3, the text as
// given (it may hold markup on purpose, such as an expander), code 1.
std::u16string MakeLinkMarkup(std::int32_t id, std::u16string_view text);
// The same with a sub-id: 1, 2, "id:sub-id", 3, the text, 1.
std::u16string MakeLinkMarkupPair(std::int32_t id, std::int32_t subId, std::u16string_view text);

// Colour and glyph arguments of the paired codes, in decimal.
std::u16string MarkupNumber(char16_t code, std::int64_t value);

}  // namespace qm
