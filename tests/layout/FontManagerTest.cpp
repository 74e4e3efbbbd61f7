// The shared font manager: the registry's names and suffixes, the font
// lists and the name check, shared fonts and their metrics and width cache,
// kerning tables, trimming and a change of the installed fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/FontFaces.h"
#include "platform/fonts/FontMatch.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Em 1000 with a cell of 1250 (internal leading a fifth of the em) and a line gap.
class TLeadingFace final : public platform::IFontFace {
 public:
  // The cell is winAscent plus winDescent, 1250 units, so 250 lie beyond the em. The hhea figures
  // (800, 200 and a gap of 100) differ from it on purpose: at an em of 16 the two give different
  // ascents, which the metrics test tells apart.
  TLeadingFace() {
    metrics_.unitsPerEm = 1000;
    metrics_.ascender = 800;
    metrics_.descender = -200;
    metrics_.lineGap = 100;
    metrics_.winAscent = 1000;
    metrics_.winDescent = 250;
    metrics_.avgCharWidth = 400;
  }
  const std::string& FamilyName() const override { return family_; }
  const platform::TFaceMetrics& Metrics() const override { return metrics_; }
  // The glyph index is the code point itself, so the limit of 0x100 in GlyphAdvance splits
  // characters: "a" advances 600 units and U+4E00 advances 900.
  std::uint32_t GlyphIndex(char32_t c) const override { return static_cast<std::uint32_t>(c); }
  std::int32_t GlyphAdvance(std::uint32_t glyph) const override {
    return glyph < 0x100 ? 600 : 900;
  }
  // Amounts are in design units of the 1000 em. A height of -100 turns -120 into -12 and -150 into
  // -15.
  std::vector<platform::TKernPair> KerningPairs() const override {
    return {{u'A', u'V', -120}, {u'L', u'T', -150}};
  }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string family_ = "Leading Test Face";
  platform::TFaceMetrics metrics_;
};

// Gives each test its own manager and a format that names the test face. The font registry
// outlives the manager, so names added by one test are still registered in the next.
class FontManagerTest : public ::testing::Test {
 protected:
  // Holds the process-wide default from before the manager was built, since building one changes
  // the default font.
  TFontFormat previousDefault{};
  std::unique_ptr<TFontManager> manager;
  TFontFormat format{};

  // The order matters: the old default is read before the manager replaces it, and the face is
  // registered before the manager is built. The format is filled last, from the new default, and
  // then pointed at the test face.
  void SetUp() override {
    SetDefaultCharFormatWithFont(previousDefault);
    platform::RegisterFace("Leading Test Face", std::make_shared<TLeadingFace>());
    manager = std::make_unique<TFontManager>(TFontManagerSetup{});
    SetDefaultCharFormatWithFont(format);
    format[kCharFont] = FindOrAddFont(u"Leading Test Face").ref;
  }
  // The manager goes first, then the default font and language return to what they were, so later
  // tests don't inherit this manager's choice.
  void TearDown() override {
    manager.reset();
    SetDefaultFontAndLanguage(previousDefault[kCharFont], previousDefault[kCharLanguage]);
  }
};

TEST_F(FontManagerTest, NamesWithCharacterSetSuffixesFindTheirFont) {
  TRegFont& arial = manager->Arial();
  // Addresses are compared, not names: a suffixed or differently cased name must yield the very
  // entry of Arial and add no second one.
  EXPECT_EQ(&FindOrAddFont(u"Arial Baltic"), &arial);
  EXPECT_EQ(&FindOrAddFont(u"arial CYR"), &arial);
  EXPECT_EQ(&FindOrAddFont(u"ARIAL"), &arial);
  // "Rounded" is no character set suffix, so the name gets an entry of its own, and the character
  // set passed in makes that entry a symbol font.
  TRegFont& other = FindOrAddFont(u"Arial Rounded", kSymbolCharset);
  EXPECT_NE(&other, &arial);
  EXPECT_EQ(other.name, u"Arial Rounded");
  EXPECT_TRUE(other.symbol);
  // No font is registered here under the name without "CE", so the name is kept whole.
  EXPECT_EQ(FindOrAddFont(u"Unknown Family CE").name, u"Unknown Family CE");
  // The default character format takes "Times New Roman".
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  EXPECT_EQ(defaults[kCharFont], manager->TimesNewRoman().ref);
}

