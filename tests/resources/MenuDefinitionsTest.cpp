// The text form of menu definitions through the converter and the reader of
// the binary form, and the built-in definitions.
#include "resources/MenuDefinitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// The tree as one line: "caption=command" items, sub-items in braces.
std::string MenuTreeText(const std::vector<TMenuDefItem>& items) {
  std::string text;
  for (const TMenuDefItem& item : items) {
    // Each item adds at least "=" and its number, so the text is empty only before the first item,
    // which therefore gets no blank in front.
    if (!text.empty()) text += ' ';
    text += item.caption + '=' + std::to_string(item.command);
    // The nested call starts with its own empty text, so the first sub-item follows the brace
    // directly: B and C under A give "A=1{B=2 C=3}".
    if (!item.items.empty()) text += '{' + MenuTreeText(item.items) + '}';
  }
  return text;
}

// Each item of a tree text brings a "=", and this has none, so no converted definition can be
// mistaken for a rejected one.
constexpr const char* kRejected = "<rejected>";

// Takes the text through the converter and then the reader, so a case passes only when both agree
// on the binary form. A refused text gives kRejected, which stays distinct from the empty text of
// a definition without items.
std::string ConvertedTree(const std::string& text) {
  const std::optional<std::string> binary = ConvertMenuText(text);
  return binary ? MenuTreeText(ReadMenuDefinition(*binary)) : kRejected;
}

struct TMenuTextCase {
  const char* name;
  std::string text;
  std::string tree;
};

TEST(MenuDefinitionsTest, TextDefinitionsConvert) {
  // In the binary form 0xFE (254) and 0xFF (255) are marks standing where a record's length byte
  // would, so 253 bytes is the longest caption a record can carry.
  const std::string longest(kMaxMenuCaptionBytes, 'x');
  const TMenuTextCase cases[] = {
      {"two items one blank deep go under the first", "A~1\n B~2\n C~3\nD~4\n",
       "A=1{B=2 C=3} D=4"},
      {"a comment after the number", "&Edit\n &Copy~3340 ; copies the selection\n",
       "&Edit=0{&Copy=3340}"},
      {"the caption is not trimmed, the number is", "Wide ~  42  \n", "Wide =42"},
      {"hexadecimal after $", "A~$1F4\nB~$ff\n", "A=500 B=255"},
      {"no ~ means no command; - is a separator", "Menu\n-\nEnd~7\n", "Menu=0 -=0 End=7"},
      {"comment lines, blank lines, CRLF and a BOM", "\xEF\xBB\xBF; head\r\n\r\nA~1\r\n   ; note\r\nB~2\r\n",
       "A=1 B=2"},
      {"a caption of 253 bytes", longest + "~5\n", longest + "=5"},
      // One line several blanks deeper opens one level; the dedent closes
      // just that level, so the following items neither move up nor vanish.
      {"a deep jump then a dedent", "A~1\n    B~2\n    C~3\nD~4\nE~5\n", "A=1{B=2 C=3} D=4 E=5"},
      {"a deep jump inside a submenu", "A\n B~1\n    C~2\n D~3\nE~4\n", "A=0{B=1{C=2} D=3} E=4"},
      {"a line between two open levels stays in the deeper",
       "A\n    B~1\n  C~2\nD~3\n", "A=0{B=1 C=2} D=3"},
      {"levels left open at the end", "A\n B\n  C~9", "A=0{B=0{C=9}}"},
      {"an empty caption", "A~1\n~2\n", kRejected},
      {"blanks then nothing but a number", "A~1\n ~2\n", kRejected},
      {"letters in the number", "A~12x\n", kRejected},
      {"nothing after ~", "A~\n", kRejected},
      {"a negative number", "A~-1\n", kRejected},
      {"$ alone", "A~$\n", kRejected},
      {"a number beyond 32 bits", "A~4294967296\n", kRejected},
      {"a caption of 254 bytes", longest + "x~5\n", kRejected},
      {"a first item with nothing to open", " A~1\n", kRejected},
  };
  for (const TMenuTextCase& c : cases) {
    EXPECT_EQ(ConvertedTree(c.text), c.tree) << c.name;
  }
}

TEST(MenuDefinitionsTest, NestingBeyondTheCapIsRejected) {
  std::string fine;
  std::string deep;
  // Each line is one blank deeper than the one before and so opens one more level. Levels count
  // from 0: with a cap of 2, fine would hold L0 and L1, and deep also L2, one level too many.
  for (std::size_t level = 0; level <= kMaxMenuDepth; ++level) {
    const std::string line = std::string(level, ' ') + "L" + std::to_string(level) + "\n";
    if (level < kMaxMenuDepth) fine += line;
    deep += line;
  }
  EXPECT_TRUE(ConvertMenuText(fine));
  EXPECT_FALSE(ConvertMenuText(deep));
}

struct TMenuBinaryCase {
  const char* name;
  std::string binary;
  std::string tree;
};

// Builds a record by hand, independently of the converter: a length byte, the caption, then the
// command in four bytes, lowest first. Record("B", 70000) is 01 42 70 11 01 00 in hexadecimal. The
// caption must stay below 254 bytes, or its length would read as a mark.
std::string Record(const std::string& caption, std::uint32_t command) {
  std::string record(1, static_cast<char>(caption.size()));
  record += caption;
  for (int shift = 0; shift < 32; shift += 8) record += static_cast<char>((command >> shift) & 0xFF);
  return record;
}

TEST(MenuDefinitionsTest, BinaryDefinitionsRead) {
  const std::string open(1, '\xFE');
  const std::string close(1, '\xFF');
  // The open mark follows the record whose submenu it begins. In the case cut short, B's record
  // has six bytes and keeps four: the length, the caption and half of the command.
  const TMenuBinaryCase cases[] = {
      {"a submenu closed and a top item after it",
       Record("A", 1) + open + Record("B", 70000) + close + Record("C", 3), "A=1{B=70000} C=3"},
      {"0xFF at the top ends the definition", Record("A", 1) + close + Record("B", 2), "A=1"},
      {"the end of the data closes every level", Record("A", 1) + open + Record("B", 2) + open,
       "A=1{B=2}"},
      {"a record cut short is dropped", Record("A", 1) + Record("B", 2).substr(0, 4), "A=1"},
      {"a submenu of nothing is read and discarded",
       open + Record("X", 9) + close + Record("A", 1), "A=1"},
      {"nothing", "", ""},
  };
  for (const TMenuBinaryCase& c : cases) {
    EXPECT_EQ(MenuTreeText(ReadMenuDefinition(c.binary)), c.tree) << c.name;
  }
}

TEST(MenuDefinitionsTest, EveryBuiltInDefinitionConverts) {
  const std::vector<std::string_view> names = BuiltInMenuNames();
  ASSERT_FALSE(names.empty());
  for (const std::string_view name : names) {
    const auto binary = BuiltInMenuDefinition(name);
    // Stops here on a definition that did not convert, since the next line dereferences it.
    ASSERT_TRUE(binary) << name;
    EXPECT_FALSE(ReadMenuDefinition(*binary).empty()) << name;
  }
  // One definition is compared whole, so a changed caption, command number or order shows up here.
  EXPECT_EQ(MenuTreeText(ReadMenuDefinition(*BuiltInMenuDefinition("colormode"))),
            "&Auto=8139 &Light=8140 &Dark=8141 &Custom=8142 -=0 C&ustomize...=8143");
  EXPECT_FALSE(BuiltInMenuDefinition("NOSUCHMENU"));
}

}  // namespace
}  // namespace qm
