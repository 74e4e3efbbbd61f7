// The picture format dialog: what it shows of several pictures together,
// each change on its record (wrapping, size with the lock, position against
// a stand-in layout, alternative text, the Info text), flat and unsized
// pictures, and the dialog driven through the command: one step per OK that
// changed something, none otherwise, nothing on Cancel.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>

#include "core/pictures/Bitmap.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Png.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/PictureFormatDialog.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/PictureCommands.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// A 60 × 30 picture of a black disc on white: its traced outline is no box.
TBitmap HalfDisc() {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Create(60, 30, 24));
  for (std::int32_t y = 0; y < 30; ++y) {
    for (std::int32_t x = 0; x < 60; ++x) {
      // The factor 4 on the vertical distance flattens the disc to half-axes of 24 and 12 pixels.
      // Ink covers x 7 to 53 and y 4 to 26, which leaves white on all sides for an outline to
      // follow.
      const bool ink = (x - 30) * (x - 30) + (y - 15) * (y - 15) * 4 < 24 * 24;
      // All three bytes of a pixel are equal, so the channel order does not matter.
      std::fill_n(bitmap.Row(y) + 3 * x, 3, ink ? 0 : 255);
    }
  }
  return bitmap;
}

// Makes a picture that is twice as wide as high. A floating one gets a rectangle of 4000 by 2000,
// equal to its natural size and so at 100 %; an in-line one takes its size from the natural size
// and the scales.
std::unique_ptr<TShape> Picture(std::uint8_t kind, std::int32_t wrap) {
  auto shape = std::make_unique<TShape>();
  TBitmap bitmap = HalfDisc();
  EXPECT_TRUE(shape->graphic.AttachData(kind, kind == kGraphicJpeg ? SaveJpeg(bitmap)
                                                                   : SavePng(bitmap)));
  shape->props.naturalWidth = 4000;
  shape->props.naturalHeight = 2000;
  shape->props.wrapType = wrap;
  if (wrap != kWrapInline) shape->props.floatRect = {1000, 500, 5000, 2500};
  return shape;
}

// Shapes and copies match by index. The record reads the shapes and writes its changes to the
// copies, which is where the tests look for them. The set has to be filled before a record is made
// from it and has to outlive that record.
struct TPictureSet {
  std::vector<std::unique_ptr<TShape>> shapes;
  std::vector<TShapeProps> copies;
  std::vector<const TShape*> Pointers() const {
    std::vector<const TShape*> list;
    for (const auto& shape : shapes) list.push_back(shape.get());
    return list;
  }
  // The copy is taken at this moment, so later changes to the returned shape do not reach it and
  // the tests copy the properties again. The reference itself stays good when more shapes are
  // added, as each one has its own allocation.
  TShape& Add(std::unique_ptr<TShape> shape) {
    copies.push_back(shape->props);
    shapes.push_back(std::move(shape));
    return *shapes.back();
  }
};

TEST(PictureFormatRecordTest, WrapStylesSetTypeAndBehindAndDifferingOnesShowNone) {
  const struct {
    std::int32_t style, type, behind;
  } styles[] = {
      {kStyleInLine, kWrapInline, 0},         {kStyleSquare, kWrapSquare, 0},
      {kStyleTight, kWrapTight, 1},           {kStyleThrough, kWrapThrough, 1},
      {kStyleTopAndBottom, kWrapTopBottom, 0}, {kStyleBehindText, kWrapNone, 1},
      {kStyleInFrontOfText, kWrapNone, 0},
  };
  for (const auto& s : styles) {
    SCOPED_TRACE(s.style);
    TPictureSet set;
    // The two pictures start as square and as behind the text, so no style is common to both. The
    // behind flag is set on the shape and again on its copy, which was made before the flag.
    set.Add(Picture(kGraphicPng, kWrapSquare));
    set.Add(Picture(kGraphicPng, kWrapNone)).props.Set(kPropBehindDocument, 1);
    set.copies[1].Set(kPropBehindDocument, 1);
    TPictureFormatRecord record(set.Pointers(), set.copies);
    EXPECT_EQ(record.View().wrapStyle, kUndefined);
    record.ChooseWrapStyle(s.style);
    // Both pictures must end up alike, so a style with 0 in the last column has to clear the flag
    // the second picture started with.
    for (const TShapeProps& copy : set.copies) {
      EXPECT_EQ(copy.wrapType, s.type);
      EXPECT_EQ(copy.Get(kPropBehindDocument), s.behind);
    }
    EXPECT_EQ(record.View().wrapStyle, s.style);
  }
}

