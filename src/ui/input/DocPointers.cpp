// Pointer numbers from the hit record, and their cursors.
#include "ui/input/DocPointers.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

#include "layout/DocHitTest.h"
#include "ui/commands/CommandRoutines.h"

namespace qm {

namespace {

// The tool's member of a family of four (none, brush, highlight, font colour).
int FamilyMember(std::uint8_t tool, int none, int brush, int highlight, int fontColor) {
  switch (tool) {
    case kMouseModeFormatBrush:
      return brush;
    case kMouseModeHighlight:
      return highlight;
    case kMouseModeFontColor:
      return fontColor;
    // Modes outside the family, kMouseModePickFormat among them, get the plain member, so a caller
    // with a picture of its own for such a mode has to test for it before calling.
    default:
      return none;
  }
}

// Opposite handles add up to 9 and share a pointer, as 1 and 8 or 3 and 6 do. Handle 0 gives the
// arrow, which TextPointer relies on for a selected inline object with no handle under the mouse.
int HandlePointer(std::uint8_t handle) {
  switch (handle) {
    case 1:
    case 8:
      return kPointerResizeNwSe;
    case 2:
    case 7:
      return kPointerResizeNs;
    case 3:
    case 6:
      return kPointerResizeNeSw;
    case 4:
    case 5:
      return kPointerResizeWe;
    default:
      return kPointerArrow;
  }
}

// Decides whether HoverPointer asks ObjectPointer or goes on to the text. A new kind of object
// needs a test here and a branch there; without the branch it would end up with the right-pointing
// arrow.
bool OnObject(const TDocHitInfo& hit) {
  return hit.Shape || hit.ShapeHandle || hit.OnAnchorMark || hit.WrapVertex >= 0 ||
         hit.WrapSegment > 0 || hit.OnTableMoveHandle || hit.OnTableSizeHandle || hit.InCellZone ||
         hit.InColumnZone || hit.InRowZone || hit.Marker.kind != 0 || hit.BorderKind != 0;
}

// The order of the tests is the priority where objects overlap: wrap points, wrap edges, the
// anchor mark and shape handles come before the shape's body, and table parts count only when no
// shape was hit.
int ObjectPointer(const TDocHitInfo& hit, const TPointerInputs& in) {
  if (hit.WrapVertex >= 0) {
    // With Ctrl a wrap point offers deletion, except in a polygon of three points, where it keeps
    // the ordinary point pointer.
    return in.ctrl && !in.threePointPolygon ? kPointerWrapDelete : kPointerWrapPoint;
  }
  if (hit.WrapSegment > 0) return kPointerWrapEdge;
  if (hit.OnAnchorMark) return kPointerObject;
  if (hit.ShapeHandle) return HandlePointer(hit.ShapeHandle);
  if (!hit.Shape) {
    if (hit.OnTableMoveHandle) return kPointerTableMove;
    if (hit.OnTableSizeHandle) return kPointerResizeNwSe;
    if (hit.Marker.kind != 0) return kPointerArrow;
    // The bottom border is the one kind with the row pointer; any other nonzero kind gets the
    // column pointer, so this test has to come first.
    if (hit.BorderKind == kCellBottomBorder) return kPointerRowBorder;
    if (hit.BorderKind != 0) return kPointerColumnBorder;
    if (hit.InColumnZone) return FamilyMember(in.tool, 50, 51, 52, 53);
    if (hit.InCellZone) return FamilyMember(in.tool, 46, 47, 48, 49);
    // Of what OnObject lets through, only a row zone is left here.
    return ToolRightArrow(in.tool);
  }
  if (!hit.InSelection) return kPointerObject;
  return kPointerArrow;
}

// The selection bar is settled first, so links, notes and words do not count there. In the text,
// links and notes win over the selection, and the mouse mode's I-beam is the last resort.
int TextPointer(const TDocHitInfo& hit, const TPointerInputs& in) {
  if (hit.InSelectionBar) {
    switch (in.tool) {
      case kMouseModeFormatBrush:
        return 17;
      case kMouseModeHighlight:
        return 24;
      case kMouseModeFontColor:
        return 28;
      case kMouseModePickFormat:
        return kPointerPipette;
      default:
        if (hit.OnListNumber) return kPointerListNumber;
        return hit.OnCollapseMarker ? kPointerArrow : kPointerRightArrow;
    }
  }
  // A link is followed by a click only as the Ctrl option asks.
  const bool linkClicks = hit.OnLink() && in.ctrlClickFollowsLinks == in.ctrl && !in.hasSelection;
  // The equality covers both settings: with the option on, the hand needs Ctrl held; with it off,
  // it needs Ctrl up. An existing selection rules the hand out either way.
  if (linkClicks) return kPointerHand;
  if (hit.NoteRef || hit.NoteMark) return kPointerNote;
  if (hit.InSelection) {
    if (in.tool == kMouseModePickFormat) return kPointerPipette;
    return hit.OnInlineObject ? HandlePointer(hit.ObjectHandle) : kPointerArrow;
  }
  if (hit.OnInlineObject) return kPointerObject;
  // Tested before the pipette, so Ctrl over a word shows the hand even while a format is being
  // picked.
  if (hit.InWord && in.ctrl && !in.hasSelection) return kPointerHand;
  if (in.tool == kMouseModePickFormat) return kPointerPipette;
  if (in.tool == kMouseModeNone && hit.OutsideSpotlight) return kPointerSpotlightIBeam;
  return ToolIBeam(in.tool, in.italicAtPos);
}

}  // namespace

// Each slanted beam is numbered one above its upright one: 9 and 10, 14 and 15, 21 and 22, 25 and
// 26. Picture and HotSpot depend on these pairs.
int ToolIBeam(std::uint8_t tool, bool slanted) {
  return FamilyMember(tool, 9, 14, 21, 25) + (slanted ? 1 : 0);
}
int ToolArrow(std::uint8_t tool) { return FamilyMember(tool, 1, 16, 23, 27); }
int ToolRightArrow(std::uint8_t tool) { return FamilyMember(tool, 12, 17, 24, 28); }

// The hand and magnifier modes ignore what lies under the mouse. After them objects win over text,
// and a dimmed paragraph does not count as text but falls through to the header, page gap and
// arrow cases.
int HoverPointer(const TDocHitInfo& hit, const TPointerInputs& in) {
  if (in.tool == kMouseModeEasyHand) return kPointerHandOpen;
  if (in.tool == kMouseModeMagnifier) return kPointerMagnifier;
  if (OnObject(hit)) return ObjectPointer(hit, in);
  if (hit.HasParagraph() && !in.paragraphDimmed) return TextPointer(hit, in);
  if (in.inEditedHeaderFooter) return in.spotlight ? kPointerSpotlightIBeam : kPointerIBeam;
  if (hit.InPageGap) return in.whiteSpaceHidden ? kPointerShowWhiteSpace : kPointerHideWhiteSpace;
  return kPointerArrow;
}

// The result is a cell of a 3 by 3 grid numbered 30 to 38, rows for up, rest and down, columns for
// left, rest and right. With threshold 16, sideways on, dx 20 and dy -20, v is -3 and h is 2,
// giving 32, up and right. An offset equal to the threshold still counts as rest.
int WheelScrollPointer(std::int32_t dx, std::int32_t dy, std::int32_t threshold, bool sideways) {
  const int v = dy < -threshold ? -3 : dy > threshold ? 3 : 0;
  int h = 1;
  if (sideways) h = dx < -threshold ? 0 : dx > threshold ? 2 : 1;
  return 33 + v + h;
}

// ---- Cursors ----

namespace {

constexpr int kSide = 32;

// The tip lies at (0, 0), or at (12, 0) when mirrored; HotSpot names the same points, so moving
// the shape means changing both.
QPolygonF ArrowShape(bool rightPointing) {
  QPolygonF arrow({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}});
  if (!rightPointing) return arrow;
  // The selection bar's arrow points up and to the right: the mirror image.
  QPolygonF mirrored;
  for (const QPointF& p : arrow) mirrored << QPointF(12 - p.x(), p.y());
  return mirrored;
}

void DrawArrow(QPainter& p, bool rightPointing) {
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::black);
  p.drawPolygon(ArrowShape(rightPointing));
}

