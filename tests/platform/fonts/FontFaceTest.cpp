// Faces opened through the font layer measured against the font's own tables
// (read here independently through the raw-table function), the kern-table
// reader, registered faces, fontconfig matching, and files that cannot be fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/FontFaces.h"
#include "platform/fonts/FontMatch.h"
#include "platform/fonts/FreeTypeFace.h"
#include "platform/fonts/KernTable.h"
#include "platform/fonts/ScaledFont.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::platform {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Font tables store numbers big-endian, so bytes 0x01 0x02 read as 258. The checked at() throws
// when a table is missing or too short, which fails the test instead of reading past the end.
std::uint16_t U16(const TBytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}
// Reinterprets the same 16 bits as two's complement: 0xFFF6 becomes -10.
std::int16_t S16(const TBytes& b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }

// The font's own numbers, read from its tables without the layer's help.
struct TTableFacts {
  int unitsPerEm = 0;
  int ascender = 0, descender = 0, lineGap = 0;
  int winAscent = 0, winDescent = 0;
  std::map<char16_t, std::uint16_t> glyphOf;  // from the cmap, for the sample characters
  // In font units and keyed by glyph, so characters that share a glyph share one entry.
  std::map<std::uint16_t, int> advanceOf;
  // Keyed by left and right glyph, in font units; a pair that is not in the map is not kerned.
  std::map<std::pair<std::uint16_t, std::uint16_t>, int> kerning;
};

// Format-4 lookup of one character in the Windows Unicode cmap subtable.
std::uint16_t CmapGlyph(const TBytes& cmap, char16_t c) {
  // Zero can mean "not found" because offset 0 is the cmap header itself, never a subtable.
  std::size_t sub = 0;
  for (std::size_t i = 0, n = U16(cmap, 2); i < n; ++i) {
    // Each encoding record takes 8 bytes after the 4-byte header: platform, encoding, then a
    // 32-bit offset read as two halves.
    const std::size_t rec = 4 + 8 * i;
    if (U16(cmap, rec) == 3 && U16(cmap, rec + 2) == 1) {
      sub = (std::size_t{U16(cmap, rec + 4)} << 16) | U16(cmap, rec + 6);
    }
  }
  if (sub == 0 || U16(cmap, sub) != 4) return 0;
  // The table stores twice the segment count.
  const std::size_t segments = U16(cmap, sub + 6) / 2;
  // Four parallel arrays of 16-bit values follow the 14-byte header, with 2 padding bytes after
  // the end codes. With 3 segments the ends begin at sub + 14, the starts at sub + 22, the deltas
  // at sub + 28 and the range offsets at sub + 34.
  const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2;
  const std::size_t deltas = starts + 2 * segments, offsets = deltas + 2 * segments;
  for (std::size_t s = 0; s < segments; ++s) {
    // Segments are sorted by end code, so the first one ending at or after c is the sole
    // candidate. If it starts after c, the character falls in a gap and has no glyph.
    if (c > U16(cmap, ends + 2 * s)) continue;
    if (c < U16(cmap, starts + 2 * s)) return 0;
    const std::uint16_t delta = U16(cmap, deltas + 2 * s);
    const std::uint16_t rangeOffset = U16(cmap, offsets + 2 * s);
    // The sum must wrap at 16 bits, since deltas are often negative: 65 + 0xFFE3 gives 36.
    if (rangeOffset == 0) return static_cast<std::uint16_t>(c + delta);
    // A range offset counts bytes from its own position in the offsets array, hence the offsets +
    // 2 * s term.
    const std::size_t at = offsets + 2 * s + rangeOffset + 2 * (c - U16(cmap, starts + 2 * s));
    const std::uint16_t glyph = U16(cmap, at);
    // Zero here means a missing glyph and must stay zero; adding the delta would turn it into some
    // other glyph.
    return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
  }
  return 0;
}

