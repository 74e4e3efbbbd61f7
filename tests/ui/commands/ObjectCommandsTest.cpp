// The object range's commands of pictures, sections, the Format Brush, the
// Format Palette and the formatting comparison: each row runs one command
// on a small document and checks what it changed, and that one Undo gives
// the document back exactly (or that nothing changed and no step was kept);
// commands whose dialog or tool the program lacks are disabled, naming it.
#include "ui/commands/ObjectCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/pictures/Bitmap.h"
#include "core/pictures/Png.h"
#include "core/settings/ConfigMan.h"
#include "document/FieldPlaces.h"
#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/ViewGeometry.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {
namespace {

using test::TRuleWorld;

// A 60 × 60 PNG of a black disc on white: its traced outline is not the box.
std::vector<std::uint8_t> DiscPng() {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(60, 60, 24));
  for (std::int32_t y = 0; y < 60; ++y) {
    for (std::int32_t x = 0; x < 60; ++x) {
      const bool ink = (x - 30) * (x - 30) + (y - 30) * (y - 30) < 20 * 20;
      std::fill_n(bitmap.Row(y) + 3 * x, 3, ink ? 0 : 255);
    }
  }
  return SavePng(bitmap);
}

class TObjectWorld : public TRuleWorld {
 public:
  TObjectWorld() {
    InstallEditingWorkers();
    InstallObjectCommands();
  }

  using EditingFixture::Show;
  using EditingFixture::Shown;

  // "ab", an in-line picture of a disc, "cd"; the picture selected.
  TShape& InlinePicture() {
    P(u"ab#cd");
    TShape& picture = *doc.Shapes.back();
    picture.props.naturalWidth = picture.props.naturalHeight = 1440;
    EXPECT_TRUE(picture.graphic.AttachData(kGraphicPng, DiscPng()));
    Sel(0, 2, 0, 3);
    return picture;
  }

  // A floating picture anchored at the start of "abcd", selected as an
  // object.
  TShape& FloatingPicture(std::int32_t wrap) {
    TField* anchor = Object(kFieldShapeAnchor);
    doc.Shapes.push_back(std::make_unique<TShape>());
    TShape& shape = *doc.Shapes.back();
    shape.props.wrapType = wrap;
    shape.props.naturalWidth = shape.props.naturalHeight = 1440;
    shape.props.floatRect = {0, 0, 1440, 1440};
    shape.anchor = anchor;
    anchor->shape = &shape;
    P(u"[0]0abcd");
    RefreshObjectPlaces(doc);
    Caret(0, 0);
    doc.SelectedShapes = {&shape};
    return shape;
  }

  // The picture the document shows: the selected floating one, else the
  // in-line one of the first paragraph.
  const TShape* Picture() {
    if (!doc.SelectedShapes.empty()) return doc.SelectedShapes.front();
    for (std::int32_t i = 0; i < doc.Par(0).length; ++i) {
      if (const TShape* shape = ShapeAt(doc, MakePos(0, i))) return shape;
    }
    return nullptr;
  }

  // Runs the command: true when it changed the document as one step that
  // one Undo takes back exactly; false when it changed nothing and kept no
  // step. A change without its step, or an Undo that does not give the
  // document back, fails the test.
  bool RunAndUndo(std::int32_t command, const std::function<void()>& checkAfter = nullptr) {
    const std::string before = Dump();
    const std::size_t steps = doc.UndoList.size();
    EXPECT_TRUE(IsCommandEnabled(command)) << DisabledReasonText();
    ExecuteCommand(command);
    if (checkAfter) checkAfter();
    if (doc.UndoList.size() == steps) {
      EXPECT_EQ(Dump(), before) << "changed without an undo step";
      return false;
    }
    EXPECT_EQ(doc.UndoList.size(), steps + 1);
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    return true;
  }
};

// ---- Pictures ----

enum TPictureStart { kInline, kSquare, kBehind, kTight };

struct TLayoutRow {
  const char* name;
  TPictureStart start;
  std::int32_t command;
  bool step;
  std::int32_t wrap;
  bool floating;
  std::int32_t behindDocument;
  std::int32_t posh = kUndefined;  // kUndefined: not checked
  std::int32_t posv = kUndefined;
};