// The lean moves the top right and the foot left by 3 pixels, so the middle stays at (8, 9) and
// one hot spot serves both beams. Outlined, a white pass 3 wide goes first and the thin black one
// over it.
void DrawIBeam(QPainter& p, bool slanted, bool outlined) {
  const qreal lean = slanted ? 3 : 0;
  QPen pen(outlined ? Qt::white : Qt::black, outlined ? 3 : 1);
  for (int pass = 0; pass < (outlined ? 2 : 1); ++pass) {
    p.setPen(pass == 0 ? pen : QPen(Qt::black, 1));
    p.drawLine(QPointF(8 + lean, 1), QPointF(8 - lean, 17));
    p.drawLine(QPointF(5 + lean, 1), QPointF(11 + lean, 1));
    p.drawLine(QPointF(5 - lean, 17), QPointF(11 - lean, 17));
  }
}

// A small sign at the lower right that tells the pointers of a family apart.
void DrawBadge(QPainter& p, int kind) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  const QRectF box(14, 16, 12, 12);
  switch (kind) {
    case 'd':  // a dotted box: text dragged
    case 'c':  // with a plus: copied
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.drawRect(box);
      if (kind == 'c') {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(20, 18), QPointF(20, 26));
        p.drawLine(QPointF(16, 22), QPointF(24, 22));
      }
      break;
    case 'b':  // brush
      p.drawRect(QRectF(17, 14, 6, 8));
      p.setBrush(Qt::black);
      p.drawRect(QRectF(16, 22, 8, 6));
      break;
    case 'm':  // marker pen
      p.setBrush(Qt::yellow);
      p.drawPolygon(QPolygonF({{16, 26}, {24, 18}, {27, 21}, {19, 29}}));
      break;
    case 'p':  // pen
      p.setBrush(Qt::red);
      p.drawPolygon(QPolygonF({{16, 28}, {17, 24}, {25, 16}, {27, 18}, {19, 26}}));
      break;
    case 'l':  // a list
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(16, 18 + 4 * i), QPointF(26, 18 + 4 * i));
      break;
    case 'n':  // a note sign
      p.drawEllipse(box);
      p.drawText(box, Qt::AlignCenter, QStringLiteral("1"));
      break;
    case 'x':  // a crossed box
      p.drawRect(box);
      p.drawLine(box.topLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomLeft());
      break;
    case 'a':  // an anchor
      p.drawLine(QPointF(20, 16), QPointF(20, 28));
      // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so
      // this is the lower half of the ellipse.
      p.drawArc(QRectF(15, 20, 10, 8), 180 * 16, 180 * 16);
      break;
    case '4':  // four-way arrows
      p.drawLine(QPointF(14, 22), QPointF(26, 22));
      p.drawLine(QPointF(20, 16), QPointF(20, 28));
      break;
    case 'h':  // a horizontal double arrow
      p.drawLine(QPointF(14, 22), QPointF(26, 22));
      p.drawLine(QPointF(14, 22), QPointF(17, 19));
      p.drawLine(QPointF(26, 22), QPointF(23, 19));
      break;
    default:
      break;
  }
}

