// The shape-format command: new properties, moves, resizes, re-anchoring,
// restacking, and the switch between in-line and floating shapes.
#include "editing/ShapeWorkers.h"

#include <algorithm>

#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"

namespace qm {
namespace {

// Carries out one shape-format change on a list of shapes. FormatShapes works on the given shapes,
// or on the selected ones when none are given; a restack goes to Restack as a group, while other
// modes pass each shape to FormatOne. FormatOne edits a copy of the properties and either applies
// it to the same shape or, when the wrap type crosses between in-line and floating, replaces the
// shape by a twin through MakeFloating or MakeInline. Edits to text, anchors, stacking and
// selection run as sub-operations, so an operation has to be open already.
bool IsFloating(const TShape& shape) { return shape.props.wrapType != kWrapInline; }

// Tests the paragraph's story; FormatOne uses it to refuse floating a picture inside footnotes or
// endnotes.
bool InNotes(const TDoc& document, std::int32_t paragraph) {
  const int story = document.StoryOfPar(paragraph);
  return story == kStoryFootnotes || story == kStoryEndnotes;
}

// The shape's own link is tried first; without it the document's fields are scanned for an anchor
// that points back at the shape. The result is null when neither finds one, so callers test it.
TField* AnchorOf(const TDoc& document, const TShape& shape) {
  if (shape.anchor) return shape.anchor;
  for (const auto& field : document.Fields) {
    if (field->kind == kFieldShapeAnchor && field->shape == &shape) return field.get();
  }
  return nullptr;
}

// Where the shape stands in the text: its in-line character or its anchor.
TDocPos PlaceOf(const TDoc& document, const TShape& shape) {
  // A floating shape without an anchor falls through to the text scan below.
  if (IsFloating(shape)) {
    if (const TField* anchor = AnchorOf(document, shape)) return anchor->start;
  }
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    std::int32_t index = 0;
    TContentWalker walker(document.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      // The test comes before the count goes up, so index is the offset of the shape's own
      // character. With two characters ahead of it the result is offset 2.
      if (item.isTag && item.code == kTagShape && item.value == shape.Ref())
        return MakePos(p, index);
      if (item.IsCharacter()) ++index;
    }
  }
  // A shape found nowhere is reported at the start of the document, which callers can't tell from
  // a real place there.
  return MakePos(0, 0);
}

// A new shape with its own copy of the graphic and the given properties; the source stays
// unchanged. Anchor and stacking value are not carried over separately, so the caller has to set
// the links, and the layer if it differs.
std::unique_ptr<TShape> Twin(const TShape& source, TShapeProps props) {
  auto twin = std::make_unique<TShape>();
  twin->props = std::move(props);
  twin->graphic = source.graphic.Clone();
  twin->pageRect = source.pageRect;
  twin->layer = source.layer;
  return twin;
}

// The same field object is kept and its marks are moved. They come out end first and go back start
// first, so the field never has an end without a start. Both marks land at the target, behind
// marks already there.
void MoveAnchor(TDoc& document, TField& anchor, const TDocPos& target) {
  for (const std::uint8_t mark : {kMarkEnd, kMarkStart}) {
    TSubOperation::Execute(std::make_unique<TInsDelFieldOperation>(document, anchor, mark));
  }
  for (const std::uint8_t mark : {kMarkStart, kMarkEnd}) {
    auto insertion = std::make_unique<TInsDelFieldOperation>(document, anchor, mark);
    insertion->Present = false;
    insertion->StartPlace = insertion->EndPlace = target;
    insertion->StartRank = insertion->EndRank = kAfterAllMarks;
    TSubOperation::Execute(std::move(insertion));
  }
}

// The in-line picture at `at` becomes a floating twin anchored there. The
// in-line shape goes with its character (undo brings both back).
TShape* MakeFloating(TDoc& document, TShape& shape, const TDocPos& at, TShapeProps props) {
  const std::int32_t floatingType = props.wrapType;
  // An undefined first value means the caller gave no floating rectangle. It is then worked out by
  // converting a scratch shape that has the old in-line properties, so the real shape stays
  // untouched. A horizontal position the caller did set wins over the converted one.
  if (props.floatRect[0] == kUndefined) {
    TShape converted;
    converted.props = shape.props;
    converted.ConvertToFloating({0, shape.DisplayedSize().second, 0});
    props.floatRect = converted.props.floatRect;
    if (!props.Has(kPropPosH)) props.Set(kPropPosH, converted.props.Get(kPropPosH));
    props.Set(kPropLayoutInCell, 1);
    props.fitToBox = 0;
  }
  props.Set(kPropShapeType, kShapeTypePictureFrame);
  props.wrapType = floatingType;
  auto twin = Twin(shape, std::move(props));
  // The layer follows the story that holds the text, and it must be set before NextZOrder is
  // asked, since the answer depends on it. The twin is not in the document's list yet and so
  // doesn't count itself.
  twin->layer = document.StoryOfPar(at.paragraph) == kStoryHeadersFooters ? kHeaderFooterLayer : 0;
  twin->props.zOrder = NextZOrder(document, twin->layer);
  TShape* made = twin.get();
  // The in-line character is removed before the anchor goes in, so that the anchor takes its place
  // at the same offset.
  DeleteRange(document, nullptr, at, MakePos(at.paragraph, at.offset + 1), 0);
  document.Shapes.push_back(std::move(twin));
  auto anchor = NewFieldOfKind(kFieldShapeAnchor);
  // Field and shape point at each other before the insertion runs. AnchorOf relies on either of
  // these links.
  anchor->shape = made;
  made->anchor = anchor.get();
  auto insertion = std::make_unique<TInsDelFieldOperation>(document, std::move(anchor), at, at);
  insertion->StartRank = insertion->EndRank = kAfterAllMarks;
  insertion->WithShape = true;
  TSubOperation::Execute(std::move(insertion));
  return made;
}

// The floating shape becomes an in-line twin at its anchor.
TShape* MakeInline(TDoc& document, TShape& shape, TField& anchor, TShapeProps props) {
  // Copied now because the anchor is taken out of the text before the twin is inserted at this
  // place.
  const TDocPos at = anchor.start;
  TSubOperation::Execute(std::make_unique<TRemoveShapeFromZOrderOperation>(document, shape));
  // The in-line size and scale are computed on a scratch shape from the old floating properties.
  // They are written after the caller's properties have been stripped, and the in-line wrap type
  // is set last.
  TShape converted;
  converted.props = shape.props;
  converted.ConvertToInline(shape.NaturalPixelSize());
  props.RemoveKnownButLock();
  props.naturalWidth = converted.props.naturalWidth;
  props.naturalHeight = converted.props.naturalHeight;
  props.scaleX = converted.props.scaleX;
  props.scaleY = converted.props.scaleY;
  props.floatRect = converted.props.floatRect;
  props.wrapType = kWrapInline;
  props.wrapPolygon.clear();
  auto twin = Twin(shape, std::move(props));
  twin->layer = 0;
  // The pointer is taken before ownership passes to the inserted content, as it is still needed
  // for the tag's reference and the result.
  TShape* made = twin.get();
  auto removal = std::make_unique<TInsDelFieldOperation>(document, anchor, kMarkBoth);
  removal->WithShape = true;
  TSubOperation::Execute(std::move(removal));
  TInsDelContent content;
  content.AddTag(kTagShape, made->Ref());
  content.Hold(std::move(twin));
  InsertContent(document, std::move(content), at, kInsertEndsWithFollowingFormat);
  return made;
}

// Sorting by drawing order makes the outcome independent of the order in which the shapes were
// selected. Each stacking value is read just before its own move, so changes made by earlier moves
// are taken into account.
void Restack(TDoc& document, std::vector<TShape*> shapes, std::int32_t how) {
  std::stable_sort(shapes.begin(), shapes.end(), [](const TShape* a, const TShape* b) {
    return CompareShapesForDrawing(*a, *b) < 0;
  });
  // Several shapes keep their order: the one ahead moves first.
  if (how == kRestackForward || how == kRestackToBack) std::reverse(shapes.begin(), shapes.end());
  for (TShape* shape : shapes) {
    if (!IsFloating(*shape)) continue;
    const std::int32_t z = shape->props.zOrder;
    // Sending to the back keeps this target of 0, the lowest value; moving backward is clamped to
    // it as well.
    std::int32_t target = 0;
    if (how == kRestackForward) target = z + 1;
    if (how == kRestackBackward) target = std::max(0, z - 1);
    // The shape is itself in the layer, so the top value is one below the next free one. With
    // values 0, 1 and 2 NextZOrder gives 3 and the target is 2; a shape already at 2 is skipped.
    if (how == kRestackToFront) target = NextZOrder(document, shape->layer) - 1;
    if (target == z) continue;
    TSubOperation::Execute(std::make_unique<TChangeShapeZOrderOperation>(document, *shape, target));
  }
}

// Stored offsets: an aligned side keeps its offset and takes the dragged
// size; an absolute side takes the dragged place.
void ApplyResize(TShapeProps& props, const TShapeRect& dragged, bool pageLayout) {
  auto& rect = props.floatRect;
  if (!pageLayout) {
    // Outside page layout the rectangle keeps its horizontal sides, but its top is stored as 0 and
    // its bottom as the height. Horizontal positions other than 2 and 3 become 1.
    rect = {dragged.left, 0, dragged.right, dragged.Height()};
    const std::int32_t posh = props.Get(kPropPosH);
    if (posh != 2 && posh != 3) props.Set(kPropPosH, 1);
    return;
  }
  const std::int32_t posh = props.Get(kPropPosH);
  const std::int32_t posv = props.Get(kPropPosV);
  // An aligned shape stored from 100 to 300 and dragged to 250..650 becomes 100..500: the width is
  // new, the offset is not.
  if (posh >= 1 && posh <= 3) {
    rect[2] = rect[0] + dragged.Width();
  } else {
    rect[0] = dragged.left;
    rect[2] = dragged.right;
  }
  if (posv >= 1 && posv <= 3) {
    rect[3] = rect[1] + dragged.Height();
  } else {
    rect[1] = dragged.top;
    rect[3] = dragged.bottom;
  }
}

// Returns the shape that stands in the document afterwards: the same one, or the twin that
// replaced it. The place is looked up before anything changes.
TShape* FormatOne(TDoc& document, TShape& shape, std::size_t i, const TShapeFormat& change) {
  const bool pageLayout = document.ViewMode == 0;
  const TDocPos place = PlaceOf(document, shape);
  TShapeProps props = shape.props;
  switch (change.mode) {
    case kShapeNewProps: {
      Check(i < change.props.size(), "shape format without the shape's properties");
      props = change.props[i];
      // Only tight and through wrapping keep an outline polygon.
      if (props.wrapType != kWrapTight && props.wrapType != kWrapThrough) props.wrapPolygon.clear();
      const bool toFloating = !IsFloating(shape) && props.wrapType != kWrapInline;
      const bool toInline = IsFloating(shape) && props.wrapType == kWrapInline;
      // Notes have no pages of their own to float a picture on.
      if (toFloating && InNotes(document, place.paragraph)) return &shape;
      if (toFloating) return MakeFloating(document, shape, place, std::move(props));
      if (toInline) {
        if (TField* anchor = AnchorOf(document, shape)) {
          return MakeInline(document, shape, *anchor, std::move(props));
        }
        return &shape;
      }
      break;
    }
    case kShapeMove: {
      Check(i < change.rects.size(), "shape move without the shape's place");
      const TShapeRect& to = change.rects[i];
      if (pageLayout) {
        props.Set(kPropPosH, 0);
        props.Set(kPropPosV, 0);
        props.floatRect = {to.left, to.top, to.right, to.bottom};
      } else {
        props.Set(kPropPosH, change.alignment);
        props.floatRect = {to.left, 0, to.right, to.Height()};
      }
      break;
    }
    case kShapeResize:
      Check(i < change.rects.size(), "shape resize without the dragged rectangle");
      ApplyResize(props, change.rects[i], pageLayout);
      break;
    default:
      break;
  }
  // Equal properties produce no step, as in a pure re-anchoring, which reaches this point with an
  // untouched copy. The wrap region depends on the properties and is marked stale after a change.
  if (!(props == shape.props)) {
    TSubOperation::Execute(std::make_unique<TFormatShapeOperation>(document, shape, place.paragraph,
                                                                   std::move(props)));
    shape.wrapRegionValid = false;
  }
  const bool moves =
      change.mode == kShapeReanchor || (change.mode == kShapeMove && change.moveAnchor);
  // The anchor moves after the format step, which names the shape's old paragraph. In-line shapes
  // and unchanged positions are left out.
  if (moves && IsFloating(shape) && ComparePos(change.anchor, place) != 0) {
    if (TField* anchor = AnchorOf(document, shape)) MoveAnchor(document, *anchor, change.anchor);
  }
  return &shape;
}

// The command's data must point to a TShapeFormat; the cast can't verify the type, only a null
// pointer is caught.
std::uint32_t FormatShapesWorker(TDoc& document, const TCommandArgs& args) {
  const auto* change = static_cast<const TShapeFormat*>(args.data);
  Check(change != nullptr, "shape format command without its change");
  FormatShapes(document, *change);
  return 0;
}

}  // namespace

