// The toolbar glyph strips as the build draws them, the cell table, glyph
// lookups through aliases, the strip prepared for each button size and
// spacing, and the bar colour.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/ColorModes.h"
#include "resources/ToolbarImageCommands.h"
#include "support/FreshProgramState.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Every command of the built-in toolbars, the classic toolbar, the commands
// with a drop-down arrow part and the menu buttons (toolbar boxes draw no
// glyph).
constexpr std::int32_t kToolbarCommands[] = {
    100, 120, 123, 125, 180, 200, 202, 220, 230, 231, 232, 233, 240, 260, 265, 280, 290, 291,
    300, 600, 640, 702, 703, 704, 705, 800, 850, 863, 870, 880, 890, 1200, 1260, 1311, 1312,
    1313, 1314, 1315, 1316, 3200, 3340, 3360, 3420, 3440, 3445, 3460, 3480, 3485, 3500, 3520,
    3540, 3560, 3570, 3571, 3580, 3590, 3595, 3600, 3620, 3630, 3640, 3680, 3700, 3740, 3745,
    3840, 3860, 3880, 3900, 3920, 3925, 3930, 3931, 3960, 4040, 4120, 4500, 4531, 4540, 4541,
    4545, 4546, 4547, 4548, 4550, 4555, 4560, 4561, 4565, 4600, 4601, 4620, 4630, 4640, 4645,
    4650, 4655, 5000, 5050, 5051, 5052, 5057, 5058, 5059, 5062, 5063, 5064, 5074, 5075, 5076,
    5080, 5081, 5085, 5086, 5100, 5250, 5295, 5300, 5330, 5331, 5332, 5333, 5334, 5335, 6000,
    6020, 6060, 6065, 6400, 6500, 7000, 7200, 7300, 7340, 7350, 7400, 7401, 7410, 8050, 8110,
    8120, 8121, 8122, 8125, 8126, 8127, 8128, 9000, 9020, 9040, 9080, 9081, 9082, 9083, 9100,
    9120, 9170, 9180, 9200, 9220, 9235, 9260, 9270, 9271, 9272, 9285, 9300, 9310, 9320, 9321,
    9322, 9340, 9341, 9342, 9343, 9350, 9351, 9370, 9371, 9372, 9373, 9380, 9381, 9530, 9531,
    9532, 9535, 9536, 9560, 9561, 9562, 9563, 9564, 9565, 12000, 12020, 12040, 12120, 12140,
    12150, 12160, 12170, 12171, 12180, 12200, 12210, 12215, 12220, 12240, 12310, 12320, 12340,
    12360, 12380, 12400, 12440, 15001, 15045, 15046, 15047, 15049, 15092, 15093, 15110, 15115,
    15120, 15130, 15131, 15132, 15600, 15640, 15641, 15642, 15643, 15670, 15700, 15750, 15810,
    15900, 15940, 15950, 16000, 16100, 16110, 16111, 16112, 16113, 16150, 16155, 16156, 16160,
    16170, 16180, 16190, 90000, 90020, 90040, 90400, 90401, 90402, 90403, 90405, 90406, 90407,
    100000, 101120, 150100, 150101,
};

// Decodes the embedded PNG for one scale. A failed decode shows only as a null image, which
// AreCleanPalettePngsOfDistinctCells checks for both scales before it reads pixels.
QImage StoredStrip(int scale) {
  const auto png = ToolbarImagesPng(scale);
  QImage image;
  image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
  return image;
}

// The side is in device pixels (24 times the scale for a stored strip), so cell 2 at scale 2
// starts at x = 96. Converting to ARGB32 makes later comparisons go by colour and alpha rather
// than by palette index.
QImage Cell(const QImage& strip, int index, int side) {
  return strip.copy(index * side, 0, side, side).convertToFormat(QImage::Format_ARGB32);
}

// Looks at alpha alone, so a coloured but fully transparent pixel still counts as blank, and so
// does an image without pixels.
bool Blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

TEST(ToolbarImageTable, HoldsTheCellsInOrderWithTheFixedEntriesLast) {
  const auto table = ToolbarImageCommands();
  // 465 is cell 0, then 413 commands in cells 1 to 413, 15 fixed entries in 414 to 428 and 36
  // numbered ones in 429 to 464. Adding a command moves the cells behind it, and with them the
  // literal indices in these tests.
  ASSERT_EQ(table.size(), 465u);
  EXPECT_EQ(table[0], 0);
  // Strictly ascending also rules out duplicates, so a command has at most one cell of its own.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1], table[i]) << i;
  const std::int32_t fixed[] = {150100, 150101, 150200, 150230, 150231, 150233, 150236,
                                150237, 150239, 150240, 151120, 151121, 151122, 151123, 151130};
  for (std::size_t i = 0; i < std::size(fixed); ++i) EXPECT_EQ(table[414 + i], fixed[i]);
  for (int n = 1; n <= 36; ++n) EXPECT_EQ(table[428 + static_cast<std::size_t>(n)], 1000000000 + n);
  EXPECT_EQ(ToolbarGlyphAliases().size(), 42u);
}

