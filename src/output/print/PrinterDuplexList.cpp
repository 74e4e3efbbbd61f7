/*
 * Turns the stored two-sided settings into an ordered list of printer names with their codes, and
 * back into text. Reading cuts the text at "||" and takes the pieces two at a time, and writing
 * joins them the same way, so both directions must agree on the joint. Lookups and changes work on
 * the list in memory; a change reaches the stored form only when ToSetting is called again.
 */
#include "output/print/PrinterDuplexList.h"

#include <algorithm>

namespace qm {

namespace {

std::vector<std::string> SplitLines(std::string_view stored) {
  std::vector<std::string> lines;
  if (stored.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = stored.find("||", start);
    // At the last piece end is npos, so the length passed is larger than what remains and substr
    // takes the rest.
    lines.emplace_back(stored.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace

std::string DuplexDigits(TDuplexCode code) {
  return {static_cast<char>('0' + code.duplex), static_cast<char>('0' + code.binding),
          static_cast<char>('0' + code.output)};
}

TDuplexCode DuplexCodeFromDigits(std::string_view digits) {
  if (digits.size() < 3) return {};
  // The limit is compared as a character, and -1 marks a digit out of range, which makes the whole
  // code fall back to zeros.
  const auto digit = [&](std::size_t i, char highest) -> int {
    const char c = digits[i];
    return c >= '0' && c <= highest ? c - '0' : -1;
  };
  const int duplex = digit(0, '1'), binding = digit(1, '1'), output = digit(2, '3');
  if (duplex < 0 || binding < 0 || output < 0) return {};
  return {static_cast<std::uint8_t>(duplex), static_cast<std::uint8_t>(binding),
          static_cast<std::uint8_t>(output)};
}

TPrinterDuplexList TPrinterDuplexList::FromSetting(std::string_view stored) {
  TPrinterDuplexList list;
  const std::vector<std::string> lines = SplitLines(stored);
  // A last name without its code line is dropped.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    // Of repeated names the first stays, the one Set would have put in front.
    if (!list.Find(lines[i])) list.entries_.emplace_back(lines[i], DuplexCodeFromDigits(lines[i + 1]));
  }
  return list;
}

std::string TPrinterDuplexList::ToSetting() const {
  std::string stored;
  for (const auto& [printer, code] : entries_) {
    // A name the line joints could not keep apart is not stored.
    if (printer.empty() || printer.find('|') != std::string::npos) continue;
    if (!stored.empty()) stored += "||";
    stored += printer + "||" + DuplexDigits(code);
  }
  return stored;
}

std::optional<TDuplexCode> TPrinterDuplexList::Find(std::string_view printer) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == printer; });
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void TPrinterDuplexList::Set(std::string_view printer, TDuplexCode code) {
  // Removing the old entry first keeps each name in the list once.
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == printer; });
  entries_.insert(entries_.begin(), {std::string(printer), code});
}

}  // namespace qm
