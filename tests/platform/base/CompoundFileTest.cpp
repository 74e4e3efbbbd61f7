// Compound files: streams by name, exact reads at offsets, from memory and
// from files, and damaged containers refused.
#include "platform/base/CompoundFile.h"

#include <gtest/gtest.h>

#include "support/TempFiles.h"

namespace qm::platform {
namespace {

// Builds small compound files in memory with BuildCompoundFile and reads them back through the
// storage and stream interfaces. The first test opens the same bytes from memory and from disk and
// expects the same answers from both. The second feeds in cut or foreign bytes. The last one
// assembles property set streams by hand from the little helpers Le32, CodePage, Text and
// PropertySetStream, and then checks which code page the texts were decoded with. AsBytes lends a
// string's bytes to the reader without copying them.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CompoundFileTest, StreamsAreFoundByNameAndReadExactly) {
  // The format keeps streams below 4096 bytes in a separate area of small sectors, so 10 and 10000
  // bytes exercise both ways of storing a stream.
  const std::string big(10000, 'b');
  const std::optional<std::string> file =
      BuildCompoundFile({{"WordDocument", "0123456789"}, {"1Table", big}});
  ASSERT_TRUE(file);
  EXPECT_TRUE(StartsLikeCompoundFile(*file));
  testing::TTempFolder folder;
  testing::WriteFileBytes(folder / "f.doc", *file);
  std::unique_ptr<ICompoundStorage> storages[] = {OpenCompoundMemory(AsBytes(*file)),
                                                  OpenCompoundFile((folder / "f.doc").string())};
  for (const auto& storage : storages) {
    ASSERT_TRUE(storage);
    // The stream was stored as "WordDocument", so the lookup has to ignore case.
    auto small = storage->OpenStream("worddocument");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Size(), 10);
    char bytes[4] = {};
    // Offset 6 plus 4 bytes ends exactly at the size of 10. From offset 7 the read would need 11
    // bytes, and it fails instead of returning the 3 that exist.
    ASSERT_TRUE(small->ReadAt(6, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_FALSE(small->ReadAt(7, bytes, 4));
    EXPECT_FALSE(small->ReadAt(-1, bytes, 1));
    auto table = storage->OpenStream("1Table");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Size(), 10000);
    ASSERT_TRUE(table->ReadAt(9996, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "bbbb");
    EXPECT_FALSE(storage->OpenStream("Data"));
  }
}

TEST(CompoundFileTest, DamagedContainersAreRefused) {
  const std::string file = BuildCompoundFile({{"WordDocument", std::string(5000, 'w')}}).value();
  EXPECT_FALSE(OpenCompoundMemory(AsBytes(std::string("not a compound file at all"))));
  // 300 bytes do not even hold the 512-byte header.
  EXPECT_FALSE(OpenCompoundMemory(AsBytes(file.substr(0, 300))));
  EXPECT_FALSE(OpenCompoundFile("/nonexistent/file.doc"));
  // A file cut inside its stream opens, but the stream's missing bytes are not read.
  if (auto storage = OpenCompoundMemory(AsBytes(file.substr(0, file.size() - 2048)))) {
    if (auto stream = storage->OpenStream("WordDocument")) {
      // The buffer takes the size the stream claims, so the read below asks for the part that was
      // cut off too.
      std::string all(static_cast<std::size_t>(stream->Size()), '\0');
      EXPECT_FALSE(stream->ReadAt(0, all.data(), all.size()));
    }
  }
}

// A property set stream: its sections, each a format id and its properties
// as (id, typed value bytes).
using TProperties = std::vector<std::pair<std::uint32_t, std::string>>;

// Low byte first whatever the host's byte order: 1251 is 0x4E3 and becomes E3 04 00 00.
std::string Le32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}
std::string CodePage(std::uint16_t page) { return Le32(2) + Le32(page); }  // VT_I2
std::string Text(const std::string& bytes) {                               // VT_LPSTR
  // The stored length counts the closing null. Two bytes of text give 4 + 4 + 3 = 11 bytes, which
  // the next line pads to 12; the outer modulo adds nothing when the size is already a multiple of
  // 4.
  std::string value = Le32(30) + Le32(static_cast<std::uint32_t>(bytes.size() + 1)) + bytes + '\0';
  return value.append((4 - value.size() % 4) % 4, '\0');
}

// Two kinds of offset are written: a section's counts from the start of the stream, a property's
// from the start of its section.
std::string PropertySetStream(const std::vector<std::pair<std::string, TProperties>>& sections) {
  std::string head = std::string("\xFE\xFF\0\0", 4) + Le32(0) + std::string(16, '\0') +
                     Le32(static_cast<std::uint32_t>(sections.size()));
  std::string bodies;
  // The head is 28 bytes so far, and each section adds a 16-byte id and a 4-byte offset, so two
  // sections put the first body at 68.
  const std::size_t bodiesAt = head.size() + 20 * sections.size();
  for (const auto& [formatId, properties] : sections) {
    head += formatId + Le32(static_cast<std::uint32_t>(bodiesAt + bodies.size()));
    std::string offsets, values;
    // A section opens with its size and property count, then 8 bytes per property. With two
    // properties the values start at 24, and after an 8-byte code page the second one lies at 32.
    const std::size_t valuesAt = 8 + 8 * properties.size();
    for (const auto& [id, value] : properties) {
      offsets += Le32(id) + Le32(static_cast<std::uint32_t>(valuesAt + values.size()));
      values += value;
    }
    bodies += Le32(static_cast<std::uint32_t>(valuesAt + values.size())) +
              Le32(static_cast<std::uint32_t>(properties.size())) + offsets + values;
  }
  return head + bodies;
}

TEST(CompoundFileTest, PropertySetsReadInTheirFirstSectionsCodePage) {
  // The length is given because the id contains a zero byte, at which a plain literal would end.
  const std::string summaryId("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9",
                              16);
  const std::string documentId("\x02\xD5\xCD\xD5\x9C\x2E\x1B\x10\x93\x97\x08\x00\x2B\x2C\xF9\xAE",
                               16);
  const std::string userId("\x05\xD5\xCD\xD5\x9C\x2E\x1B\x10\x93\x97\x08\x00\x2B\x2C\xF9\xAE", 16);
  // Stored under lower-case names, and the document summary followed by
  // user-defined properties in UTF-16.
  const std::string file =
      BuildCompoundFile(
          {{"WordDocument", "w"},
           {"\005summaryinformation",
            PropertySetStream({{summaryId, {{1, CodePage(1251)}, {2, Text("\xCF\xE8")}}}})},
           {"\005documentsummaryinformation",
            PropertySetStream({{documentId, {{1, CodePage(1251)}, {15, Text("\xCF\xE8")}}},
                               {userId, {{1, CodePage(1200)}}}})}})
          .value();
  const auto storage = OpenCompoundMemory(AsBytes(file));
  ASSERT_TRUE(storage);
  const std::optional<TPropertySet> summary = storage->ReadPropertySet(TPropertySetKind::kSummary);
  const std::optional<TPropertySet> document =
      storage->ReadPropertySet(TPropertySetKind::kDocumentSummary);
  ASSERT_TRUE(summary && document);
  EXPECT_EQ(summary->codePage, 1251);
  // CF E8 in code page 1251 are the letters U+041F and U+0438, which are these four bytes in
  // UTF-8.
  EXPECT_EQ(summary->texts.at(2), "\xD0\x9F\xD0\xB8");
  // The second section declares 1200; had it won, the text of property 15 would have been decoded
  // as UTF-16.
  EXPECT_EQ(document->codePage, 1251);
  EXPECT_EQ(document->texts.at(15), "\xD0\x9F\xD0\xB8");
}

}  // namespace
}  // namespace qm::platform