TEST(ObjectCommandsTest, WrapAndPositionCommandsChangeThePictureInOneStep) {
  const TLayoutRow rows[] = {
      {"in line to square", kInline, 15082, true, kWrapSquare, true, 0},
      {"in line to top and bottom", kInline, 15083, true, kWrapTopBottom, true, 0},
      {"in line behind the text", kInline, 15084, true, kWrapNone, true, 1},
      {"in line to in front of the text", kInline, 15085, true, kWrapNone, true, 0},
      {"in line on in line", kInline, 15081, false, kWrapInline, false, 0},
      {"square on square", kSquare, 15082, false, kWrapSquare, true, 0},
      {"square back in line", kSquare, 15081, true, kWrapInline, false, 0},
      {"square behind the text", kSquare, 15084, true, kWrapNone, true, 1},
      {"behind the text to in front", kBehind, 15085, true, kWrapNone, true, 0},
      {"behind the text to square", kBehind, 15082, true, kWrapSquare, true, 0},
      {"square to through", kSquare, 15087, true, kWrapThrough, true, 1},
      {"in line to the grid's top left", kInline, 15097, true, kWrapSquare, true, 0, 1, 1},
      {"in line to the grid's sixth place", kInline, 15102, true, kWrapSquare, true, 0, 2, 3},
      {"behind the text to the grid", kBehind, 15105, true, kWrapSquare, true, 0, 3, 3},
      {"tight stays tight on the grid", kTight, 15099, true, kWrapTight, true, 1, 1, 3},
  };
  for (const TLayoutRow& row : rows) {
    SCOPED_TRACE(row.name);
    TObjectWorld w;
    switch (row.start) {
      case kInline:
        w.InlinePicture();
        break;
      case kSquare:
        w.FloatingPicture(kWrapSquare);
        break;
      case kBehind:
        w.FloatingPicture(kWrapNone).props.Set(kPropBehindDocument, 1);
        break;
      case kTight: {
        TShape& shape = w.FloatingPicture(kWrapTight);
        shape.props.wrapPolygon = {{0, 0}, {21600, 0}, {10800, 21600}};
        shape.props.Set(kPropBehindDocument, 1);
        break;
      }
    }
    const bool stepped = w.RunAndUndo(row.command, [&] {
      const TShape* picture = w.Picture();
      ASSERT_NE(picture, nullptr);
      const TShapeProps& props = picture->props;
      EXPECT_EQ(props.wrapType, row.wrap);
      EXPECT_EQ(props.wrapType != kWrapInline, row.floating);
      EXPECT_EQ(picture->anchor != nullptr, row.floating);
      EXPECT_EQ(props.Get(kPropBehindDocument), row.behindDocument);
      if (row.posh != kUndefined) {
        EXPECT_EQ(props.Get(kPropPosH), row.posh);
        EXPECT_EQ(props.Get(kPropPosV), row.posv);
        EXPECT_EQ(props.Get(kPropPosRelH), 0);
        EXPECT_EQ(props.Get(kPropPosRelV), 0);
      }
    });
    EXPECT_EQ(stepped, row.step);
  }
}

TEST(ObjectCommandsTest, TightOnAnInlinePictureFloatsItWithTheTracedOutline) {
  TObjectWorld w;
  w.InlinePicture();
  // The option that opens the outline of a picture made tight for editing.
  GetConfigMan().Options().general.flagsDefaultOff |= 8;
  w.RunAndUndo(15086, [&] {
    const TShape* picture = w.Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->props.wrapType, kWrapTight);
    ASSERT_NE(picture->anchor, nullptr);
    EXPECT_TRUE(picture->props.HasCustomWrapPolygon());
    EXPECT_EQ(picture->props.wrapPolygon,
              picture->graphic.TraceWrapPolygon(picture->NaturalPixelSize()));
    EXPECT_EQ(w.Show(0), "ab[?]?cd¶") << "the picture's character gave way to its anchor";
    EXPECT_EQ(ViewOf(w.doc).EditedShape, picture);
  });
}

TEST(ObjectCommandsTest, SelectPictureSelectsThePicturesAlone) {
  TObjectWorld w;
  w.P(u"a#b#c");
  w.Sel(0, 0, 0, 5);
  ExecuteCommand(15045);
  ASSERT_EQ(w.doc.Selection.Count(), 2);
  EXPECT_EQ(w.doc.Selection.Range(0).start.offset, 1);
  EXPECT_EQ(w.doc.Selection.Range(0).end.offset, 2);
  EXPECT_EQ(w.doc.Selection.Range(1).start.offset, 3);
  EXPECT_EQ(w.doc.Selection.Range(1).end.offset, 4);
}