TTableFacts ReadFacts(const IFontFace& face, std::u16string_view samples) {
  TTableFacts facts;
  const TBytes head = face.FontData(MakeTableTag("head"));
  const TBytes hhea = face.FontData(MakeTableTag("hhea"));
  const TBytes os2 = face.FontData(MakeTableTag("OS/2"));
  const TBytes hmtx = face.FontData(MakeTableTag("hmtx"));
  const TBytes cmap = face.FontData(MakeTableTag("cmap"));
  const TBytes kern = face.FontData(MakeTableTag("kern"));
  facts.unitsPerEm = U16(head, 18);
  facts.ascender = S16(hhea, 4);
  facts.descender = S16(hhea, 6);
  facts.lineGap = S16(hhea, 8);
  facts.winAscent = U16(os2, 74);
  facts.winDescent = U16(os2, 76);
  // Number of 4-byte advance-and-bearing records in hmtx. Glyphs past the last record share its
  // advance: with 3 records, glyph 10 reads record 2 at byte 8.
  const std::size_t longMetrics = U16(hhea, 34);
  for (char16_t c : samples) {
    const std::uint16_t glyph = CmapGlyph(cmap, c);
    facts.glyphOf[c] = glyph;
    facts.advanceOf[glyph] = U16(hmtx, 4 * std::min<std::size_t>(glyph, longMetrics - 1));
  }
  // Version 0, format-0 subtables only (what both fonts carry).
  for (std::size_t t = 0, at = 4, n = U16(kern, 2); t < n; ++t) {
    // The pair count follows the 6-byte subtable header; three search fields come after it, so the
    // pairs begin at byte 14.
    const std::size_t pairs = U16(kern, at + 6);
    for (std::size_t p = 0; p < pairs; ++p) {
      const std::size_t rec = at + 14 + 6 * p;
      // Adds rather than assigns, because a pair listed in several subtables is kerned by their
      // sum.
      facts.kerning[{U16(kern, rec), U16(kern, rec + 2)}] += S16(kern, rec + 4);
    }
    // Steps by the pair count rather than the stored length, a 16-bit field that cannot hold a
    // large subtable: 10921 pairs already need 65540 bytes.
    at += 14 + 6 * pairs;
  }
  return facts;
}

// Works in double and rounds to the nearest pixel, halves away from zero: 1556 units at em 16 with
// 2048 units per em is 12.16, so 12.
int Scaled(int units, int em, int unitsPerEm) {
  return static_cast<int>(std::lround(double(units) * em / unitsPerEm));
}

// Has no state of its own; it carries the family name each test instance runs with.
class InstalledFontTables : public ::testing::TestWithParam<const char*> {};

TEST_P(InstalledFontTables, ScaledMetricsAgreeWithTheFontsOwnTables) {
  const std::string family = GetParam();
  if (!IsFamilyInstalled(family))
    SKIP_WITHOUT_TOOL() << family << " is not installed (fonts-dejavu-core, fonts-liberation2)";
  const std::shared_ptr<IFontFace> face = FaceFor(family, false, false);
  // A substitute face would have other tables and metrics, so the test stops unless the requested
  // family itself was served.
  ASSERT_EQ(face->FamilyName(), family);
  const std::u16string samples = u"AVTWaeoy.,-W1 \u00E9";
  const TTableFacts facts = ReadFacts(*face, samples);
  ASSERT_GT(facts.unitsPerEm, 0);
  // With no kerning in the table, the pair checks below would merely compare zeros.
  ASSERT_FALSE(facts.kerning.empty());

  for (int em : {11, 16, 37, 256, 1000}) {
    SCOPED_TRACE("em " + std::to_string(em));
    const TScaledFont font(face, em);
    // Here and below, one pixel of slack allows for a different rounding of the same font units.
    EXPECT_NEAR(font.CellAscent(), Scaled(facts.winAscent, em, facts.unitsPerEm), 1);
    EXPECT_NEAR(font.CellDescent(), Scaled(facts.winDescent, em, facts.unitsPerEm), 1);
    EXPECT_NEAR(font.TypoAscent(), Scaled(facts.ascender, em, facts.unitsPerEm), 1);
    EXPECT_NEAR(font.TypoDescent(), Scaled(facts.descender, em, facts.unitsPerEm), 1);
    EXPECT_NEAR(font.TypoLineGap(), Scaled(facts.lineGap, em, facts.unitsPerEm), 1);
    for (char16_t c : samples) {
      const int expected = Scaled(facts.advanceOf.at(facts.glyphOf.at(c)), em, facts.unitsPerEm);
      EXPECT_NEAR(font.Advance(c), expected, 1) << "character " << int(c);
    }

    const std::vector<TKernPairPx> pairs = font.KerningPairs();
    int compared = 0;
    for (char16_t a : samples) {
      for (char16_t b : samples) {
        // The font layer lists pairs by character while the table lists them by glyph, so the
        // sample characters are translated through glyphOf first.
        const auto listed = facts.kerning.find({facts.glyphOf.at(a), facts.glyphOf.at(b)});
        const int expected =
            listed == facts.kerning.end() ? 0 : Scaled(listed->second, em, facts.unitsPerEm);
        const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const TKernPairPx& p) {
          return p.first == a && p.second == b;
        });
        // A pair the layer does not list counts as zero, so leaving out one that rounds away is
        // accepted: -40 units at em 11 with 2048 units per em is -0.2 pixels.
        const int amount = found == pairs.end() ? 0 : found->amount;
        EXPECT_NEAR(amount, expected, 1) << "pair " << int(a) << "," << int(b);
        // Counts the sample pairs the font's table really lists, so that the loop cannot pass on
        // unkerned pairs alone.
        compared += listed != facts.kerning.end();
      }
    }
    EXPECT_GT(compared, 0) << "no sample pair is kerned";
  }
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, InstalledFontTables,
                         ::testing::Values("DejaVu Sans", "Liberation Serif"));

