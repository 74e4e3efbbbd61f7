// The paper table held against two independent sources of paper sizes:
// libpaper's table (`paperconf -a -s`, points) and Qt's page sizes. Each
// row either names must lie within the table's 20 twips. (Qt's Quarto is an
// inch size, libpaper's the 215 x 275 mm of the table; row 11 is a B4 of
// 250 x 354 mm that neither names.)
#include <QPageSize>
#include <QSizeF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "core/PaperSizes.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

// Gives each paper's size in points under the name paperconf prints. The map is empty when nothing
// could be read, which the caller takes as the tool being absent.
std::map<std::string, QSizeF> PaperconfSizes() {
  std::map<std::string, QSizeF> sizes;
  // popen starts a shell, so it succeeds even when paperconf is missing; the output is then empty
  // and the error text is thrown away.
  FILE* pipe = ::popen("paperconf -a -n -s 2>/dev/null", "r");
  if (!pipe) return sizes;
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  ::pclose(pipe);
  // Extraction splits at white space, so a name must be a single word. The first row that does not
  // parse ends the loop, and the rows before it are kept.
  std::istringstream lines(out);
  std::string name;
  double width = 0, height = 0;
  while (lines >> name >> width >> height) sizes[name] = QSizeF(width, height);
  return sizes;
}

// The row must hold the size (in twips) in one of its two orientations.
void ExpectRowMatches(int row, double widthTwips, double heightTwips, const std::string& source) {
  // The shorter side becomes the width, so the source's orientation does not matter. A4 of 210 x
  // 297 mm comes to 11905.5 x 16837.8 twips and is rounded to 11906 x 16838.
  const auto width = static_cast<std::int32_t>(std::lround(std::min(widthTwips, heightTwips)));
  const auto height = static_cast<std::int32_t>(std::lround(std::max(widthTwips, heightTwips)));
  const TPaperSize& paper = kPaperSizes[static_cast<std::size_t>(row)];
  EXPECT_LE(std::abs(paper.width - width), kPaperSizeTolerance) << source << " row " << row;
  EXPECT_LE(std::abs(paper.height - height), kPaperSizeTolerance) << source << " row " << row;
  // Being close to the row is not enough: the lookup must choose this row and no other, whichever
  // side is given first.
  EXPECT_EQ(PaperSizeIndex(width, height), row) << source;
  EXPECT_EQ(PaperSizeIndex(height, width), row) << source << " turned";
}

TEST(PaperSizesTest, RowsAgreeWithLibpaper) {
  const auto sizes = PaperconfSizes();
  if (sizes.empty()) SKIP_WITHOUT_TOOL() << "paperconf (libpaper-utils) is not installed";
  // Keys must match paperconf's spelling exactly, capitals included.
  const std::map<std::string, int> rows = {
      {"letter", 0},    {"legal", 1}, {"tabloid", 3}, {"statement", 4},
      {"executive", 5}, {"folio", 6}, {"quarto", 7},  {"a3", 8},
      {"a4", 9},        {"a5", 10},   {"Comm10", 15}, {"Monarch", 20},
      {"c4", 22},       {"c5", 23},   {"c6", 24},     {"DL", 32},
  };
  for (const auto& [name, row] : rows) {
    // Stops the test at a missing name, before at() would throw.
    ASSERT_TRUE(sizes.contains(name)) << name;
    const QSizeF points = sizes.at(name);
    // A point is 20 twips: Letter's 612 x 792 points become 12240 x 15840.
    ExpectRowMatches(row, points.width() * 20, points.height() * 20, "paperconf " + name);
  }
}