TEST(ToolbarImageTable, EveryToolbarCommandAndAliasHasAGlyph) {
  // Above 0 rather than at least 0: -1 means no glyph was found, and cell 0 exists but is not
  // drawn, so neither will do for a toolbar command.
  for (const std::int32_t command : kToolbarCommands)
    EXPECT_GT(GlyphIndexOfCommand(command), 0) << command;
  for (const TGlyphAlias& alias : ToolbarGlyphAliases()) {
    // The target is checked first, because the equality below would also hold if both lookups gave
    // -1.
    EXPECT_GT(GlyphIndexOfCommand(alias.drawsAs), 0) << alias.drawsAs;
    // An alias never spends a cell of its own.
    EXPECT_EQ(GlyphIndexOfCommand(alias.command), GlyphIndexOfCommand(alias.drawsAs));
  }
}

TEST(ToolbarImageTable, LooksUpGlyphsThroughAliases) {
  struct TCase {
    std::int32_t command;
    int index;
  };
  // Looked up instead of written as a number, so the sharing cases below still hold when the
  // ordinary commands shift. The fixed ones are literal: 150200 is the third fixed entry, hence
  // 414 + 2 = 416.
  const int closeHeader = GlyphIndexOfCommand(7410);
  const TCase cases[] = {
      {0, 0},                      // cell 0: exists, never drawn
      {100, 1},                    // the first command
      {4234, 1},                   // alias of 100
      {291, closeHeader},          // three commands share one glyph
      {8128, closeHeader},
      {4231, 416},                 // alias of a fixed entry (150200)
      {150232, GlyphIndexOfCommand(5295)},
      {151130, 428},
      {1000000036, 464},
      {99999, -1},                 // neither in the table nor an alias
      {212100, -1},                // a toolbar box
      {-5, -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(GlyphIndexOfCommand(c.command), c.index) << c.command;
}

TEST(ToolbarImageStrips, AreCleanPalettePngsOfDistinctCells) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const QImage strip = StoredStrip(scale);
    // Stops here on a failed decode, since the checks below read the colour table and the pixels.
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.width(), 465 * 24 * scale);
    EXPECT_EQ(strip.height(), 24 * scale);
    // Qt loads a palette PNG as Indexed8, so this fails if the strip is ever written in true
    // colour. Entry 0 of the palette must then be the transparent ground.
    EXPECT_EQ(strip.format(), QImage::Format_Indexed8);
    EXPECT_EQ(qAlpha(strip.color(0)), 0);  // the ground is transparent
    EXPECT_TRUE(Blank(Cell(strip, 0, 24 * scale)));
    std::set<std::string> seen;
    for (int i = 1; i < 465; ++i) {
      const QImage cell = Cell(strip, i, 24 * scale);
      EXPECT_FALSE(Blank(cell)) << i;
      // The cell's raw bytes serve as the set's key. ARGB32 rows are four bytes a pixel and so
      // have no padding that could differ, and the explicit length keeps zero bytes inside the
      // string: 24 x 24 x 4 = 2304 bytes at scale 1.
      const std::string pixels(reinterpret_cast<const char*>(cell.constBits()),
                               static_cast<std::size_t>(cell.sizeInBytes()));
      EXPECT_TRUE(seen.insert(pixels).second) << "cell " << i << " repeats another";
    }
    // The separator and the drop-down arrow are drawn S = 9 x G / 24 wide
    // from the left of their cells.
    for (const int index : {414, 428}) {
      // 9 + 15 = 24, so this is all of the cell right of the drawn part: at scale 2, 30 pixels
      // from x = 18.
      const QImage right = Cell(strip, index, 24 * scale).copy(9 * scale, 0, 15 * scale, 24 * scale);
      EXPECT_TRUE(Blank(right)) << index;
    }
  }
}

