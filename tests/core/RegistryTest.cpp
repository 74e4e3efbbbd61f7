// Tests of the registry class over its key store file: key paths, the tree
// removal, values read back as the readers promise, and a store that cannot
// be read is never overwritten.
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempFiles.h"

namespace qm {
namespace {

using testing::ReadFileBytes;
using testing::TTempFolder;
using testing::WriteFileBytes;

class RegistryTest : public ::testing::Test {
 protected:
  // Each test gets a store in its own temporary folder, so keys written by one test cannot be seen
  // by another.
  void SetUp() override { SetKeyStoreFilePath((folder_ / "state/Registry.keys").string()); }
  // The path is global to the registry code and is reset before the folder member is destroyed.
  void TearDown() override { SetKeyStoreFilePath({}); }
  std::filesystem::path StoreFile() const { return folder_ / "state/Registry.keys"; }

  TTempFolder folder_;
};

TEST_F(RegistryTest, PathsJoinRelativeKeysAndValuesOutliveTheObject) {
  {
    TRegistry registry;
    registry.OpenKey("Software\\Quilmere Word Processor");
    // Without a leading backslash the path is joined to the current key.
    registry.OpenKey("Install");
    EXPECT_EQ(registry.CurrentPath(), "Software\\Quilmere Word Processor\\Install");
    registry.WriteString("Folder", "/opt/Été");
    // An empty name is a value in its own right, the default value of the key.
    registry.WriteString("", "default");
    // An absolute path replaces the current one instead of joining it.
    registry.OpenKey("\\Software\\Other");
    EXPECT_EQ(registry.CurrentPath(), "\\Software\\Other");
    // Changing the root closes the current key, so a key must be opened again before values are
    // used.
    registry.SetRootKey(TRegistryRoot::HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(registry.HasCurrentKey());
    registry.OpenKey("Software\\Quilmere Word Processor\\Install");
    EXPECT_FALSE(registry.ValueExists("Folder")) << "each root has keys of its own";
  }
  TRegistry registry;
  // Another object finds the values through the store, and neither key paths nor value names
  // depend on case.
  registry.OpenKey("\\SOFTWARE\\quilmere word processor\\install");
  EXPECT_TRUE(registry.ValueExists("folder"));
  EXPECT_EQ(registry.ReadString("Folder"), "/opt/Été");
  EXPECT_EQ(registry.ReadString(""), "default");
  // A missing string reads as empty, so only ValueExists can tell it from a stored empty one.
  EXPECT_EQ(registry.ReadString("Missing"), "");
  registry.DeleteValue("Folder");
  EXPECT_FALSE(registry.ValueExists("Folder"));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeOnlyAndKeepsTheCurrentKey) {
  TRegistry registry;
  // "\A\Bee" begins with the same characters as "\A\B" but is its sibling. Deleting has to compare
  // whole path parts, or it would go as well.
  for (const char* path : {"\\A\\B\\C\\D", "\\A\\B\\E", "\\A\\Bee", "\\Keep"}) {
    registry.OpenKey(path);
    registry.WriteString("v", path);
  }
  registry.DeleteKey("\\A\\B");
  registry.DeleteKey("\\A\\B");  // a second time: nothing there, no harm
  EXPECT_EQ(registry.CurrentPath(), "\\Keep");
  EXPECT_EQ(registry.ReadString("v"), "\\Keep");
  const std::string text = ReadFileBytes(StoreFile());
  EXPECT_EQ(text.find("\\B\\"), std::string::npos) << text;
  EXPECT_NE(text.find("HKEY_CURRENT_USER\\A\\Bee]"), std::string::npos) << text;
}

// Values as another writer may have left them: the readers take what is
// there and never read past it.
TEST_F(RegistryTest, ReadsTakeWhatTheValueHolds) {
  // Each value line holds a type number, the name with blanks escaped, and the data in
  // hexadecimal. The damaged line is skipped without losing the values after it.
  WriteFileBytes(StoreFile(),
                 "# written by hand\n"
                 "[HKEY_CURRENT_USER\\K]\n"
                 "4 Short 0102\n"
                 "4 Whole 78563412FF\n"
                 "3 Empty \n"
                 "this line is damaged\n"
                 "1 Text 410042000000430000\n"
                 "3 Bytes 616200FF\n"
                 "1 With%20blank 5A000000\n");
  struct Case {
    const char* name;
    // Built from at most the first four bytes, lowest first: 01 02 gives 0x0201, and the fifth
    // byte of Whole is ignored.
    std::int32_t integer;
    // Type 1 is read as UTF-16 and the other types byte by byte, in both cases up to the first
    // zero character. Text thus ends after "AB", before the 43 and the odd last byte.
    const char* text;
  };
  const Case cases[] = {
      {"Short", 0x0201, "\x01\x02"},
      {"Whole", 0x12345678, "xV4\x12\xFF"},
      {"Empty", 0, ""},
      {"Text", 0x00420041, "AB"},
      {"Bytes", static_cast<std::int32_t>(0xFF006261u), "ab"},
      {"With blank", 0x5A, "Z"},
  };
  TRegistry registry;
  registry.OpenKey("K");
  for (const Case& c : cases) {
    EXPECT_TRUE(registry.ValueExists(c.name)) << c.name;
    EXPECT_EQ(registry.ReadInteger(c.name), c.integer) << c.name;
    EXPECT_EQ(registry.ReadString(c.name), c.text) << c.name;
  }
  EXPECT_TRUE(registry.ReadBool("Short"));
  EXPECT_FALSE(registry.ReadBool("Empty"));
}

TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverOverwritten) {
  // The content is one long comment line, so it is the size that makes the store unreadable.
  const std::string huge(5 * 1024 * 1024, '#');
  WriteFileBytes(StoreFile(), huge);
  TRegistry registry;
  registry.OpenKey("\\Software\\X");
  EXPECT_FALSE(registry.HasCurrentKey());
  registry.WriteString("v", "w");
  // An absolute path needs no current key, so the deletion has to refuse by itself to save over a
  // store it could not load.
  registry.DeleteKey("\\Software");
  EXPECT_EQ(ReadFileBytes(StoreFile()), huge);
}

}  // namespace
}  // namespace qm
