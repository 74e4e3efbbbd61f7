// Golden images of what painting draws: the marks of the "Special Symbols"
// mode, tab leaders, underlines and strikethrough, shading and borders,
// list numbers, table borders, page decorations and the highlight layers.
// Text is in the fixed test face, which the canvas shows as boxes, so that
// the images do not depend on the fonts or the font renderer a machine has.
// Each case first compares the text of the box tree it paints (golden/
// <name>.boxes.txt), so that a layout change reads as lines of text before
// it shows as pixels. Set QUILMERE_UPDATE_GOLDENS to write the images and
// the texts again after a change that is meant to alter them.
#include "platform/gui/QtCanvas.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/TabStops.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "layout/BoxPainting.h"
#include "layout/BoxTreeDump.h"
#include "layout/Overlays.h"
#include "platform/gui/GuiPaintSupport.h"

namespace qm::painttest {
namespace {

class PaintGolden : public GuiPaintFixture {
 protected:
  void SetUp() override {
    GuiPaintFixture::SetUp();
    // The pictures hold the page at the window's left gap.
    ViewOptions().centeredPrintLayout = false;
    Window().width = 420;
    Window().height = 300;
  }

  static std::int32_t Tabs(std::initializer_list<TTabStop> stops) {
    TTabTable table;
    for (const TTabStop& stop : stops)
      TabListAddStop(table, stop.position, stop.alignment, stop.leader);
    TabListSort(table);
    return SharedTabManager().Share(table);
  }
};

TEST_F(PaintGolden, SpecialSymbolMarks) {
  ViewOptions().specialSymbols = true;
  ViewOptions().spaceDots = true;
  ViewOptions().paragraphMarks = true;
  TPar& first = OpenPar();
  Text(first, u"ab ");
  AppendField(first, kFieldBookmark, 0, u"mark", u"cd_e");
  Text(first, u"\tf/gh^ij~k");
  End(first);
  SetFormat(first, kParKeepWithNext, 1);
  // A continuous section break.
  auto section = std::make_unique<TSection>(&doc);
  section->SetDefaults();
  section->pageSetup = doc.Sections.back()->pageSetup;
  section->format.breakType = 0;
  TSection& ended = *section;
  doc.Sections.insert(doc.Sections.end() - 1, std::move(section));
  TPar& broken = OpenPar();
  Text(broken, u"s");
  broken.AppendTag(kTagSectionBreak, ended.Ref());
  doc.SetFlag(kFlagSectionBoundsDirty, true);
  TPar& indexed = OpenPar();
  Text(indexed, u"entry ");
  AppendField(indexed, kFieldField, kFieldTypeXE, u"XE \"entry\"", u"");
  Text(indexed, u"  z");
  End(indexed);
  Par(u"x|");
  Par(u"end");
  Show();
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(doc), "formatting-marks"));
  EXPECT_TRUE(MatchesGolden(RenderView(), "formatting-marks"));
}

TEST_F(PaintGolden, TabLeaders) {
  const std::int32_t right = Tabs({{2880, kTabRight, kLeaderDots}});
  const std::int32_t centre = Tabs({{2160, kTabCentre, kLeaderHyphens}});
  const std::int32_t underline = Tabs({{2880, kTabLeft, kLeaderUnderline}});
  SetFormat(Par(u"Dots\t42"), kParTabTable, right);
  SetFormat(Par(u"Hy\tcentre"), kParTabTable, centre);
  SetFormat(Par(u"Line\tx"), kParTabTable, underline);
  Show();
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(doc), "tab-leaders"));
  EXPECT_TRUE(MatchesGolden(RenderView(), "tab-leaders"));
}

TEST_F(PaintGolden, UnderlinesAndStrikethrough) {
  for (std::int32_t kind : {1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55}) {
    TPar& par = OpenPar();
    AppendFormatted(par, u"under line", kCharUnderline, kind, 0);
    Text(par, u" ");
    par.AppendTag(kCharBold, 1);
    AppendFormatted(par, u"bold", kCharUnderline, kind, 0);
    par.AppendTag(kCharBold, 0);
    End(par);
  }
  TPar& strike = OpenPar();
  AppendFormatted(strike, u"struck", kCharStrike, 1, 0);
  Text(strike, u" ");
  AppendFormatted(strike, u"twice", kCharDoubleStrike, 1, 0);
  End(strike);
  Window().height = 420;
  TPageParams& page = doc.Sections.back()->pageSetup;
  page.pageHeight = 6 * 1440;
  Show();
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(doc), "underlines"));
  EXPECT_TRUE(MatchesGolden(RenderView(), "underlines"));
}