TEST(ObjectCommandsTest, ResettingWrapPointsEmptiesTheOutline) {
  TObjectWorld w;
  TShape& shape = w.FloatingPicture(kWrapTight);
  shape.props.wrapPolygon = {{0, 0}, {21600, 0}, {10800, 21600}};
  EXPECT_TRUE(w.RunAndUndo(15089, [&] { EXPECT_TRUE(w.Picture()->props.wrapPolygon.empty()); }));
}

struct TReferenceRow {
  const char* name;
  std::int32_t reference;  // posrelv before
  std::int32_t command;
  bool step;
  std::int32_t after;
};

// Move with text and Fix position on page change what the picture's
// vertical offset is measured from, not where it stands on the page.
TEST(ObjectCommandsTest, MovingWithTheTextOrFixedOnThePageKeepsThePlace) {
  const TReferenceRow rows[] = {
      {"fixed on the page", 2, 15096, true, 0},
      {"moving with the text", 0, 15095, true, 2},
      {"moving with the text already", 2, 15095, false, 2},
  };
  for (const TReferenceRow& row : rows) {
    SCOPED_TRACE(row.name);
    TObjectWorld w;
    w.P(u"above");
    TShape& shape = w.FloatingPicture(kWrapSquare);
    shape.props.Set(kPropPosRelV, row.reference);
    shape.props.floatRect = {200, 300, 1640, 1740};
    w.Caret(1, 0);
    w.doc.SelectedShapes = {&shape};
    CompletePagination(w.doc);
    const TShapeRect placed = shape.placedRect;
    ASSERT_GT(placed.top, 300) << "the picture stands below the first paragraph";
    const bool stepped = w.RunAndUndo(row.command, [&] {
      const TShape* picture = w.Picture();
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->props.Get(kPropPosRelV), row.after);
      CompletePagination(w.doc);
      EXPECT_EQ(picture->placedRect, placed);
    });
    EXPECT_EQ(stepped, row.step);
  }
}

// The dialog gets the pictures with the one at the caret first; only those
// whose properties it changed are formatted, in one step.
TEST(ObjectCommandsTest, PictureFormatChangesWhatTheDialogChanged) {
  TObjectWorld w;
  w.P(u"a#b#c");
  TShape& first = *w.doc.Shapes[0];
  TShape& second = *w.doc.Shapes[1];
  w.Sel(0, 1, 0, 4);
  w.doc.Caret = MakePos(0, 3);
  std::vector<const TShape*> offered;
  bool confirm = true;
  TObjectDialogs dialogs;
  dialogs.shapeFormat = [&](TDoc&, const std::vector<TShape*>& pictures,
                            std::vector<TShapeProps>& copies) {
    offered.assign(pictures.begin(), pictures.end());
    copies.back().scaleX = 50;
    return confirm;
  };
  SetObjectDialogs(dialogs);
  EXPECT_TRUE(w.RunAndUndo(15000, [&] {
    EXPECT_EQ(first.props.scaleX, 50);
    EXPECT_EQ(second.props.scaleX, 100);
  }));
  EXPECT_EQ(offered, std::vector<const TShape*>({&second, &first}));
  confirm = false;
  EXPECT_FALSE(w.RunAndUndo(15000));
}

// Every selected line takes what the dialog chose for the first; the step is
// named after horizontal lines.
TEST(ObjectCommandsTest, HorizontalLineFormatGivesEveryLineTheChosenLook) {
  TObjectWorld w;
  w.P(u"#");
  w.P(u"#");
  for (const auto& shape : w.doc.Shapes) shape->props.Set(kPropHorizRule, 1);
  w.Sel(0, 0, 1, 1);
  std::int32_t width = 0;
  TObjectDialogs dialogs;
  dialogs.horizontalLine = [&](TDoc&, TShapeProps& line, std::int32_t availableWidth) {
    width = availableWidth;
    line.Set(kPropHeightHR, 60);
    return true;
  };
  SetObjectDialogs(dialogs);
  EXPECT_TRUE(w.RunAndUndo(15110, [&] {
    for (const auto& shape : w.doc.Shapes) EXPECT_EQ(shape->props.Get(kPropHeightHR), 60);
    EXPECT_EQ(w.doc.UndoList.back()->Kind, 65);
  }));
  const TPageParams& page = w.doc.Sections.back()->pageSetup;
  EXPECT_EQ(width, page.pageWidth - page.leftMargin - page.rightMargin);
}

