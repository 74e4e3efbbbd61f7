// The paper and envelope sizes that page setup, envelopes and printing name
// and recognise: twips, the printer's paper code and a translatable name
// whose two dimensions are marked with "^" so that it reads right turned
// to landscape.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "resources/UiTexts.h"

namespace qm {

struct TPaperSize {
  std::int32_t width;   // twips; -1 for the custom row
  std::int32_t height;  // twips
  std::int32_t code;    // the printer's paper number, 0 when it has none
  TUiText name;
};

inline constexpr int kPaperSizeCount = 37;
inline constexpr int kFirstEnvelopeRow = 14;
inline constexpr int kCustomPaperRow = 36;
// Sizes within this many twips of a row, in either orientation, are that row.
inline constexpr std::int32_t kPaperSizeTolerance = 20;

extern const std::array<TPaperSize, kPaperSizeCount> kPaperSizes;

// The first row 0..35 the size matches in either orientation; 36 when none.
int PaperSizeIndex(std::int32_t width, std::int32_t height);
// The same over the envelope rows 14..35 alone; -1 when none.
int MatchPaperSize(std::int32_t width, std::int32_t height);
// The paper code of the row PaperSizeIndex finds (0 for a custom size).
std::int32_t PaperSizeCode(std::int32_t width, std::int32_t height);
// The row's current name; swapped, its two marked dimensions trade places.
// The "^" marks are removed; a name without two marked dimensions is shown
// as it is.
std::string PaperSizeName(int row, bool swapped);

}  // namespace qm