TEST_F(PaintGolden, ShadingHighlightsBordersAndListNumbers) {
  ViewOptions().fieldShading = kFieldShadingAlways;
  TPar& fields = OpenPar();
  Text(fields, u"a ");
  AppendField(fields, kFieldField, kFieldTypePage, u"PAGE", u"12");
  Text(fields, u" b ");
  AppendFormatted(fields, u"lit", kCharHighlight, 0x00FFFF, kAutoColor);
  Text(fields, u" ");
  AppendFormatted(fields, u"dark", kCharHighlight, 0x000000, kAutoColor);
  End(fields);

  TPar& boxed = Par(u"Shaded and boxed paragraph");
  TBorderSet set;
  InitBorderSet(set);
  for (int side : {kBorderLeft, kBorderTop, kBorderRight, kBorderBottom}) {
    set.borders[static_cast<std::size_t>(side)] = {30, 1,
                                                   side == kBorderTop ? 0x0000FF : kAutoColor, 40};
  }
  SetFormat(boxed, kParBorderSet, InternBorderSet(set));
  SetFormat(boxed, kParShading, 0xE0E0E0);
  SetFormat(boxed, kParSpaceBefore, 120);

  TPar& listed = Par(u"listed item");
  SetFormat(listed, kParLeftIndent, 360);
  SetFormat(listed, kParFirstIndent, -360);
  listed.listLabel = std::make_unique<TAutoListPar>(&doc);
  TAutoListPar& label = *listed.listLabel;
  label.flags |= kParIsListLabel;
  label.labelOwner = &listed;
  label.AppendText(u"1.");
  label.AppendTag(kTagSpecialChar, kSpecialTab);
  label.ResolveFormats();
  label.Layout(0, 1440, nullptr);
  Show();
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(doc), "shading-borders-lists"));
  EXPECT_TRUE(MatchesGolden(RenderView(), "shading-borders-lists"));
}

TEST_F(PaintGolden, HighlightLayers) {
  Par(u"selected text here");
  Par(u"locked text here");
  Par(u"word and word again");
  Show();
  // The two pictures are painted from one layout.
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(doc), "layers"));
  doc.Selection.SetRange(0, 0, 0, 8);
  doc.Fields.push_back(NewFieldOfKind(kFieldLockedRange));
  doc.Fields.back()->start = MakePos(1, 0);
  doc.Fields.back()->end = MakePos(1, 11);
  doc.Occurrences.matches.SetRange(2, 0, 2, 4);
  doc.Occurrences.matches.Insert(1, {MakePos(2, 9), MakePos(2, 13)});
  doc.Occurrences.state = TOccurrenceMarks::kFinished;
  doc.Selection.Insert(1, {MakePos(1, 7), MakePos(1, 16)});
  // Two ranges selected: occurrences are not shown; one range: they are.
  const QImage twoRanges = RenderView();
  doc.Selection.Delete(1);
  EXPECT_TRUE(MatchesGolden(twoRanges, "layers-selection-over-locked"));
  EXPECT_TRUE(MatchesGolden(RenderView(), "layers-occurrences"));
}

TEST_F(PaintGolden, PageDecorations) {
  ViewOptions().textBoundaries = true;
  TColorScheme scheme;
  scheme.slots[kColorPageMargin] = 0xF0E8E0;
  ColorManager().ApplyColorMode(scheme);
  Par(u"Text between the boundaries");
  Show();
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(doc), "page-decorations"));
  const QImage image = RenderView();
  ColorManager().ApplyColorMode(TColorScheme{});
  EXPECT_TRUE(MatchesGolden(image, "page-decorations"));
}

// A table box of two rows of two cells, painted straight onto a bitmap:
// the shared edges show the stronger border along their whole length.
TEST_F(PaintGolden, TableBordersStrongerWins) {
  Par(u"x");
  Show();
  TPage& page = *Pages(doc).front();
  auto* table = static_cast<TTableBox*>(NewBox(&page, kTableBox));
  table->Doc = &doc;
  // The table part is a little wider and taller than its cells, as in its body.
  table->ViewRect = {0, 0, 204, 84};
  std::vector<std::unique_ptr<TCellFormat>> records;
  const TBorder thin{15, 1, 0x000000, 0};
  const TBorder thick{60, 1, 0x0000FF, 0};
  const TBorder dotted{15, 6, 0x008000, 0};
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      auto* cell = static_cast<TCellBox*>(NewBox(table, kCellBox));
      table->Children.push_back(cell);
      cell->Doc = &doc;
      cell->ViewRect = {column * 100, row * 40, column * 100 + 100, row * 40 + 40};
      records.push_back(std::make_unique<TCellFormat>());
      TCellFormat& record = *records.back();
      record.shading = kNoShading;
      record.borders = {thin, thin, thin, thin};
      cell->CellRecord = &record;
    }
  }
  // The first cell's right border is thick; its neighbour's left is thin.
  records[0]->borders[kBorderRight] = thick;
  // The lower right cell's top border is dotted: the single line above wins.
  records[3]->borders[kBorderTop] = dotted;
  records[2]->shading = 0xD0F0FF;
  EXPECT_TRUE(MatchesGoldenBoxes(BoxTreeDump(*table), "table-borders"));
  platform::TQtCanvas canvas(220, 100);
  doc.PushFlag(kFlagOffscreenRendering);
  PaintBox(*table, canvas, 10, 10, nullptr);
  doc.PopFlag();
  for (TBox* child : table->Children) static_cast<TCellBox*>(child)->CellRecord = nullptr;
  ReleaseBox(table);
  EXPECT_TRUE(MatchesGolden(canvas.Copy(canvas.Extent()), "table-borders"));
}

}  // namespace
}  // namespace qm::painttest