TEST(PictureFormatRecordTest, TightTracesAnOutlineOnceAndFloatsAnInlinePictureWhereItWas) {
  TPictureSet set;
  // Whole pixels (15 twips each), which an in-line picture is sized in.
  TShape& shape = set.Add(Picture(kGraphicPng, kWrapInline));
  // 3600 at 50 % is 1800 wide, while the vertical scale stays at 100 % and gives 1800 high. The
  // displayed size is thus square although the natural one is 2:1, so mixing the two up would
  // show.
  shape.props.naturalWidth = 3600;
  shape.props.naturalHeight = 1800;
  shape.props.scaleX = 50;
  set.copies[0] = shape.props;
  TPictureFormatRecord record(set.Pointers(), set.copies);
  record.ChooseWrapStyle(kStyleTight);
  // Refers to the copy in the set, so it follows the later changes too.
  const TShapeProps& copy = set.copies[0];
  ASSERT_TRUE(copy.HasCustomWrapPolygon());
  EXPECT_EQ(copy.floatRect[2] - copy.floatRect[0], 1800) << "the displayed width";
  EXPECT_EQ(copy.floatRect[3] - copy.floatRect[1], 1800);
  // Moves one point so that the outline differs from a traced one; tracing again under "Through"
  // would lose the 7.
  set.copies[0].wrapPolygon.back().first += 7;  // as edited by hand
  const auto edited = set.copies[0].wrapPolygon;
  record.ChooseWrapStyle(kStyleThrough);
  EXPECT_EQ(set.copies[0].wrapPolygon, edited) << "an outline of its own stays";
  record.ChooseWrapStyle(kStyleInLine);
  EXPECT_EQ(set.copies[0].wrapType, kWrapInline);
  // The scale is worked out again from the floating rectangle: 1800 of 3600 is 50 %.
  EXPECT_EQ(set.copies[0].scaleX, 50) << "back in line at the size it floated at";
}

