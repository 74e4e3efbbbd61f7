// The table's size handle, dragged in a shown window: the width scales
// every cell about the table's left edge, no cell below 180 twips, the rows'
// heights scale with the height dragged, and one Undo puts it all back.
// The peer test reads the result in LibreOffice's PDF of our RTF.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "formats/Open.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/LayoutUnits.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"
#include "support/ExternalTools.h"
#include "support/ScriptedCommandContext.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/input/DocMouse.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Two rows of three 2000-twip cells from the left margin; the first row is
// exactly 600 twips high, the second automatic.
constexpr const char* kSizeTableRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840"
    "\\margl1440\\margr1440\\margt1440\\margb1440\n"
    "\\trowd\\trgaph0\\trleft0\\trrh-600\\cellx2000\\cellx4000\\cellx6000"
    "\\pard\\intbl\\f0\\fs24 alpha\\cell beta\\cell gamma\\cell\\row\n"
    "\\trowd\\trgaph0\\trleft0\\cellx2000\\cellx4000\\cellx6000"
    "\\pard\\intbl\\f0\\fs24 delta\\cell epsilon\\cell zeta\\cell\\row\n"
    "\\pard\\f0\\fs24 after\\par}";

// Loads the table through the RTF reader, shows it in a real window and works it with mouse
// events, so a test covers the path from the pointer to the row formats and the undo list.
class TableSizeHandle : public testing::TWithTestServices, public ::testing::Test {
 protected:
  TableSizeHandle() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~TableSizeHandle() override {
    // The document goes first, while the factory set in the constructor is still installed.
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  TDoc& Open() {
    InstallEditingWorkers();
    const fs::path source = work_.Path() / "table.rtf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is loaded.
    std::ofstream(source) << kSizeTableRtf;
    document_ = std::make_unique<TDoc>(true);
    TDoc& doc = *document_;
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(source.string());
    options.format = kDetectFormat;
    options.mode = kOpenComplete;
    EXPECT_TRUE(LoadFromFile(doc, options));
    ViewOf(doc).AdoptSavedView();
    form_ = uitest::ShowAsActiveDocument(doc, context_, 1000, 700);
    // At 100 % a pixel is 15 twips on a 96-dpi screen, making the table 400 pixels wide. The
    // layout is redone after the zoom so that the corners are read at that scale.
    SetZoom(doc, 100);
    form_->Relayout();
    return doc;
  }

  // Looks the box up on each call, so no test has to hold a box across a drag or an undo.
  TTableBox& Table() {
    TTableBox* table = TableBoxOfPar(*document_, 0);
    EXPECT_NE(table, nullptr);
    return *table;
  }
  // The table's corners in window pixels.
  QPoint Corner(bool right) {
    TTableBox& table = Table();
    const TBoxPoint origin = table.ViewOrigin();
    // The table's origin is in view coordinates; taking off the view's scroll origin gives window
    // pixels.
    const auto view = ViewOf(*document_).ViewOrigin;
    return right ? QPoint(origin.x + table.ViewExtent.right - view.x,
                          origin.y + table.ViewExtent.bottom - view.y)
                 : QPoint(origin.x + table.ViewExtent.left - view.x,
                          origin.y + table.ViewExtent.top - view.y);
  }

  // Presses on the size handle and drags it by (dx, dy) pixels.
  void DragHandle(int dx, int dy) {
    // Both points are worked out before the first event, so the drag is measured from a fixed
    // start even while the table changes under it.
    const QPoint inside = Corner(false) + QPoint(10, 10);
    // The handle is pressed just outside the bottom right corner, 3 pixels beyond it each way.
    const QPoint handle = Corner(true) + QPoint(3, 3);
    Send(QEvent::MouseMove, inside, Qt::NoButton);
    Send(QEvent::MouseMove, handle, Qt::NoButton);
    Send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    // A move to half the distance comes before the last one, so the result must follow the final
    // position and not add up the moves.
    Send(QEvent::MouseMove, handle + QPoint(dx / 2, dy / 2), Qt::LeftButton);
    Send(QEvent::MouseMove, handle + QPoint(dx, dy), Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, handle + QPoint(dx, dy), Qt::NoButton);
  }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    // A move names no changed button but still lists the one held; a release names the left button
    // and lists none as held.
    QMouseEvent event(type, p, form_->mapToGlobal(p),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    // The event is delivered before this returns, so a caller can check the result at once.
    QApplication::sendEvent(form_, &event);
  }

  // Every row's left edge and cell edges, and its height setting.
  std::vector<std::vector<std::int32_t>> Rows() {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& row : document_->TableRows) {
      std::vector<std::int32_t> edges = {row->format.leftEdge};
      for (std::int32_t c = 0; c < row->format.CellCount(); ++c)
        edges.push_back(row->format.cells[static_cast<std::size_t>(c)].rightEdge);
      edges.push_back(row->format.height);
      out.push_back(edges);
    }
    return out;
  }

