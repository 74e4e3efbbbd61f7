// LibreOffice wraps text around a floating picture where we do: for each
// wrap type and side, a small RTF fixture (a picture in long text) is laid
// out by both, and the left ends of the lines beside the picture, the text
// right of it and the first line below it are compared in points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "editing/DropCaps.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/PlaceholderPictures.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "layout/Boxes.h"
#include "layout/LineGeometry.h"
#include "layout/LinePainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/ViewGeometry.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"
#include "support/TestServices.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

constexpr double kMarginPt = 72;
constexpr double kPictureSidePt = 144;  // two inches
constexpr double kWrapDistancePt = 9;   // the default distance from text, left and right

// One line of a page: where its text starts and its baseline (ours) or the
// bottom of its word boxes (LibreOffice's), points from the page's corner.
struct TRowStart {
  double x;
  double y;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char digits[3];
  for (const std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    out += digits;
  }
  return out;
}

// Letter paper, one-inch margins, 12-point text; a two-inch picture at
// `leftPt` from the column's left at the first paragraph's top.
std::string Fixture(int wrap, int side, double leftPt, bool triangle) {
  const int left = static_cast<int>(leftPt * 20);
  const int side20 = static_cast<int>(kPictureSidePt * 20);
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "lorem ipsum dolor sit amet consectetur adipiscing elit sed do ";
  std::string shape = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) +
                      "\\shptop0\\shpright" + std::to_string(left + side20) + "\\shpbottom" +
                      std::to_string(side20) + "\\shpbxcolumn\\shpbypara\\shpwr" +
                      std::to_string(wrap) + "\\shpwrk" + std::to_string(side) +
                      "\\shpz0{\\sp{\\sn shapeType}{\\sv 75}}";
  // Top-left, top-right, bottom-left: text beside the diagonal starts
  // further left the lower it is.
  if (triangle) {
    shape += "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;4;(0,0);(21600,0);(0,21600);(0,0)}}";
  }
  shape += "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw1\\pich1\\picwgoal" +
           std::to_string(side20) + "\\pichgoal" + std::to_string(side20) + " " +
           Hex(OnePixelPng(0x808080)) + "}}}}}";
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
         "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
         "\\pard\\plain\\f0\\fs24 " +
         shape + text + "\\par}";
}

// LibreOffice's lines of the first page: the first word's left and the
// words' bottom, one entry a line, top to bottom.
std::vector<TRowStart> LibreOfficeRows(const fs::path& pdf) {
  std::vector<TRowStart> rows;
  const auto html = testing::CommandOutput("pdftotext -f 1 -l 1 -bbox-layout " +
                                           testing::ShellQuoted(pdf) + " - 2>/dev/null");
  if (!html) return rows;
  static const std::regex line(
      R"re(<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re");
  for (std::sregex_iterator it(html->begin(), html->end(), line), end; it != end; ++it) {
    rows.push_back({std::stod((*it)[1]), std::stod((*it)[4])});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TRowStart& a, const TRowStart& b) {
    return std::abs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
  });
  return rows;
}

// Our segments of the first page, as painted at 100 %.
std::vector<TRowStart> OurRows(TDoc& document) {
  std::vector<TRowStart> rows;
  ViewOf(document).Zoom = 100;
  TPage& page = *Pages(document).front();
  page.UpdateViewRects();
  for (const TLine* line : page.CollectLines(StoryBit(kStoryMain))) {
    if (!line->box) continue;
    const TBoxRect rect = LineViewRect(*line);
    const double x = (rect.left - page.ViewRect.left + ZoomedX(*line, 0)) * 0.75;
    const double y = (rect.top - page.ViewRect.top + BaselineOffset(*line)) * 0.75;
    rows.push_back({x, y});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TRowStart& a, const TRowStart& b) {
    return std::abs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
  });
  return rows;
}

// The left-most start of each row.
std::vector<TRowStart> FirstOfRows(const std::vector<TRowStart>& starts) {
  std::vector<TRowStart> rows;
  for (const TRowStart& start : starts) {
    if (rows.empty() || std::abs(start.y - rows.back().y) > 1) rows.push_back(start);
  }
  return rows;
}

class WrapPeers : public qm::testing::TWithTestServices, public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"soffice", "pdftotext"}) {
      if (!testing::HaveCommand(tool))
        SKIP_WITHOUT_TOOL() << tool << " is not installed; scripts/install-deps installs it";
    }
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
  }

  struct TBoth {
    std::vector<TRowStart> ours, theirs;  // every segment; every line
  };

  TBoth LayOut(const std::string& name, const std::string& rtf) {
    const fs::path path = work.Path() / (name + ".rtf");
    std::ofstream(path, std::ios::binary) << rtf;
    TBoth both;
    testing::TOpened opened = testing::OpenFile(path);
    EXPECT_TRUE(opened.ok);
    if (!opened.ok) return both;
    CompletePagination(*opened.document);
    both.ours = OurRows(*opened.document);
    testing::LibreOfficePdf(path, work.Path());
    both.theirs = LibreOfficeRows(work.Path() / (name + ".pdf"));
    return both;
  }

  testing::TDefaultFontScope defaults;
  testing::TTempFolder work;
};