// The manager registers them with the default set, as documents may name
// them with any set; where they are not installed they are symbol fonts all
// the same (an installed one is what the enumeration found).
TEST_F(FontManagerTest, FixedSymbolFontsAreSymbolFontsWhateverTheCallerNames) {
  for (TRegFont* font : {&manager->Symbol(), &manager->Wingdings()}) {
    if (font->installed) continue;
    EXPECT_TRUE(font->symbol) << Utf16ToUtf8(font->name);
    EXPECT_EQ(font->charset, kSymbolCharset) << Utf16ToUtf8(font->name);
  }
  // An entry that exists wins over the character set passed in: asking with kAnsiCharset finds
  // Wingdings and makes no ANSI twin.
  EXPECT_EQ(&FindOrAddFont(u"WINGDINGS", kAnsiCharset), &manager->Wingdings());
}

TEST_F(FontManagerTest, EnumerationMarksInstalledAndDrawableFonts) {
  const TRegFont* sans = FindRegisteredFont(u"DejaVu Sans");
  ASSERT_NE(sans, nullptr);
  EXPECT_TRUE(sans->installed);
  EXPECT_TRUE(sans->available);
  EXPECT_EQ(sans->charset, kAnsiCharset);
  EXPECT_TRUE(FindRegisteredFont(u"DejaVu Sans Mono")->pitchAndFamily & kFixedPitch);
  // A full face name with its style counts as well as a bare family name.
  EXPECT_TRUE(manager->IsFaceName(u"DejaVu Sans Bold"));
  // The two flags part here: installed means the family itself is present, available that
  // something can draw it. Liberation Sans stands in for Arial, so Arial is available without
  // being installed.
  if (platform::IsFamilyInstalled("Liberation Sans")) {
    EXPECT_FALSE(manager->Arial().installed);
    EXPECT_TRUE(manager->Arial().available) << "a metric-compatible font draws it";
  }
  // Adding a name registers it even when nothing can draw it; both flags then stay false.
  const TRegFont& missing = FindOrAddFont(u"No Such Font For Manager Tests");
  EXPECT_FALSE(missing.installed);
  EXPECT_FALSE(missing.available);
}

TEST_F(FontManagerTest, FontListsPutFavouritesFirstOrAlone) {
  // The middle name has no registry entry and must drop out without leaving a gap. Serif stands
  // before Sans to show that the favourites keep their given order rather than an alphabetical
  // one.
  manager->favoriteFonts = {u"DejaVu Serif", u"Not Registered Anywhere", u"DejaVu Sans"};
  std::vector<TRegFont*> names = manager->GetFontNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0]->name, u"DejaVu Serif");
  EXPECT_EQ(names[1]->name, u"DejaVu Sans");
  // A favourite is moved to the front, not copied there, so it must not turn up again among the
  // remaining names.
  EXPECT_EQ(std::count(names.begin(), names.end(), FindRegisteredFont(u"DejaVu Sans")), 1);
  for (std::size_t i = 2; i < names.size(); ++i) EXPECT_TRUE(names[i]->installed);
  manager->useFavoritesOnly = true;
  names = manager->GetFontNames();
  // Three favourites are set but two are registered, so two remain.
  ASSERT_EQ(names.size(), 2u);
}

// Counts the calls CheckFontName makes on the input field, to tell a refused empty name (value
// required) from a declined unknown one (focus goes back).
class TRecordingField final : public IFontNameField {
 public:
  int focused = 0, required = 0;
  void Focus() override { ++focused; }
  void ShowValueRequired() override { ++required; }
};

