// Compound files: streams by name, exact reads at offsets, from memory and
// from files, and damaged containers refused.
#include "platform/base/CompoundFile.h"

#include <gtest/gtest.h>

#include "support/TempFiles.h"

namespace qm::platform {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CompoundFileTest, StreamsAreFoundByNameAndReadExactly) {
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
    auto small = storage->OpenStream("worddocument");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Size(), 10);
    char bytes[4] = {};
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
  EXPECT_FALSE(OpenCompoundMemory(AsBytes(file.substr(0, 300))));
  EXPECT_FALSE(OpenCompoundFile("/nonexistent/file.doc"));
  // A file cut inside its stream opens, but the stream's missing bytes are not read.
  if (auto storage = OpenCompoundMemory(AsBytes(file.substr(0, file.size() - 2048)))) {
    if (auto stream = storage->OpenStream("WordDocument")) {
      std::string all(static_cast<std::size_t>(stream->Size()), '\0');
      EXPECT_FALSE(stream->ReadAt(0, all.data(), all.size()));
    }
  }
}

}  // namespace
}  // namespace qm::platform