// Sizes as the boxes set them, the lock keeping each picture's own ratio.
TEST(PictureFormatRecordTest, SizesAndScalesWithAndWithoutTheLock) {
  enum TChange { kWidth, kHeight, kScaleX, kScaleY };
  const struct {
    const char* name;
    std::int32_t wrap;
    bool locked;
    TChange change;
    std::int32_t value;
    // Scales are percentages of the natural 4000 by 2000. A width of 2000 is 50 %, and with the
    // lock the height follows at 2000 / 2 = 1000. In line, a height of 3000 without the lock is
    // 3000 / 2000 = 150 % and leaves the width at 2000.
    std::int32_t width, height, scaleX, scaleY;  // shown afterwards
  } cases[] = {
      {"floating 2:1, width with the lock", kWrapSquare, true, kWidth, 2000, 2000, 1000, 50, 50},
      {"floating 2:1, height with the lock", kWrapSquare, true, kHeight, 500, 1000, 500, 25, 25},
      {"floating, width alone", kWrapSquare, false, kWidth, 2000, 2000, 2000, 50, 100},
      {"floating, scale with the lock", kWrapSquare, true, kScaleX, 25, 1000, 500, 25, 25},
      {"in line at 50 %, scale 10 % with the lock", kWrapInline, true, kScaleX, 10, 400, 200,
       10, 10},
      {"in line, width with the lock", kWrapInline, true, kWidth, 1000, 1000, 500, 25, 25},
      {"in line, height alone", kWrapInline, false, kHeight, 3000, 2000, 3000, 50, 150},
      {"in line, scale alone", kWrapInline, false, kScaleY, 80, 2000, 1600, 50, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPictureSet set;
    TShape& shape = set.Add(Picture(kGraphicPng, c.wrap));
    // In-line rows start at half size so that a scale of 10 % shows what it counts from: 400 wide
    // is a tenth of the natural 4000, not of the displayed 2000.
    if (c.wrap == kWrapInline) shape.props.scaleX = shape.props.scaleY = 50;
    if (c.wrap != kWrapInline) shape.props.floatRect = {1000, 500, 5000, 2500};
    shape.props.Set(kPropLockAspectRatio, c.locked ? 1 : 0);
    // Add copied the properties before the scale and the lock were set.
    set.copies[0] = shape.props;
    TPictureFormatRecord record(set.Pointers(), set.copies);
    if (c.wrap == kWrapInline) {
      EXPECT_EQ(record.View().width, 2000);
      EXPECT_EQ(record.View().height, 1000);
    }
    switch (c.change) {
      case kWidth: record.SetWidth(c.value); break;
      case kHeight: record.SetHeight(c.value); break;
      case kScaleX: record.SetScaleX(c.value); break;
      case kScaleY: record.SetScaleY(c.value); break;
    }
    const TPictureView view = record.View();
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    EXPECT_EQ(view.scaleX, c.scaleX);
    EXPECT_EQ(view.scaleY, c.scaleY);
  }
}

// A picture without a natural size or with a flat rectangle has no scale
// or ratio to divide by: it keeps its scale and its ratio counts as 1.
TEST(PictureFormatRecordTest, UnsizedAndFlatPicturesKeepTheirScaleAndCountAsSquare) {
  TPictureSet set;
  TShape& unsized = set.Add(Picture(kGraphicPng, kWrapInline));
  // With no natural size there is nothing to take a percentage of, so the 70 % must survive both
  // the width and the scale box.
  unsized.props.naturalWidth = unsized.props.naturalHeight = 0;
  unsized.props.scaleX = unsized.props.scaleY = 70;
  unsized.props.Set(kPropLockAspectRatio, 1);
  TShape& flat = set.Add(Picture(kGraphicPng, kWrapSquare));
  // The zero height would be a divisor in a width-to-height ratio.
  flat.props.floatRect = {0, 0, 3000, 0};
  flat.props.naturalWidth = flat.props.naturalHeight = 0;
  flat.props.Set(kPropLockAspectRatio, 1);
  set.copies = {unsized.props, flat.props};
  TPictureFormatRecord record(set.Pointers(), set.copies);
  EXPECT_EQ(record.AspectRatio(0), 1.0);
  EXPECT_EQ(record.AspectRatio(1), 1.0);
  // The flat picture is locked with a ratio of 1, so the width of 1500 gives it a height of 1500
  // as well.
  record.SetWidth(1500);
  record.SetScaleX(40);
  // Turning on a lock that is already on must not bring in a new ratio or size.
  record.SetLockAspect(true);
  EXPECT_EQ(set.copies[0].scaleY, 70);
  EXPECT_EQ(set.copies[1].floatRect[3] - set.copies[1].floatRect[1], 1500)
      << "the width box made it square; the scale box sets no size without a natural one";
  EXPECT_EQ(record.AspectRatio(1), 1.0);
  const TPictureView view = record.View();
  EXPECT_EQ(view.scaleX, kUndefined);
}

// A stand-in layout: the picture stands at x 3000, y 4000 on the page;
// each reference starts where the table says.
TEST(PictureFormatRecordTest, AnAbsolutePositionKeepsThePlaceWhateverItIsMeasuredFrom) {
  const std::map<std::int32_t, std::int32_t> originX = {{0, 1440}, {1, 0}, {2, 1800}};
  const std::map<std::int32_t, std::int32_t> originY = {{0, 1440}, {1, 0}, {2, 3000}};
  // Answers as the layout would: the picture's rectangle measured from the references in the
  // properties it is given. The index is ignored, as there is one picture. A reference missing
  // from the tables makes at() throw, which fails the test.
  const auto locate = [&](std::size_t, TShapeProps& references) -> std::optional<TShapeRect> {
    const std::int32_t left = 3000 - originX.at(references.Get(kPropPosRelH));
    const std::int32_t top = 4000 - originY.at(references.Get(kPropPosRelV));
    return TShapeRect{left, top, left + 4000, top + 2000};
  };
  TPictureSet set;
  TShape& shape = set.Add(Picture(kGraphicPng, kWrapSquare));
  shape.props.Set(kPropPosH, 2);
  shape.props.Set(kPropPosRelH, 0);
  shape.props.Set(kPropPosV, 3);
  shape.props.Set(kPropPosRelV, 1);
  set.copies[0] = shape.props;
  TPictureFormatRecord record(set.Pointers(), set.copies, locate);
  // Axis 0 is horizontal and 1 is vertical. Both go over to reference 2, and the offsets become
  // the distance from its start: 3000 - 1800 = 1200 across and 4000 - 3000 = 1000 down.
  record.ChooseAbsolute(0);
  record.ChooseAbsolute(1);
  const TShapeProps& copy = set.copies[0];
  EXPECT_EQ(copy.Get(kPropPosH), 0);
  EXPECT_EQ(copy.Get(kPropPosRelH), 2);
  EXPECT_EQ(copy.Get(kPropPosRelV), 2);
  EXPECT_EQ(record.View().left, 3000 - 1800);
  EXPECT_EQ(record.View().top, 4000 - 3000);
  record.SetAbsReference(0, 1);
  EXPECT_EQ(record.View().left, 3000) << "measured from the page, the same place";
  record.SetOffset(0, 3100);
  record.SetAbsReference(0, 0);
  EXPECT_EQ(record.View().left, 3100 - 1440) << "a typed move is kept too";
  // The position may change the rectangle's corners but not its width.
  EXPECT_EQ(copy.floatRect[2] - copy.floatRect[0], 4000);
  record.ChooseAlignment(0);
  EXPECT_EQ(copy.Get(kPropPosH), 1);
  EXPECT_EQ(copy.Get(kPropPosRelH), 0);
}

TEST(PictureFormatRecordTest, AlternativeTextsAndTheInfoText) {
  TPictureSet set;
  set.Add(Picture(kGraphicPng, kWrapInline)).props.description = u"one";
  set.Add(Picture(kGraphicJpeg, kWrapSquare));
  set.Add(Picture(kGraphicPng, kWrapInline));
  // The first description was set after Add, so the copies are taken again.
  for (std::size_t i = 0; i < set.shapes.size(); ++i) set.copies[i] = set.shapes[i]->props;
  TPictureFormatRecord record(set.Pointers(), set.copies);
  EXPECT_TRUE(record.View().altText.empty()) << "the texts differ";
  record.SetAltText(u"line 1\r\nline 2\n");
  // Line ends are stored as a single carriage return and the trailing one is dropped; the view
  // turns them back into pairs for the text box.
  for (const TShapeProps& copy : set.copies) EXPECT_EQ(copy.description, u"line 1\rline 2");
  EXPECT_EQ(record.View().altText, u"line 1\r\nline 2");

  std::uint64_t bytes = 0;
  for (const auto& shape : set.shapes) bytes += shape->graphic.Bytes()->size();
  std::string size = std::to_string(bytes);
  // Puts in one space as the thousands separator, which is right for totals below a million bytes.
  if (size.size() > 3) size.insert(size.size() - 3, " ");
  // The formats are listed with JPEG first although a PNG was added first, so the order does not
  // follow the selection. The pixel size appears once because all three pictures share it.
  EXPECT_EQ(record.InfoText(), "Graphic formats: JPEG (1), PNG (2)\r\rTotal graphic file size: " +
                                   size + " bytes\r\rOriginal size in pixels: 60 x 30");
  std::vector<TShapeProps> one = {set.copies[0]};
  const TPictureFormatRecord single({set.shapes[0].get()}, one);
  // Searching backwards from position 0 can match only at the start, so this checks the singular
  // wording and leaves the byte count open.
  EXPECT_EQ(single.InfoText().rfind("Graphic format: PNG\r\rGraphic file size: ", 0), 0u);
}

// ---- Through the command ----

class TPictureFormatWorld : public TRuleWorld {
 public:
  TPictureFormatWorld() {
    InstallEditingWorkers();
    InstallObjectCommands();
    InstallPictureFormatDialog();
  }

  // "ab", an in-line picture 4000 × 2000 at 50 %, "cd"; the picture selected.
  TShape& InlinePicture() {
    P(u"ab#cd");
    // The # in the text above made the shape, which is therefore the last one in the document.
    TShape& picture = *doc.Shapes.back();
    picture.props.naturalWidth = 4000;
    picture.props.naturalHeight = 2000;
    picture.props.scaleX = picture.props.scaleY = 50;
    TBitmap bitmap = HalfDisc();
    EXPECT_TRUE(picture.graphic.AttachData(kGraphicPng, SavePng(bitmap)));
    // Selects the single character after "ab", which is the picture itself.
    Sel(0, 2, 0, 3);
    return picture;
  }

  // A floating picture centred on the margin, anchored in the second
  // paragraph, selected as an object.
  TShape& CentredPicture() {
    P(u"above");
    TField* anchor = Object(kFieldShapeAnchor);
    doc.Shapes.push_back(std::make_unique<TShape>());
    TShape& shape = *doc.Shapes.back();
    shape.props.wrapType = kWrapSquare;
    shape.props.naturalWidth = 4000;
    shape.props.naturalHeight = 2000;
    shape.props.floatRect = {0, 300, 4000, 2300};
    shape.props.Set(kPropPosH, 2);
    shape.props.Set(kPropPosRelH, 0);
    shape.anchor = anchor;
    anchor->shape = &shape;
    P(u"[0]0abcd");
    // Runs once the paragraph with the anchor exists, so that the anchor has a place to be found
    // at.
    RefreshObjectPlaces(doc);
    Caret(1, 0);
    doc.SelectedShapes = {&shape};
    return shape;
  }

  // A floating picture is found among the selected objects, an in-line one by going through the
  // characters of the first paragraph. Null means there is neither. Tests ask again after a
  // command, since the picture may have changed from one kind to the other.
  const TShape* Selected() {
    if (!doc.SelectedShapes.empty()) return doc.SelectedShapes.front();
    for (std::int32_t i = 0; i < doc.Par(0).length; ++i) {
      if (const TShape* shape = ShapeAt(doc, MakePos(0, i))) return shape;
    }
    return nullptr;
  }
};

class PictureFormatDialogTest : public qm::testing::TWithFreshProgramState,
                                public ::testing::Test {};

TEST_F(PictureFormatDialogTest, SquareAtHalfTheSizeIsOneStepAndAnUnchangedOKNone) {
  TPictureFormatWorld w;
  w.InlinePicture();
  const std::string before = w.Dump();
  // Has to exist before the command, which does not return until its modal dialog has closed.
  uitest::TOnModal unchanged([](QWidget& modal) {
    EXPECT_EQ(modal.windowTitle().toStdString(), "Picture");
    EXPECT_EQ(dialogtest::Shows(modal, "ScaleXEdit"), "50 %");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ExecutePictureCommand(w.doc, 15000);
  // If no dialog came up, the checks inside the callback would be skipped unnoticed.
  ASSERT_TRUE(unchanged.Ran());
  EXPECT_TRUE(w.doc.UndoList.empty());

  uitest::TOnModal square([](QWidget& modal) {
    // A cast to a reference throws if some other dialog came up, so the test cannot go on with the
    // wrong one.
    auto& form = dynamic_cast<TShpFormatForm2&>(modal);
    form.ChooseWrapStyle(kStyleSquare);
    EXPECT_TRUE(dialogtest::Child<QRadioButton>(modal, "HorAlignBtn").isEnabled());
    // Turns the lock on. Only the horizontal scale is typed below, and the height follows it to 25
    // % of 2000, which is 500.
    dialogtest::Child<QCheckBox>(modal, "LockAspectBox").click();
    dialogtest::Type(modal, "ScaleXEdit", "25");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ExecutePictureCommand(w.doc, 15000);
  ASSERT_TRUE(square.Ran());
  const TShape* picture = w.Selected();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->props.wrapType, kWrapSquare);
  EXPECT_EQ(picture->props.floatRect[2] - picture->props.floatRect[0], 1000);
  EXPECT_EQ(picture->props.floatRect[3] - picture->props.floatRect[1], 500);
  // Wrapping, lock and scale were all changed, yet one Undo has to take them back together.
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.Dump(), before);
}

TEST_F(PictureFormatDialogTest, AScaleOutOfRangeKeepsTheDialogOpenAndCancelChangesNothing) {
  TPictureFormatWorld w;
  TScriptedUserInterfaceScope ui;
  w.InlinePicture();
  const std::string before = w.Dump();
  bool stayedOpen = false;
  uitest::TOnModal act([&](QWidget& modal) {
    auto& form = dynamic_cast<TShpFormatForm2&>(modal);
    dialogtest::Type(modal, "ScaleXEdit", "3");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
    // No result yet means that OK was refused and the dialog is still up.
    stayedOpen = form.ModalResult() == kModalNone;
    // A valid scale and a text are entered first, so that Cancel has real changes to throw away.
    dialogtest::Type(modal, "ScaleXEdit", "10");
    dialogtest::Child<QPlainTextEdit>(modal, "AltMemo").setPlainText("words");
    dialogtest::Press(modal, TDlgButtonKind::kCancel);
  });
  ExecutePictureCommand(w.doc, 15000);
  ASSERT_TRUE(act.Ran());
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(ui->asked.empty()) << "the box says why";
  EXPECT_EQ(w.Dump(), before);
  EXPECT_TRUE(w.doc.UndoList.empty());
}

TEST_F(PictureFormatDialogTest, AbsolutePositionKeepsTheLaidOutPlace) {
  TPictureFormatWorld w;
  TShape& shape = w.CentredPicture();
  // The placed rectangle comes from the layout, so the document has to be paginated before it is
  // read.
  CompletePagination(w.doc);
  // Kept by value, because the later layout writes a new rectangle.
  const TShapeRect placed = shape.placedRect;
  ASSERT_GT(placed.left, 0) << "centred on the margin";
  uitest::TOnModal act([](QWidget& modal) {
    dialogtest::Child<QRadioButton>(modal, "HorAbsBtn").click();
    dialogtest::Child<QRadioButton>(modal, "VerAbsBtn").click();
    EXPECT_EQ(dialogtest::Shows(modal, "HorAbsRelBox"), "Column");
    EXPECT_EQ(dialogtest::Shows(modal, "VerAbsRelBox"), "Paragraph");
    dialogtest::Press(modal, TDlgButtonKind::kOK);
  });
  ExecutePictureCommand(w.doc, 15000);
  ASSERT_TRUE(act.Ran());
  const TShape* picture = w.Selected();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->props.Get(kPropPosH), 0);
  // The offsets have changed, so the place is laid out anew; comparing without this would only
  // look at the old result.
  CompletePagination(w.doc);
  EXPECT_EQ(picture->placedRect, placed);
  EXPECT_EQ(w.doc.UndoList.size(), 1u);
}

// ---- Pictures ----

class PictureFormatDialogPicturesTest : public qm::testing::TWithFreshProgramState,
                                        public ::testing::Test {};

TEST_F(PictureFormatDialogPicturesTest, EveryPage) {
  TPictureSet set;
  set.Add(Picture(kGraphicPng, kWrapSquare)).props.description = u"A half disc";
  set.copies[0] = set.shapes[0]->props;
  // The form is built straight from the shapes and copies, with no document or command behind it.
  TShpFormatForm2 form(set.Pointers(), set.copies);
  form.show();
  // One name for each tab, in tab order. The loop below runs over the tabs, so a new tab needs a
  // name here or the index runs past the end.
  const char* names[] = {"wrapping", "position", "size", "alt-text"};
  for (int page = 0; page < form.Pages().count(); ++page) {
    form.Pages().setCurrentIndex(page);
    const QImage picture = uitest::RenderedWidget(form);
    // The suffix gives each display scale its own reference picture, as the same page is drawn
    // differently at another scale.
    const QString name = QString("picture-format-") + names[page] + uitest::ScaleSuffix();
    EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                           name.toUtf8().constData()));
    // The check above does not end the test when it fails, so the picture is saved for looking at
    // in that case too.
    uitest::SaveForLooking(QPixmap::fromImage(picture), name);
  }
}

}  // namespace
}  // namespace qm::test
