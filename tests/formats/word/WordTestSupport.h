// Word binary documents built in a test from a short description: the text
// of one piece, its character and paragraph runs as SPRMs, and the style
// sheet, font table and list tables as bytes, laid out as Word 97 (or a
// non-complex Word 6 file) lays them out; for Word 97 also the footnote and
// header stories with their tables, section descriptors and field tables.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ByteOrder.h"
#include "formats/ContainerFixtures.h"
#include "platform/base/CompoundFile.h"

namespace qm::testing {

inline void Put8(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
}
inline std::string Bytes16(std::uint32_t value) {
  std::string out;
  Put16(out, value);
  return out;
}
inline std::string Bytes32(std::uint32_t value) {
  std::string out;
  Put32(out, value);
  return out;
}
// A Word 97 SPRM: its code and operand bytes.
inline std::string Sprm(std::uint16_t code, const std::string& operand) {
  return Bytes16(code) + operand;
}
inline std::string Sprm8(std::uint16_t code, std::uint8_t operand) {
  return Sprm(code, std::string(1, static_cast<char>(operand)));
}
inline std::string Utf16Bytes(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) Put16(out, c);
  return out;
}

// One STD of the style sheet.
struct TDocStyleEntry {
  std::uint16_t sti = 4094;  // user style
  int kind = 1;              // 1 paragraph, 2 character
  std::uint16_t base = 4095;
  std::u16string name;
  std::string parSprms;   // paragraph UPX after its style number
  std::string charSprms;  // character UPX
};

class TDocBuilder {
 public:
  bool word97 = true;
  // The main text; paragraphs end with "\r". Unicode unless 8-bit bytes are given.
  std::u16string text;
  std::string text8;  // an 8-bit piece instead of `text`
  // Character runs as (first character, CHPX SPRMs); a run whose SPRMs are
  // empty has the property offset 0.
  std::vector<std::pair<int, std::string>> charRuns;
  // Paragraph runs as (first character, style number, SPRMs).
  struct TParRun {
    int start;
    std::uint16_t style;
    std::string sprms;
  };
  std::vector<TParRun> parRuns;
  std::vector<TDocStyleEntry> styles;
  // Font names with their character sets.
  std::vector<std::pair<std::u16string, std::uint8_t>> fonts;
  std::string listTable;      // PlfLst with its levels
  std::string listOverrides;  // PlfLfo
  std::string dataStream;
  std::uint16_t extraFlags = 0;
  // Overrides applied to the finished FIB: (offset, 32-bit value).
  std::vector<std::pair<std::size_t, std::uint32_t>> fibPatches;
  // Overrides applied to the finished CHPX page: (offset in page, byte).
  std::vector<std::pair<std::size_t, std::uint8_t>> chpxPagePatches;
  // The character bin table covers the text up to this character (-1: all).
  int charBinsCover = -1;

  // Stories after the main text (Word 97): the footnotes, then the headers
  // with the six separator stories first; each ends with a guard paragraph
  // mark. Runs count their characters after the main text's.
  std::u16string footnotes;
  std::u16string headers;
  // The footnote references as (main-text CP, FRD: 0 for a custom mark) and
  // the story CPs at which each note text starts, then its end and the guard.
  std::vector<std::pair<int, int>> footnoteRefs;
  std::vector<int> footnoteTexts;
  // The header story's CPs (six separator slots, then six per section).
  std::vector<int> headerCps;
  // Section descriptors: the CP after each section's end and its SEPX
  // SPRMs; a section without SPRMs has no SEPX.
  std::vector<std::pair<int, std::string>> sections;
  // The field type of each field begin (character 19) of the main text, in
  // order; the field table lists every 19, 20 and 21 of the main text.
  std::vector<std::uint8_t> fieldTypes;

