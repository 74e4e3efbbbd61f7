// A page's content as a PDF reader runs it: every glyph stands where layout
// put it, in the run's font, size, colour and style, while the content sets
// no state that is already set and moves the text line only where a run
// leaves the line of the one before.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "output/pdf/PdfCanvas.h"
#include "output/pdf/PdfDocument.h"
#include "output/pdf/PdfFonts.h"
#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"
#include "support/FamilyFonts.h"

namespace qm {
namespace {

// What a reader shows for one glyph.
struct TShownGlyph {
  std::uint32_t glyph;
  double x, y, size, slant;
  std::string font;          // the resource name
  std::vector<double> fill;  // red, green, blue
  int render;
};

struct TStroke {
  std::vector<double> color;
  double width, dash;
};

// The content stream run as a reader runs it, for the operators the page
// canvas writes. Operators that set what is set already are counted, and so
// are moves of the text line that stay on the line.
class TContentReader {
 public:
  explicit TContentReader(std::map<std::string, const TPdfFont*> fonts)
      : fonts_(std::move(fonts)) {}

  std::vector<TShownGlyph> glyphs;
  std::vector<TStroke> strokes;
  std::vector<std::string> redundant;
  int saves = 0;

  void Run(const std::string& content) {
    at_ = 0;
    text_ = &content;
    while (Token()) {
    }
  }

 private:
  struct TState {
    std::vector<double> fill = {0, 0, 0}, stroke = {0, 0, 0};
    std::string font;
    double lineWidth = 1, dash = 0, size = 0, scale = 100, leading = 0;
    int render = 0;
  };

  bool Token() {
    const std::string& s = *text_;
    while (at_ < s.size() && std::isspace(static_cast<unsigned char>(s[at_]))) ++at_;
    if (at_ >= s.size()) return false;
    const char c = s[at_];
    if (c == '(') {
      strings_.push_back(LiteralString());
    } else if (c == '[') {
      ++at_;
      array_.clear();
      inArray_ = true;
    } else if (c == ']') {
      ++at_;
      inArray_ = false;
    } else if (c == '/') {
      const std::size_t end = s.find_first_of(" \n[(</", at_ + 1);
      names_.push_back(s.substr(at_, end - at_));
      at_ = end;
    } else if (c == '<' && s.compare(at_, 2, "<<") == 0) {
      at_ = s.find(">>BDC", at_) + 5;  // a marked span's properties and operator
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      const std::size_t end = s.find_first_of(" \n[(]/", at_);
      const double value = std::stod(s.substr(at_, end - at_));
      at_ = end;
      if (inArray_) {
        array_.push_back({value, {}});
      } else {
        operands_.push_back(value);
      }
    } else {
      const std::size_t end = s.find_first_of(" \n[(</", at_);
      Operator(s.substr(at_, end - at_));
      at_ = end;
      operands_.clear();
      names_.clear();
      strings_.clear();
    }
    if (inArray_ && !strings_.empty()) {
      array_.push_back({0, strings_.back()});
      strings_.clear();
    }
    return true;
  }

  std::string LiteralString() {
    const std::string& s = *text_;
    std::string bytes;
    for (++at_; s[at_] != ')'; ++at_) {
      if (s[at_] == '\\') {
        const char next = s[++at_];
        bytes += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
      } else {
        EXPECT_NE(s[at_], '\r') << "a bare carriage return reads as a line feed";
        bytes += s[at_];
      }
    }
    ++at_;
    return bytes;
  }

  template <typename T>
  void Set(T& value, const T& wanted, const std::string& op) {
    if (value == wanted) redundant.push_back(op);
    value = wanted;
  }

  void MoveLine(double x, double y, const std::string& op) {
    if (std::fabs(y - lineY_) < 1e-9 && slantSet_ == slant_)
      redundant.push_back(op + " on its line");
    lineX_ = x;
    lineY_ = y;
    penX_ = x;
  }

  void Show(const std::string& bytes) {
    ASSERT_EQ(bytes.size() % 2, 0u);
    const TPdfFont* font = fonts_.at(state_.font);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      const std::uint32_t glyph =
          static_cast<std::uint8_t>(bytes[i]) << 8 | static_cast<std::uint8_t>(bytes[i + 1]);
      glyphs.push_back(
          {glyph, penX_, lineY_, state_.size, slant_, state_.font, state_.fill, state_.render});
      penX_ += font->GlyphWidth(glyph) / 1000.0 * state_.size * state_.scale / 100;
    }
  }