TEST(FontFaces, KerningPairsAreSortedAndHorizontalScalingStretchesAdvances) {
  const auto face = FaceFor("DejaVu Sans", false, false);
  const std::vector<TKernPair> pairs = face->KerningPairs();
  ASSERT_FALSE(pairs.empty());
  EXPECT_TRUE(
      std::is_sorted(pairs.begin(), pairs.end(), [](const TKernPair& a, const TKernPair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
      }));
  const TScaledFont natural(face, 100);
  // The third argument asks for an average character width, here twice the natural one. That must
  // stretch the advances and leave the heights alone. The slack is 2 because doubling a rounded
  // advance doubles its rounding error too.
  const TScaledFont doubled(face, 100, 2 * natural.AverageCharWidth());
  EXPECT_NEAR(doubled.Advance(u'W'), 2 * natural.Advance(u'W'), 2);
  EXPECT_EQ(doubled.CellAscent(), natural.CellAscent());
}

TEST(FontMatching, WindowsFamilyNamesResolveToMetricCompatibleFonts) {
  if (!IsFamilyInstalled("Liberation Sans")) SKIP_WITHOUT_TOOL() << "fonts-liberation2 is not installed";
  const struct {
    const char* requested;
    const char* served;
  } cases[] = {{"Arial", "Liberation Sans"},
               {"Times New Roman", "Liberation Serif"},
               {"Courier New", "Liberation Mono"}};
  for (const auto& c : cases) {
    // FamilyName tells the family actually served, not the name asked for.
    EXPECT_EQ(FaceFor(c.requested, false, false)->FamilyName(), c.served) << c.requested;
    EXPECT_TRUE(HasMetricCompatibleFont(c.requested)) << c.requested;
  }
  EXPECT_FALSE(HasMetricCompatibleFont("No Such Family 12345"));
  EXPECT_FALSE(HasMetricCompatibleFont("DejaVu Sans"));
  // Bold asks for the bold face of the family.
  const auto bold = MatchFontFiles("Arial", true, false, false);
  ASSERT_FALSE(bold.empty());
  // The weight is judged by the file name, so this relies on bold font files having "Bold" in
  // their path.
  EXPECT_NE(bold.front().path.find("Bold"), std::string::npos);
}

TEST(FontMatching, InstalledFamiliesAreListedOnceWithTheirKind) {
  const std::vector<TInstalledFamily> families = ListInstalledFamilies();
  const auto find = [&](const std::string& name) {
    return std::find_if(families.begin(), families.end(),
                        [&](const TInstalledFamily& f) { return f.name == name; });
  };
  const auto sans = find("DejaVu Sans");
  ASSERT_NE(sans, families.end());
  EXPECT_TRUE(sans->outline);
  EXPECT_FALSE(sans->fixedPitch);
  // A family's several styles must be merged into one entry.
  EXPECT_EQ(std::count_if(families.begin(), families.end(),
                          [](const TInstalledFamily& f) { return f.name == "DejaVu Sans"; }),
            1);
  const auto mono = find("DejaVu Sans Mono");
  ASSERT_NE(mono, families.end());
  EXPECT_TRUE(mono->fixedPitch);
  const std::vector<std::string> faces = ListFaceNames();
  // The binary search also depends on ListFaceNames returning sorted names; in an unsorted list it
  // could miss a face that is there.
  EXPECT_TRUE(std::binary_search(faces.begin(), faces.end(), std::string("DejaVu Sans Bold")));
}

