// The formatting markup of AutoCorrect replacements.
#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "editing/AutocorrectMarkup.h"

namespace qm {
namespace {

// Writes the stripped text, then each run as tag=value@start+length, leaving out "=" for an empty
// value and adding "~" when no closing tag ended the run.
std::string Describe(const TParsedReplacement& parsed) {
  std::string text = Utf16ToUtf8(parsed.text);
  for (const TMarkupRun& run : parsed.runs) {
    text += " " + Utf16ToUtf8(run.tag) + (run.value.empty() ? "" : "=" + Utf16ToUtf8(run.value)) +
            "@" + std::to_string(run.start) + "+" + std::to_string(run.length) +
            (run.closed ? "" : "~");
  }
  return text;
}

TEST(AutocorrectMarkup, TagsBecomeRunsOverTheirText) {
  // Starts and lengths count in the stripped text: "a[b]bold" puts the run at 1, not 4. Tags come
  // out in lower case, runs may overlap, and touching runs of one tag stay separate. An unknown or
  // unfinished tag remains as text, while a stray closing tag of a known kind vanishes.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"plain", "plain"},
      {u"[sup]\u00A9[/sup]", "\u00A9 sup@0+1"},
      {u"a[b]bold[\\b] c", "abold c b@1+4"},
      {u"[[x]", "[x]"},
      {u"[size=14]big", "big size=14@0+3~"},
      {u"[B][i]x[/b]y[/i]", "xy b@0+1 i@0+2"},
      {u"[b]1[/b][b]2[/b]", "12 b@0+1 b@1+1"},
      {u"[unknown]x[/unknown]", "[unknown]x[/unknown]"},
      {u"[b", "[b"},
      {u"x[/b]", "x"},
  };
  for (const auto& [with, expected] : cases) {
    EXPECT_EQ(Describe(ParseReplacementMarkup(with)), expected) << Utf16ToUtf8(with);
  }
}

TEST(AutocorrectMarkup, SimpleFormatsAndTheirRanges) {
  using Format = std::optional<std::pair<int, std::int32_t>>;
  // A size is doubled to fit a whole number, so 10.5 gives 21. A fractional voffset is refused, as
  // are sizes 0 and 1001, and color yields no simple format at all.
  const std::pair<TMarkupRun, Format> cases[] = {
      {{u"sup", u"", 0, 1, true}, Format({17, 1})},
      {{u"sub", u"", 0, 1, true}, Format({17, 2})},
      {{u"size", u"10.5", 0, 1, true}, Format({1, 21})},
      {{u"size", u"0", 0, 1, true}, std::nullopt},
      {{u"size", u"1001", 0, 1, true}, std::nullopt},
      {{u"voffset", u"-1000", 0, 1, true}, Format({20, -1000})},
      {{u"voffset", u"1.5", 0, 1, true}, std::nullopt},
      {{u"color", u"red", 0, 1, true}, std::nullopt},
  };
  for (const auto& [run, expected] : cases) {
    EXPECT_EQ(SimpleMarkupFormat(run), expected)
        << Utf16ToUtf8(run.tag) << "=" << Utf16ToUtf8(run.value);
  }
}

}  // namespace
}  // namespace qm