TEST_F(FontManagerTest, CheckFontNameAsksBeforeTakingAnUnknownName) {
  TRecordingField field;
  std::vector<std::string> asked;
  int answer = kResultNo;
  // The answer is captured by reference, so changing the variable later changes the reply to the
  // next question.
  manager->askUseUnavailableFont = [&](const std::string& text) {
    asked.push_back(text);
    return answer;
  };
  // An undefined reference with an empty name is accepted as it is: nothing is asked and the
  // reference stays undefined.
  TFontRef reference = kUndefined;
  EXPECT_TRUE(manager->CheckFontName(reference, u"", &field));
  EXPECT_EQ(reference, kUndefined);
  EXPECT_TRUE(asked.empty());

  // With a definite font the same empty name is refused, and the field is told that a value is
  // required.
  reference = manager->Arial().ref;
  EXPECT_FALSE(manager->CheckFontName(reference, u"", &field));
  EXPECT_EQ(field.required, 1);

  // Registered names stay for the run, so each run asks about a new one.
  static int run = 0;
  const std::string name = "Quite Unknown Face " + std::to_string(++run);
  const std::u16string name16 = Utf8ToUtf16(name);
  EXPECT_FALSE(manager->CheckFontName(reference, name16, &field));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "The \"" + name + "\" font is unavailable on this system. Use this font anyway?");
  EXPECT_EQ(field.focused, 1);
  // Declining must leave no trace in the registry; otherwise the second try would find the name
  // and skip the question.
  EXPECT_EQ(FindRegisteredFont(name16), nullptr);
  answer = kResultYes;
  EXPECT_TRUE(manager->CheckFontName(reference, name16, &field));
  EXPECT_EQ(reference, FindRegisteredFont(name16)->ref);
  // A registered name is matched without regard to case and needs no question, so no field is
  // needed either. The count of two below covers just the two tries with the unknown name.
  EXPECT_TRUE(manager->CheckFontName(reference, u"dejavu sans", nullptr));
  EXPECT_EQ(reference, FindRegisteredFont(u"DejaVu Sans")->ref);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(FontManagerTest, SharedFontsAreSharedByKeyAndCountTheirUse) {
  TSharedFont& first = manager->GetSharedFont(format, -16);
  TFontFormat sameKey = format;
  sameKey[kCharColor] = 0xFF;   // not part of the key
  sameKey[kCharUnderline] = 1;  // nor this
  TSharedFont& second = manager->GetSharedFont(sameKey, -16);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.useCount, 2);
  // The shared font's format carries the height that was asked for, not the size in the caller's
  // format.
  EXPECT_EQ(first.format[kCharSize], -16);
  TFontFormat bold = format;
  bold[kCharBold] = 1;
  EXPECT_NE(&manager->GetSharedFont(bold, -16), &first);
  EXPECT_NE(&manager->GetSharedFont(format, -17), &first);
  // Asking again for an existing key makes that font current, though the one for -17 was made
  // later. Three keys were used in all: plain, bold and -17.
  EXPECT_EQ(&manager->GetSharedFont(format, -16), &first);
  EXPECT_EQ(manager->CurrentSharedFont(), &first);
  EXPECT_EQ(manager->SharedFontCount(), 3u);
}

TEST_F(FontManagerTest, SharedFontMetricsShareTheLineGapAndMeasureEmSpaces) {
  // An em of 16: the cell is 20 high (internal leading 4).
  TSharedFont& font = manager->GetSharedFont(format, -16);
  EXPECT_EQ(font.metrics.height, 20);
  EXPECT_EQ(font.metrics.internalLeading, 4);
  // hhea 12.8 + 0.8 of the 1.6 gap (rounded: 13 + 1), descent 3 + 1.
  EXPECT_EQ(font.Ascent(), 14);
  EXPECT_EQ(font.Descent(), 4);
  // The shift is the line's ascent less the cell's: winAscent is 1000 units, 16 pixels here,
  // against 14.
  EXPECT_EQ(font.ascentShift, 14 - 16);
  // These spaces are fractions of the em (a half, a quarter, the whole), not advances of the face,
  // which would give 900 units, or 14 pixels, for each.
  EXPECT_EQ(font.CharWidth(0x2002), 8);
  EXPECT_EQ(font.CharWidth(0x2005), 4);
  EXPECT_EQ(font.CharWidth(0x2003), 16);
  EXPECT_EQ(font.CharWidth(u'a'), 10);    // 9.6
  EXPECT_EQ(font.CharWidth(0x4E00), 14);  // 14.4, kept in the sorted list
  EXPECT_EQ(font.CharWidth(0x4E00), 14);
  // A positive height is the cell: 20 gives the same em.
  EXPECT_EQ(manager->GetSharedFont(format, 20).CharWidth(0x2003), 16);
  // Twice the width stretches every advance.
  TFontFormat wide = format;
  wide[kCharScale] = 200;
  // (The average width 6.4 is 6 pixels; stretched to 12, "a" is 600 / 400 of it.)
  EXPECT_EQ(manager->GetSharedFont(wide, -16).CharWidth(u'a'), 18);
}

TEST_F(FontManagerTest, KerningTablesAreReadPerKeyAndLookedUpByPair) {
  const TKerningPairs& pairs = manager->GetKerningPairs(format, -100);
  EXPECT_EQ(KerningAmount(&pairs, u'A', u'V'), -12);
  EXPECT_EQ(KerningAmount(&pairs, u'L', u'T'), -15);
  // The order of the pair counts: A before V is kerned, V before A has no entry and gives 0.
  EXPECT_EQ(KerningAmount(&pairs, u'V', u'A'), 0);
  EXPECT_EQ(KerningAmount(nullptr, u'A', u'V'), 0);
  EXPECT_EQ(&manager->GetKerningPairs(format, -100), &pairs);
  // A new height builds another table and makes it current, so the amount read below is -120 at an
  // em of 50, which is -6.
  EXPECT_NE(&manager->GetKerningPairs(format, -50), &pairs);
  EXPECT_EQ(KerningAmount(manager->CurrentKerningPairs(), u'A', u'V'), -6);
}

