// Parsing the formatting markup of AutoCorrect replacements.
#include "editing/AutocorrectMarkup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace qm {
namespace {

// Turns replacement text with bracketed tags into plain text plus a list of runs, and maps the
// simple runs to character-format slots. The parser goes once from left to right, and a run's
// start and length count characters of the text produced so far, not of the markup. Brackets whose
// lower-cased name is missing from this list stay literal text. SimpleMarkupFormat then judges one
// run at a time, so an unusable value is rejected there and not while parsing.
constexpr std::u16string_view kTags[] = {
    u"font",      u"size",    u"b",     u"i",         u"s",   u"s2",  u"u",      u"ucolor",
    u"smallcaps", u"allcaps", u"color", u"highlight", u"sup", u"sub", u"voffset"};

std::u16string Lower(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return lower;
}

bool IsKnownTag(std::u16string_view tag) {
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

std::optional<double> Number(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  double value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // The number has to fill the whole value, so "12pt" or a trailing blank gives nothing.
  if (ascii.empty() || error != std::errc() || end != ascii.data() + ascii.size())
    return std::nullopt;
  return value;
}

}  // namespace

TParsedReplacement ParseReplacementMarkup(std::u16string_view with) {
  TParsedReplacement parsed;
  std::size_t i = 0;
  while (i < with.size()) {
    if (with[i] != u'[') {
      parsed.text.push_back(with[i++]);
      continue;
    }
    if (i + 1 < with.size() && with[i + 1] == u'[') {
      parsed.text.push_back(u'[');
      i += 2;
      continue;
    }
    const std::size_t close = with.find(u']', i + 1);
    if (close == std::u16string_view::npos) {
      parsed.text.push_back(with[i++]);
      continue;
    }
    std::u16string_view inside = with.substr(i + 1, close - i - 1);
    const bool closing = !inside.empty() && (inside[0] == u'/' || inside[0] == u'\\');
    if (closing) inside.remove_prefix(1);
    const std::size_t equals = closing ? std::u16string_view::npos : inside.find(u'=');
    const std::u16string tag = Lower(inside.substr(0, equals));
    if (!IsKnownTag(tag)) {
      // Just the bracket is emitted and the scan resumes right behind it, so in "[x[b]" the "[b]"
      // still counts as a tag.
      parsed.text.push_back(with[i++]);
      continue;
    }
    if (closing) {
      // The newest open run of the tag is closed first, and runs may overlap: "[b]x[i]y[/b]z[/i]"
      // gives b at 0 with length 2 and i at 1 with length 2. A closing tag without an open run
      // vanishes from the text.
      for (auto run = parsed.runs.rbegin(); run != parsed.runs.rend(); ++run) {
        if (run->tag == tag && !run->closed) {
          run->closed = true;
          run->length = parsed.text.size() - run->start;
          break;
        }
      }
    } else {
      TMarkupRun run;
      run.tag = tag;
      if (equals != std::u16string_view::npos)
        run.value = std::u16string(inside.substr(equals + 1));
      run.start = parsed.text.size();
      parsed.runs.push_back(std::move(run));
    }
    i = close + 1;
  }
  // Runs left open reach to the end of the text, so "[size=14]big" gets length 3.
  for (TMarkupRun& run : parsed.runs) {
    if (!run.closed) run.length = parsed.text.size() - run.start;
  }
  return parsed;
}

std::optional<std::pair<int, std::int32_t>> SimpleMarkupFormat(const TMarkupRun& run) {
  struct TFlagTag {
    std::u16string_view tag;
    int slot;
    std::int32_t value;
  };
  // The tags sup and sub share slot 17 and differ by value.
  static constexpr TFlagTag kFlags[] = {{u"b", 2, 1},    {u"i", 3, 1},         {u"s", 4, 1},
                                        {u"s2", 5, 1},   {u"smallcaps", 9, 1}, {u"allcaps", 10, 1},
                                        {u"sup", 17, 1}, {u"sub", 17, 2}};
  for (const TFlagTag& flag : kFlags) {
    if (run.tag == flag.tag) return std::pair{flag.slot, flag.value};
  }
  if (run.tag == u"size") {
    const std::optional<double> points = Number(run.value);
    if (!points || *points < 1 || *points > 1000) return std::nullopt;
    // Half-points, rounded to the nearest: 10.5 becomes 21.
    return std::pair{1, static_cast<std::int32_t>(std::lround(*points * 2))};
  }
  if (run.tag == u"voffset") {
    const std::optional<double> offset = Number(run.value);
    if (!offset || *offset != std::floor(*offset) || *offset < -1000 || *offset > 1000) {
      return std::nullopt;
    }
    return std::pair{20, static_cast<std::int32_t>(*offset)};
  }
  return std::nullopt;
}

}  // namespace qm
