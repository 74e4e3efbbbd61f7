// LibreOffice reads what ruler drags leave in our RTF: on a copy of a
// formatted document the left margin and the first-line indent are dragged
// 1 cm each on the ruler, the document is saved as RTF, and in the PDF
// LibreOffice makes of it the paragraph's first word starts where our own
// layout puts it.
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "core/AttrAccess.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "formats/Open.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutUnits.h"
#include "layout/ViewGeometry.h"
#include "support/ExternalTools.h"
#include "support/ScriptedCommandContext.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/Rulers.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The first word of the PDF's first page with its left edge (points).
std::optional<std::pair<double, std::string>> FirstPdfWord(const fs::path& pdf) {
  // The page range -f 1 -l 1 keeps the output to page one, and the lone "-" sends it to standard
  // output, so no second file is left in the work folder.
  const auto html = testing::CommandOutput("pdftotext -f 1 -l 1 -bbox-layout " +
                                           testing::ShellQuoted(pdf) + " - 2>/dev/null");
  if (!html) return std::nullopt;
  // Group 1 takes the word's left edge and group 2 its text. The pattern is static, so it is
  // compiled at the first call and kept for later ones.
  static const std::regex word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  std::smatch m;
  // The search stops at the first match in the order pdftotext writes the words. The matches in m
  // point into *html, so that string has to live until the pair is built from them.
  if (!std::regex_search(*html, m, word)) return std::nullopt;
  return std::make_pair(std::stod(m[1]), m[2].str());
}

class RulersPeers : public testing::TWithTestServices, public ::testing::Test {
 protected:
  RulersPeers() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  // The document goes while the form factory is still installed; only then does the earlier
  // factory return. Swapping the two steps would close the document's window under another
  // factory.
  ~RulersPeers() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // A skip in SetUp keeps the test body from running, so the body may rely on the tools and on
  // source_ being there.
  void SetUp() override {
    if (testing::SharedDir().empty()) GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set";
    for (const char* tool : {"soffice", "pdftotext"}) {
      if (!testing::HaveCommand(tool))
        SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
    }
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP() << "the sanitizer run leaves the comparisons with other programs to the main run";
    source_ = testing::SharedDir() / "corpus" / "rtf" / "formatting.rtf";
    if (!fs::exists(source_)) GTEST_SKIP() << source_ << " is missing from the shared folder";
  }

  // The distance is in ruler pixels, not twips. The button is released exactly where the last move
  // ended, so the release adds no further shift.
  static void Drag(TRuler& ruler, QPoint from, std::int32_t dx) {
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&ruler, from + QPoint(dx / 2, 0));
    QTest::mouseMove(&ruler, from + QPoint(dx, 0));
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
  }

  std::unique_ptr<IWindowFactory> savedFactory_;
  testing::TScriptedCommandContextScope context_;
  testing::TTempFolder work_;
  fs::path source_;
  std::unique_ptr<TDoc> document_;
};

TEST_F(RulersPeers, TheDraggedFirstLineStartsInLibreOfficeWhereOurLayoutPutsIt) {
  TViewSwitches switches = GetConfigMan().ViewSwitches();
  switches.horizontalRuler = true;
  GetConfigMan().SetViewSwitches(switches);
  const fs::path copy = work_.Path() / "formatting.rtf";
  fs::copy_file(source_, copy);
  document_ = std::make_unique<TDoc>(true);
  TDoc& doc = *document_;
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(copy.string());
  options.format = kDetectFormat;
  options.mode = kOpenComplete;
  ASSERT_TRUE(LoadFromFile(doc, options));
  ViewOf(doc).AdoptSavedView();
  TDocForm* form = uitest::ShowAsActiveDocument(doc, context_, 1000, 700);
  // The conversion below turns pixels into points with 72/96, which holds at a zoom of 100 % only.
  SetZoom(doc, 100);
  form->Relayout();
  TRuler& ruler = *form->Ruler();
  ruler.Refresh();
  // A copy, not a reference: the margin drag changes the section's page setup, and the check after
  // it needs the old value.
  const TPageParams before = doc.SectionOfPar(0).pageSetup;
  // One centimetre is 1440 / 2.54, about 567 twips, which at 96 pixels an inch comes to about 38
  // pixels.
  const std::int32_t cm = TwipsToPixelsX(doc, 567);

  TRulerLayout layout = ruler.Layout();
  Drag(ruler, QPoint(layout.textStart - 1, 10), cm);
  ASSERT_NE(doc.SectionOfPar(0).pageSetup.leftMargin, before.leftMargin) << "the margin moved";
  // Moving the margin shifts the markers too, so the layout is fetched anew before the first-line
  // marker is aimed at. The reference taken below points into this copy.
  ruler.Refresh();
  layout = ruler.Layout();
  const TBoxRect& marker = layout.markers[0];
  Drag(ruler, QPoint((marker.left + marker.right) / 2, (marker.top + marker.bottom) / 2), cm);
  ASSERT_NE(GetAttrOr(doc.Par(0).format, kParFirstIndent, 0), 0) << "the first line moved";

  // Where our layout puts the first line: its box's content origin on the
  // page, at 100 %, in points.
  TDocPos start = MakePos(0, 0);
  // The line can be looked up only once the layout has reached its position, hence this call
  // before LaidOutLineAt.
  LayOutToPos(doc, start, false);
  const TLine* line = LaidOutLineAt(doc, start);
  ASSERT_NE(line, nullptr);
  const TBoxRect page = PageGeometry(doc, 0);
  const TPageParams& setup = doc.SectionOfPar(0).pageSetup;
  // All three values are twips, 20 to a point. A margin of 2007, no left indent and a first-line
  // indent of 567 give 2574 / 20.0 = 128.7 points; the floating divisor keeps the fraction.
  const double expected =
      (setup.leftMargin + GetAttrOr(doc.Par(0).format, kParLeftIndent, 0) +
       GetAttrOr(doc.Par(0).format, kParFirstIndent, 0)) /
      20.0;
  // The content origin is measured from the page's left edge and the indents are added to it.
  // Whole pixels cost a little: 38 pixels are 28.5 points, where 567 twips are 28.35, well inside
  // the tolerance of one point.
  const double ours = (LineBoxContentOrigin(*line).x - page.left) * 72.0 / 96.0 +
                      TwipsToPixelsX(doc, GetAttrOr(doc.Par(0).format, kParLeftIndent, 0) +
                                              GetAttrOr(doc.Par(0).format, kParFirstIndent, 0)) *
                          72.0 / 96.0;
  EXPECT_NEAR(ours, expected, 1.0) << "our layout follows the paragraph's indents";

  const fs::path rtf = work_.Path() / "dragged.rtf";
  ASSERT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
  testing::LibreOfficePdf(rtf, work_.Path());
  const auto word = FirstPdfWord(work_.Path() / "dragged.pdf");
  ASSERT_TRUE(word.has_value()) << "LibreOffice made no PDF of our RTF";
  // The word is held against the value computed from the attributes, not against our pixel
  // position, so the rounding of our layout does not add to the difference.
  EXPECT_NEAR(word->first, expected, 1.0) << "LibreOffice's first word \"" << word->second << "\"";
}

}  // namespace
}  // namespace qm
