// LibreOffice reads the index entries Index AutoMark leaves in our RTF: the
// document is marked from a concordance through the command manager, saved
// as RTF, LibreOffice makes an ODT of it, and the index marks of its
// content.xml are counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/text/Unicode.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/IndexCommands.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Carries index entries from a concordance through our RTF writer into LibreOffice and counts what
// arrives there. The fixture skips the test when a tool it needs is missing, and takes the
// concordance chooser away afterwards. The test body is one chain over one temporary folder: the
// chooser must be set before command 5303 asks for the file, and the RTF must be written before
// soffice can convert it.
class IndexPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
    if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  }
  // The chooser the test installs captures a local path by reference, so it must be gone before
  // another test could call it.
  void TearDown() override { SetConcordanceChooser(nullptr); }
};

TEST_F(IndexPeers, EveryEntryAutoMarkMadeIsAnIndexMarkInTheirOdt) {
  TRuleWorld w;
  InstallEditingWorkers();
  InstallEditCommands();
  testing::TScriptedUserInterfaceScope ui;
  testing::TTempFolder work;
  const fs::path concordance = work / "words.rtf";
  std::ofstream(concordance)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
         "\\trowd\\cellx2000\\cellx4000\\pard\\intbl river\\cell Rivers\\cell\\row\n"
         "\\trowd\\cellx2000\\cellx4000\\pard\\intbl stone\\cell Stones:grey\\cell\\row\n"
         "\\trowd\\cellx2000\\cellx4000\\pard\\intbl river\\cell Water\\cell\\row\n"
         "\\pard\\par}\n";
  SetConcordanceChooser([&]() -> std::optional<std::u16string> {
    return Utf8ToUtf16(concordance.string());
  });
  // River and stone each stand in the first two paragraphs, which gives 2 x 2 = 4 entries. The
  // second river row adds none, and the third paragraph has no listed word.
  w.Text({u"The river runs over a stone.", u"A stone, then the river again.", u"Nothing."});
  w.Caret(0, 0);
  ExecuteCommand(5303);
  ASSERT_EQ(ui->asked.size(), 1u);
  ASSERT_EQ(ui->asked[0].text, "New entries added: 4");

  const fs::path rtf = work / "marked.rtf";
  ASSERT_FALSE(testing::WriteToFile(w.doc, rtf, kFormatRTF, 0).empty());
  // A profile inside the temporary folder keeps the conversion apart from the user's own
  // LibreOffice settings.
  testing::CommandOutput("soffice -env:UserInstallation=file://" +
                         (work.Path() / "profile").string() +
                         " --headless --convert-to odt --outdir " +
                         testing::ShellQuoted(work.Path()) + " " + testing::ShellQuoted(rtf) +
                         " >/dev/null 2>&1");
  // The blank that ends the searched tag keeps longer tag names, such as those ending in
  // mark-start, out of the count.
  const std::optional<std::string> marks = testing::CommandOutput(
      "python3 -c \"import sys, zipfile; "
      "xml = zipfile.ZipFile(sys.argv[1]).read('content.xml').decode(); "
      "print(xml.count('<text:alphabetical-index-mark '))\" " +
      testing::ShellQuoted(work / "marked.odt"));
  ASSERT_TRUE(marks.has_value()) << "LibreOffice made no ODT of our RTF";
  EXPECT_EQ(std::stoi(*marks), 4);
}

}  // namespace
}  // namespace qm::test