TEST(FontFiles, FilesFreeTypeCannotOpenGiveNoFace) {
  testing::TTempFolder folder;
  // The truncated file below holds a version and a count of 0x0040, or 64 tables, with no
  // directory after it. Its length is passed explicitly because the literal starts with a zero
  // byte, which would otherwise end the string at once.
  testing::WriteFileBytes(folder / "empty.ttf", "");
  testing::WriteFileBytes(folder / "garbage.ttf", std::string(4096, '\x7F'));
  // A table directory that promises more tables than the file holds.
  testing::WriteFileBytes(folder / "truncated.ttf", std::string("\0\1\0\0\0\x40\0\0", 8));
  // missing.ttf is deliberately never written, which covers a path that does not exist.
  for (const char* name : {"empty.ttf", "garbage.ttf", "truncated.ttf", "missing.ttf"}) {
    EXPECT_EQ(OpenFontFile((folder / name).string()), nullptr) << name;
  }
  // FreeType takes a negative index as a question about the file, not as a face to load, so it
  // must not yield a face here.
  EXPECT_EQ(OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", -1), nullptr);
  // The same file is opened once and shared.
  const auto matches = MatchFontFiles("DejaVu Sans", false, false, false);
  ASSERT_FALSE(matches.empty());
  // Compares shared pointers, so both calls must return the same object, not just equal faces.
  EXPECT_EQ(OpenFontFile(matches[0].path, matches[0].faceIndex),
            OpenFontFile(matches[0].path, matches[0].faceIndex));
  EXPECT_FALSE(AddApplicationFontFile((folder / "garbage.ttf").string()));
}

TEST(FontFaces, UnknownFamiliesStillGetAFaceThatMeasures) {
  const auto face = FaceFor("No Such Family 12345", true, true);
  ASSERT_NE(face, nullptr);
  EXPECT_GT(TScaledFont(face, 16).Advance(u'a'), 0);
  const TScaledFont fallback(FallbackFace(), 20);
  // The fallback face is half an em wide, 10 pixels at em 20, and its ascent and descent together
  // fill the em exactly.
  EXPECT_EQ(fallback.Advance(u'x'), 10);
  EXPECT_EQ(fallback.CellAscent() + fallback.CellDescent(), 20);
  // A zero or negative size still measures (as one pixel).
  EXPECT_EQ(TScaledFont(FallbackFace(), 0).EmPixels(), 1);
}

// A face with fixed values that registration puts ahead of the installed fonts.
class TTinyFace final : public IFontFace {
 public:
  TTinyFace() { metrics_.unitsPerEm = 100; }
  const std::string& FamilyName() const override { return name_; }
  const TFaceMetrics& Metrics() const override { return metrics_; }
  // Glyph 0 means "no glyph", so 'x' is the one character this face lacks; the coverage test below
  // uses it as its negative case.
  std::uint32_t GlyphIndex(char32_t c) const override { return c == U'x' ? 0 : 1; }
  std::int32_t GlyphAdvance(std::uint32_t) const override { return 50; }
  std::vector<TKernPair> KerningPairs() const override { return {}; }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string name_ = "Tiny";
  TFaceMetrics metrics_;
};

TEST(FontFaces, RegisteredFacesServeTheirFamilyAndItsCoverage) {
  auto tiny = std::make_shared<TTinyFace>();
  RegisterFace("Tiny Test Face", tiny);
  // Lookup ignores case, and asking for bold still gives the one face registered under the name.
  EXPECT_EQ(FaceFor("tiny test face", true, false), tiny);
  EXPECT_TRUE(IsFamilyInstalled("Tiny Test Face"));
  EXPECT_TRUE(FontCoversChar("Tiny Test Face", U'a'));
  EXPECT_FALSE(FontCoversChar("Tiny Test Face", U'x'));
  const TCoverage* handle = CoverageOf("Tiny Test Face");
  // Registering null withdraws the face. Without this, and without dropping the cached coverage,
  // later tests in the same process could still see it.
  RegisterFace("Tiny Test Face", nullptr);
  ForgetFontCoverage();
  EXPECT_FALSE(IsFamilyInstalled("Tiny Test Face"));
  EXPECT_NE(FaceFor("Tiny Test Face", false, false), tiny);
  // A handle handed out before stays usable.
  EXPECT_TRUE(Covers(handle, U'a'));
}

// ---- The kern-table reader ------------------------------------------------------

void Put16(std::vector<std::uint8_t>& b, int v) {
  // High byte first, as U16 reads it. Negative values come out as two's complement: -40 is written
  // as 0xFF 0xD8.
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, static_cast<int>(v >> 16));
  Put16(b, static_cast<int>(v & 0xFFFF));
}

