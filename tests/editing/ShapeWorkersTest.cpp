// The shape-format command: each mode changes what it should and undo,
// redo and undo again give the same documents; in-line pictures float and
// come back (never in notes); restacking keeps the shapes' order.
#include <gtest/gtest.h>

#include "document/FieldPlaces.h"
#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "editing/EditingTestSupport.h"
#include "editing/ShapeWorkers.h"

namespace qm::test {
namespace {

class ShapeWorkersTest : public EditingFixture {
 protected:
  // The workers are installed after the base set-up, because these tests reach the shape code
  // through PerformCommand instead of calling it directly.
  void SetUp() override {
    EditingFixture::SetUp();
    InstallEditingWorkers();
  }

  // A floating square-wrapped shape anchored by range object `object`
  // (write "[i]i" into the paragraph's text).
  TShape& FloatingShape(std::int32_t z) {
    // Objects are numbered in the order they are made, so the first call matches "[0]0" in the
    // text, the second "[1]1". Call this before adding the paragraph that names the object.
    TField* anchor = Object(kFieldShapeAnchor);
    // Each shape is held by its own pointer, so the returned reference stays valid when later
    // shapes make the list grow.
    doc.Shapes.push_back(std::make_unique<TShape>());
    TShape& shape = *doc.Shapes.back();
    shape.props.wrapType = kWrapSquare;
    shape.props.zOrder = z;
    shape.props.naturalWidth = shape.props.naturalHeight = 1440;
    shape.props.floatRect = {0, 0, 1440, 1440};
    shape.anchor = anchor;
    // Anchor and shape point at each other; both links have to be set.
    anchor->shape = &shape;
    return shape;
  }

  // Gives the shape added last, so call it after the text with "#" and before another shape is
  // made.
  TShape& InlineShape() { return *doc.Shapes.back(); }

  // With no shapes given, the command works on doc.SelectedShapes, as the test of the modes does.
  static TShapeFormat Change(std::int32_t mode, std::vector<TShape*> shapes = {},
                             std::vector<TShapeProps> props = {}) {
    TShapeFormat change;
    change.mode = mode;
    change.shapes = std::move(shapes);
    change.props = std::move(props);
    return change;
  }

  void Format(const TShapeFormat& change) {
    // The command takes a non-const pointer, but some callers pass const objects or temporaries.
    // The worker must therefore only read the change and not keep its address.
    PerformCommand(doc, dcFormatShapes, const_cast<TShapeFormat*>(&change));
  }

