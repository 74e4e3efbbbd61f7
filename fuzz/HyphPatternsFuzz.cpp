// Feeds arbitrary bytes to the ".hyph" reader and hyphenates a few words
// with what it read: every point must lie inside the word, in ascending
// order.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "language/HyphenationData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::TPatternHyphData hyph(1033, bytes, u"ab-c||x-y-z||");
  std::vector<std::int32_t> points;
  for (std::u16string_view word : {u"hyphenation", u"a", u"abc", u"\u00e9t\u00e9s", u"..??"}) {
    hyph.GetHyphenPoints(word, points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (points[i] < 0 || points[i] > static_cast<std::int32_t>(word.size())) __builtin_trap();
      if (i > 0 && points[i] <= points[i - 1]) __builtin_trap();
    }
  }
  return 0;
}
