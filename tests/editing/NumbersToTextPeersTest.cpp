// List numbers turned into text read in LibreOffice as the labels it numbers
// itself in the document the file was made from: same lines, same labels,
// in the same order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/AutoLists.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "editing/ListDefinitionCommands.h"
#include "formats/CorpusTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class NumbersToTextPeers : public testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
    if (!testing::HaveCommand("soffice"))
      SKIP_WITHOUT_TOOL() << "soffice is not installed; scripts/install-deps installs it";
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
  }

  // LibreOffice's UTF-8 text of the file, as normalised lines.
  std::vector<std::string> LibreOfficeLines(const fs::path& file) {
    testing::CommandOutput(
        "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
        " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
        testing::ShellQuoted(work.Path()) + " " + testing::ShellQuoted(file) + " >/dev/null 2>&1");
    return TextLines(testing::ReadFileBytes(work.Path() / (file.stem().string() + ".txt")));
  }

  // Normalised lines without those of one character: a drawing object
  // reads as one placeholder character, which differs between the formats.
  static std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines = testing::NormalizedLines(text, "\n\f");
    std::erase_if(lines, [](const std::string& line) { return line.size() <= 1; });
    return lines;
  }

  testing::TTempFolder work;
};

void AllListNumbersToText(TDoc& doc) {
  if (doc.renumberLists) doc.renumberLists(doc);
  std::set<TAutoList*> lists;
  for (std::int32_t p = 0; p <= doc.StoryEnd(kStoryMain); ++p) {
    if (auto* list = ObjectFromRef<TAutoList>(GetAttr(doc.Par(p).format, kParList)))
      lists.insert(list);
  }
  for (TAutoList* list : lists) ListNumbersToText(doc, *list);
}

TEST_F(NumbersToTextPeers, TextLabelsReadAsTheOriginalsListLabels) {
  for (const char* name : {"tika-testWORD_numbered_list.rtf", "golden-lists_restarting.rtf",
                           "golden-lists_continuing.rtf", "lists_sublist_reset.rtf"}) {
    SCOPED_TRACE(name);
    const fs::path source = testing::SharedDir() / "corpus" / "rtf-lo" / name;
    if (!fs::exists(source)) GTEST_SKIP() << source << " is missing from the shared folder";
    testing::TOpened opened = testing::OpenFile(source);
    ASSERT_TRUE(opened.ok);
    AllListNumbersToText(*opened.document);
    const fs::path ours = work.Path() / ("as-text-" + std::string(name));
    ASSERT_FALSE(testing::WriteToFile(*opened.document, ours, kFormatRTF, 0).empty());

    // LibreOffice's text of the document the RTF was made from: its own
    // reading of some RTF lists numbers them differently.
    const fs::path oracle = testing::OracleOf(testing::SharedDir() / "corpus", source);
    if (!fs::exists(oracle)) GTEST_SKIP() << oracle << " is missing from the shared folder";
    const std::vector<std::string> expected = TextLines(testing::ReadFileBytes(oracle));
    EXPECT_EQ(LibreOfficeLines(ours), expected);
  }
}

}  // namespace
}  // namespace qm
