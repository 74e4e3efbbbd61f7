/*
 * Converts list items to and from the bytes of a file. Loading decodes the bytes and cuts them
 * into lines in file order; tidying is a separate call that sorts and filters them, and saving
 * joins the items as they stand.
 */
#include "core/StringListFile.h"

#include <algorithm>

#include "core/settings/Settings.h"
#include "core/text/CharClasses.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"

namespace qm {

// The second comparison makes the order strict for items that differ only in case: "Apple" and
// "apple" have equal capitals, so code units decide and "Apple" comes first.
bool StringListLess(std::u16string_view a, std::u16string_view b) {
  const std::u16string upperA = UpperCaseText(a);
  const std::u16string upperB = UpperCaseText(b);
  if (upperA != upperB) return upperA < upperB;
  return a < b;
}

void SortStringList(std::vector<std::u16string>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const std::u16string& a, const std::u16string& b) {
                     return StringListLess(a, b);
                   });
}

std::vector<std::u16string> StringListLines(std::string_view bytes) {
  const std::u16string text = Utf8ToUtf16(FileTextAsUtf8(bytes));
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) {
      // A last line without its break still counts; a break at the very end
      // starts no line.
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // Steps over the LF of a CR LF pair, which would otherwise yield an extra empty line: "a", CR
    // LF, CR LF, "b" gives "a", an empty line and "b".
    if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
  }
  return lines;
}

std::string StringListFileBytes(const std::vector<std::u16string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Utf16ToUtf8(items[i]);
  }
  return Utf8FileBytes(text);
}

void TidyLoadedStringList(std::vector<std::u16string>& lines, const TStringListCheck& accept) {
  SortStringList(lines);
  std::vector<std::u16string> kept;
  kept.reserve(lines.size());
  for (std::u16string& line : lines) {
    if (line.empty() || (accept && !accept(line))) continue;
    // One look at the last kept item is enough because sorting has put equal lines side by side.
    // The comparison is exact, so "Apple" and "apple" both stay.
    if (!kept.empty() && kept.back() == line) continue;
    kept.push_back(std::move(line));
  }
  lines = std::move(kept);
}

std::optional<platform::TFileError> ReadStringListFile(const std::string& path,
                                                       std::vector<std::u16string>& lines) {
  std::string bytes;
  // The bytes go into a local string first, so a failed read returns before `lines` is touched.
  if (auto error = platform::ReadWholeFile(path, limits::kMaxStringListFileBytes, bytes)) {
    return error;
  }
  lines = StringListLines(bytes);
  return std::nullopt;
}

std::optional<platform::TFileError> WriteStringListFile(const std::string& path,
                                                        const std::vector<std::u16string>& items) {
  return platform::WriteFileAtomically(path, StringListFileBytes(items));
}

}  // namespace qm