TEST(ToolbarImageStrips, PassPngcheck) {
  // The shell's own lookup returns nonzero when the tool is not on the path, and the test is then
  // skipped rather than failed.
  if (std::system("command -v pngcheck > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pngcheck is not installed";
  for (const int scale : {1, 2}) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("toolbar-strip-" + std::to_string(scale) + "-" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png");
    const auto png = ToolbarImagesPng(scale);
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before pngcheck opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const int status = std::system(("pngcheck -q '" + path.string() + "' > /dev/null").c_str());
    // Removed before the status is judged, so a strip that fails leaves no file behind either.
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0) << "pngcheck finds fault with the strip of scale " << scale;
  }
}

// These tests change state that outlasts a call: the bar metrics, the prepared strip and the
// active colour mode. Google Test builds a new fixture object for each test, so the second base is
// constructed and destroyed around each one.
class ToolbarGlyphPreparation : public ::testing::Test, private testing::TWithFreshProgramState {};

TEST_F(ToolbarGlyphPreparation, MetricsFollowButtonSizeAndSpacing) {
  InitCommandBars(96);
  struct TCase {
    TToolbarButtonSize size;
    bool compact;
    int g, b, m, a, s;
  };
  // The button is the glyph plus 8, or plus 6 when compact, and the glyph size does not depend on
  // the spacing. The last column is 9 x g / 24 rounded down: 20 gives 7.5, so 7, and 28 gives
  // 10.5, so 10.
  const TCase cases[] = {
      {TToolbarButtonSize::kSmall, false, 20, 28, 4, 10, 7},
      {TToolbarButtonSize::kNormal, false, 24, 32, 4, 13, 9},
      {TToolbarButtonSize::kLarge, false, 28, 36, 4, 15, 10},
      {TToolbarButtonSize::kSmall, true, 20, 26, 2, 9, 7},
      {TToolbarButtonSize::kNormal, true, 24, 30, 2, 11, 9},
      {TToolbarButtonSize::kLarge, true, 28, 34, 2, 12, 10},
  };
  for (const TCase& c : cases) {
    PrepareToolbarImages(c.compact, c.size);
    const TCommandBarMetrics& m = CommandBarMetrics();
    EXPECT_EQ((std::array{m.glyphSize, m.buttonSize, m.margin, m.arrowWidth, m.arrowGlyphWidth}),
              (std::array{c.g, c.b, c.m, c.a, c.s}))
        << static_cast<int>(c.size) << " compact " << c.compact;
  }
  // These are the values the last case leaves, large and compact. Entry i of the pixel table
  // stands for i + 1 pixels, and the halves come out as ties rounded to even: 0.5 gives 0, 1.5
  // gives 2.
  const TCommandBarMetrics& m = CommandBarMetrics();
  EXPECT_EQ(m.scaledPixels[0], 1);
  EXPECT_EQ(m.scaledPixels[31], 32);
  EXPECT_EQ((std::array{m.halfPixel, m.onePixel, m.oneAndHalfPixels, m.twoPixels,
                        m.threePixels, m.fourPixels, m.selectionMargin}),
            (std::array{0, 1, 2, 2, 3, 4, 6}));
}

TEST_F(ToolbarGlyphPreparation, NormalSizeUsesTheStoredStripAsItIs) {
  InitCommandBars(96);
  for (const int ratio : {1, 2}) {
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, ratio);
    // Both sides are brought to ARGB32, as images of different formats do not compare equal even
    // when they look the same.
    const QImage stored = StoredStrip(ratio).convertToFormat(QImage::Format_ARGB32);
    QImage prepared = ToolbarGlyphStrip().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(prepared.devicePixelRatio(), ratio);
    prepared.setDevicePixelRatio(1);
    EXPECT_EQ(prepared, stored) << ratio;
    const QImage bold = CommandGlyphBitmap(12120);
    // QImage sizes are in device pixels, so at ratio 2 the bitmap is 48 x 48 while it stands for
    // 24 x 24 on the bar.
    EXPECT_EQ(bold.size(), QSize(24 * ratio, 24 * ratio));
    QImage plain = bold;
    plain.setDevicePixelRatio(1);
    EXPECT_EQ(plain, Cell(stored, GlyphIndexOfCommand(12120), 24 * ratio));
  }
}

