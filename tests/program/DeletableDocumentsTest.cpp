// Which open documents Close and Delete may take: only a saved document
// whose file exists and is its own to give up, each once, sorted by path.
#include <gtest/gtest.h>

#include <filesystem>

#include "program/DocFiles.h"
#include "support/OpenSaveFixture.h"

namespace qm {
namespace {

class DeletableDocumentsTest : public testing::TOpenSaveTest {
 protected:
  TDoc& Open(std::string_view name) {
    EXPECT_TRUE(DocDispatcher().OpenFile(Rtf(name, "text")));
    return *DocDispatcher().ActiveDocument();
  }
};

TEST_F(DeletableDocumentsTest, OnlyOwnExistingFilesAreTakenSortedByPath) {
  TDoc& plain = Open("b-plain.rtf");
  TDoc& second = Open("a-second.rtf");
  struct Case {
    const char* what;
    void (*make)(TDoc& document);
  } excluded[] = {
      {"read-only", [](TDoc& d) { d.SetFlag(kFlagOpenedReadOnly, true); }},
      {"a copy of a file in use", [](TDoc& d) { FileStateOf(d).openedAsCopy = true; }},
      {"restored from a safe copy", [](TDoc& d) { FileStateOf(d).restored = true; }},
      {"never saved", [](TDoc& d) { d.SetFlag(kFlagNeverSaved, true); }},
      {"the Daderu Vavi", [](TDoc& d) { d.SetFlag(kFlagIsClippyBank, true); }},
      {"its file is gone", [](TDoc& d) { std::filesystem::remove(Utf16ToUtf8(d.FileName)); }},
  };
  int n = 0;
  for (const Case& c : excluded) {
    TDoc& document = Open("c-excluded-" + std::to_string(n++) + ".rtf");
    c.make(document);
    EXPECT_TRUE(DeletableDocuments({&document}).empty()) << c.what;
  }
  EXPECT_EQ(DeletableDocuments({&plain, nullptr, &second, &plain}),
            (std::vector<TDoc*>{&second, &plain}));
}

}  // namespace
}  // namespace qm
