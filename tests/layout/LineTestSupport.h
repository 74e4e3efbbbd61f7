// Shared by the line tests: a test face with fixed advances and a few
// kerning pairs, registered with the font layer so that breaking does not
// depend on the installed fonts, and a fixture that lays paragraphs out with
// the real line breaker.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutUnits.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "layout/LineLayout.h"
#include "platform/fonts/FontFaces.h"
#include "support/FreshProgramState.h"

namespace qm::linetest {

inline constexpr char kTestFamily[] = "Quilmere Test Fixed";

// Em 1000: most characters 500 wide, spaces and narrow letters 250, "M" and
// "W" 750, the hyphen 300, CJK 1000; ascent 800, descent 200, no line gap.
// At 12 points and 96 dpi the em is 16 pixels (256 layout units), so a
// common character is 8 pixels (120 twips) and a space 4 pixels.
// Appends one unit of marked-up test text: "\t" a tab, "/" a manual line
// break, "|" a page break, "~" a nonbreaking hyphen, "_" a nonbreaking
// space, "^" an optional hyphen; any other unit is text.
inline void AppendMarked(TPar& par, char16_t unit) {
  switch (unit) {
    case u'\t':
      par.AppendTag(kTagSpecialChar, kSpecialTab);
      break;
    case u'/':
      par.AppendTag(kTagSpecialChar, kSpecialLineBreak);
      break;
    case u'|':
      par.AppendTag(kTagSpecialChar, kSpecialPageBreak);
      break;
    case u'~':
      par.AppendTag(kTagSpecialChar, kSpecialNoBreakHyphen);
      break;
    case u'_':
      par.AppendTag(kTagSpecialChar, kSpecialNoBreakSpace);
      break;
    case u'^':
      par.AppendTag(kTagSpecialChar, kSpecialOptionalHyphen);
      break;
    default:
      par.AppendText(std::u16string(1, unit));
  }
}

class TTestFixedFace final : public platform::IFontFace {
 public:
  TTestFixedFace() {
    metrics_.unitsPerEm = 1000;
    metrics_.ascender = metrics_.winAscent = 800;
    metrics_.descender = -200;
    metrics_.winDescent = 200;
    metrics_.avgCharWidth = 500;
  }
  const std::string& FamilyName() const override { return family_; }
  const platform::TFaceMetrics& Metrics() const override { return metrics_; }
  std::uint32_t GlyphIndex(char32_t c) const override {
    return c == 0 ? 0 : static_cast<std::uint32_t>(c);
  }
  std::int32_t GlyphAdvance(std::uint32_t glyph) const override {
    if (glyph >= 0x2E80 && glyph <= 0xFFFF && IsCJKChar(static_cast<char16_t>(glyph))) return 1000;
    switch (glyph) {
      case ' ':
      case 'i':
      case 'l':
      case '.':
      case ',':
        return 250;
      case 'M':
      case 'W':
        return 750;
      case '-':
        return 300;
      default:
        return 500;
    }
  }
  std::vector<platform::TKernPair> KerningPairs() const override {
    return {{u'A', u'V', -100}, {u'T', u'o', -80}, {u'V', u'A', -100}};
  }
  std::vector<std::uint8_t> FontData(std::uint32_t) const override { return {}; }

 private:
  std::string family_ = kTestFamily;
  platform::TFaceMetrics metrics_;
};

// Layout units (1/16 pixel at 96 dpi, 100 %) of test-face design units at
// 12 points, rounded as the font layer rounds.
constexpr std::int32_t Units(std::int32_t designUnits) {
  return (designUnits * 256 + (designUnits >= 0 ? 500 : -500)) / 1000;
}

class LineBreakingTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  TDoc doc;
  ILineBreaker* previousBreaker = nullptr;
  TFontFormat previousDefault{};

  void SetUp() override {
    platform::RegisterFace(kTestFamily, std::make_shared<TTestFixedFace>());
    FontManager();
    SetDefaultCharFormatWithFont(previousDefault);
    const TRegFont& font = FindOrAddFont(u"Quilmere Test Fixed");
    SetDefaultFontAndLanguage(font.ref, 1033);
    previousBreaker = SetLineBreaker(&TheLineBreaker());
  }

  void TearDown() override {
    SetLineBreaker(previousBreaker);
    SetDefaultFontAndLanguage(previousDefault[kCharFont], previousDefault[kCharLanguage]);
  }

  // Text with markup: "\t" a tab, "/" a manual line break, "|" a page break,
  // "~" a nonbreaking hyphen, "_" a nonbreaking space, "^" an optional
  // hyphen; the paragraph mark at the end unless `withMark` is false.
  TPar& Par(std::u16string_view text, bool withMark = true) {
    TPar& par = doc.AppendPar();
    for (char16_t unit : text) AppendMarked(par, unit);
    if (withMark) par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.ResolveFormats();
    return par;
  }

  // Lays the paragraph out in the width (twips) and returns its lines'
  // texts joined by "|": "#" the paragraph mark, "/" a line break, "P" a
  // page break, "~" "_" "^" the special hyphens and space, ">" a tab.
  std::string Break(TPar& par, std::int32_t width) {
    par.Layout(0, width, nullptr);
    return LineTexts(par);
  }

  static std::string LineTexts(const TPar& par) {
    const TParText text = par.GetText();
    std::string out;
    for (const TLine* line : par.lines) {
      if (!out.empty()) out += '|';
      for (std::int32_t i = line->firstChar; i < line->firstChar + line->charCount; ++i) {
        out += Shown(text[i]);
      }
    }
    return out;
  }

  static std::string Shown(char16_t unit) {
    switch (unit) {
      case kSpecialParMark:
        return "#";
      case kSpecialLineBreak:
        return "/";
      case kSpecialPageBreak:
        return "P";
      case kSpecialNoBreakHyphen:
        return "~";
      case kSpecialNoBreakSpace:
        return "_";
      case kSpecialOptionalHyphen:
        return "^";
      case kSpecialTab:
        return ">";
      default:
        return unit < 0x80 ? std::string(1, char(unit)) : std::string("?");
    }
  }

  static const std::vector<std::int32_t>& Positions(const TLine& line) {
    return LineLayoutOf(line).positions;
  }

  static std::int32_t TabTable(std::initializer_list<TTabStop> stops) {
    TTabTable table;
    for (const TTabStop& stop : stops)
      TabListAddStop(table, stop.position, stop.alignment, stop.leader);
    TabListSort(table);
    return SharedTabManager().Share(table);
  }
};

}  // namespace qm::linetest