  std::unique_ptr<IWindowFactory> savedFactory_;
  testing::TScriptedCommandContextScope context_;
  testing::TTempFolder work_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
};

TEST_F(TableSizeHandle, WidthScalesEveryCellKeepsTheLeftEdgeAndUndoesInOneStep) {
  TDoc& doc = Open();
  ASSERT_EQ(doc.TableRows.size(), 2u);
  const auto before = Rows();
  const int width = Corner(true).x() - Corner(false).x();
  // Ties the corners on screen to the 6000 twips in the file; a wrong scale would otherwise make
  // every drag below wrong too.
  ASSERT_EQ(width, TwipsToPixelsX(doc, 6000));
  struct TCase {
    const char* name;
    int dx;
    std::vector<std::int32_t> edges;  // left edge and the three right edges
  };
  // The first drag leaves 3000 of 6000 twips, so each 2000 becomes 1000. The second aims at a
  // width of 0, where the least width holds each cell at 180, giving edges at 180, 360 and 540.
  const TCase cases[] = {
      {"half the width halves every cell", -width / 2, {0, 1000, 2000, 3000}},
      {"far left stops at 180 twips a cell", -width, {0, 180, 360, 540}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t undoBefore = doc.UndoIndex;
    DragHandle(c.dx, 0);
    const auto after = Rows();
    for (const auto& row : after) {
      EXPECT_EQ(std::vector<std::int32_t>(row.begin(), row.begin() + 4), c.edges);
    }
    EXPECT_EQ(after[0].back(), before[0].back()) << "an unmoved height stays as it was";
    EXPECT_EQ(form_->Mouse().Tracking(), 0u);
    EXPECT_TRUE(IsRectEmpty(LayoutOf(doc).TableDragLine)) << "nothing of the drag stays drawn";
    EXPECT_EQ(doc.UndoIndex, undoBefore + 1) << "one undo step";
    doc.Undo();
    // Undo must restore every edge and height exactly; the next case also starts from this table,
    // with the width measured before the loop.
    EXPECT_EQ(Rows(), before);
  }
}

TEST_F(TableSizeHandle, HeightScalesEveryRowAndAnExactRowStaysExact) {
  TDoc& doc = Open();
  // The automatic row has 0 as its height setting, so the heights in use are measured from the
  // layout, before the drag changes them.
  std::vector<TRowMeasure> measured;
  for (const auto& row : doc.TableRows) measured.push_back({.row = row.get()});
  MeasureTableRows(Table(), measured);
  const std::int32_t total = measured[0].height + measured[1].height;
  const int dy = 40;
  DragHandle(0, dy);
  const auto rows = Rows();
  // The rows share the added height in proportion. 40 pixels are 600 twips, so rows of 600 and 300
  // would grow by 1500 / 900, to 1000 and 500.
  const std::int32_t grown = PixelsToTwipsY(doc, dy);
  EXPECT_LT(rows[0].back(), 0) << "the exact row stays exact";
  EXPECT_GT(rows[1].back(), 0) << "the automatic row gets a least height";
  const double factor = static_cast<double>(total + grown) / total;
  // The exact height is stored negative, so its sign is turned before comparing; the 1 twip allows
  // for rounding.
  EXPECT_NEAR(-rows[0].back(), measured[0].height * factor, 1);
  EXPECT_NEAR(rows[1].back(), measured[1].height * factor, 1);
  EXPECT_EQ(rows[0][3], 6000) << "the width stays";
  doc.Undo();
  // The automatic row must return to 0, not to the height it was measured at.
  EXPECT_EQ(doc.TableRows[1]->format.height, 0);
}

// The first word of each line of the PDF's first page, left edge in points.
std::map<std::string, double> PdfWordLefts(const fs::path& pdf) {
  std::map<std::string, double> out;
  const auto html = testing::CommandOutput("pdftotext -f 1 -l 1 -bbox-layout " +
                                           testing::ShellQuoted(pdf) + " - 2>/dev/null");
  // A failed command gives an empty map, which the caller checks for before comparing.
  if (!html) return out;
  static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  // The iterator points into the html text, which has to stay alive and unchanged through the
  // loop.
  for (std::sregex_iterator it(html->begin(), html->end(), word), end; it != end; ++it) {
    // emplace keeps the first entry when a word occurs again, so a word is best used once in the
    // text compared.
    out.emplace((*it)[2].str(), std::stod((*it)[1].str()));
  }
  return out;
}

class TableSizeHandlePeers : public TableSizeHandle {
 protected:
  // A skip in SetUp keeps the test body from running, so a missing program does not count as a
  // failure.
  void SetUp() override {
    for (const char* tool : {"soffice", "pdftotext"}) {
      if (!testing::HaveCommand(tool))
        SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
    }
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP() << "the sanitizer run leaves the comparisons with other programs to the main run";
  }
};

// The halved table, saved as RTF: LibreOffice puts each cell's text where
// our layout does.
TEST_F(TableSizeHandlePeers, LibreOfficePutsTheHalvedCellsTextsWhereOurLayoutDoes) {
  TDoc& doc = Open();
  const int width = Corner(true).x() - Corner(false).x();
  DragHandle(-width / 2, 0);
  // Stops here if the drag did not halve the table, since comparing positions would then mean
  // nothing.
  ASSERT_EQ(doc.TableRows[0]->format.cells[2].rightEdge, 3000);
  const TBoxRect page = PageGeometry(doc, 0);
  std::map<std::string, double> ours;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    const std::u16string text = uitest::ParText(doc, p);
    // Leaves out empty paragraphs and the text after the table, so that only the six cell texts
    // are compared.
    if (text.empty() || !IsTablePar(doc, p)) continue;
    TDocPos start = MakePos(p, 0);
    // The paragraph must be laid out up to this position before its line can be asked for.
    LayOutToPos(doc, start, false);
    const TLine* line = LaidOutLineAt(doc, start);
    ASSERT_NE(line, nullptr);
    // Turns pixels from the page's left edge into points, 96 to 72. The second cell starts 1440 +
    // 1000 twips in, which is about 163 pixels or 122 points.
    ours[Utf16ToUtf8(text)] = (LineBoxContentOrigin(*line).x - page.left) * 72.0 / 96.0;
  }
  ASSERT_EQ(ours.size(), 6u);

  const fs::path rtf = work_.Path() / "halved.rtf";
  ASSERT_FALSE(testing::WriteToFile(doc, rtf, kFormatRTF, 0).empty());
  testing::LibreOfficePdf(rtf, work_.Path());
  const auto theirs = PdfWordLefts(work_.Path() / "halved.pdf");
  ASSERT_FALSE(theirs.empty()) << "LibreOffice made no PDF of our RTF";
  for (const auto& [word, left] : ours) {
    SCOPED_TRACE(word);
    // at() throws for a word that is not there, so its presence is asserted first.
    ASSERT_TRUE(theirs.contains(word));
    // One pixel is 0.75 points, so the tolerance of 1 point takes in our rounding to whole pixels.
    EXPECT_NEAR(theirs.at(word), left, 1.0);
  }
}

}  // namespace
}  // namespace qm
