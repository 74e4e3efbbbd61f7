// Helpers for the tests that read the shared corpus: its RTF files, the text
// LibreOffice extracted from each document, and how much of that text ours
// holds after white space is normalised.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qm::testing {

// The length of the white-space character at the start of the UTF-8 text, 0
// when there is none: ASCII blanks and controls, the no-break space, the
// spaces of every width (U+2000 to U+200B, U+202F, U+205F, U+3000) and the
// byte-order mark.
inline std::size_t WhiteSpaceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (byte(0) <= 0x20) return 1;
  if (text.starts_with("\xC2\xA0")) return 2;
  if (text.size() < 3) return 0;
  if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) <= 0x8B || byte(2) == 0xAF)) return 3;
  if (text.starts_with("\xE2\x81\x9F") || text.starts_with("\xE3\x80\x80") ||
      text.starts_with("\xEF\xBB\xBF")) {
    return 3;
  }
  return 0;
}

// White space collapsed to single blanks and trimmed.
inline std::string NormalizedLine(std::string_view text) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = WhiteSpaceLength(text.substr(i))) {
      blank = !out.empty();
      i += space;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += text[i++];
  }
  return out;
}

// The non-empty normalised pieces of a text between the separators.
inline std::vector<std::string> NormalizedLines(std::string_view text,
                                                std::string_view separators = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = NormalizedLine(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

struct TAgreement {
  std::string name;
  int matched = 0;
  int total = 0;
  double Share() const { return total == 0 ? 1.0 : static_cast<double>(matched) / total; }
};

// How many of the oracle's lines ours holds, each of ours used once.
// LibreOffice writes list labels in front of the text, which ours keeps
// apart: a line matches also without its first word.
inline TAgreement Agreement(const std::vector<std::string>& ours,
                            const std::vector<std::string>& oracle) {
  std::map<std::string, int> available;
  for (const std::string& line : ours) ++available[line];
  auto take = [&](const std::string& text) {
    const auto found = available.find(text);
    if (found == available.end() || found->second == 0) return false;
    --found->second;
    return true;
  };
  TAgreement agreement;
  for (const std::string& line : oracle) {
    ++agreement.total;
    const std::size_t blank = line.find(' ');
    if (take(line) || (blank != std::string::npos && blank <= 12 && take(line.substr(blank + 1))))
      ++agreement.matched;
  }
  return agreement;
}

// The oracle text of a corpus file: FOLDER/NAME has its own; rtf-lo/NAME was
// written from docx/NAME when that exists, else from doc/NAME.
inline std::filesystem::path OracleOf(const std::filesystem::path& corpus,
                                      const std::filesystem::path& file) {
  std::string folder = file.parent_path().filename().string();
  const std::string stem = file.stem().string();
  if (folder == "rtf-lo")
    folder = std::filesystem::exists(corpus / "docx" / (stem + ".docx")) ? "docx" : "doc";
  return corpus / "oracle-lo-text" / folder / (stem + ".txt");
}

// The RTF files of a corpus folder, sorted.
inline std::vector<std::filesystem::path> RtfFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".rtf")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace qm::testing