// Delete horizontal line selects the lines of the selection and deletes
// them: with none there, the selected text must stay.
TEST(ObjectCommandsTest, DeletingHorizontalLinesWhereThereAreNoneKeepsTheText) {
  TObjectWorld w;
  w.PlainSelected();
  EXPECT_FALSE(w.RunAndUndo(15120));
  EXPECT_EQ(w.Show(0), "alpha beta¶");
}

// ---- Sections ----

// Three sections ("one", "two", "three"), each with a page width of its own.
void ThreeSections(TObjectWorld& w) {
  w.SectionEnd(u"one", 1).pageSetup.pageWidth = 11000;
  w.SectionEnd(u"two", 2).pageSetup.pageWidth = 12000;
  w.P(u"three");
  w.doc.Sections.back()->pageSetup.pageWidth = 13000;
  w.doc.UpdateSectionBounds();
}

// The break kinds of the sections that end with a break, and the page width
// of every section, in order.
struct TSectionsSeen {
  std::vector<std::int32_t> breakKinds;
  std::vector<std::int32_t> pageWidths;
};

TSectionsSeen SectionsOf(TDoc& doc) {
  doc.UpdateSectionBounds();
  TSectionsSeen seen;
  for (const TSection* section : doc.SectionsByStart) {
    if (section != doc.SectionsByStart.back()) seen.breakKinds.push_back(section->format.breakType);
    seen.pageWidths.push_back(section->pageSetup.pageWidth);
  }
  return seen;
}

struct TSectionRow {
  const char* name;
  std::int32_t command;
  int highlighted;  // in the sections panel; -1: none
  bool step;
  std::string text;
  TSectionsSeen after;
};

// The caret stands in the first section; "§" ends a section.
TEST(ObjectCommandsTest, SectionCommandsChangeTheSectionsInOneStep) {
  const TSectionRow rows[] = {
      {"continuous", 15650, -1, true, "one§|two§|three¶", {{0, 2}, {11000, 12000, 13000}}},
      {"next page again", 15651, -1, false, "one§|two§|three¶", {{1, 2}, {11000, 12000, 13000}}},
      {"even page", 15652, -1, true, "one§|two§|three¶", {{2, 2}, {11000, 12000, 13000}}},
      {"odd page", 15653, -1, true, "one§|two§|three¶", {{3, 2}, {11000, 12000, 13000}}},
      // The merged section is the previous one, its break kind too.
      {"next merged into the previous", 15641, -1, true, "one¶|two§|three¶", {{1}, {11000, 13000}}},
      {"previous merged into the next", 15642, -1, true, "one¶|two§|three¶", {{2}, {12000, 13000}}},
      {"highlighted with the previous", 15662, 1, true, "one¶|two§|three¶", {{1}, {11000, 13000}}},
      {"highlighted with the next", 15663, 1, true, "one§|two¶|three¶", {{1}, {11000, 13000}}},
      {"delete the first", 15664, 0, true, "two§|three¶", {{2}, {12000, 13000}}},
      {"delete one in the middle", 15664, 1, true, "one§|three¶", {{1}, {11000, 13000}}},
      // The section before the last one ends the document now and keeps its
      // looks.
      {"delete the last", 15664, 2, true, "one§|two¶", {{1}, {11000, 12000}}},
  };
  for (const TSectionRow& row : rows) {
    SCOPED_TRACE(row.name);
    TObjectWorld w;
    ThreeSections(w);
    w.Caret(0, 1);
    TPanelsState& panels = w.context->panels;
    panels.sectionHighlighted = row.highlighted >= 0;
    panels.highlightedSection = row.highlighted;
    panels.highlightedSectionIsFirst = row.highlighted == 0;
    panels.highlightedSectionIsLast = row.highlighted == 2;
    const bool stepped = w.RunAndUndo(row.command, [&] {
      EXPECT_EQ(w.Shown(), row.text);
      const TSectionsSeen seen = SectionsOf(w.doc);
      EXPECT_EQ(seen.breakKinds, row.after.breakKinds);
      EXPECT_EQ(seen.pageWidths, row.after.pageWidths);
    });
    EXPECT_EQ(stepped, row.step);
    if (row.command == 15664) {
      EXPECT_EQ(w.context->sounds, std::vector<std::int32_t>({2300}));
    }
  }
}

struct TPanelRow {
  const char* name;
  std::int32_t command;
  TDocPos caret;
  TDocRange after;  // the selection, or the caret as an empty range
};

