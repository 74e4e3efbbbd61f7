// The table of paper sizes and the lookups by size.
#include "core/PaperSizes.h"

#include <algorithm>
#include <cstdlib>

#include "core/TextLocalization.h"

namespace qm {

// Rows 0 to 13 are sheets and rows 14 to 35 envelopes, with the custom row last at 36. The lookups
// depend on this order through kFirstEnvelopeRow and kCustomPaperRow, so a row added or moved
// means adjusting those constants. Code 0 is not unique to the custom row.
constexpr std::array<TPaperSize, kPaperSizeCount> kPaperSizes = {{
    {12240, 15840, 1, kTxtPaperUsLetter},
    {12240, 20160, 5, kTxtPaperUsLegal},
    {24480, 31680, 0, kTxtPaperC},
    {15840, 24480, 3, kTxtPaperTabloid},
    {7920, 12240, 6, kTxtPaperStatement},
    {10440, 15120, 7, kTxtPaperExecutive},
    {12240, 18720, 14, kTxtPaperFolio},
    {12189, 15591, 15, kTxtPaperQuarto},
    {16838, 23811, 8, kTxtPaperA3},
    {11905, 16838, 9, kTxtPaperA4},
    {8391, 11905, 11, kTxtPaperA5},
    {14173, 20069, 12, kTxtPaperB4},
    {14573, 20635, 12, kTxtPaperB4Jis},
    {10318, 14570, 13, kTxtPaperB5Jis},
    {5580, 12780, 19, kTxtPaperEnvelope9},
    {5940, 13680, 20, kTxtPaperEnvelope10},
    {6480, 14940, 21, kTxtPaperEnvelope11},
    {6840, 15840, 22, kTxtPaperEnvelope12},
    {7200, 16560, 23, kTxtPaperEnvelope14},
    {5220, 9360, 38, kTxtPaperEnvelope634},
    {5580, 10800, 37, kTxtPaperEnvelopeMonarch},
    {18369, 25965, 29, kTxtPaperEnvelopeC3},
    {12983, 18369, 30, kTxtPaperEnvelopeC4},
    {9184, 12983, 28, kTxtPaperEnvelopeC5},
    {6463, 9184, 31, kTxtPaperEnvelopeC6},
    {6463, 12983, 32, kTxtPaperEnvelopeC65},
    {14173, 20013, 33, kTxtPaperEnvelopeB4},
    {9978, 14173, 34, kTxtPaperEnvelopeB5},
    {7087, 9978, 35, kTxtPaperEnvelopeB6},
    {12472, 17575, 0, kTxtPaperEnvelopeE4},
    {8787, 12472, 0, kTxtPaperEnvelopeE5},
    {6236, 8787, 0, kTxtPaperEnvelopeE6},
    {6236, 12472, 27, kTxtPaperEnvelopeE65},
    {8787, 12643, 0, kTxtPaperEnvelopeM5},
    {6350, 12643, 0, kTxtPaperEnvelopeM65},
    {6236, 13039, 36, kTxtPaperEnvelopeItalian},
    {-1, -1, 0, kTxtPaperCustom},
}};

namespace {

// The limit is inclusive, so 11885 and 11925 both count as 11905. Subtracting in 64 bits keeps
// extreme sizes from overflowing.
bool Near(std::int32_t a, std::int32_t b) {
  return std::llabs(std::int64_t{a} - b) <= kPaperSizeTolerance;
}

bool Matches(const TPaperSize& row, std::int32_t width, std::int32_t height) {
  return (Near(row.width, width) && Near(row.height, height)) ||
         (Near(row.height, width) && Near(row.width, height));
}

// Searches from up to but not including to; the lowest matching row wins. For example, 16840 x
// 11900 turned differs from row 9 by 5 and 2 twips, which gives 9.
int FirstMatch(int from, int to, std::int32_t width, std::int32_t height) {
  for (int row = from; row < to; ++row) {
    if (Matches(kPaperSizes[static_cast<std::size_t>(row)], width, height)) return row;
  }
  return -1;
}

}  // namespace

int PaperSizeIndex(std::int32_t width, std::int32_t height) {
  const int row = FirstMatch(0, kCustomPaperRow, width, height);
  return row < 0 ? kCustomPaperRow : row;
}

// Stopping before the custom row matters here: its -1 x -1 is within tolerance of a size such as 0
// x 0, which would then give 36 instead of -1.
int MatchPaperSize(std::int32_t width, std::int32_t height) {
  return FirstMatch(kFirstEnvelopeRow, kCustomPaperRow, width, height);
}

std::int32_t PaperSizeCode(std::int32_t width, std::int32_t height) {
  return kPaperSizes[static_cast<std::size_t>(PaperSizeIndex(width, height))].code;
}

std::string PaperSizeName(int row, bool swapped) {
  row = std::clamp(row, 0, kCustomPaperRow);
  std::string name = UiText(kPaperSizes[static_cast<std::size_t>(row)].name);
  if (swapped) {
    // The marks pair up as ^first^ ... ^second^.
    const std::size_t a = name.find('^');
    // Each search runs only if the one before it succeeded, since npos + 1 would wrap to 0 and
    // start over.
    const std::size_t b = a == std::string::npos ? a : name.find('^', a + 1);
    const std::size_t c = b == std::string::npos ? b : name.find('^', b + 1);
    const std::size_t d = c == std::string::npos ? c : name.find('^', c + 1);
    if (d != std::string::npos) {
      // With a to d as the four marks, "^8^ x ^11^ in" becomes "^11^ x ^8^ in"; the text around
      // and between the pairs stays in place.
      name = name.substr(0, a) + name.substr(c, d + 1 - c) + name.substr(b + 1, c - b - 1) +
             name.substr(a, b + 1 - a) + name.substr(d + 1);
    }
  }
  std::erase(name, '^');
  return name;
}

}  // namespace qm
