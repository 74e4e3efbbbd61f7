// LibreOffice reads what the format commands leave in our RTF: a document
// formatted through the command manager alone (bold, double underline,
// centring, 1.5 lines, keep with next, bullets, a square-wrapped picture,
// and a table with merged cells and a cell centred both ways) is saved as
// RTF, LibreOffice makes a DOCX of it, and each format is looked for in that
// DOCX's word/document.xml, in the element of the text it was given to.
// Header rows are left out: LibreOffice takes no header row from RTF, not
// even from the smallest table whose first row has \trhdr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ParagraphFormatCommands.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The innermost <tag> element of the XML around the first place of `text`
// (as a w:t holds it); empty when the text is not there.
std::string PeerElementAround(const std::string& xml, const std::string& tag,
                              const std::string& text) {
  const std::size_t at = xml.find(">" + text + "<");
  if (at == std::string::npos) return {};
  const std::size_t bare = xml.rfind("<" + tag + ">", at);
  const std::size_t withAttributes = xml.rfind("<" + tag + " ", at);
  std::size_t start = std::string::npos;
  if (bare != std::string::npos) start = bare;
  if (withAttributes != std::string::npos)
    start = start == std::string::npos ? withAttributes : std::max(start, withAttributes);
  const std::size_t end = xml.find("</" + tag + ">", at);
  if (start == std::string::npos || end == std::string::npos) return {};
  return xml.substr(start, end + tag.size() + 3 - start);
}

class TFormatPeersWorld : public TRuleWorld {
 public:
  TFormatPeersWorld() {
    InstallParagraphCommands();
    InstallCharacterCommands();
    InstallObjectCommands();
  }

  // Runs the command, which must be enabled and change the document.
  void Run(std::int32_t command) {
    ASSERT_TRUE(IsCommandEnabled(command)) << command << ": " << DisabledReasonText();
    const std::string before = Dump();
    ExecuteCommand(command);
    ASSERT_NE(Dump(), before) << command << " changed nothing";
  }

  // The word/document.xml of the DOCX LibreOffice makes of our RTF.
  std::string PeerDocumentXml() {
    const fs::path rtf = work.Path() / "formatted.rtf";
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    testing::CommandOutput(
        "soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
        " --headless --convert-to docx --outdir " + testing::ShellQuoted(work.Path()) + " " +
        testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    return testing::CommandOutput("unzip -p " +
                                  testing::ShellQuoted(work.Path() / "formatted.docx") +
                                  " word/document.xml")
        .value_or("");
  }

  testing::TTempFolder work;
};

class FormatCommandsPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
  }
};

TEST_F(FormatCommandsPeers, EveryFormatTheCommandsGaveArrivesInTheirDocx) {
  TFormatPeersWorld w;
  // 0-4 main text; the table's rows begin at 5, 9 and 13 (cells, then the
  // row end); 17 after the table.
  w.P(u"strong words");
  w.P(u"middle line");
  w.P(u"first item");
  w.P(u"second item");
  w.P(u"ab#cd");
  TShape& picture = *w.doc.Shapes.back();
  picture.props.naturalWidth = picture.props.naturalHeight = 720;
  ASSERT_TRUE(picture.graphic.AttachData(kGraphicPng, OnePixelPng(0x808080)));
  w.Row({u"a1", u"b1", u"c1"});
  w.Row({u"a2", u"b2", u"c2"});
  w.Row({u"a3", u"b3", u"c3"});
  w.P(u"after");
  for (auto& row : w.doc.TableRows) {
    row->format = NewRowFormat(3);
    for (std::int32_t c = 0; c < 3; ++c) row->format.cells[c].rightEdge = 2000 * (c + 1);
  }
  w.doc.SetFlag(kFlagHoldsTables, true);

  w.Sel(0, 0, 0, 6);
  w.Run(12120);  // Bold
  w.Run(12162);  // Double underline
  w.Caret(1, 3);
  w.Run(9081);  // Centre
  w.Run(9200);  // 1.5 lines
  w.Run(9270);  // Keep with next
  w.Sel(2, 0, 3, 3);
  w.Run(9320);  // Bullets
  w.Sel(4, 2, 4, 3);
  w.Run(15082);  // Square wrapping
  w.context->merge = {true, 0};
  w.Sel(5, 0, 6, 3);
  w.Run(16110);  // Merge cells: a1 and b1
  w.Caret(10, 1);
  w.Run(16124);  // Centre the cell both ways: b2
  if (HasFatalFailure()) return;

  const std::string xml = w.PeerDocumentXml();
  ASSERT_NE(xml.find("after"), std::string::npos) << "LibreOffice made no DOCX of our RTF";

  const std::string strong = PeerElementAround(xml, "w:r", "strong");
  EXPECT_NE(strong.find("<w:b/>"), std::string::npos) << strong;
  EXPECT_NE(strong.find("<w:u w:val=\"double\"/>"), std::string::npos) << strong;

  const std::string middle = PeerElementAround(xml, "w:p", "middle line");
  EXPECT_NE(middle.find("<w:jc w:val=\"center\"/>"), std::string::npos) << middle;
  EXPECT_NE(middle.find("w:line=\"360\""), std::string::npos) << middle;
  EXPECT_NE(middle.find("<w:keepNext w:val=\"true\"/>"), std::string::npos) << middle;
  EXPECT_EQ(middle.find("<w:numPr>"), std::string::npos) << middle;

  for (const char* item : {"first item", "second item"}) {
    const std::string bulleted = PeerElementAround(xml, "w:p", item);
    EXPECT_NE(bulleted.find("<w:numPr>"), std::string::npos) << bulleted;
  }

  EXPECT_NE(xml.find("<wp:anchor"), std::string::npos) << "the picture floats";
  EXPECT_NE(xml.find("<wp:wrapSquare"), std::string::npos) << xml;

  const std::string merged = PeerElementAround(xml, "w:tc", "a1");
  const std::string merge = PeerElementAround(xml, "w:tc", "b1");
  EXPECT_NE(merged.find("<w:gridSpan w:val=\"2\"/>"), std::string::npos) << merged;
  EXPECT_EQ(merge, merged) << "b1 is a paragraph of the merged cell";

  const std::string centred = PeerElementAround(xml, "w:tc", "b2");
  EXPECT_NE(centred.find("<w:vAlign w:val=\"center\"/>"), std::string::npos) << centred;
  EXPECT_NE(centred.find("<w:jc w:val=\"center\"/>"), std::string::npos) << centred;
  const std::string plain = PeerElementAround(xml, "w:tc", "a2");
  EXPECT_EQ(plain.find("<w:vAlign w:val=\"center\"/>"), std::string::npos) << plain;
}

}  // namespace
}  // namespace qm::test
