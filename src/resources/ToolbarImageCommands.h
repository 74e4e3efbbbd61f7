// The toolbar glyph strip's table of contents: the command (or image
// number) whose glyph each cell holds, and the commands that borrow another
// command's glyph.
#pragma once

#include <cstdint>
#include <span>

namespace qm {

inline constexpr int kToolbarImageCount = 465;
// Cells 414 to 464 hold fixed entries: the separator and row break, the panel
// buttons, the band's scroll arrows, the drop-down arrow and the image numbers
// other windows draw through the strip.
inline constexpr int kFirstFixedToolbarImage = 414;
// The last cells (the drop-down arrow and the 36 image numbers) keep their
// size in scaled pixels whatever the glyph size.
inline constexpr int kFixedSizeToolbarImages = 37;
inline constexpr std::int32_t kToolbarSeparatorImage = 150100;
inline constexpr std::int32_t kToolbarRowBreakImage = 150101;
inline constexpr std::int32_t kDropDownArrowImage = 151130;
inline constexpr std::int32_t kFirstSharedImageNumber = 1000000001;

// Entry i is the command number drawn by cell i; entry 0 is 0. Strictly
// increasing.
std::span<const std::int32_t> ToolbarImageCommands();

struct TGlyphAlias {
  std::int32_t command;
  std::int32_t drawsAs;
};
// The 42 commands that draw another command's glyph.
std::span<const TGlyphAlias> ToolbarGlyphAliases();

// The strip "TOOLBARIMAGES" as an 8-bit palette PNG with a transparent
// ground: 465 cells of 24 x 24 pixels side by side, or with scale 2 the same
// drawings at 48 x 48.
std::span<const std::uint8_t> ToolbarImagesPng(int scale);

}  // namespace qm