TEST(PaperSizesTest, RowsAgreeWithQtsPageSizes) {
  const std::map<QPageSize::PageSizeId, int> rows = {
      {QPageSize::Letter, 0},
      {QPageSize::Legal, 1},
      {QPageSize::AnsiC, 2},
      {QPageSize::Tabloid, 3},
      {QPageSize::Statement, 4},
      {QPageSize::ExecutiveStandard, 5},
      {QPageSize::FanFoldGermanLegal, 6},
      {QPageSize::A3, 8},
      {QPageSize::A4, 9},
      {QPageSize::A5, 10},
      {QPageSize::JisB4, 12},
      {QPageSize::JisB5, 13},
      {QPageSize::Envelope9, 14},
      {QPageSize::Envelope10, 15},
      {QPageSize::Envelope11, 16},
      {QPageSize::Envelope12, 17},
      {QPageSize::Envelope14, 18},
      {QPageSize::EnvelopePersonal, 19},
      {QPageSize::EnvelopeMonarch, 20},
      {QPageSize::EnvelopeC3, 21},
      {QPageSize::EnvelopeC4, 22},
      {QPageSize::EnvelopeC5, 23},
      {QPageSize::EnvelopeC6, 24},
      {QPageSize::EnvelopeC65, 25},
      {QPageSize::EnvelopeB4, 26},
      {QPageSize::EnvelopeB5, 27},
      {QPageSize::EnvelopeB6, 28},
      {QPageSize::EnvelopeDL, 32},
      {QPageSize::EnvelopeItalian, 35},
  };
  for (const auto& [id, row] : rows) {
    // The size in the unit Qt defines it in, so that no rounding to
    // points comes between.
    const QPageSize page(id);
    const QSizeF size = page.definitionSize();
    // Twips per unit: about 56.69 for a millimetre, 1440 for an inch, and 20 for anything else,
    // which is taken as points. A size added to the map must be defined in one of these three.
    const double perUnit = page.definitionUnits() == QPageSize::Millimeter ? 1440 / 25.4
                           : page.definitionUnits() == QPageSize::Inch     ? 1440
                                                                           : 20;
    ExpectRowMatches(row, size.width() * perUnit, size.height() * perUnit,
                     page.name().toStdString());
  }
}

TEST(PaperSizesTest, LookupsAndNames) {
  EXPECT_EQ(PaperSizeIndex(11906, 16838), 9);
  EXPECT_EQ(PaperSizeIndex(16838, 11906), 9);
  // Rows 11 and 12 are both B4 sizes, but 400 twips apart in width, so the tolerance cannot
  // confuse them.
  EXPECT_EQ(PaperSizeIndex(14173, 20069), 11);
  EXPECT_EQ(PaperSizeIndex(14573, 20635), 12);
  // The code is not the row index: row 11 has code 12, and a custom size has code 0.
  EXPECT_EQ(PaperSizeCode(14173, 20069), 12);
  EXPECT_EQ(PaperSizeIndex(6236, 12472), 32);
  EXPECT_EQ(MatchPaperSize(6236, 12472), 32);
  // Letter gives -1 here although PaperSizeIndex finds it as row 0, so the two lookups are not
  // interchangeable.
  EXPECT_EQ(MatchPaperSize(12240, 15840), -1);
  EXPECT_EQ(PaperSizeIndex(1000, 1000), kCustomPaperRow);
  EXPECT_EQ(PaperSizeCode(1000, 1000), 0);
  EXPECT_EQ(PaperSizeIndex(12260, 15860), 0) << "20 twips off is still Letter";
  // The tolerance includes its limit: 12240 + 20 still matches, while 21 twips off on one side
  // alone makes the size custom.
  EXPECT_EQ(PaperSizeIndex(12261, 15840), kCustomPaperRow);
  EXPECT_EQ(PaperSizeName(0, false), "US Letter, 8 1/2 x 11 in");
  EXPECT_EQ(PaperSizeName(0, true), "US Letter, 11 x 8 1/2 in");
  // The custom row has no measurements in its name, even with the flag that swaps the sides.
  EXPECT_EQ(PaperSizeName(kCustomPaperRow, true), "custom");
}

}  // namespace
}  // namespace qm