TEST_F(WrapPeers, SquareAndTightTextStartsBesideThePicture) {
  // Square wrapping agrees to the point. Tight wrapping keeps the distance
  // from text horizontally beside each band of the outline, where
  // LibreOffice keeps it along the outline: a few points apart on a slope.
  struct TCase {
    const char* name;
    int wrap;
    bool triangle;
    double tolerance;
  };
  // Rows of 12-point text beside a two-inch picture.
  constexpr std::size_t kBeside = 9;
  for (const TCase& c : {TCase{"square", 2, false, 1.0}, TCase{"tight", 4, true, 4.0}}) {
    SCOPED_TRACE(c.name);
    const TBoth both = LayOut(c.name, Fixture(c.wrap, 0, 0, c.triangle));
    const auto ours = FirstOfRows(both.ours);
    ASSERT_GT(ours.size(), kBeside);
    ASSERT_GT(both.theirs.size(), kBeside);
    for (std::size_t i = 1; i + 1 < kBeside; ++i) {
      EXPECT_NEAR(ours[i].x, both.theirs[i].x, c.tolerance) << "row " << i;
    }
    if (c.triangle) {
      // Lower rows start further left along the slope.
      EXPECT_LT(ours[kBeside - 2].x, ours[1].x - 50);
    } else {
      EXPECT_NEAR(ours[2].x, kMarginPt + kPictureSidePt + kWrapDistancePt, 1.0);
    }
  }
}

TEST_F(WrapPeers, ThroughFollowsTheOutlineWhereLibreOfficeWrapsTheRectangle) {
  // Through wrapping keeps the gaps of the outline but wraps along it; the
  // RTF import of LibreOffice drops the outline and wraps the rectangle.
  const TBoth both = LayOut("through", Fixture(5, 0, 0, true));
  const auto ours = FirstOfRows(both.ours);
  ASSERT_GT(ours.size(), 8u);
  ASSERT_GT(both.theirs.size(), 8u);
  EXPECT_GT(ours[1].x, kMarginPt + 100);
  EXPECT_LT(ours[7].x, ours[1].x - 50);
  EXPECT_NEAR(both.theirs[1].x, kMarginPt + kPictureSidePt + kWrapDistancePt, 1.0);
}

TEST_F(WrapPeers, WrapSideDecidesWhichSideHoldsText) {
  // A picture right of the column's middle: text on its left only (1), on
  // its right only (2), or on the larger side (3, here the left).
  const double middle = 200;
  for (const int side : {1, 2, 3}) {
    SCOPED_TRACE("side " + std::to_string(side));
    const TBoth both = LayOut("side" + std::to_string(side), Fixture(2, side, middle, false));
    const double pictureLeft = kMarginPt + middle;
    const double pictureBottom = kMarginPt + kPictureSidePt;
    const auto rightOfPicture = [&](const std::vector<TRowStart>& rows) {
      return std::count_if(rows.begin(), rows.end(), [&](const TRowStart& row) {
        return row.x > pictureLeft && row.y < pictureBottom - 12;
      });
    };
    EXPECT_EQ(rightOfPicture(both.ours) > 0, rightOfPicture(both.theirs) > 0);
    EXPECT_EQ(rightOfPicture(both.ours) > 0, side == 2);
    const auto ours = FirstOfRows(both.ours);
    ASSERT_GT(ours.size(), 8u);
    ASSERT_GT(both.theirs.size(), 8u);
    for (std::size_t i = 1; i < 8; ++i)
      EXPECT_NEAR(ours[i].x, both.theirs[i].x, 1.0) << "row " << i;
  }
}

TEST_F(WrapPeers, TopAndBottomResumesBelowAndNoneRunsOver) {
  // Top and bottom: the text resumes at the margin below the picture (plus
  // no distance). LibreOffice's RTF import puts text beside this picture,
  // so only our side is held to the rule here.
  const TBoth topBottom = LayOut("topbottom", Fixture(1, 0, 100, false));
  const auto ours = FirstOfRows(topBottom.ours);
  ASSERT_GE(ours.size(), 2u);
  EXPECT_GT(ours[0].y, kMarginPt + kPictureSidePt);
  EXPECT_LT(ours[0].y, kMarginPt + kPictureSidePt + 14);
  EXPECT_NEAR(ours[0].x, kMarginPt, 1.0);

  const TBoth none = LayOut("none", Fixture(3, 0, 0, false));
  const auto noneRows = FirstOfRows(none.ours);
  ASSERT_GE(noneRows.size(), 2u);
  ASSERT_GE(none.theirs.size(), 2u);
  EXPECT_NEAR(noneRows[1].x, kMarginPt, 1.0);
  EXPECT_NEAR(none.theirs[1].x, kMarginPt, 1.0);
  EXPECT_NEAR(noneRows[1].y - noneRows[0].y, none.theirs[1].y - none.theirs[0].y, 1.0);
}

