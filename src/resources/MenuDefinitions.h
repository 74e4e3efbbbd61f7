// Named menu definitions: the compact binary form menus are built from, the
// indented text form a language pack writes them in, the one converter from
// text to binary, and the reader of the binary form into a plain item tree.
//
// Binary form (no header): an item record is one byte L (0..253), L bytes of
// UTF-8 caption and the command number as an unsigned 32-bit little-endian
// integer; 0xFE opens the submenu of the record just before it, 0xFF closes
// the current level, and the end of the data closes every open level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

inline constexpr std::uint8_t kMenuOpenSubmenu = 0xFE;
inline constexpr std::uint8_t kMenuCloseLevel = 0xFF;
// The two marker bytes cannot be lengths, so a caption holds at most 253 bytes.
inline constexpr std::size_t kMaxMenuCaptionBytes = 253;
// Menus nest a few levels deep; a definition asking for more is malformed,
// and the cap keeps a hostile one from building thousands of nested menus.
inline constexpr std::size_t kMaxMenuDepth = 16;

// The commands whose items begin a new column of their level, which is then
// shown as a grid.
bool IsMenuColumnBreak(std::uint32_t command);

struct TMenuDefItem {
  std::string caption;       // "-" is a separator; may hold "&" marks
  std::uint32_t command = 0; // 0: no command (separators, plain submenu titles)
  std::vector<TMenuDefItem> items;

  bool operator==(const TMenuDefItem&) const = default;
};

// Converts a text definition into the binary form. Each leading blank is one
// level deeper; a line deeper than the one before opens the previous item's
// submenu, however many blanks deeper, and a shallower line closes every
// level opened deeper than it. ";" starts a comment; "caption~number" with
// the number in decimal or, after "$", in hexadecimal; no "~" means command
// 0. Nothing when the file is rejected: an empty caption, a caption over 253
// bytes, a number that does not parse, a first item that is indented, or
// nesting deeper than kMaxMenuDepth.
std::optional<std::string> ConvertMenuText(std::string_view text);

// The item tree of binary data. Never fails: a record cut short by the end of
// the data is dropped, a 0xFE with no item before it opens a submenu that is
// read and discarded, and levels beyond kMaxMenuDepth are discarded likewise.
std::vector<TMenuDefItem> ReadMenuDefinition(std::string_view binary);

// The built-in definitions as kept in the sources, in the text form: the text
// of one (name compared without regard to case), and every name.
std::optional<std::string_view> BuiltInMenuText(std::string_view name);
std::vector<std::string_view> BuiltInMenuTextNames();

// The built-in definition of that name (compared without regard to case) in
// binary form; nothing when there is none.
std::optional<std::string_view> BuiltInMenuDefinition(std::string_view name);
// The names of every built-in definition.
std::vector<std::string_view> BuiltInMenuNames();

}  // namespace qm
