// Tests of data-plugin files: listing, nesting, lookups, and sizes that do
// not fit their range.
#include "core/containers/DataPlugin.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/Unicode.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

// Builds data-plugin files byte by byte and checks how they are listed, searched and rejected.
// Le32 writes the little-endian sizes and signatures, Element wraps a name and data in a header,
// and the tests join these after a signature. An element's data may itself be a run of elements,
// which is how nesting is made.
std::string Le32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// The size counts the kind byte, the name's length byte, the name and the data, but not itself:
// Element("A", "data") stores 2 + 1 + 4 = 7.
std::string Element(const std::string& name, const std::string& data, char kind = 1) {
  return Le32(static_cast<std::uint32_t>(2 + name.size() + data.size())) + kind +
         static_cast<char>(name.size()) + name + data;
}

const std::string kSignature = Le32(kSoundSchemeSignature);

TEST(DataPluginTest, ListsNestedElementsAndFindsTheFirstOfAName) {
  const std::string sound = Element("EVENT", "Start") + Element("WAVE", "RIFF....");
  const std::string bytes =
      kSignature + Element("SOUND", sound) + Element("SOUND", "second") + Element("", "");
  TDataPlugin plugin;
  ASSERT_TRUE(plugin.OpenMemory(bytes, kSoundSchemeSignature));
  const auto& top = plugin.Elements().Elements();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[2].DataSize(), 0);
  // Two elements are called SOUND; the address comparison proves that the first is returned. Names
  // match by exact case.
  const TDPElement* first = plugin.Elements().Find("SOUND");
  ASSERT_EQ(first, &top[0]);
  EXPECT_EQ(plugin.Elements().Find("sound"), nullptr);
  TDPElementList inner;
  // Nested elements are listed on request, from the data range of their parent within the same
  // plugin.
  ASSERT_TRUE(inner.List(plugin, first->dataStart, first->dataEnd));
  EXPECT_EQ(inner.ReadString("EVENT"), "Start");
  EXPECT_EQ(inner.ReadString("WAVE"), "RIFF....");
  EXPECT_EQ(inner.ReadString("MISSING"), "");

  TDataPlugin empty;
  EXPECT_TRUE(empty.OpenMemory(kSignature, kSoundSchemeSignature));
  EXPECT_TRUE(empty.Elements().Elements().empty());
}

TEST(DataPluginTest, SizesOutsideTheirRangeMakeTheFileInvalid) {
  const std::string good = Element("A", "data");
  // Some cases put a good element before or after the bad one. The list must still end up empty,
  // since one bad size rejects the whole file.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a last element past the end", kSignature + good + Le32(100) + "\1\1X"},
      {"a size of -4", kSignature + Le32(0xFFFFFFFC) + "\1\0" + good},
      {"a size of 0", kSignature + Le32(0) + "\1\0" + good},
      {"a size below its name", kSignature + Le32(3) + "\1\5ABCDE" + good},
      {"a header cut short", kSignature + good + "\3\0"},
      {"a wrong signature", Le32(0x12345678) + good},
  };
  for (const auto& c : cases) {
    TDataPlugin plugin;
    EXPECT_FALSE(plugin.OpenMemory(c.bytes, kSoundSchemeSignature)) << c.what;
    EXPECT_TRUE(plugin.Elements().Elements().empty()) << c.what;
  }
}

// A failed Open shows one message each time, in the order of the calls, with a different text for
// a missing file and for an invalid one.
TEST(DataPluginTest, FilesThatCannotBeUsedSayWhy) {
  testing::TTempFolder temp;
  testing::TScriptedUserInterfaceScope ui;
  testing::WriteFileBytes(temp / "bad.qsn", "not a plugin");
  TDataPlugin plugin;
  EXPECT_FALSE(plugin.Open(Utf8ToUtf16((temp / "missing.qsn").string()), kSoundSchemeSignature));
  EXPECT_FALSE(plugin.Open(Utf8ToUtf16((temp / "bad.qsn").string()), kSoundSchemeSignature));
  ASSERT_EQ(ui->asked.size(), 2u);
  EXPECT_NE(ui->asked[0].text.find("Cannot open file"), std::string::npos);
  EXPECT_NE(ui->asked[1].text.find("is not a valid data plugin"), std::string::npos);
}

}  // namespace
}  // namespace qm
