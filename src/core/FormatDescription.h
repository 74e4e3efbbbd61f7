// The plain-language description of a character and a paragraph format
// ("bold, left indent: 0.25\"") that the style panels and the Reveal
// Formatting panel show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/FormatTypes.h"

namespace qm {

enum TDescribeFlags : unsigned {
  kDescribeDefaultFont = 1u << 0,  // an undefined font or size is the document default
  kDescribeOffValues = 1u << 1,    // also "not strike", "not double strike", "no tab stops"
  kDescribeColorMarks = 1u << 2,   // colours preceded by 0x13, the value, 0x13 and a blank
  kDescribeFrench = 1u << 3,       // no-break spaces inside values and before ! : ?
};

// What a description needs of the rest of the program.
struct TDescribeContext {
  int unit = 1;  // the measurement unit of lengths
  std::string decimalSeparator = ".";
  std::function<std::string(std::int32_t fontReference)> fontName;
  std::function<std::string(std::uint32_t color)> colorName;
  // The kind of a linked list: 0 bulleted, 1 numbered, 2 outline (nine
  // levels). Empty: every list is an outline list.
  std::function<int(std::int32_t listReference)> listKind;
  std::string defaultFontName = "Arial";
  std::int32_t defaultFontSize = 20;  // half-points
};

// The parts of the defined attributes joined by the separator. Tab-stop
// tables are those of the shared tab manager, border sets the shared ones.
std::string DescribeFormat(const TFontFormat* charFormat, const TParFormat* parFormat,
                           std::string_view separator, unsigned flags,
                           const TDescribeContext& context);

}  // namespace qm