// The sections panel's commands go to (or select) the highlighted section.
TEST(ObjectCommandsTest, TheSectionsPanelGoesToTheHighlightedSection) {
  const TPanelRow rows[] = {
      {"go to it", 15660, MakePos(0, 2), test::R(1, 0, 1, 0)},
      {"already inside it", 15660, MakePos(1, 2), test::R(1, 2, 1, 2)},
      {"to its start", 15675, MakePos(1, 2), test::R(1, 0, 1, 0)},
      {"select it", 15661, MakePos(0, 2), test::R(1, 0, 1, 4)},
  };
  for (const TPanelRow& row : rows) {
    SCOPED_TRACE(row.name);
    TObjectWorld w;
    ThreeSections(w);
    w.Caret(row.caret.paragraph, row.caret.offset);
    w.context->panels.sectionHighlighted = true;
    w.context->panels.highlightedSection = 1;
    EXPECT_FALSE(w.RunAndUndo(row.command));
    const TDocRange selected =
        HasSelection(w.doc) ? w.doc.Selection.Range(0) : TDocRange{w.doc.Caret, w.doc.Caret};
    EXPECT_EQ(ComparePos(selected.start, row.after.start), 0);
    EXPECT_EQ(ComparePos(selected.end, row.after.end), 0);
  }
}

TEST(ObjectCommandsTest, PageNumberingFormatGivesTheSectionTheChosenNumbering) {
  TObjectWorld w;
  ThreeSections(w);
  w.Caret(1, 0);
  TPageNumbering shown{};
  TObjectDialogs dialogs;
  bool confirm = true;
  dialogs.pageNumberFormat = [&](TDoc&, TPageNumbering& numbering) {
    shown = numbering;
    numbering = {3, 7};
    return confirm;
  };
  SetObjectDialogs(dialogs);
  w.doc.SectionsByStart[1]->pageNumberStart = 4;
  EXPECT_TRUE(w.RunAndUndo(15700, [&] {
    const TSection& second = *w.doc.SectionsByStart[1];
    EXPECT_EQ(second.pageNumberFormat, 3);
    EXPECT_EQ(second.pageNumberStart, 7);
  }));
  EXPECT_EQ(shown.start, 4) << "the dialog starts from the caret's section";
  confirm = false;
  EXPECT_FALSE(w.RunAndUndo(15700));
}

// ---- The Format Brush ----

TEST(ObjectCommandsTest, TheBrushAppliesItsFormatsAndDropsTheSelectionUnlessFromThePalette) {
  for (const bool fromPalette : {false, true}) {
    SCOPED_TRACE(fromPalette ? "from the palette" : "by the brush");
    TObjectWorld w;
    w.PlainSelected();
    FormatBrush().charFormat[kCharBold] = 1;
    std::optional<TApplyingPaletteFormat> palette;
    if (fromPalette) palette.emplace();
    EXPECT_TRUE(w.RunAndUndo(kCmdApplyFormatBrush, [&] {
      EXPECT_EQ(CharFormatAt(w.doc, MakePos(0, 2))[kCharBold], 1);
      EXPECT_EQ(CharFormatAt(w.doc, MakePos(0, 7))[kCharBold], 0) << "beyond the selection";
      EXPECT_EQ(HasSelection(w.doc), fromPalette);
    }));
    EXPECT_EQ(w.context->sounds, std::vector<std::int32_t>({10080}));
  }
}

// ---- The formatting comparison ----

struct TComparisonRow {
  const char* name;
  std::uint8_t state;
  int ranges;  // selected
  std::uint8_t after;
};

TEST(ObjectCommandsTest, CompareFormattingTakesTheFragmentsOrWaitsAgain) {
  const TComparisonRow rows[] = {
      {"nothing selected", 0, 0, 1}, {"one fragment", 0, 1, 2},  {"two fragments at once", 0, 2, 3},
      {"three fragments", 0, 3, 1},  {"while waiting", 1, 2, 1}, {"after the first", 2, 2, 1},
      {"after both", 3, 1, 2},
  };
  for (const TComparisonRow& row : rows) {
    SCOPED_TRACE(row.name);
    TObjectWorld w;
    w.Plain();
    std::vector<TDocRange> ranges;
    for (int i = 0; i < row.ranges; ++i) ranges.push_back(test::R(i, 0, i, 3));
    if (!ranges.empty()) test::Select(w.doc, ranges);
    TFormatComparison& comparison = w.doc.Extras.comparison;
    comparison.state = row.state;
    ExecuteCommand(17005);
    EXPECT_EQ(comparison.state, row.after);
    if (row.after == 2) {
      EXPECT_EQ(comparison.first.Range(0).end.offset, 3);
      EXPECT_FALSE(HasSelection(w.doc)) << "the caret went to the fragment's start";
    }
    if (row.after == 3) {
      EXPECT_EQ(comparison.second.Range(0).start.paragraph, 1);
    }
  }
}

