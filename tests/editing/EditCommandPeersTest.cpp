// LibreOffice reads what the editing commands leave in our RTF: a converted
// endnote arrives as a footnote and the document properties as its metadata.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/EditingTestSupport.h"
#include "formats/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class EditCommandPeers : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    for (const char* tool : {"soffice", "unzip"}) {
      if (!testing::HaveCommand(tool))
        GTEST_SKIP() << tool << " is not installed; scripts/install-deps installs it";
    }
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
  }

  // One part of the ODF package LibreOffice makes of our RTF.
  std::string LibreOfficePart(const std::string& name, const std::string& part) {
    const fs::path rtf = work.Path() / (name + ".rtf");
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    testing::CommandOutput(
        "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
        " --headless --convert-to odt --outdir " + testing::ShellQuoted(work.Path()) + " " +
        testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    return testing::CommandOutput("unzip -p " +
                                  testing::ShellQuoted(work.Path() / (name + ".odt")) + " " + part)
        .value_or("");
  }

  testing::TTempFolder work;
};

TEST_F(EditCommandPeers, AConvertedEndnoteIsAFootnote) {
  const TNote note = Note(u"the note text", true);
  P(u"body" + RefMarks(note) + u" text");
  std::vector<TField*> notes{note.text};
  PerformCommand(doc, dcConvertNotes, &notes);
  const std::string content = LibreOfficePart("note", "content.xml");
  ASSERT_NE(content.find("the note text"), std::string::npos) << content;
  EXPECT_NE(content.find("text:note-class=\"footnote\""), std::string::npos);
  EXPECT_EQ(content.find("text:note-class=\"endnote\""), std::string::npos);
}

TEST_F(EditCommandPeers, PropertiesAppearInTheMetadata) {
  P(u"body");
  TDocProps props = doc.Props;
  props.Title = u"Quarterly report";
  props.Subject = u"Sales figures";
  props.Keywords = u"north";
  props.Comments = u"draft two";
  PerformCommand(doc, dcDocumentProperties, &props);
  const std::string meta = LibreOfficePart("props", "meta.xml");
  for (const char* expected :
       {"<dc:title>Quarterly report</dc:title>", "<dc:subject>Sales figures</dc:subject>",
        "<meta:keyword>north</meta:keyword>", "<dc:description>draft two</dc:description>"}) {
    EXPECT_NE(meta.find(expected), std::string::npos) << expected << "\n" << meta;
  }
}

}  // namespace
}  // namespace qm::test