  void Operator(const std::string& op) {
    const auto number = [&](std::size_t i) { return operands_.at(i); };
    const auto color = [&] {
      return operands_.size() == 1 ? std::vector<double>(3, operands_[0]) : operands_;
    };
    if (op == "BT") {
      lineX_ = lineY_ = penX_ = slant_ = 0;
      slantSet_ = 0;
    } else if (op == "Td" || op == "TD") {
      if (op == "TD") state_.leading = -number(1);
      MoveLine(lineX_ + number(0) + number(1) * slant_, lineY_ + number(1), op);
    } else if (op == "T*") {
      MoveLine(lineX_ - state_.leading * slant_, lineY_ - state_.leading, op);
    } else if (op == "Tm") {
      slantSet_ = number(2);
      MoveLine(number(4), number(5), op);
      slant_ = slantSet_;
    } else if (op == "Tf") {
      if (state_.font == names_.at(0) && state_.size == number(0)) redundant.push_back(op);
      state_.font = names_.at(0);
      state_.size = number(0);
    } else if (op == "Tz") {
      Set(state_.scale, number(0), op);
    } else if (op == "Tr") {
      Set(state_.render, static_cast<int>(number(0)), op);
    } else if (op == "rg" || op == "g") {
      Set(state_.fill, color(), op);
    } else if (op == "RG" || op == "G") {
      Set(state_.stroke, color(), op);
    } else if (op == "w") {
      Set(state_.lineWidth, number(0), op);
    } else if (op == "d") {
      Set(state_.dash, array_.empty() ? 0.0 : array_[0].number, op);
    } else if (op == "q") {
      ++saves;
      stack_.push_back(state_);
    } else if (op == "Q") {
      state_ = stack_.back();
      stack_.pop_back();
    } else if (op == "Tj") {
      Show(strings_.at(0));
    } else if (op == "TJ") {
      for (const auto& [move, bytes] : array_) {
        if (bytes.empty()) {
          penX_ -= move / 1000 * state_.size * state_.scale / 100;
        } else {
          Show(bytes);
        }
      }
    } else if (op == "S") {
      strings_.clear();
      strokes.push_back({state_.stroke, state_.lineWidth, state_.dash});
    }
  }