TEST_F(ToolbarGlyphPreparation, OtherSizesAreResampledAtTheGlyphStride) {
  InitCommandBars(96);
  struct TCase {
    TToolbarButtonSize size;
    int ratio;
    int glyph, height;  // device pixels
  };
  // The height is the larger of 24 and the glyph size, times the ratio, because cells that are not
  // resampled still need their 24 rows: small gives 24 and large 28, doubled at ratio 2.
  const TCase cases[] = {
      {TToolbarButtonSize::kSmall, 1, 20, 24},
      {TToolbarButtonSize::kLarge, 1, 28, 28},
      {TToolbarButtonSize::kSmall, 2, 40, 48},
      {TToolbarButtonSize::kLarge, 2, 56, 56},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.glyph);
    PrepareToolbarImages(true, c.size, c.ratio);
    const QImage& strip = ToolbarGlyphStrip();
    EXPECT_EQ(strip.width(), 465 * c.glyph);
    EXPECT_EQ(strip.height(), c.height);
    const QImage bold = CommandGlyphBitmap(12120);
    EXPECT_EQ(bold.size(), QSize(c.glyph, c.glyph));
    EXPECT_FALSE(Blank(bold));
    // Ground stays transparent, the outline dark.
    EXPECT_EQ(qAlpha(bold.pixel(0, 0)), 0);
    int darkest = 255;
    for (int x = 0; x < bold.width(); ++x)
      darkest = std::min(darkest, qGray(bold.pixel(x, bold.height() / 2)));
    EXPECT_LT(darkest, 80);
    // A fixed-size cell keeps its 24 pixels unscaled at the glyph stride:
    // its top-left part is intact whatever the glyph size.
    const int kept = std::min(c.glyph, 24 * c.ratio);
    // The part compared is 20, 24, 40 and 48 pixels wide in the four cases: a small stride cuts
    // the 24-pixel cell off, a large one leaves room beside it. Command 1000000001 has cell 428 +
    // 1 = 429.
    QImage shared = CommandGlyphBitmap(1000000001).copy(0, 0, kept, kept);
    shared.setDevicePixelRatio(1);
    EXPECT_EQ(shared, Cell(StoredStrip(c.ratio), 429, 24 * c.ratio).copy(0, 0, kept, kept));
    // No glyph comes back as a null image, both for command 0, which has a cell, and for a number
    // that has none.
    EXPECT_TRUE(CommandGlyphBitmap(0).isNull());
    EXPECT_TRUE(CommandGlyphBitmap(99999).isNull());
  }
}

TEST(ToolbarGlyphReplacement, PictureCoversTheCellOfTheCommandOrItsAliasTarget) {
  const QImage stored = StoredStrip(1).convertToFormat(QImage::Format_ARGB32);
  QImage red(48, 48, QImage::Format_ARGB32);  // a pack picture of another size
  red.fill(QColor(255, 0, 0));
  struct TCase {
    std::int32_t command;
    int changedCell;  // -1: nothing changes
  };
  const TCase cases[] = {{12120, GlyphIndexOfCommand(12120)}, {4234, 1}, {99999, -1}, {0, -1}};
  for (const TCase& c : cases) {
    // A fresh copy for each case, so replacements do not add up. QImage shares its pixels until
    // one copy is written to, which leaves the stored strip as the reference.
    QImage strip = stored;
    ReplaceCommandGlyph(strip, 24, c.command, red);
    for (int cell = 0; cell < 465; ++cell) {
      const bool changed = Cell(strip, cell, 24) != Cell(stored, cell, 24);
      // With -1 as the expected cell no index from 0 to 464 matches, so the whole strip must be
      // unchanged. The other cases also show that the neighbours are not painted over.
      ASSERT_EQ(changed, cell == c.changedCell) << c.command << " cell " << cell;
    }
    if (c.changedCell > 0) {
      // The middle of the cell, x = 1 x 24 + 12 = 36 for command 4234. qRgb has full alpha, so the
      // picture must be opaque there as well as red.
      EXPECT_EQ(strip.pixel(c.changedCell * 24 + 12, 12), qRgb(255, 0, 0));
    }
  }
}

TEST_F(ToolbarGlyphPreparation, BarColourAndDarknessFollowTheInterfaceColour) {
  InitCommandBars(96);
  struct TCase {
    TColor interface;
    TColor bar;
    int darkness;
  };
  // A TColor literal holds red in its lowest byte, so 0xFFCDA0 is red 160, green 205, blue 255.
  // The darkness is 100 - L, and L in these rows is the mean of the three channels in percent,
  // rounded down: pure red gives 33, hence 67.
  const TCase cases[] = {
      {0xFFFFFF, 0xFFFFFF, 0},
      {0x000000, 0x000000, 100},
      {0x202020, 0x3A3A3A, 88},             // the dark mode: L = 12
      {0xFFCDA0, MakeRgb(236, 245, 255), 19},  // the tinted mode: L = 81
      {MakeRgb(255, 0, 0), MakeRgb(255, 84, 84), 67},
  };
  for (const TCase& c : cases) {
    // Only the colour of the current mode is changed. UpdateBarColours takes no argument, so the
    // mode has to be activated before it is called.
    TColorMode mode = CurrentColorMode();
    mode.color = c.interface;
    ActivateColorMode(mode);
    UpdateBarColours();
    EXPECT_EQ(CommandBarMetrics().barColor, c.bar) << std::hex << c.interface;
    EXPECT_EQ(InterfaceDarkness(), c.darkness) << std::hex << c.interface;
  }
  // The widget is coloured from the state the last row left, pure red, so its window colour must
  // be that row's bar colour, with dark text on it.
  QWidget box;
  ApplyGUIColors(box);
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(255, 84, 84));
  EXPECT_LT(box.palette().color(QPalette::WindowText).lightness(), 60);
}

}  // namespace
}  // namespace qm