// ---- The Format Palette ----

class TRecordingPalette final : public IFormatPalette {
 public:
  explicit TRecordingPalette(std::vector<std::string>& calls) : calls_(calls) {}
  int HighlightedIndex() const override { return 2; }
  void AddPaletteFormat() override { calls_.push_back("add"); }
  void EditPaletteFormat(std::int32_t command) override {
    calls_.push_back("edit " + std::to_string(command));
  }
  void DeletePaletteFormat() override { calls_.push_back("delete"); }
  void RestoreDefaultPalette() override { calls_.push_back("restore"); }
  void ApplyPaletteFormat(int index) override {
    calls_.push_back("apply " + std::to_string(index));
  }
  void PickPaletteFormatForBrush(int index) override {
    calls_.push_back("pick " + std::to_string(index));
  }
  int EntryCount() const override { return 0; }
  std::u16string EntryName(int) const override { return {}; }
  THotKey EntryHotKey(int) const override { return 0; }
  void SetEntryHotKey(int, THotKey) override {}

 private:
  std::vector<std::string>& calls_;
};

TEST(ObjectCommandsTest, PaletteCommandsReachTheInstalledPalette) {
  const std::pair<std::int32_t, const char*> rows[] = {
      {15800, "add"},     {15812, "edit 15812"}, {15820, "delete"},
      {15825, "restore"}, {15830, "pick 2"},     {15835, "apply 2"},
  };
  for (const auto& [command, call] : rows) {
    SCOPED_TRACE(command);
    TObjectWorld w;
    w.Plain();
    w.context->paletteHoldsFormats = true;
    w.context->paletteIsDefault = false;
    std::vector<std::string> calls;
    SetFormatPalette(std::make_unique<TRecordingPalette>(calls));
    ASSERT_TRUE(IsCommandEnabled(command)) << DisabledReasonText();
    ExecuteCommand(command);
    EXPECT_EQ(calls, std::vector<std::string>({call}));
    SetFormatPalette(nullptr);
    // A palette command that runs without a palette is our bug, not a no-op.
    EXPECT_THROW(ExecuteCommand(command), EInternalError);
  }
}

// ---- Missing dialogs and tools ----

// A program that offers none of the tools a version may lack.
class TWithoutTools final : public ICommandContext {
 public:
  explicit TWithoutTools(TDoc& doc) : doc_(doc) {}
  TDoc* ActiveDocument() override { return &doc_; }
  std::vector<TDoc*> OpenDocuments() override { return {&doc_}; }
  bool FormatPaletteHoldsFormats() override { return true; }

 private:
  TDoc& doc_;
};

TEST(ObjectCommandsTest, CommandsWhoseDialogIsMissingAreDisabledNamingIt) {
  const std::pair<std::int32_t, const char*> rows[] = {
      {15000, "the picture format dialog is not part of this version"},
      {15110, "the horizontal line dialog is not part of this version"},
      {15130, "the drop cap dialog is not part of this version"},
      {15500, "the apply template dialog is not part of this version"},
      {15600, "the columns dialog is not part of this version"},
      {15643, "the sections panel is not part of this version"},
      {15700, "the page numbering format dialog is not part of this version"},
      {15750, "the insert page numbers dialog is not part of this version"},
      {15800, "the Format Palette is not part of this version"},
      {15830, "the Format Palette is not part of this version"},
      {15835, "the Format Palette is not part of this version"},
  };
  TObjectWorld w;
  w.SectionEnd(u"a#b", 1);
  w.P(u"c");
  w.Sel(0, 1, 0, 2);
  auto scripted = SetCommandContext(std::make_unique<TWithoutTools>(w.doc));
  for (const auto& [command, reason] : rows) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(IsCommandEnabled(command));
    EXPECT_EQ(DisabledReasonText(), reason);
  }
  SetCommandContext(std::move(scripted));
}

}  // namespace
}  // namespace qm
