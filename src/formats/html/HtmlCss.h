// The CSS of pasted HTML: declarations gathered in cascade order (element
// defaults, style sheet rules, attributes, the style attribute), lengths,
// and the character, paragraph and cell formats computed from them. The
// last declaration of a property wins; there are no specificity rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FormatTypes.h"
#include "core/Formats.h"

namespace qm {

struct THtmlNode;
struct THtmlPage;

enum TCssUnit : std::uint8_t {
  kCssPercent = 0,
  kCssCm,
  kCssEm,
  kCssIn,
  kCssMm,
  kCssPc,
  kCssPt,
  kCssPx,
  kCssRem,
  kCssOtherUnit = 255,
};

struct TCssLength {
  bool valid = false;
  std::uint8_t unit = kCssOtherUnit;
  double number = 0;
  std::int32_t twips = kUndefined;  // none for "%" and unknown units
};

// A length: the number, then its unit ("px" when none). em and rem are
// taken from the sizes in half-points. Twips are clamped to what the
// model's lengths hold.
TCssLength ParseCssLength(std::u16string_view text, std::int32_t sizeHalfPoints,
                          std::int32_t rootHalfPoints);
// Words split at blanks outside double quotes and parentheses; a quoted
// word loses its quotes.
std::vector<std::u16string> SplitCssValue(std::u16string_view value);

// What the cascade gives an element.
struct THtmlFormat {
  TFontFormat chars{};
  std::int32_t background = kAutoColor;
  std::int32_t ownColor = kUndefined;  // the element's own colour declaration
  std::int32_t width = kUndefined;     // twips; negative: per cent
  std::int32_t verticalAlignment = -1;
  std::array<TBorder, 4> borders{};        // left, top, right, bottom; style kUndefined: none given
  std::array<std::int32_t, 4> paddings{};  // left, top, right, bottom
};

class THtmlCss {
 public:
  explicit THtmlCss(const THtmlPage& page) : page_(page) {}

  // Property names in lower case with their values.
  std::vector<std::pair<std::u16string, std::u16string>> declarations;
  std::vector<std::u16string> quotes;
  std::int32_t rootSize = 24;  // half-points

  // Appends the property when it is one the reader knows.
  void Add(std::u16string_view property, std::u16string_view value);
  void ParseDeclarations(std::u16string_view text);
  void AddElementDefaults(const THtmlNode& node, bool structureIgnored, bool outermostLink);
  // The declarations of the style sheet rules whose selector matches.
  void ApplyRules(const THtmlNode& node);

  // The character format and the cell settings from the parent's format and
  // the element's own declarations (those from `own` on).
  THtmlFormat Compute(const THtmlNode& node, std::size_t own, const TFontFormat& parent,
                      std::uint32_t cellShading) const;
  // The paragraph settings of a block that began a paragraph.
  void ApplyParagraph(const THtmlNode& node, std::size_t own, THtmlFormat& format, TParFormat& par,
                      std::int32_t availableWidth) const;
  // The element's own last declaration of the property as a length.
  TCssLength OwnLength(std::size_t own, std::u16string_view property,
                       const TFontFormat& format) const;

 private:
  bool Matches(std::string_view selector, const THtmlNode& node) const;
  void ApplyFont(std::u16string_view property, std::u16string_view value, const TFontFormat& parent,
                 TFontFormat& chars, std::int64_t& size) const;

  const THtmlPage& page_;
};

}  // namespace qm