TEST_F(FontManagerTest, TrimmingKeepsTheMostUsedFontsAndTheCurrentOne) {
  // Heights 1 to 10 are used five times and the other 130 three times, so the first ten rank
  // highest when fonts are dropped.
  for (int height = 1; height <= 140; ++height) {
    for (int use = 0; use < (height <= 10 ? 5 : 3); ++use) manager->GetSharedFont(format, -height);
  }
  TSharedFont& current = manager->GetSharedFont(format, -141);  // used least
  const std::uint32_t generation = manager->Generation();
  manager->TrimSharedFonts();
  // The current font is kept on top of the limit, although a single use would rank it last. The
  // reference taken before trimming therefore still holds.
  EXPECT_EQ(manager->SharedFontCount(), TFontManager::kSharedFontsKept + 1);
  EXPECT_EQ(manager->CurrentSharedFont(), &current);
  EXPECT_GT(manager->Generation(), generation);
  // The well-used ones are still there (asking again makes no new font).
  manager->GetSharedFont(format, -3);
  // Had height 3 been dropped, the call above would have made it anew and raised the count by one.
  EXPECT_EQ(manager->SharedFontCount(), TFontManager::kSharedFontsKept + 1);
}

TEST_F(FontManagerTest, OddSizesAndUnknownFontsStillMeasure) {
  EXPECT_GE(manager->GetSharedFont(format, 0).CharWidth(u'a'), 0);
  TFontFormat unknown = format;
  unknown[kCharFont] = FindOrAddFont(u"Nothing Like This Font").ref;
  EXPECT_GT(manager->GetSharedFont(unknown, -160).CharWidth(u'a'), 0);
  TFontFormat noFont = format;
  noFont[kCharFont] = 0;
  EXPECT_GT(manager->GetSharedFont(noFont, -160).CharWidth(u'a'), 0);
  // At this size the cell of 1250 units needs a product of about 1.25e11, beyond 32 bits; the
  // height must still come out positive.
  EXPECT_GT(manager->GetSharedFont(format, -100000000).metrics.height, 0);
}

TEST_F(FontManagerTest, AChangeOfInstalledFontsStartsAfresh) {
  manager->GetSharedFont(format, -16);
  manager->GetKerningPairs(format, -16);
  int notified = 0;
  manager->onFontsChanged = [&] { ++notified; };
  const std::uint32_t generation = manager->Generation();
  manager->FontsChanged();
  EXPECT_EQ(notified, 1);
  // Shared fonts and kerning tables are dropped together, and the current pointers become null, so
  // references taken before the call must not be used after it.
  EXPECT_EQ(manager->SharedFontCount(), 0u);
  EXPECT_EQ(manager->CurrentSharedFont(), nullptr);
  EXPECT_EQ(manager->CurrentKerningPairs(), nullptr);
  EXPECT_GT(manager->Generation(), generation);
  // The registry entries survive the change with their flags set, including that of the face
  // registered by the test.
  EXPECT_TRUE(FindRegisteredFont(u"DejaVu Sans")->installed);
  EXPECT_TRUE(FindRegisteredFont(u"Leading Test Face")->available);
}

TEST(FontManagerPrivateFonts, FontFilesOfTheFolderAreAddedForTheProcess) {
  const auto matches = platform::MatchFontFiles("DejaVu Sans", false, false, false);
  ASSERT_FALSE(matches.empty());
  testing::TTempFolder folder;
  // A real font under an upper-case extension shows that the extension is matched without regard
  // to case. The two files below fail in different ways: one has the extension but no font inside,
  // the other has neither.
  std::filesystem::copy_file(matches[0].path, folder / "Private.TTF");
  testing::WriteFileBytes(folder / "broken.ttf", "not a font");
  testing::WriteFileBytes(folder / "notes.txt", "not a font either");
  TFontFormat previous;
  // This test has no fixture, so it saves the defaults itself. The inner block ends the manager
  // before they are restored.
  SetDefaultCharFormatWithFont(previous);
  {
    TFontManager manager(TFontManagerSetup{folder.Path().string()});
    ASSERT_EQ(manager.PrivateFonts().size(), 1u);
    EXPECT_EQ(manager.PrivateFonts()[0], (folder / "Private.TTF").string());
  }
  SetDefaultFontAndLanguage(previous[kCharFont], previous[kCharLanguage]);
}

}  // namespace
}  // namespace qm