// Relies on the drawing order placing header and footer shapes ahead of the others: their run is
// read from the front, the other layer's top from the back. An empty layer gives 0.
std::int32_t NextZOrder(const TDoc& document, std::uint8_t layer) {
  std::vector<const TShape*> sorted;
  for (const auto& shape : document.Shapes) {
    if (IsFloating(*shape)) sorted.push_back(shape.get());
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const TShape* a, const TShape* b) {
    return CompareShapesForDrawing(*a, *b) < 0;
  });
  if (layer == kHeaderFooterLayer) {
    std::int32_t next = 0;
    for (const TShape* shape : sorted) {
      if (!InHeaderFooterLayer(*shape)) break;
      next = shape->props.zOrder + 1;
    }
    return next;
  }
  if (sorted.empty() || InHeaderFooterLayer(*sorted.back())) return 0;
  return sorted.back()->props.zOrder + 1;
}

void FormatShapes(TDoc& document, const TShapeFormat& change) {
  std::vector<TShape*> shapes = change.shapes.empty() ? document.SelectedShapes : change.shapes;
  if (shapes.empty()) return;
  // One selection step runs ahead of the changes and another after them. Between the two,
  // replacements are tracked in a copy of the selection.
  TSubOperation::Execute(std::make_unique<TSelShapesOperation>(document, document.SelectedShapes));
  std::vector<TShape*> selection = document.SelectedShapes;
  if (change.mode == kShapeRestack) {
    Restack(document, shapes, change.restack);
  } else {
    // Runs from last to first, and i still matches the entries in props and rects. With three
    // shapes it visits 2, 1, 0.
    for (std::size_t i = shapes.size(); i-- > 0;) {
      TShape* before = shapes[i];
      TShape* after = FormatOne(document, *before, i, change);
      if (after == before) continue;
      // The replaced shape must leave the selection; its twin enters it only when floating, so a
      // shape turned in-line ends up unselected.
      std::erase(selection, before);
      if (IsFloating(*after)) selection.push_back(after);
    }
  }
  TSubOperation::Execute(std::make_unique<TSelShapesOperation>(document, selection));
  document.SetFlag(kFlagKeepShapeSelection, true);
}

void InstallShapeWorkers() { SetCommandWorker(dcFormatShapes, FormatShapesWorker); }

}  // namespace qm
