// Small tests on UTF-16 text that look at ASCII only: case-blind prefixes and
// suffixes (schemes, extensions) and trimming of blanks and control codes.
#pragma once

#include <cstddef>
#include <string_view>

namespace qm {

// The letter in lower case when it is an ASCII capital, else unchanged.
constexpr char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Whether the text begins (ends) with the prefix (suffix), ASCII letters
// compared without case.
constexpr bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

constexpr bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The text without the spaces and control codes (up to U+0020) at either end.
constexpr std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

}  // namespace qm
