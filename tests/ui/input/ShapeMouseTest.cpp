// A floating shape moved with the mouse: its near or far edge snaps to the
// page's box edges (not while Alt is held), in a draft view it stands at the
// left, the middle or the right of its line, each move is one undo step, and
// a read-only document keeps its shape where it was.
#include "ui/input/ShapeMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "layout/Boxes.h"
#include "layout/LayoutUnits.h"
#include "layout/Pagination.h"
#include "layout/ShapePlacement.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/ShownDocument.h"
#include "ui/input/DocMouse.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {
namespace {

class ShapeMoveTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ShapeMoveTest() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~ShapeMoveTest() override {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }

  // A page of text with a 1440 x 1440 twip square shape anchored in the
  // first paragraph, in the view mode given.
  TDoc& Open(std::uint8_t viewMode) {
    InstallEditingWorkers();
    document_ = uitest::NewDocumentOfParagraphs(
        {u"first paragraph of the text", u"second paragraph", u"third paragraph"});
    TDoc& doc = *document_;
    doc.ViewMode = viewMode;
    form_ = uitest::ShowAsActiveDocument(doc, context_, 1100, 800);
    SetZoom(doc, 100);
    shape_ = &uitest::AddShape(doc);
    form_->repaint();
    return doc;
  }

  QRect ShapeInWindow() {
    TDoc& doc = *document_;
    const TBoxRect r = ShapeViewRect(doc, *Pages(doc).front(), *shape_);
    const auto view = ViewOf(doc).ViewOrigin;
    return QRect(QPoint(r.left - view.x, r.top - view.y),
                 QPoint(r.right - 1 - view.x, r.bottom - 1 - view.y));
  }

  void Send(QEvent::Type type, QPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers m) {
    QMouseEvent event(type, p, form_->mapToGlobal(p),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, m);
    QApplication::sendEvent(form_, &event);
  }
  // Drags the shape by whole pixels so that its left edge lands as near as
  // they allow to `left` (page twips); stops before the release when asked.
  void DragLeftTo(std::int32_t left, Qt::KeyboardModifiers m = {}, bool release = true) {
    const int dx = static_cast<int>(
        std::lround((left - shape_->placedRect.left) / static_cast<double>(kTwipsPerPixel)));
    const QPoint from = ShapeInWindow().center();
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, m);
    Send(QEvent::MouseMove, from + QPoint(dx / 2, 12), Qt::LeftButton, m);
    Send(QEvent::MouseMove, from + QPoint(dx, 12), Qt::LeftButton, m);
    if (release) Send(QEvent::MouseButtonRelease, from + QPoint(dx, 12), Qt::NoButton, m);
  }
  void Release() {
    const QPoint at = ShapeInWindow().center();
    Send(QEvent::MouseButtonRelease, at, Qt::NoButton, {});
  }
  const TShapeMouse& Shapes() { return form_->Mouse().Shapes(); }

  static constexpr int kTwipsPerPixel = 15;  // at 100 % on a 96-dpi screen

  std::unique_ptr<IWindowFactory> savedFactory_;
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TDoc> document_;
  TDocForm* form_ = nullptr;
  TShape* shape_ = nullptr;
};

TEST_F(ShapeMoveTest, TheNearOrFarEdgeSnapsToThePagesBoxEdgesUnlessAltIsHeld) {
  struct TCase {
    const char* name;
    bool farEdge;  // the shape's right edge aims at the edge, else its left
    bool innerEdge;  // the text area's edge (the margin), else the page's own
    bool alt;
  };
  const TCase cases[] = {
      {"left edge to the left margin", false, true, false},
      {"right edge to the right margin", true, true, false},
      {"right edge to the page's right edge", true, false, false},
      {"Alt: placed where dropped", false, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDoc& doc = Open(0);
    const TPageParams& setup = doc.SectionOfPar(0).pageSetup;
    const std::int32_t width = shape_->placedRect.Width();
    const std::int32_t edge = c.farEdge ? (c.innerEdge ? setup.pageWidth - setup.rightMargin
                                                       : setup.pageWidth)
                                        : (c.innerEdge ? setup.leftMargin : 0);
    const std::int32_t wanted = c.farEdge ? edge - width : edge;
    // Aimed 3 pixels beside the edge: near enough to snap, off the grid.
    const std::int32_t undoBefore = doc.UndoIndex;
    DragLeftTo(wanted + 3 * kTwipsPerPixel, c.alt ? Qt::AltModifier : Qt::NoModifier, false);
    const std::int32_t dragged = Shapes().Dragged().left;
    Send(QEvent::MouseButtonRelease, ShapeInWindow().center(), Qt::NoButton,
         c.alt ? Qt::AltModifier : Qt::NoModifier);
    if (c.alt) {
      EXPECT_NE(dragged, wanted);
      EXPECT_NEAR(dragged, wanted + 3 * kTwipsPerPixel, kTwipsPerPixel);
    } else {
      EXPECT_EQ(dragged, wanted);
    }
    EXPECT_EQ(doc.UndoIndex, undoBefore + 1) << "one undo step";
  }
}

TEST_F(ShapeMoveTest, InADraftViewTheShapeStandsLeftCentredOrRightOnItsLine) {
  struct TCase {
    const char* name;
    double along;  // where the left edge is aimed, as a share of the line's width
    TShapeLinePlacement placement;
  };
  // One after the other, each from where the one before left the shape.
  const TCase cases[] = {
      {"near the right", 0.9, kPlacedRight},
      {"near the middle", 0.45, kPlacedCentre},
      {"near the left", 0.1, kPlacedLeft},
  };
  TDoc& doc = Open(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLine& line = *doc.Par(0).lines.front();
    const TBox& box = *BoxOfLine(line);
    std::int32_t boxLeft = 0;
    for (const TBox* b = &box; b && b->Parent; b = b->Parent) boxLeft += b->Bounds.left;
    const std::int32_t left = boxLeft + box.Margins.left;
    const std::int32_t right = boxLeft + box.Width() - box.Margins.right;
    const std::int32_t width = shape_->placedRect.Width();
    const std::int32_t undoBefore = doc.UndoIndex;
    DragLeftTo(left + static_cast<std::int32_t>((right - left) * c.along), Qt::AltModifier, false);
    EXPECT_EQ(Shapes().MovePlacement(), c.placement);
    const std::int32_t expected = c.placement == kPlacedLeft     ? left
                                  : c.placement == kPlacedCentre ? (left + right) / 2 - width / 2
                                                                 : right - width;
    EXPECT_EQ(Shapes().Dragged().left, expected);
    Release();
    EXPECT_EQ(doc.UndoIndex, undoBefore + 1) << "one undo step";
    Paginate(doc, 0, 0x7FFFFFFF);
    EXPECT_EQ(shape_->placedRect.left, expected) << "the view shows it there";
  }
}

TEST_F(ShapeMoveTest, AReadOnlyDocumentKeepsItsShape) {
  TDoc& doc = Open(0);
  doc.SetFlag(kFlagOpenedReadOnly, true);
  const TShapeRect before = shape_->placedRect;
  const std::int32_t undoBefore = doc.UndoIndex;
  DragLeftTo(before.left + 1500);
  EXPECT_EQ(shape_->placedRect, before);
  EXPECT_EQ(doc.UndoIndex, undoBefore);
}

}  // namespace
}  // namespace qm