struct TPair {
  int left, right, value;
};

void PutFormat0(std::vector<std::uint8_t>& b, const std::vector<TPair>& pairs) {
  // The pair count is followed by three search fields, left at zero, so the parser must manage
  // without them. Pairs are written in the order given, sorted or not.
  Put16(b, static_cast<int>(pairs.size()));
  Put16(b, 0), Put16(b, 0), Put16(b, 0);
  for (const TPair& p : pairs) Put16(b, p.left), Put16(b, p.right), Put16(b, p.value);
}

void PutWindowsSubtable(std::vector<std::uint8_t>& b, int coverage,
                        const std::vector<TPair>& pairs) {
  Put16(b, 0);
  // The length covers the 6-byte subtable header, the 8-byte format-0 header and 6 bytes per pair,
  // so one pair makes 20.
  Put16(b, static_cast<int>(14 + 6 * pairs.size()));
  // The low bits are flags: 1 horizontal, 2 minimum values, 8 override. The high byte is the
  // subtable format, 0 here.
  Put16(b, coverage);
  PutFormat0(b, pairs);
}

std::vector<std::tuple<int, int, int>> AsTuples(const std::vector<TGlyphKern>& kerns) {
  std::vector<std::tuple<int, int, int>> result;
  // Tuples come with the comparison and printing that EXPECT_EQ needs.
  for (const TGlyphKern& k : kerns) result.emplace_back(k.left, k.right, k.amount);
  return result;
}

TEST(KernTable, SubtablesSumOverrideAndSkipWhatDoesNotKern) {
  std::vector<std::uint8_t> table;
  Put16(table, 0), Put16(table, 4);
  PutWindowsSubtable(table, 0x0001, {{5, 6, -40}, {1, 2, -10}, {3, 3, 7}});
  PutWindowsSubtable(table, 0x0001, {{1, 2, -5}});
  PutWindowsSubtable(table, 0x0009, {{3, 3, 2}});    // override
  PutWindowsSubtable(table, 0x0003, {{9, 9, 100}});  // minimum values
  using T = std::tuple<int, int, int>;
  // Pair (1, 2) sums to -10 - 5 = -15, the override replaces 7 with 2 for (3, 3), and (9, 9) is
  // dropped. The result is sorted by glyph although the first subtable was not.
  EXPECT_EQ(AsTuples(ParseKernTable(table)), (std::vector<T>{{1, 2, -15}, {3, 3, 2}, {5, 6, -40}}));

  std::vector<std::uint8_t> apple;
  // Apple's form has a 32-bit version and count, and an 8-byte subtable header with a 32-bit
  // length. Its flags differ too: coverage 0 means horizontal here, and 0x8000 marks vertical
  // kerning.
  Put32(apple, 0x00010000), Put32(apple, 2);
  Put32(apple, static_cast<std::uint32_t>(8 + 8 + 6)), Put16(apple, 0x0000), Put16(apple, 0);
  PutFormat0(apple, {{7, 8, -3}});
  Put32(apple, static_cast<std::uint32_t>(8 + 8 + 6)), Put16(apple, 0x8000), Put16(apple, 0);
  PutFormat0(apple, {{7, 9, -3}});  // vertical
  EXPECT_EQ(AsTuples(ParseKernTable(apple)), (std::vector<T>{{7, 8, -3}}));
}

TEST(KernTable, DamagedTablesYieldWhatWasReadable) {
  std::vector<std::uint8_t> table;
  Put16(table, 0), Put16(table, 1);
  PutWindowsSubtable(table, 0x0001, {{1, 2, -10}, {3, 4, -20}});
  // The table shrinks from 30 bytes to 27. The first pair, bytes 18 to 23, stays whole, while the
  // second keeps 3 of its 6 bytes and must be dropped.
  table.resize(table.size() - 3);  // the second pair is cut
  EXPECT_EQ(ParseKernTable(table).size(), 1u);
  EXPECT_TRUE(ParseKernTable({}).empty());
  // Claims 65535 subtables and 65535 pairs, then ends right after the pair count. The parser must
  // stop at the real end of the data rather than trust the counts.
  const std::vector<std::uint8_t> lies = {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 1, 0xFF, 0xFF};
  EXPECT_TRUE(ParseKernTable(lies).empty());
}

}  // namespace
}  // namespace qm::platform
