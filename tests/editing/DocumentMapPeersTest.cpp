// LibreOffice reads what restructuring through the map of headings leaves
// in our RTF: the HTML it makes of the file has the moved heading and its
// text first, and the demoted heading one level down.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "document/DocMapItems.h"
#include "editing/DocumentMapEditing.h"
#include "editing/EditingTestSupport.h"
#include "editing/StyleImport.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Each test restructures a document built in memory; PeerBlocks then writes it as RTF, has
// LibreOffice convert that to HTML and flattens the result into one string, so that order and
// heading levels are compared together.
class DocumentMapPeers : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    SKIP_WITHOUT_LIBREOFFICE_AND_UNZIP();
    if (doc.Styles.Count() == 0) doc.Styles.AddNewStyle();  // style 0 of every paragraph
    SetMapLevelLimit(kMapAllLevels);
  }

  // "h1 Next|p next text|..." of LibreOffice's HTML of our RTF.
  std::string PeerBlocks() {
    const fs::path rtf = work.Path() / "map.rtf";
    EXPECT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
    // The profile lives in the temporary folder, which keeps the run apart from the user's own
    // LibreOffice settings. The output takes its name from the input, hence map.html below.
    testing::CommandOutput("soffice -env:UserInstallation=file://" + (work.Path() / "profile").string() +
                           " --headless --convert-to html --outdir " + testing::ShellQuoted(work.Path()) +
                           " " + testing::ShellQuoted(rtf) + " >/dev/null 2>&1");
    const std::string html = testing::ReadFileBytes(work.Path() / "map.html");
    // The \b keeps "<p" from matching "<pre>", \1 demands the closing tag of the same name, and
    // [\s\S] lets a block run over line breaks, which a dot would not.
    const std::regex block(R"(<(h[1-6]|p)\b[^>]*>([\s\S]*?)</\1>)", std::regex::icase);
    std::string out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), block); it != std::sregex_iterator(); ++it) {
      // Tags go first, then runs of white space shrink to one space, then the ends are trimmed:
      // "\n<b>Next</b> " becomes "Next".
      std::string text = std::regex_replace((*it)[2].str(), std::regex("<[^>]*>"), "");
      text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
      text = std::regex_replace(text, std::regex(R"(^ | $)"), "");
      if (text.empty()) continue;
      out += (out.empty() ? "" : "|") + std::string((*it)[1].str()) + " " + text;
    }
    return out;
  }

  testing::TTempFolder work;
};

TEST_F(DocumentMapPeers, MovedAndDemotedHeadingsReachLibreOffice) {
  const int heading1 = ImportStyleIfMissing(doc, kStyleHeading1);
  ASSERT_GE(heading1, 0);
  for (const char16_t* text : {u"Intro", u"intro text", u"Details", u"details text", u"Next", u"next text"}) {
    TPar& par = P(text);
    // Only the body texts contain a space: "intro text" gets style 0, "Intro" gets Heading 1.
    const bool body = std::u16string_view(text).find(u' ') != std::u16string_view::npos;
    SetAttr(par.format, kParStyle, body ? 0 : heading1);
    SetAttr(par.format, kParOutlineLevel, body ? kMapBodyTextLevel : 0);
  }
  doc.SetFlag(kFlagDocMapDirty, true);
  doc.DocMap.Refresh(doc);
  ASSERT_EQ(doc.DocMap.Count(), 3);
  const std::vector<std::int32_t> shown = VisibleMapItems(doc.DocMap, kMapAllLevels);
  SetMapSelected(*doc.DocMap[2].par, true);
  ASSERT_TRUE(MoveMapSections(doc, {2}, MapDropTarget(doc, shown, 0), kMapAllLevels));
  doc.DocMap.Refresh(doc);
  // After the move the order is Next, Intro, Details, so index 2, which was Next before, now means
  // Details.
  ASSERT_EQ(doc.DocMap[2].text, u"Details");
  ASSERT_TRUE(ShiftMapLevels(doc, {2}, 1, 21));
  EXPECT_EQ(PeerBlocks(), "h1 Next|p next text|h1 Intro|p intro text|h2 Details|p details text");
}

}  // namespace
}  // namespace qm::test