// A three-line drop cap made with DejaVu Serif on Liberation Serif text:
// LibreOffice prints our RTF with the capital at about our size. With
// QUILMERE_KEEP_PEER_FILES naming a folder, the RTF and the PDF stay there
// to be looked at beside our rendering.
TEST_F(WrapPeers, DropCapPeersSizeTheCapitalAlike) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "lorem ipsum dolor sit amet consectetur adipiscing elit ";
  const fs::path source = work.Path() / "plain.rtf";
  std::ofstream(source, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman "
                                             "Liberation Serif;}}\\pard\\plain\\f0\\fs24 O" +
                                                 text + "\\par}";
  testing::TOpened opened = testing::OpenFile(source);
  ASSERT_TRUE(opened.ok);
  TDoc& document = *opened.document;
  TDropCapCommand command;
  command.settings = TDropCap{1, 3, 0, 0};
  command.fontName = u"DejaVu Serif";
  document.Caret = MakePos(0, 0);
  PerformCommand(document, dcDropCaps, &command);
  ASSERT_NE(document.DropCapOfPar(0), nullptr);
  const double ourPoints = ParCharFormatAt(document, 0, 0)[kCharSize] / 2.0;
  const fs::path rtf = work.Path() / "dropcap.rtf";
  ASSERT_FALSE(testing::WriteToFile(document, rtf, kFormatRTF, 0).empty());
  testing::LibreOfficePdf(rtf, work.Path());
  const fs::path pdf = work.Path() / "dropcap.pdf";
  if (const char* keep = std::getenv("QUILMERE_KEEP_PEER_FILES")) {
    fs::copy_file(rtf, fs::path(keep) / "dropcap.rtf", fs::copy_options::overwrite_existing);
    fs::copy_file(pdf, fs::path(keep) / "dropcap.pdf", fs::copy_options::overwrite_existing);
  }
  const auto html = testing::CommandOutput("pdftotext -f 1 -l 1 -bbox-layout " +
                                           testing::ShellQuoted(pdf) + " - 2>/dev/null");
  ASSERT_TRUE(html.has_value());
  static const std::regex capital(
      R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">O</word>)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(*html, found, capital)) << "no capital O in LibreOffice's page";
  // A word box of DejaVu Serif is its ascent and descent: 1.164 em.
  const double theirPoints = (std::stod(found[2]) - std::stod(found[1])) / 1.164;
  EXPECT_NEAR(ourPoints, theirPoints, theirPoints * 0.15);
}

// A three-line drop cap as RTF writers write it, laid out by both: the
// lines beside the capital and the first line below it stand alike. The
// fixture has no stylesheet: LibreOffice reads the drop cap of a file with
// one as a paragraph of its own.
TEST_F(WrapPeers, DropCapLinesStandWhereLibreOfficePutsThem) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "lorem ipsum dolor sit amet consectetur adipiscing elit ";
  const TBoth both = LayOut(
      "dropcaplines",
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1 DejaVu Serif;}}"
      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
      "\\pard\\sl-799\\slmult0\\keepn\\pvpara\\dropcapli3\\dropcapt1\\f1\\fs99\\dn12 O\\par"
      "\\pard\\plain\\f0\\fs24 " +
          text + "\\par}");
  // Lines beside the capital start right of it; the first line below it
  // starts at the margin again.
  auto split = [](const std::vector<TRowStart>& rows) {
    std::vector<TRowStart> beside;
    for (const TRowStart& row : rows) {
      if (row.x > kMarginPt + 20) beside.push_back(row);
    }
    TRowStart below{0, 0};
    for (const TRowStart& row : rows) {
      if (!beside.empty() && row.y > beside.back().y + 5 && std::abs(row.x - kMarginPt) < 2) {
        below = row;
        break;
      }
    }
    return std::make_pair(beside, below);
  };
  const auto [ours, ourBelow] = split(both.ours);
  const auto [theirs, theirBelow] = split(both.theirs);
  ASSERT_EQ(ours.size(), 3u);
  ASSERT_EQ(theirs.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(ours[i].x, theirs[i].x, 1.0) << "line " << i;
    EXPECT_NEAR(ours[i].y - ours[0].y, theirs[i].y - theirs[0].y, 1.0) << "line " << i;
  }
  EXPECT_NEAR(ourBelow.y - ours[0].y, theirBelow.y - theirs[0].y, 1.0);
}

}  // namespace
}  // namespace qm::test