  std::string Build() const {
    const std::u16string all = text + footnotes + headers;
    const std::size_t charSize = text8.empty() ? 2 : 1;
    const std::size_t length = text8.empty() ? all.size() : text8.size();
    const std::size_t textAt = 0x600;
    std::string main(textAt, '\0');
    main += text8.empty() ? Utf16Bytes(all) : text8;
    main.resize((main.size() + 511) / 512 * 512, '\0');
    auto fcOf = [&](std::size_t cp) { return static_cast<std::uint32_t>(textAt + cp * charSize); };

    // The CHPX page.
    const std::size_t chpxPage = main.size() / 512;
    {
      std::string page(512, '\0');
      std::vector<std::pair<int, std::string>> runs = charRuns;
      if (runs.empty() || runs.front().first != 0) runs.insert(runs.begin(), {0, ""});
      const std::size_t n = runs.size();
      std::size_t propertyEnd = 511;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t end = i + 1 < n ? static_cast<std::size_t>(runs[i + 1].first) : length;
        page.replace(4 * i, 4, Bytes32(fcOf(static_cast<std::size_t>(runs[i].first))));
        page.replace(4 * (i + 1), 4, Bytes32(fcOf(end)));
        const std::string& sprms = runs[i].second;
        if (sprms.empty()) continue;
        std::size_t at = (propertyEnd - sprms.size() - 1) & ~std::size_t{1};
        page[at] = static_cast<char>(sprms.size());
        page.replace(at + 1, sprms.size(), sprms);
        page[4 * (n + 1) + i] = static_cast<char>(at / 2);
        propertyEnd = at;
      }
      page[511] = static_cast<char>(n);
      for (const auto& [offset, value] : chpxPagePatches) page[offset] = static_cast<char>(value);
      main += page;
    }
    // The PAPX page.
    const std::size_t papxPage = main.size() / 512;
    {
      std::string page(512, '\0');
      std::vector<TParRun> runs = parRuns;
      if (runs.empty() || runs.front().start != 0) runs.insert(runs.begin(), {0, 0, ""});
      const std::size_t n = runs.size();
      const std::size_t bx = word97 ? 13 : 7;
      std::size_t propertyEnd = 511;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t end = i + 1 < n ? static_cast<std::size_t>(runs[i + 1].start) : length;
        page.replace(4 * i, 4, Bytes32(fcOf(static_cast<std::size_t>(runs[i].start))));
        page.replace(4 * (i + 1), 4, Bytes32(fcOf(end)));
        std::string grpprl = (word97 ? Bytes16(runs[i].style)
                                     : std::string(1, static_cast<char>(runs[i].style)) + '\0') +
                             runs[i].sprms;
        std::string papx;
        if (!word97) {
          if (grpprl.size() % 2) grpprl += '\0';
          papx = std::string(1, static_cast<char>(grpprl.size() / 2)) + grpprl;
        } else if (grpprl.size() % 2) {
          papx = std::string(1, static_cast<char>((grpprl.size() + 1) / 2)) + grpprl;
        } else {
          papx =
              std::string(1, '\0') + std::string(1, static_cast<char>(grpprl.size() / 2)) + grpprl;
        }
        std::size_t at = (propertyEnd - papx.size()) & ~std::size_t{1};
        page.replace(at, papx.size(), papx);
        page[4 * (n + 1) + bx * i] = static_cast<char>(at / 2);
        propertyEnd = at;
      }
      page[511] = static_cast<char>(n);
      main += page;
    }

    std::string table;
    std::string fib(1536, '\0');
    auto setFib16 = [&](std::size_t at, std::uint32_t value) {
      fib.replace(at, 2, Bytes16(value));
    };
    auto setFib32 = [&](std::size_t at, std::uint32_t value) {
      fib.replace(at, 4, Bytes32(value));
    };
    // Table blocks: in the table stream for Word 97, after the text for Word 6.
    std::string& blocks = word97 ? table : main;
    auto addBlock = [&](std::size_t fcAt, const std::string& bytes) {
      setFib32(fcAt, static_cast<std::uint32_t>(blocks.size()));
      setFib32(fcAt + 4, static_cast<std::uint32_t>(bytes.size()));
      blocks += bytes;
    };
    auto bin = [&](std::size_t page, std::size_t end) {
      std::string plc = Bytes32(fcOf(0)) + Bytes32(fcOf(end));
      return plc + (word97 ? Bytes32(static_cast<std::uint32_t>(page))
                           : Bytes16(static_cast<std::uint32_t>(page)));
    };
    setFib16(0, word97 ? 0xA5EC : 0xA5DC);
    setFib16(2, word97 ? 0xC1 : 0x65);
    setFib16(0x0A, (word97 ? 0x0200 | 0x0004 : 0) | extraFlags);
    const std::size_t ccpText = word97 ? 0x4C : 0x34;
    setFib32(ccpText, static_cast<std::uint32_t>(text8.empty() ? text.size() : length));
    if (word97) {
      setFib32(0x50, static_cast<std::uint32_t>(footnotes.size()));
      setFib32(0x54, static_cast<std::uint32_t>(headers.size()));
      AddStoryTables(main, addBlock);
    }
    if (word97) {
      std::string clx;
      Put8(clx, 2);
      Put32(clx, 4 * 2 + 8);
      Put32(clx, 0);
      Put32(clx, static_cast<std::uint32_t>(length));
      Put16(clx, 0);
      Put32(clx, text8.empty() ? fcOf(0) : (fcOf(0) * 2) | 0x40000000u);
      Put16(clx, 0);
      addBlock(0x1A2, clx);
    } else {
      setFib32(0x18, static_cast<std::uint32_t>(textAt));
    }
    addBlock(word97 ? 0x102 : 0xC0, bin(papxPage, length));
    addBlock(word97 ? 0xFA : 0xB8,
             bin(chpxPage, charBinsCover < 0 ? length : static_cast<std::size_t>(charBinsCover)));
    if (!styles.empty()) addBlock(word97 ? 0xA2 : 0x60, StyleSheet());
    if (!fonts.empty()) addBlock(word97 ? 0x112 : 0xD0, FontTable());
    if (!listTable.empty()) {
      addBlock(0x2E2, listTable);
      addBlock(0x2EA, listOverrides);
    }
    for (const auto& [offset, value] : fibPatches) setFib32(offset, value);
    main.replace(0, fib.size(), fib);
    std::vector<std::pair<std::string, std::string>> streams = {{"WordDocument", main}};
    if (word97) streams.emplace_back("1Table", table);
    if (!dataStream.empty()) streams.emplace_back("Data", dataStream);
    return platform::BuildCompoundFile(streams).value();
  }

 private:
  static std::string Plc(const std::vector<int>& cps, const std::vector<std::string>& data = {}) {
    std::string plc;
    for (const int cp : cps) Put32(plc, static_cast<std::uint32_t>(cp));
    for (const std::string& entry : data) plc += entry;
    return plc;
  }

  // The note, header, section and field tables; the SEPXs go to the main stream.
  template <typename TAddBlock>
  void AddStoryTables(std::string& main, const TAddBlock& addBlock) const {
    if (!footnoteRefs.empty()) {
      std::vector<int> cps;
      std::vector<std::string> frds;
      for (const auto& [cp, frd] : footnoteRefs) {
        cps.push_back(cp);
        frds.push_back(Bytes16(static_cast<std::uint32_t>(frd)));
      }
      cps.push_back(static_cast<int>(text.size()));
      addBlock(0xAA, Plc(cps, frds));
      addBlock(0xB2, Plc(footnoteTexts));
    }
    if (!headerCps.empty()) addBlock(0xF2, Plc(headerCps));
    if (!sections.empty()) {
      std::vector<int> cps = {0};
      std::vector<std::string> seds;
      for (const auto& [end, sprms] : sections) {
        cps.push_back(end);
        std::uint32_t fcSepx = 0xFFFFFFFF;
        if (!sprms.empty()) {
          fcSepx = static_cast<std::uint32_t>(main.size());
          main += Bytes16(static_cast<std::uint32_t>(sprms.size())) + sprms;
        }
        seds.push_back(Bytes16(0) + Bytes32(fcSepx) + Bytes16(0) + Bytes32(0));
      }
      addBlock(0xCA, Plc(cps, seds));
    }
    std::vector<int> cps;
    std::vector<std::string> flds;
    std::size_t begins = 0;
    for (std::size_t cp = 0; cp < text.size(); ++cp) {
      const char16_t c = text[cp];
      if (c != 19 && c != 20 && c != 21) continue;
      cps.push_back(static_cast<int>(cp));
      const std::uint8_t type =
          c == 19 && begins < fieldTypes.size() ? fieldTypes[begins] : std::uint8_t{0};
      if (c == 19) ++begins;
      flds.push_back(std::string{static_cast<char>(c), static_cast<char>(type)});
    }
    if (cps.empty()) return;
    cps.push_back(static_cast<int>(text.size()));
    addBlock(0x11A, Plc(cps, flds));
  }

  std::string StyleSheet() const {
    std::string stsh;
    Put16(stsh, 18);
    std::string stshi(18, '\0');
    stshi.replace(0, 2, Bytes16(static_cast<std::uint32_t>(styles.size())));
    stshi.replace(2, 2, Bytes16(word97 ? 10 : 6));
    stsh += stshi;
    for (const TDocStyleEntry& entry : styles) {
      std::string std;
      Put16(std, entry.sti);
      Put16(std, static_cast<std::uint32_t>(entry.kind) | entry.base << 4);
      Put16(std, static_cast<std::uint32_t>(entry.kind == 1 ? 2 : 1) | 4095u << 4);
      if (word97) std += std::string(4, '\0');
      if (word97) {
        Put16(std, static_cast<std::uint32_t>(entry.name.size()));
        std += Utf16Bytes(entry.name);
        Put16(std, 0);
      } else {
        Put8(std, static_cast<std::uint32_t>(entry.name.size()));
        for (const char16_t c : entry.name) Put8(std, c);
        Put8(std, 0);
      }
      auto upx = [&](const std::string& bytes) {
        if (std.size() % 2) std += '\0';
        Put16(std, static_cast<std::uint32_t>(bytes.size()));
        std += bytes;
      };
      if (entry.kind == 1) upx(Bytes16(0) + entry.parSprms);
      upx(entry.charSprms);
      if (std.size() % 2) std += '\0';
      Put16(stsh, static_cast<std::uint32_t>(std.size()));
      stsh += std;
    }
    return stsh;
  }

  std::string FontTable() const {
    std::string table;
    if (word97) {
      Put16(table, static_cast<std::uint32_t>(fonts.size()));
      Put16(table, 0);
    } else {
      Put16(table, 0);
    }
    for (const auto& [name, charset] : fonts) {
      std::string entry(word97 ? 40 : 6, '\0');
      entry[4] = static_cast<char>(charset);
      if (word97) {
        entry += Utf16Bytes(name);
        Put16(entry, 0);
      } else {
        for (const char16_t c : name) Put8(entry, c);
        Put8(entry, 0);
      }
      entry[0] = static_cast<char>(entry.size() - 1);
      table += entry;
    }
    if (!word97) table.replace(0, 2, Bytes16(static_cast<std::uint32_t>(table.size())));
    return table;
  }
};

// One list level: its LVLF fields, SPRMs and number text.
inline std::string ListLevel(std::int32_t start, std::uint8_t nfc, std::u16string_view text,
                             const std::string& parSprms = {}, const std::string& charSprms = {}) {
  std::string lvl;
  Put32(lvl, static_cast<std::uint32_t>(start));
  Put8(lvl, nfc);
  Put8(lvl, 0);
  lvl += std::string(9, '\0');
  Put8(lvl, 0);
  Put32(lvl, 0);
  Put32(lvl, 0);
  Put8(lvl, static_cast<std::uint32_t>(charSprms.size()));
  Put8(lvl, static_cast<std::uint32_t>(parSprms.size()));
  Put16(lvl, 0);
  lvl += parSprms + charSprms;
  Put16(lvl, static_cast<std::uint32_t>(text.size()));
  return lvl + Utf16Bytes(text);
}

}  // namespace qm::testing