  struct TArrayItem {
    double number;
    std::string bytes;
  };
  std::map<std::string, const TPdfFont*> fonts_;
  const std::string* text_ = nullptr;
  std::size_t at_ = 0;
  std::vector<double> operands_;
  std::vector<std::string> names_, strings_;
  std::vector<TArrayItem> array_;
  bool inArray_ = false;
  TState state_;
  std::vector<TState> stack_;
  double lineX_ = 0, lineY_ = 0, penX_ = 0, slant_ = 0, slantSet_ = 0;
};

// A run of the glyphs from x on, each at its natural advance plus `extra`
// points more.
TGlyphRun GlyphRun(TSharedFont& font, TColor color, std::int32_t baseline, std::int32_t x,
                   const std::vector<std::uint32_t>& glyphs, std::int32_t extra = 0) {
  TGlyphRun run;
  run.font = &font;
  run.color = color;
  run.baseline = baseline;
  for (const std::uint32_t glyph : glyphs) {
    run.glyphs.push_back(glyph);
    run.x.push_back(x);
    run.chars.push_back(U'a' + static_cast<char32_t>(run.chars.size() % 26));
    x += font.Scaled().Horizontal(font.Scaled().Face().GlyphAdvance(glyph)) + extra;
  }
  return run;
}

// One page of runs, lines and clips drawn at 72 units an inch (a unit a
// point); pages of 600 x 800 points.
TEST(PdfPageContent, ReadersSeeEveryGlyphWhereLayoutPutItWithNoStateSetTwice) {
  FontManager();
  if (platform::FaceFor("DejaVu Sans", false, false)->FontData(0).empty() ||
      platform::FaceFor("DejaVu Math TeX Gyre", false, false)->FontData(0).empty()) {
    SKIP_WITHOUT_TOOL() << "DejaVu Sans and DejaVu Math TeX Gyre (fonts-dejavu) are not installed";
  }
  TSharedFont& regular = testing::FamilyFont(u"DejaVu Sans", -12);
  TSharedFont& bold = testing::FamilyFont(u"DejaVu Sans", -12, true);
  TSharedFont& large = testing::FamilyFont(u"DejaVu Sans", -20);
  // One face only: bold is stroked and italic slanted.
  TSharedFont& fakedBold = testing::FamilyFont(u"DejaVu Math TeX Gyre", -12, true);
  TSharedFont& fakedItalic = testing::FamilyFont(u"DejaVu Math TeX Gyre", -12, false, true);
  // Glyph ids whose bytes are parentheses, a backslash, carriage returns
  // and a line feed in a literal string.
  const std::vector<std::uint32_t> awkward = {0x0D28, 0x0A5C, 0x0029, 0x0D0D};
  const std::vector<std::uint32_t> word = {40, 72, 79, 79, 82};

  TPdfDocument pdf({});
  TPdfFonts fonts(pdf);
  TPdfImages images(pdf);
  TPdfCanvas canvas(fonts, images, 600, 800, 72, 800);
  std::vector<TGlyphRun> runs = {
      GlyphRun(regular, 0, 100, 72, word),
      GlyphRun(bold, 0, 100, 110, word),              // the same line, another face
      GlyphRun(regular, 0, 100, 160, word, 1),        // spaced out: moves within the line
      GlyphRun(regular, 0x0000FF, 100, 220, word),    // red
      GlyphRun(regular, 0, 114, 72, awkward),         // the next line
      GlyphRun(regular, 0, 128, 72, word),            // and the next, as far below
      GlyphRun(large, 0x808080, 128, 200, word),      // grey, larger, on that line
      GlyphRun(regular, 0, 124, 300, word),           // raised
      GlyphRun(fakedItalic, 0, 160, 90, word),        // slanted
      GlyphRun(fakedItalic, 0, 174, 90, word),        // slanted, the line below
      GlyphRun(fakedBold, 0x00FF00, 174, 150, word),  // stroked, green
      GlyphRun(regular, 0, 188, 72, word),            // upright again
  };
  for (std::size_t i = 0; i < 4; ++i) canvas.DrawGlyphs(runs[i]);
  canvas.DrawPolyline(std::vector<TBoxPoint>{{72, 102}, {200, 102}}, 0x0000FF, 1,
                      TPenStyle::kDotted);
  for (std::size_t i = 4; i < 8; ++i) canvas.DrawGlyphs(runs[i]);
  // A clip between runs: what its state set goes when it ends.
  canvas.SetClipRect({0, 150, 600, 200});
  for (std::size_t i = 8; i < 11; ++i) canvas.DrawGlyphs(runs[i]);
  canvas.SetClipRect(canvas.Extent());
  canvas.DrawGlyphs(runs[11]);
  canvas.DrawPolyline(std::vector<TBoxPoint>{{72, 190}, {200, 190}}, 0, 1, TPenStyle::kSolid);
  const std::string content = canvas.TakeContent();

  std::map<std::string, const TPdfFont*> byName;
  for (const auto* face : {&regular, &bold, &large, &fakedBold, &fakedItalic}) {
    const TPdfFont* font = fonts.FontFor(face->Scaled().SharedFace());
    const std::string resources = canvas.Resources();
    const std::string ref = " " + std::to_string(font->Object()) + " 0 R";
    const std::size_t at = resources.find(ref);
    ASSERT_NE(at, std::string::npos);
    byName[resources.substr(resources.rfind('/', at), at - resources.rfind('/', at))] = font;
  }
  TContentReader reader(byName);
  reader.Run(content);
  EXPECT_TRUE(reader.redundant.empty()) << ::testing::PrintToString(reader.redundant) << content;
  EXPECT_EQ(reader.saves, 1) << "only the clip saves the state\n" << content;

  std::size_t shown = 0;
  for (const TGlyphRun& run : runs) {
    const TPdfFont* font = fonts.FontFor(run.font->Scaled().SharedFace());
    const auto [fakeBold, fakeItalic] = FakedStyles(*run.font);
    for (std::size_t i = 0; i < run.glyphs.size(); ++i, ++shown) {
      ASSERT_LT(shown, reader.glyphs.size()) << content;
      const TShownGlyph& glyph = reader.glyphs[shown];
      SCOPED_TRACE("glyph " + std::to_string(i) + " of the run at " + std::to_string(run.x[0]) +
                   ", " + std::to_string(run.baseline));
      EXPECT_EQ(glyph.glyph, run.glyphs[i] & 0xFFFF);
      EXPECT_NEAR(glyph.x, run.x[i], 0.11);
      EXPECT_NEAR(glyph.y, 800 - run.baseline, 1e-6);
      EXPECT_NEAR(glyph.size, run.font->Scaled().EmPixels(), 1e-6);
      EXPECT_EQ(byName.at(glyph.font), font);
      EXPECT_EQ(glyph.slant != 0, fakeItalic);
      EXPECT_EQ(glyph.render, fakeBold ? 2 : 0);
      ASSERT_EQ(glyph.fill.size(), 3u);
      EXPECT_NEAR(glyph.fill[0], RedOf(run.color) / 255.0, 1e-4);
      EXPECT_NEAR(glyph.fill[1], GreenOf(run.color) / 255.0, 1e-4);
      EXPECT_NEAR(glyph.fill[2], BlueOf(run.color) / 255.0, 1e-4);
    }
  }
  EXPECT_EQ(shown, reader.glyphs.size());
  // The dotted underline's dash does not carry over into the solid line.
  ASSERT_EQ(reader.strokes.size(), 2u);
  EXPECT_GT(reader.strokes[0].dash, 0);
  EXPECT_EQ(reader.strokes[1].dash, 0);
  EXPECT_EQ(reader.strokes[1].color, std::vector<double>(3, 0.0));
}

TEST(PdfNumbers, AreWrittenWithTheFewestCharacters) {
  const std::pair<double, const char*> cases[] = {
      {72, "72"},       {612.15, "612.15"}, {0.5, ".5"},       {-0.25, "-.25"},
      {-13.8, "-13.8"}, {1e-12, "0"},       {-0.00001, "0"},   {0.00005, ".0001"},
      {100.0, "100"},   {-3, "-3"},         {0.1763, ".1763"}, {1.0 / 3, ".3333"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(PdfNumber(value), text) << value;
}

}  // namespace
}  // namespace qm
