// The formatting markup of AutoCorrect replacements: "[b]bold[/b]",
// "[size=14]big", "[sup]©[/sup]", "[[" for a plain "[". Parsing gives the
// replacement's text and its formatted runs; unknown tags stay as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct TMarkupRun {
  std::u16string tag;    // lower case: "b", "size", "sup", ...
  std::u16string value;  // after "=", empty without one
  std::size_t start = 0;
  std::size_t length = 0;
  bool closed = false;
};

struct TParsedReplacement {
  std::u16string text;
  std::vector<TMarkupRun> runs;
};

TParsedReplacement ParseReplacementMarkup(std::u16string_view with);

// The character-format slot and value of a run whose value needs no font
// table or colour parser (bold, italic, strike-through, double strike,
// small and all capitals, super- and subscript, size in half-points,
// vertical offset); nothing for other tags and for values out of range.
std::optional<std::pair<int, std::int32_t>> SimpleMarkupFormat(const TMarkupRun& run);

}  // namespace qm