// An arrow of the middle-button autoscroll, pointing by (dx, dy), or a
// round mark with four arrows for all directions.
void DrawScrollArrows(QPainter& p, int dx, int dy) {
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(12, 12, 8, 8));
  const auto arrow = [&](int x, int y) {
    // For (1, -1) the line runs from (22, 10) to the tip at (28, 4), inside the 32 pixel square.
    const QPointF tip(16 + 12 * x, 16 + 12 * y);
    p.drawLine(QPointF(16 + 6 * x, 16 + 6 * y), tip);
  };
  if (dx == 0 && dy == 0) {
    arrow(-1, 0), arrow(1, 0), arrow(0, -1), arrow(0, 1);
  } else {
    arrow(dx, dy);
  }
}

// Each picture number matches one branch; a number without a branch would give a fully transparent
// cursor. A new picture therefore needs a branch here and, unless it points with its top left
// corner, an entry in HotSpot.
QPixmap Picture(int n) {
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  const auto arrowWith = [&](bool right, int badge) {
    DrawArrow(p, right);
    DrawBadge(p, badge);
  };
  const auto beamWith = [&](bool slanted, int badge) {
    DrawIBeam(p, slanted, false);
    DrawBadge(p, badge);
  };
  static constexpr int kBadgeOfTool[] = {'b', 'm', 'p'};
  if (n == 10) DrawIBeam(p, true, false);
  if (n == 11) arrowWith(false, 'd');
  if (n == 12) DrawArrow(p, true);
  if (n == 13) arrowWith(false, 'c');
  if (n >= 14 && n <= 17) {
    n <= 15 ? beamWith(n == 15, 'b') : arrowWith(n == 17, 'b');
  }
  if (n == 20) {
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QRectF(2, 2, 14, 14));
    p.drawLine(QPointF(14, 14), QPointF(24, 24));
    p.drawLine(QPointF(9, 5), QPointF(9, 13));
    p.drawLine(QPointF(5, 9), QPointF(13, 9));
  }
  if (n >= 21 && n <= 28) {
    const int tool = n <= 24 ? 1 : 2;
    // Each tool has four pictures in a row: upright beam, slanted beam, arrow, right-pointing
    // arrow. For 26, tool is 2 and k is 1: a slanted beam with the pen badge.
    const int k = (n - 21) % 4;
    k <= 1 ? beamWith(k == 1, kBadgeOfTool[tool]) : arrowWith(k == 3, kBadgeOfTool[tool]);
  }
  if (n == 29) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(1, 30), QPointF(18, 13));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(16, 6, 9, 9));
  }
  if (n >= 30 && n <= 38) {
    const int k = n - 30;
    // Undoes the numbering of WheelScrollPointer: 32 gives k 2, so dx 1 and dy -1. The middle
    // cell, 34, gives (0, 0) and the mark with four arrows.
    const int dx = k % 3 - 1, dy = k / 3 - 1;
    DrawScrollArrows(p, dx, dy);
  }
  if (n == 39) DrawScrollArrows(p, 0, 0);
  if (n == 40) arrowWith(false, 'x');
  if (n == 41) arrowWith(false, 'h');
  if (n == 42) arrowWith(false, 'l');
  if (n == 43) arrowWith(false, 'n');
  if (n == 44 || n == 45) {
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(QRectF(4, 2, 24, 10));
    p.drawRect(QRectF(4, 20, 24, 10));
    const qreal from = n == 44 ? 8 : 14, to = n == 44 ? 14 : 8;
    p.drawLine(QPointF(16, 16 - from + 2), QPointF(16, 16 - to + 2));
    p.drawLine(QPointF(16, 16 + from - 2), QPointF(16, 16 + to - 2));
  }
  if (n >= 46 && n <= 53) {
    const bool down = n >= 50;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(down ? QPolygonF({{4, 4}, {12, 4}, {8, 10}})
                       : QPolygonF({{4, 10}, {10, 4}, {10, 10}}));
    // Cell and column pointers both run plain, brush, highlight, font colour, in the order
    // FamilyMember is given. As 50 is 46 + 4, one remainder serves both: 51 gives 1, the brush
    // badge.
    const int tool = (n - 46) % 4;
    if (tool > 0) DrawBadge(p, kBadgeOfTool[tool - 1]);
  }
  if (n == 54 || n == 55) {
    p.setPen(QPen(Qt::black, 1));
    if (n == 54) {
      p.drawLine(QPointF(2, 15), QPointF(30, 15));
      p.drawLine(QPointF(2, 17), QPointF(30, 17));
      p.drawLine(QPointF(16, 4), QPointF(16, 28));
    } else {
      p.drawLine(QPointF(15, 2), QPointF(15, 30));
      p.drawLine(QPointF(17, 2), QPointF(17, 30));
      p.drawLine(QPointF(4, 16), QPointF(28, 16));
    }
  }
  if (n == 56) arrowWith(false, 'h');
  if (n == 57) DrawIBeam(p, false, true);
  if (n == 58) arrowWith(false, '4');
  if (n == 60) arrowWith(false, 'a');
  if (n == 62) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
  }
  if (n == 63) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{16, 6}, {26, 16}, {16, 26}, {6, 16}}));
  }
  return pixmap;
}