  // Undo gives `before`, redo `after`, and undo `before` again.
  void ExpectHistory(const std::string& before, const std::string& after) {
    ExpectUndoRedo(before, after);
    // Leaves the document in its earlier state, so a test that goes on from the changed one must
    // call Redo first.
    doc.Undo();
    EXPECT_EQ(Dump(), before);
  }
};

// Each mode on one floating shape anchored at the start of "ab", before
// "cdef": what it changes, and that it is one step of history.
class ShapeFormatModes : public ShapeWorkersTest,
                         public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ShapeFormatModes, ChangeIsOneUndoableStep) {
  TShape& shape = FloatingShape(0);
  P(u"[0]0ab");
  P(u"cdef");
  // The anchor was made before its text, so its place is brought up to date once both paragraphs
  // exist.
  RefreshObjectPlaces(doc);
  doc.SelectedShapes = {&shape};
  TShapeFormat change = Change(GetParam());
  TShapeProps tight = shape.props;
  tight.wrapType = kWrapTight;
  tight.wrapPolygon = {{0, 0}, {21600, 0}, {10800, 21600}};
  change.props = {tight};
  // Edges, not sizes: 1940 - 500 and 2040 - 600 are both 1440, so the shape keeps its size and
  // moves. Move and resize share this rectangle and the check on it.
  change.rects = {{500, 600, 1940, 2040}};
  // Offset 2 in "cdef" lies between "cd" and "ef", where the re-anchoring case expects the mark.
  change.anchor = MakePos(1, 2);
  const std::string before = Dump();
  Format(change);
  switch (GetParam()) {
    case kShapeNewProps:
      EXPECT_EQ(shape.props.wrapType, kWrapTight);
      EXPECT_TRUE(shape.props.HasCustomWrapPolygon());
      break;
    case kShapeMove:
    case kShapeResize:
      EXPECT_EQ(shape.props.floatRect, (std::array<std::int32_t, 4>{500, 600, 1940, 2040}));
      break;
    default:
      EXPECT_EQ(Show(0), "ab¶");
      EXPECT_EQ(Show(1), "cd[0]0ef¶");
      break;
  }
  const std::string after = Dump();
  EXPECT_NE(after, before);
  ExpectHistory(before, after);
}

INSTANTIATE_TEST_SUITE_P(Modes, ShapeFormatModes,
                         ::testing::Values(kShapeNewProps, kShapeMove, kShapeResize,
                                           kShapeReanchor));

TEST_F(ShapeWorkersTest, InlinePictureFloatsAndComesBackButNeverInNotes) {
  P(u"ab#cd");
  TShape& picture = InlineShape();
  picture.props.naturalWidth = picture.props.naturalHeight = 1440;
  const std::string before = Dump();
  TShapeProps floating = picture.props;
  floating.wrapType = kWrapSquare;
  const TShapeFormat change = Change(kShapeNewProps, {&picture}, {floating});
  Format(change);
  ASSERT_EQ(doc.SelectedShapes.size(), 1u);
  TShape& made = *doc.SelectedShapes.front();
  EXPECT_EQ(made.props.wrapType, kWrapSquare);
  EXPECT_EQ(PlainText(doc, 0), "abcd");
  ASSERT_NE(made.anchor, nullptr);
  // Offset 2 is where "#" stood, between "ab" and "cd".
  EXPECT_EQ(ComparePos(made.anchor->start, MakePos(0, 2)), 0);
  const std::string floated = Dump();
  ExpectHistory(before, floated);
  // ExpectHistory ended with an undo, so the picture is in line again and has to be floated once
  // more. The test goes on using made, which relies on that shape outliving the history steps.
  doc.Redo();

  TShapeProps inlineProps = made.props;
  inlineProps.wrapType = kWrapInline;
  const TShapeFormat toInline = Change(kShapeNewProps, {&made}, {inlineProps});
  Format(toInline);
  EXPECT_EQ(Show(0), "ab#cd¶");
  EXPECT_TRUE(doc.SelectedShapes.empty());
  const std::string back = Dump();
  ExpectHistory(floated, back);
}

TEST_F(ShapeWorkersTest, PictureInANoteStaysInLine) {
  const TNote note = Note(u"n#");
  P(RefMarks(note) + u"x");
  TShape& inNote = InlineShape();
  TShapeProps noteFloat = inNote.props;
  noteFloat.wrapType = kWrapSquare;
  // The request is passed over without an error: the wrap type simply stays in line.
  Format(Change(kShapeNewProps, {&inNote}, {noteFloat}));
  EXPECT_EQ(inNote.props.wrapType, kWrapInline);
}

TEST_F(ShapeWorkersTest, RestackingForwardKeepsTheShapesOrder) {
  TShape& a = FloatingShape(1);
  TShape& b = FloatingShape(2);
  TShape& c = FloatingShape(3);
  TShape& top = FloatingShape(0);
  P(u"[0]0[1]1[2]2[3]3text");
  RefreshObjectPlaces(doc);
  // One above the highest order in use, 3. The header and footer layer holds no shapes here, so it
  // starts at 0.
  EXPECT_EQ(NextZOrder(doc, 0), 4);
  EXPECT_EQ(NextZOrder(doc, kHeaderFooterLayer), 0);
  const std::string before = Dump();
  TShapeFormat change = Change(kShapeRestack, {&a, &b, &c});
  change.restack = kRestackForward;
  Format(change);
  // Each listed shape rises by one, 1, 2, 3 becoming 2, 3, 4, so none of them passes another. The
  // shape at 0 is not in the list and stays put.
  EXPECT_EQ(a.props.zOrder, 2);
  EXPECT_EQ(b.props.zOrder, 3);
  EXPECT_EQ(c.props.zOrder, 4);
  EXPECT_EQ(top.props.zOrder, 0);
  ExpectHistory(before, Dump());
}

}  // namespace
}  // namespace qm::test
