// Converting menu definitions from text to binary and reading the binary form.
#include "resources/MenuDefinitions.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace qm {

namespace {

std::string_view TrimMenuBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A command number in decimal or, after "$", in hexadecimal, that fits 32
// bits unsigned.
std::optional<std::uint32_t> ParseMenuCommand(std::string_view text) {
  unsigned base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    if (value > 0xFFFF'FFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

void AppendMenuRecord(std::string& out, std::string_view caption, std::uint32_t command) {
  out += static_cast<char>(caption.size());
  out += caption;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((command >> shift) & 0xFF);
}

std::string UppercaseMenuName(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return key;
}

}  // namespace

bool IsMenuColumnBreak(std::uint32_t command) {
  return command == 15100 || command == 15103 || command == 16121 || command == 16122;
}

std::optional<std::string> ConvertMenuText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string out;
  // The blanks of every level open now, outermost first. A line deeper than
  // the innermost opens one level, whatever its depth; a shallower line
  // closes each level that was opened deeper than it, so the items after a
  // deep jump land back where their blanks put them.
  std::vector<std::size_t> opened{0};
  bool any = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    line = line.substr(0, std::min(line.find(';'), line.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimMenuBlanks(line).empty()) continue;

    const std::size_t blanks = std::min(line.find_first_not_of(' '), line.size());
    line.remove_prefix(blanks);
    const std::size_t tilde = line.find('~');
    const std::string_view caption = line.substr(0, std::min(tilde, line.size()));
    std::uint32_t command = 0;
    if (tilde != std::string_view::npos) {
      const std::optional<std::uint32_t> parsed = ParseMenuCommand(TrimMenuBlanks(line.substr(tilde + 1)));
      if (!parsed) return std::nullopt;
      command = *parsed;
    }
    if (caption.empty() || caption.size() > kMaxMenuCaptionBytes) return std::nullopt;

    if (blanks > opened.back()) {
      // Nothing to open a submenu of, or nested deeper than any menu goes.
      if (!any || opened.size() >= kMaxMenuDepth) return std::nullopt;
      out += static_cast<char>(kMenuOpenSubmenu);
      opened.push_back(blanks);
    } else {
      // A line between two open levels stays in the deeper one.
      while (opened.size() > 1 && opened[opened.size() - 2] >= blanks) {
        out += static_cast<char>(kMenuCloseLevel);
        opened.pop_back();
      }
    }
    AppendMenuRecord(out, caption, command);
    any = true;
  }
  return out;
}

std::vector<TMenuDefItem> ReadMenuDefinition(std::string_view binary) {
  std::vector<TMenuDefItem> root;
  // The item lists of the open levels, innermost last. A list is only
  // appended to while it is innermost, so the pointers to the lists of its
  // items stay valid. A null entry is a level being read to be discarded.
  std::vector<std::vector<TMenuDefItem>*> levels{&root};
  std::size_t at = 0;
  while (at < binary.size()) {
    const auto byte = static_cast<std::uint8_t>(binary[at]);
    if (byte == kMenuCloseLevel) {
      ++at;
      if (levels.size() == 1) break;  // the end of the definition
      levels.pop_back();
      continue;
    }
    if (byte == kMenuOpenSubmenu) {
      ++at;
      std::vector<TMenuDefItem>* parent = levels.back();
      const bool keep = parent && !parent->empty() && levels.size() < kMaxMenuDepth;
      levels.push_back(keep ? &parent->back().items : nullptr);
      continue;
    }
    const std::size_t length = byte;
    if (binary.size() - at < 1 + length + 4) break;  // a record cut short
    TMenuDefItem item;
    item.caption = std::string(binary.substr(at + 1, length));
    for (int i = 3; i >= 0; --i) {
      item.command = (item.command << 8) | static_cast<std::uint8_t>(binary[at + 1 + length + i]);
    }
    at += 1 + length + 4;
    if (levels.back()) levels.back()->push_back(std::move(item));
  }
  return root;
}

std::optional<std::string_view> BuiltInMenuDefinition(std::string_view name) {
  // Converted once, on first use, by the converter the language packs go
  // through; a built-in text it rejects is our own mistake.
  static const std::map<std::string, std::string, std::less<>> converted = [] {
    std::map<std::string, std::string, std::less<>> all;
    for (const std::string_view builtIn : BuiltInMenuTextNames()) {
      std::optional<std::string> binary = ConvertMenuText(*BuiltInMenuText(builtIn));
      if (!binary) {
        throw std::logic_error("the built-in menu definition " + std::string(builtIn) +
                               " does not convert");
      }
      all.emplace(UppercaseMenuName(builtIn), std::move(*binary));
    }
    return all;
  }();
  const auto found = converted.find(UppercaseMenuName(name));
  if (found == converted.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string_view> BuiltInMenuNames() { return BuiltInMenuTextNames(); }

}  // namespace qm