// These points follow the coordinates drawn in Picture: the middle of a beam, the tip of an arrow
// or triangle, the centre of the lens at (9, 9). The fallback suits the plain arrow, whose tip is
// the corner.
QPoint HotSpot(int n) {
  if (n == 10 || n == 14 || n == 15 || n == 21 || n == 22 || n == 25 || n == 26 || n == 57) {
    return {8, 9};
  }
  if (n == 12 || n == 17 || n == 24 || n == 28) return {12, 0};
  if ((n >= 30 && n <= 39) || n == 62 || n == 63 || n == 54 || n == 55) return {16, 16};
  if (n == 29) return {1, 30};
  if (n == 20) return {9, 9};
  if (n >= 50 && n <= 53) return {8, 10};
  if (n >= 46 && n <= 49) return {10, 4};
  return {0, 0};
}

Qt::CursorShape SystemShape(int n) {
  switch (n) {
    case 2:
      return Qt::SizeBDiagCursor;
    case 3:
      return Qt::SizeVerCursor;
    case 4:
      return Qt::SizeFDiagCursor;
    case 5:
      return Qt::SizeHorCursor;
    case 6:
      return Qt::WaitCursor;
    case 7:
      return Qt::ForbiddenCursor;
    case 8:
      return Qt::PointingHandCursor;
    case 9:
      return Qt::IBeamCursor;
    case kPointerHandOpen:
      return Qt::OpenHandCursor;
    case kPointerHandClosed:
      return Qt::ClosedHandCursor;
    case 59:
      return Qt::SizeAllCursor;
    case kPointerWrapEdge:
      return Qt::CrossCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Has to accept every number SystemShape has a case for, or that number would go to Picture and
// come out blank. Numbers below 1 or above 63 are accepted too and end as the arrow.
bool IsSystemPointer(int n) {
  return n <= 9 || n == kPointerHandOpen || n == kPointerHandClosed || n == 59 ||
         n == kPointerWrapEdge || n > 63;
}

}  // namespace

// The reference stays valid while the program runs, since a std::map does not move its entries and
// none is erased. The map has no lock and QPixmap belongs to the GUI thread, so call this from
// there.
const QCursor& PointerCursor(int pointer) {
  static std::map<int, QCursor> cursors;
  auto found = cursors.find(pointer);
  if (found != cursors.end()) return found->second;
  const QCursor cursor = IsSystemPointer(pointer) ? QCursor(SystemShape(pointer))
                                                  : QCursor(Picture(pointer), HotSpot(pointer).x(),
                                                            HotSpot(pointer).y());
  return cursors.emplace(pointer, cursor).first->second;
}

}  // namespace qm
