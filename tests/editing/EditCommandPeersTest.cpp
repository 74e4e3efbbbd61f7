// LibreOffice reads what the editing commands leave in our RTF: a converted
// endnote arrives as a footnote, the document properties as its metadata,
// and an envelope as a landscape page of the envelope's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/EditingTestSupport.h"
#include "editing/Envelopes.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class EditCommandPeers : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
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

  // The size line pdfinfo gives for one page of LibreOffice's PDF of our RTF.
  std::string LibreOfficePdfPageSize(const std::string& name, int page) {
    const fs::path rtf = work.Path() / (name + ".rtf");
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    testing::LibreOfficePdf(rtf, work.Path());
    const std::string number = std::to_string(page);
    const std::string info =
        testing::CommandOutput("pdfinfo -f " + number + " -l " + number + " " +
                               testing::ShellQuoted(work.Path() / (name + ".pdf")) + " 2>/dev/null")
            .value_or("");
    const std::string key = "Page" + std::string(5 - number.size(), ' ') + number + " size:";
    const std::size_t at = info.find(key);
    return at == std::string::npos ? info : info.substr(at, info.find('\n', at) - at);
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

// The envelope made after a one-page letter is the PDF's second page: the
// envelope's size (684 x 297 points for 13680 x 5940 twips), landscape.
TEST_F(EditCommandPeers, TheEnvelopePageHasTheEnvelopesSizeInLandscape) {
  if (!testing::HaveCommand("pdfinfo"))
    SKIP_WITHOUT_TOOL() << "pdfinfo is not installed; scripts/install-deps installs it";
  doc.Styles.AddDefaultStyles();
  P(u"Dear Ann, the letter.");
  doc.Caret = MakePos(0, 21);
  TEnvelopeRequest request;
  request.address = u"Ann Smith\r\n1 Main Street";
  request.returnAddress = u"Bob Jones";
  request.withReturnAddress = true;
  request.width = 13680;
  request.height = 5940;
  request.addressLeft = 4000;
  request.addressTop = 4500;
  request.returnLeft = 300;
  request.returnTop = 300;
  PerformCommand(doc, dcEnvelope, &request);
  const std::string size = LibreOfficePdfPageSize("envelope", 2);
  double width = 0, height = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "Page 2 size: %lf x %lf pts", &width, &height), 2) << size;
  EXPECT_NEAR(width, 684, 0.5) << size;
  EXPECT_NEAR(height, 297, 0.5) << size;
}

}  // namespace
}  // namespace qm::test
