// Importing the system's hyphenation and thesaurus files.
#include "language/LanguageDataImport.h"

#include <cstdint>
#include <vector>

namespace qm {
namespace {

// Converts hyphenation pattern files and thesaurus data into UTF-8 text that starts with a
// byte-order mark. Both conversions begin with SplitCharset, which consumes the charset line and
// tells whether the remainder needs converting; an unknown charset ends the work with no result. A
// thesaurus body is then converted whole, while a pattern file is cut into lines, filtered and put
// together again with its minima in front. The lines are views into the caller's bytes, so those
// must stay alive until the output has been built.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view TrimmedLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // Without a further newline the rest of the text is the last line. A newline at the very end
    // adds no empty line: "a\nb\n" gives two lines.
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void AppendLatin1AsUtf8(std::string_view bytes, std::string& out) {
  for (char byte : bytes) {
    const auto c = static_cast<std::uint8_t>(byte);
    if (c < 0x80) {
      out.push_back(byte);
    } else {
      // Bytes from 0x80 up become two: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// Splits off the charset line; false for a charset we cannot convert.
bool SplitCharset(std::string_view& bytes, bool& latin1) {
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  const std::size_t end = bytes.find('\n');
  const std::string_view charset = TrimmedLine(bytes.substr(0, end));
  // A file that consists of the charset line alone leaves an empty body, not an error.
  bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  latin1 = charset == "ISO8859-1" || charset == "ISO8859-15";
  return latin1 || charset == "UTF-8";
}

void AppendConverted(std::string_view line, bool latin1, std::string& out) {
  if (latin1) {
    AppendLatin1AsUtf8(line, out);
  } else {
    out.append(line);
  }
}

}  // namespace

std::optional<std::string> HyphFromPatternFile(std::string_view bytes) {
  bool latin1 = false;
  if (!SplitCharset(bytes, latin1)) return std::nullopt;
  std::vector<std::string_view> lines = Lines(bytes);
  // A two-level file divides compound words first; we only divide words,
  // so of its first level only the header lines stay.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (TrimmedLine(lines[i]) != "NEXTLEVEL") continue;
    std::vector<std::string_view> kept;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const std::string_view line = TrimmedLine(lines[j]);
      if (j > i || line.starts_with("LEFTHYPHENMIN") || line.starts_with("RIGHTHYPHENMIN")) {
        kept.push_back(lines[j]);
      }
    }
    lines = std::move(kept);
    break;
  }
  std::string minima;
  std::string patterns;
  for (std::string_view raw : lines) {
    const std::string_view line = TrimmedLine(raw);
    if (line.empty() || line.front() == '%' || line.front() == '#') continue;
    if (line.starts_with("LEFTHYPHENMIN") || line.starts_with("RIGHTHYPHENMIN")) {
      // Collected apart from the patterns, because the minima must come first in the result
      // wherever they stood in the source.
      minima.append(line).push_back('\n');
      continue;
    }
    if (line.starts_with("COMPOUND") || line.starts_with("NOHYPHEN")) continue;
    AppendConverted(line, latin1, patterns);
    patterns.push_back('\n');
  }
  return std::string(kBom) + minima + patterns;
}

std::optional<std::string> ThesFromThesaurusData(std::string_view bytes) {
  bool latin1 = false;
  if (!SplitCharset(bytes, latin1)) return std::nullopt;
  std::string out(kBom);
  AppendConverted(bytes, latin1, out);
  return out;
}

}  // namespace qm
