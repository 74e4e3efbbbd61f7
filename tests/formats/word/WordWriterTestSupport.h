// Helpers for the Word 97-2003 writer's tests: a document saved as .doc to
// memory, its streams by name, the FIB's fields, and the file read back by
// our reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/word/WordReader.h"
#include "formats/word/WordWriter.h"
#include "formats/RoundTripTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "platform/base/CompoundFile.h"

namespace qm::testing {

// The document (or `range` of it) as a .doc file in memory; empty when the
// writer failed.
inline std::string DocInMemory(TDoc& document, std::uint8_t flags = kSaveCopy,
                               const TDocRange* range = nullptr) {
  InstallWordWriter();
  TDocSavingOptions options;
  options.target = kTargetMemory;
  options.format = kFormatWord;
  options.flags = flags;
  options.range = range ? *range : WholeDocumentRange(document);
  if (WriteDocument(document, options) != kWriteDone) return {};
  return options.memory;
}

inline TOpened OpenDocBytes(std::string_view bytes) {
  InstallWordReader();
  return OpenBytes(bytes, kFormatWord, kOpenComplete);
}

// The streams of a compound file that the writer makes, by name; a stream
// the file lacks is missing.
inline std::map<std::string, std::string> DocStreams(std::string_view file) {
  std::map<std::string, std::string> streams;
  const auto storage = platform::OpenCompoundMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  if (!storage) return streams;
  for (const char* name : {"WordDocument", "1Table", "Data", "\005SummaryInformation",
                           "\005DocumentSummaryInformation"}) {
    auto stream = storage->OpenStream(name);
    if (!stream) continue;
    std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
    if (stream->ReadAt(0, bytes.data(), bytes.size())) streams.emplace(name, std::move(bytes));
  }
  return streams;
}

inline std::uint32_t Le16(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

inline std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

// The table-stream block that FIB pair `pair` points to.
inline std::string_view FibBlock(const std::map<std::string, std::string>& streams, int pair) {
  const std::string& fib = streams.at("WordDocument");
  const std::string& table = streams.at("1Table");
  const std::uint32_t fc = Le32(fib, 154 + 8 * static_cast<std::size_t>(pair));
  const std::uint32_t lcb = Le32(fib, 158 + 8 * static_cast<std::size_t>(pair));
  if (fc + std::uint64_t{lcb} > table.size()) return {};
  return std::string_view(table).substr(fc, lcb);
}

// The names of the file's font table, in number order.
inline std::vector<std::u16string> DocFontNames(const std::map<std::string, std::string>& streams) {
  std::vector<std::u16string> names;
  const std::string_view fonts = FibBlock(streams, 15);
  if (fonts.size() < 4) return names;
  std::size_t at = 4;
  for (std::uint32_t i = 0; i < Le16(fonts, 0) && at < fonts.size(); ++i) {
    const std::size_t size = static_cast<std::uint8_t>(fonts[at]) + 1u;
    std::u16string name;
    for (std::size_t c = at + 40; c + 1 < at + size && Le16(fonts, c) != 0; c += 2)
      name.push_back(static_cast<char16_t>(Le16(fonts, c)));
    names.push_back(name);
    at += size;
  }
  return names;
}

// The bookmark names of the file's name table, in start order.
inline std::vector<std::string> DocBookmarkNames(
    const std::map<std::string, std::string>& streams) {
  std::vector<std::string> names;
  const std::string_view table = FibBlock(streams, 21);
  if (table.size() < 6 || Le16(table, 0) != 0xFFFF) return names;
  std::size_t at = 6;
  for (std::uint32_t i = 0; i < Le16(table, 2) && at + 2 <= table.size(); ++i) {
    const std::uint32_t length = Le16(table, at);
    std::string name;
    for (std::uint32_t k = 0; k < length; ++k)
      name.push_back(static_cast<char>(Le16(table, at + 2 + 2 * k)));
    names.push_back(std::move(name));
    at += 2 + 2 * length;
  }
  return names;
}

// What the Word 97-2003 format cannot carry, each left out of both dumps.
inline std::vector<TCannotCarry> DocCannotCarry() {
  // Style chains: readers of the format give the root of every chain a font
  // and a size, which the model may leave open, and the chain passes them on.
  auto baseFontAndSize = [](const std::string& dump) {
    static const std::regex slot(R"(\{(0=-?\d+ ?)?(1=-?\d+ ?)?)");
    std::istringstream lines(dump);
    std::string out, line;
    while (std::getline(lines, line)) {
      const std::size_t chars = line.find(" char {");
      if (line.find("style ") != std::string::npos && chars != std::string::npos) {
        line =
            line.substr(0, chars + 6) + std::regex_replace(line.substr(chars + 6), slot, "{",
                                                           std::regex_constants::format_first_only);
      }
      out += line + "\n";
    }
    return out;
  };
  // Style numbers: the format gives Normal and the nine headings fixed
  // places in its style sheet, so the list reads back in another order.
  // Styles are named instead of numbered, and listed by name.
  auto stylesByName = [](const std::string& dump) {
    static const std::regex header(R"(^style (\d+) ("(?:[^"\\]|\\.)*"))");
    static const std::regex reference(R"(( based | next |[{ ]15=)(-?\d+))");
    std::map<std::string, std::string> names;
    std::istringstream scan(dump);
    for (std::string line; std::getline(scan, line);) {
      std::smatch match;
      if (std::regex_search(line, match, header)) names[match[1]] = match[2];
    }
    auto named = [&](const std::string& text) {
      std::string out;
      auto from = text.cbegin();
      for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
        const auto found = names.find((*it)[2]);
        out.append(from, (*it)[0].first);
        out += (*it)[1].str() + (found == names.end() ? (*it)[2].str() : found->second);
        from = (*it)[0].second;
      }
      return out.append(from, text.cend());
    };
    std::istringstream lines(dump);
    std::string out;
    std::vector<std::string> styles;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("style ")) {
        // The character format's colour (slot 15) is no style number.
        const std::size_t par = line.find(" par {");
        const std::string head = line.substr(0, line.find(" char {"));
        styles.push_back(named(std::regex_replace(head, header, "style $2")) +
                         line.substr(head.size(), par - head.size()) +
                         (par == std::string::npos ? "" : named(line.substr(par))));
        continue;
      }
      if (!styles.empty()) {
        std::sort(styles.begin(), styles.end());
        for (const std::string& style : styles) out += style + "\n";
        styles.clear();
      }
      out += (line.starts_with("paragraph ") ? named(line) : line) + "\n";
    }
    std::sort(styles.begin(), styles.end());
    for (const std::string& style : styles) out += style + "\n";
    return out;
  };
  auto lastSectionBreak = [](const std::string& dump) {
    const std::size_t at = dump.rfind("\nsection ");
    if (at == std::string::npos) return dump;
    const std::size_t end = dump.find('\n', at + 1);
    const std::string line = dump.substr(at, end - at);
    return dump.substr(0, at) + std::regex_replace(line, std::regex(R"(break \d+)"), "break -") +
           (end == std::string::npos ? std::string() : dump.substr(end));
  };
  return {
      {"the break that ends the last section", "sections record how they begin", lastSectionBreak},
      {"a floating shape's relations left open", "the anchor record always states them",
       LeaveOutByReplacing(R"((\nshape [^\n]*) 912=0( [^\n]*)? 914=0)", "$1$2")},
      {"the order of the field list", "the file keeps fields by story, not their list",
       LeaveOutByReplacing(R"(\nfields [^\n]*)", "")},
      {"a style's font and size left open", "readers fill in the root's", baseFontAndSize},
      {"the order of the style list", "Normal and the headings have fixed places in the file",
       stylesByName},
      {"a row's pattern colour and shading percentage",
       "the writer gives a table its background colour alone",
       LeaveOutByReplacing(R"((\nrow [^\n]* shading \S+) \S+ \S+)", "$1")},
      {"a row's indent apart from its left edge",
       "the file places a row by the edge of its first cell, which reads back as its left edge",
       LeaveOutByReplacing(R"((\nrow [^\n]*) indent -?\d+ height)", "$1 height")},
      {"the frame of a picture's metafile", "pictures carry their size, not a frame",
       LeaveOutByReplacing(R"((metafile \S+ \S+) \S+ \S+)", "$1")},
  };
}

inline std::string DocCarriedDump(const TDoc& document) {
  static const TRoundTripFormat format{"DOC", {}, {}, DocCannotCarry()};
  return CarriedDump(document, format);
}

}  // namespace qm::testing
