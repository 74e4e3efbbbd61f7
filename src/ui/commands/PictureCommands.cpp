// The picture, horizontal line and drop cap commands of the object range.
#include "ui/commands/PictureCommands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <vector>

#include "core/Errors.h"
#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "editing/DropCaps.h"
#include "editing/InsertDelete.h"
#include "editing/ShapeWorkers.h"
#include "layout/BoxFiller.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ShapePlacement.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

// The order of these numbers matters, not only their values: colour depths, stacking and places
// become an index by subtracting the first number of their span, and the wrap commands are tested
// as one span from in line to reset. Numbers without a name here, such as those between bring
// forward and send to back, are still run through their span.
enum : std::int32_t {
  kCmdPictureFormat = 15000,
  kCmdSelectPicture = 15045,
  kCmdCopyPicture = 15046,
  kCmdDeletePicture = 15047,
  kCmdFirstColorDepth = 15050,
  kCmdLastColorDepth = 15057,
  kCmdInLine = 15081,
  kCmdSquare = 15082,
  kCmdTopAndBottom = 15083,
  kCmdBehindText = 15084,
  kCmdInFrontOfText = 15085,
  kCmdTight = 15086,
  kCmdThrough = 15087,
  kCmdEditWrapPoints = 15088,
  kCmdResetWrapPoints = 15089,
  kCmdBringForward = 15090,
  kCmdSendToBack = 15093,
  kCmdMoveWithText = 15095,
  kCmdFixOnPage = 15096,
  kCmdFirstPlace = 15097,
  kCmdLastPlace = 15105,
  kCmdHorizontalLineFormat = 15110,
  kCmdSelectHorizontalLine = 15115,
  kCmdDeleteHorizontalLine = 15120,
  kCmdDropCapFormat = 15130,
  kCmdSelectDropCap = 15131,
  kCmdRemoveDropCap = 15132,
};

// The undo step of a changed horizontal line.
constexpr std::uint8_t kOpHorizontalLine = 65;
// The option bit of "FlagsDOff" that opens the wrap points of a picture made
// tight or through for editing.
constexpr std::int32_t kEditWrapPointsWhenTight = 1 << 3;
// Vertical references of a floating shape: the margin, and the paragraph it
// moves with.
constexpr std::int32_t kPositionFixedOnPage = 0;
constexpr std::int32_t kPositionMovesWithText = 2;

bool TightOrThrough(std::int32_t wrap) { return wrap == kWrapTight || wrap == kWrapThrough; }

// The selected pictures (or horizontal lines), the one at the caret first.
std::vector<TShape*> SelectedPictureList(TDoc& doc, std::uint32_t kind) {
  std::vector<TShape*> pictures;
  CollectSelectedPictures(doc, &pictures, nullptr, kind);
  if (TShape* atCaret = ShapeAt(doc, doc.Caret)) {
    // Only the caret's shape moves and the others keep their order: A, B, C with the caret at C
    // becomes C, A, B. Callers that start from the front of the list thereby start from that
    // shape.
    const auto at = std::find(pictures.begin(), pictures.end(), atCaret);
    if (at != pictures.end()) std::rotate(pictures.begin(), at, at + 1);
  }
  return pictures;
}

// Gives each shape whose copy differs from its properties the copy, as one
// step; nothing (and no step) when none differs.
void FormatChangedShapes(TDoc& doc, const std::vector<TShape*>& shapes,
                         std::vector<TShapeProps> copies) {
  TShapeFormat change;
  change.mode = kShapeNewProps;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // Copies are matched to shapes by index, so the caller must give exactly one copy per shape in
    // the same order. The two lists built here stay parallel for the same reason.
    if (copies[i] == shapes[i]->props) continue;
    change.shapes.push_back(shapes[i]);
    change.props.push_back(std::move(copies[i]));
  }
  if (change.shapes.empty()) return;
  PerformCommand(doc, dcFormatShapes, &change);
}

// Hands back its own argument so that a dialog can be checked and bound in one statement. The
// result is a reference to what was passed, so that must outlive the call and must not be a
// temporary.
template <class Dialog>
const Dialog& Required(const Dialog& dialog, const char* what) {
  Check(static_cast<bool>(dialog), what);
  return dialog;
}

// ---- Format dialogs ----

void FormatPictures(TDoc& doc) {
  const std::vector<TShape*> pictures = SelectedPictureList(doc, kCollectPictures);
  if (pictures.empty()) return;
  std::vector<TShapeProps> copies;
  // The dialog edits these copies and never the shapes, so a refusal leaves the document as it
  // was, and an accepted dialog that changed nothing makes no undo step.
  for (const TShape* picture : pictures) copies.push_back(picture->props);
  const auto& dialog = Required(ObjectDialogs().shapeFormat, "picture format without its dialog");
  if (!dialog(doc, pictures, copies)) return;
  FormatChangedShapes(doc, pictures, std::move(copies));
}

// The widest text among the sections where the selected ranges start; the
// caret's section's without a selection.
std::int32_t AvailableLineWidth(TDoc& doc) {
  std::vector<std::int32_t> paragraphs;
  if (HasSelection(doc)) {
    for (const TDocRange& range : doc.Selection.Ranges())
      paragraphs.push_back(range.start.paragraph);
  } else {
    paragraphs.push_back(doc.Caret.paragraph);
  }
  // Starting from 0 means that margins wider than the page give 0 and not a negative width. A page
  // 12000 wide with margins of 1800 and 1200 gives 9000, which wins over a narrower section of
  // 7000.
  std::int32_t widest = 0;
  for (const std::int32_t paragraph : paragraphs) {
    const TPageParams& page = doc.PageSetupSectionOf(paragraph).pageSetup;
    widest = std::max(widest, page.pageWidth - page.leftMargin - page.rightMargin);
  }
  return widest;
}

// The dialog works on one set of properties, the first line's, and the result is given whole to
// every selected line.
void FormatHorizontalLines(TDoc& doc) {
  const std::vector<TShape*> lines = SelectedPictureList(doc, kCollectHorizontalLines);
  if (lines.empty()) return;
  TShapeProps chosen = lines.front()->props;
  const auto& dialog =
      Required(ObjectDialogs().horizontalLine, "horizontal line format without its dialog");
  if (!dialog(doc, chosen, AvailableLineWidth(doc))) return;
  // Accepting the dialog unchanged must do nothing; otherwise the other lines would be levelled to
  // the first one's properties without any choice made.
  if (chosen == lines.front()->props) return;
  // Set only after the last early return. The first line surely differs from the chosen properties
  // by now, so FormatChangedShapes is certain to perform a command and the override is not left
  // waiting for a later one.
  doc.KindOverride = kOpHorizontalLine;
  FormatChangedShapes(doc, lines, std::vector<TShapeProps>(lines.size(), chosen));
}

// ---- Selecting ----

std::vector<TField*> SelectedDropCaps(TDoc& doc) {
  std::vector<TField*> dropCaps;
  // The last paragraph is included. Both callers run RefreshObjectPlaces before this, as the
  // lookup goes by the paragraph a drop cap stands in.
  const std::int32_t last = LastSelectedParagraph(doc);
  for (std::int32_t p = FirstSelectedParagraph(doc); p <= last; ++p) {
    if (TField* dropCap = doc.DropCapOfPar(p)) dropCaps.push_back(dropCap);
  }
  return dropCaps;
}

// Selects the selected pictures (with the floating ones as the selected
// objects), horizontal lines or drop caps alone; false when there is none.
bool SelectObjects(TDoc& doc, std::int32_t command) {
  const TFlagScope keepShapes(doc, kFlagKeepShapeSelection);
  CompletePagination(doc);
  TCompoundFragment ranges;
  // The count decides further down whether anything was found, so the list has to start empty.
  ranges.SetCount(0);
  std::vector<TShape*> floating;
  if (command == kCmdSelectPicture) {
    std::vector<TShape*> pictures;
    CollectSelectedPictures(doc, &pictures, &ranges, kCollectPictures);
    for (TShape* picture : pictures) {
      // A picture reported more than once is listed once. Pictures in line are left out here
      // because the text ranges already cover them.
      const bool listed = std::find(floating.begin(), floating.end(), picture) != floating.end();
      if (picture->props.wrapType != kWrapInline && !listed) floating.push_back(picture);
    }
  } else if (command == kCmdSelectHorizontalLine) {
    CollectSelectedPictures(doc, nullptr, &ranges, kCollectHorizontalLines);
  } else {
    RefreshObjectPlaces(doc);
    for (const TField* dropCap : SelectedDropCaps(doc))
      ranges.Insert(ranges.Count(), dropCap->Range());
  }
  // Leaves before anything is assigned, so a failed search keeps the user's selection.
  // DeleteObjects and CopyPictures depend on that.
  if (ranges.Count() == 0 && floating.empty()) return false;
  // With floating pictures found but no text range, an empty range at the caret replaces the old
  // selection; the text selected before must not stay selected beside the pictures.
  if (ranges.Count() == 0) ranges.Insert(0, {doc.Caret, doc.Caret});
  doc.Selection.Assign(ranges);
  NormalizeSelection(doc, doc.Selection);
  doc.SelectedShapes = floating;
  SelectionChanged(doc);
  // Without a window there is no caret to show and nothing to scroll or paint; the selection
  // itself has been made, so this still counts as success.
  if (!WindowOf(doc)) return true;
  {
    // The enclosing block ends this scope before Repaint, so the caret and scroll moves cause no
    // painting of their own and the one repaint afterwards is not held back.
    const TFlagScope painting(doc, kFlagPaintingSuspended);
    if (HasSelection(doc)) {
      // A caret already inside the new selection stays; only one left outside is brought to the
      // start of the first range.
      if (!PosInSelection(doc, doc.Caret)) SetCaret(doc, doc.Selection.Range(0).start, 0);
    } else if (!floating.empty() && floating.front()->paragraph) {
      // With no text selected the caret goes to the start of the paragraph that the first floating
      // picture belongs to. Scrolling is held off during the move, because the test after it
      // decides by the selection whether to scroll at all.
      const std::int32_t anchorPar = floating.front()->paragraph->Index();
      if (doc.Caret.paragraph != anchorPar || doc.Caret.offset != 0) {
        const TFlagScope noScroll(doc, kFlagNoScrollToCaret);
        SetCaret(doc, MakeParStartPos(anchorPar), 0);
      }
    }
    if (SelectionOffScreen(doc)) ScrollToSelection(doc);
  }
  Repaint(doc);
  return true;
}

// Copy picture: the pictures go to the clipboard alone; the selection stays.
void CopyPictures(TDoc& doc) {
  // SelectObjects replaces the selection and the selected shapes and may move the caret, so all
  // three are saved before it runs.
  const TCompoundFragment selection = doc.Selection;
  const TDocPos caret = doc.Caret;
  const std::vector<TShape*> shapes = doc.SelectedShapes;
  {
    const TFlagScope quiet(doc, kFlagSelectionRepaintHeld);
    // When no picture is found nothing is copied, and the clipboard keeps what it had.
    if (SelectObjects(doc, kCmdSelectPicture)) ExecuteCommand(kCmdCopy);
    // The scope of the same flag inside SelectObjects ended when that function returned, so it is
    // raised again for putting the old state back.
    const TFlagScope keepShapes(doc, kFlagKeepShapeSelection);
    doc.Selection.Assign(selection);
    doc.Caret = caret;
    doc.SelectedShapes = shapes;
    SelectionChanged(doc);
  }
  CommandContext().RequestUiUpdate();
}

// Deletes the selected pictures or horizontal lines and nothing else: with
// none there, the text that was selected stays.
void DeleteObjects(TDoc& doc, std::int32_t selectCommand) {
  const TFlagScope quiet(doc, kFlagSelectionRepaintHeld);
  // This test is what protects the text: on failure the old selection is still in place, and the
  // deletion below would take it.
  if (!SelectObjects(doc, selectCommand)) return;
  TDocPos none;
  PerformCommand(doc, dcDeleteRange, &doc.Selection, PointerArg(&none), PointerArg(&none),
                 kDeleteSelectedShapes);
}

// ---- Wrap and position ----

// A vertical reference the shape does not have yet: the shape keeps its place
// on the page, measured from the new reference.
void ChangeVerticalReference(const TShape& shape, TShapeProps& copy, std::int32_t reference) {
  // A shape in line has no position of its own, and with the reference unchanged there is nothing
  // to convert.
  if (shape.props.wrapType == kWrapInline || copy.Get(kPropPosRelV) == reference) return;
  // A throwaway shape carries the new reference at the real shape's paragraph and character, so
  // the conversion can be worked out without touching the document.
  TShape probe;
  probe.props = copy;
  probe.props.Set(kPropPosRelV, reference);
  probe.paragraph = shape.paragraph;
  probe.charIndex = shape.charIndex;
  TShapeProps references = probe.props;
  const std::optional<TShapeRect> stored =
      StoredRectOfPlacement(probe, shape.placedRect, &references);
  copy.Set(kPropPosRelV, reference);
  // Without a rectangle only the reference changes and the old offsets stay, now counted from the
  // new reference.
  if (!stored) return;
  copy.Set(kPropPosV, 0);
  // The reference is read back from the properties handed to StoredRectOfPlacement by pointer, as
  // the rectangle belongs with whatever they hold after the call. Only top and bottom are copied;
  // the horizontal place is not touched.
  copy.Set(kPropPosRelV, references.Get(kPropPosRelV));
  copy.floatRect[1] = stored->top;
  copy.floatRect[3] = stored->bottom;
}

// Tight or through: the outline comes from the picture's ink unless the
// shape has one of its own already.
void MakeTight(const TShape& picture, TShapeProps& copy, std::int32_t& wrap, std::int32_t kind) {
  // The wrap must still hold the old kind here, which is why it is assigned last. Square to tight
  // traces an outline if there is no custom one; tight to through keeps the outline in use.
  if (!copy.HasCustomWrapPolygon() && !TightOrThrough(wrap))
    copy.wrapPolygon = picture.graphic.TraceWrapPolygon(picture.NaturalPixelSize());
  copy.Set(kPropBehindDocument, 1);
  wrap = kind;
}

// Changes only the copy. The wrap is kept in a local until the end, so the cases can compare it
// with the kind the picture had before.
void LayOutPicture(const TShape& picture, TShapeProps& copy, std::int32_t command) {
  std::int32_t wrap = copy.wrapType;
  switch (command) {
    case kCmdInLine:
    case kCmdSquare:
    case kCmdTopAndBottom:
    case kCmdInFrontOfText:
      wrap = command == kCmdInLine         ? kWrapInline
             : command == kCmdSquare       ? kWrapSquare
             : command == kCmdTopAndBottom ? kWrapTopBottom
                                           : kWrapNone;
      copy.Remove(kPropBehindDocument);
      break;
    case kCmdBehindText:
      // Behind and in front of text share this wrap kind; the property set here, and removed for
      // in front, is all that tells them apart.
      wrap = kWrapNone;
      copy.Set(kPropBehindDocument, 1);
      break;
    case kCmdTight:
    case kCmdThrough:
      MakeTight(picture, copy, wrap, command == kCmdTight ? kWrapTight : kWrapThrough);
      break;
    case kCmdEditWrapPoints:
      // A picture already tight or through needs no change of format; opening or closing its
      // points for editing is left to LayOutPictures.
      if (!TightOrThrough(wrap)) MakeTight(picture, copy, wrap, kWrapTight);
      break;
    case kCmdResetWrapPoints:
      copy.wrapPolygon.clear();
      break;
    case kCmdMoveWithText:
    case kCmdFixOnPage:
      ChangeVerticalReference(
          picture, copy,
          command == kCmdMoveWithText ? kPositionMovesWithText : kPositionFixedOnPage);
      break;
    default: {
      // The nine places run down one column after another: command 15102 gives k = 5, so the
      // horizontal value is 5 / 3 + 1 = 2 and the vertical one 5 % 3 + 1 = 3.
      const std::int32_t k = command - kCmdFirstPlace;
      // Tight and through survive a new place; the other kinds, in line included, turn into square
      // so that the position can take effect.
      if (!TightOrThrough(wrap)) {
        wrap = kWrapSquare;
        copy.Remove(kPropBehindDocument);
      }
      copy.Set(kPropPosH, k / 3 + 1);
      copy.Set(kPropPosV, k % 3 + 1);
      copy.Set(kPropPosRelH, 0);
      copy.Set(kPropPosRelV, 0);
      break;
    }
  }
  copy.wrapType = wrap;
}

// The shape a picture became: a floating twin when it was in line and
// floats now, else itself.
TShape* ShapeAfterFormat(TDoc& doc, TShape* before, bool wasInline) {
  // Relies on the format command leaving the new floating shape last in the selected shapes. If
  // that last one is in line, or none is selected, the old shape is returned.
  if (!wasInline || doc.SelectedShapes.empty()) return before;
  TShape* after = doc.SelectedShapes.back();
  return after->props.wrapType == kWrapInline ? before : after;
}

void LayOutPictures(TDoc& doc, std::int32_t command) {
  const std::vector<TShape*> pictures = SelectedPictureList(doc, kCollectPictures);
  if (pictures.empty()) return;
  // ChangeVerticalReference measures from the rectangle where the shape was placed, so the layout
  // must first have reached each anchor.
  if (command == kCmdMoveWithText || command == kCmdFixOnPage) {
    for (const TShape* picture : pictures) {
      if (!picture->anchor) continue;
      TDocPos anchor = picture->anchor->start;
      LayOutToPos(doc, anchor, false);
    }
  }
  std::vector<TShapeProps> copies;
  for (const TShape* picture : pictures) {
    copies.push_back(picture->props);
    LayOutPicture(*picture, copies.back(), command);
  }
  TShape* single = pictures.size() == 1 ? pictures.front() : nullptr;
  // This and the wrap kind are read before the format, which may change both; afterwards they
  // could no longer tell what the state was.
  const TShape* editedBefore = ViewOf(doc).EditedShape;
  const bool wasInline = single && single->props.wrapType == kWrapInline;
  FormatChangedShapes(doc, pictures, std::move(copies));
  // Wrap points are edited on one picture at a time, so a command on several ends with the format.
  if (!single) return;
  TShape* shape = ShapeAfterFormat(doc, single, wasInline);
  const bool tight = TightOrThrough(shape->props.wrapType);
  if (command == kCmdTight || command == kCmdThrough) {
    if (tight && (GetConfigMan().Options().general.flagsDefaultOff & kEditWrapPointsWhenTight))
      ViewOf(doc).EditedShape = shape;
  } else if (command == kCmdEditWrapPoints) {
    // Works as a switch: the first run opens the points of the picture, a second run on the same
    // picture closes them.
    if (editedBefore != single && tight) {
      SelectObjects(doc, kCmdSelectPicture);
      ViewOf(doc).EditedShape = shape;
    } else {
      ViewOf(doc).EditedShape = nullptr;
    }
    SetIdleDelay(doc, 0);
  }
}

void Restack(TDoc& doc, std::int32_t command) {
  TShapeFormat change;
  change.mode = kShapeRestack;
  change.shapes = SelectedPictureList(doc, kCollectPictures);
  // The kind of restacking is the offset in the span, from 0 for 15090 to 3 for 15093.
  change.restack = command - kCmdBringForward;
  if (change.shapes.empty()) return;
  PerformCommand(doc, dcFormatShapes, &change);
}

// ---- Drop caps ----

void RemoveDropCaps(TDoc& doc) {
  TDropCapCommand removal;
  PerformCommand(doc, dcDropCaps, &removal);
}

// Position none takes the drop caps away; the others make or change them.
void ApplyDropCapChoice(TDoc& doc, const std::vector<TField*>& dropCaps,
                        const TDropCapChoice& choice) {
  if (choice.settings.position == 0) {
    RemoveDropCaps(doc);
    return;
  }
  TDropCapCommand request;
  // Empty when called from InsertDropCap, or when the selected paragraphs have no drop cap to
  // change.
  request.objects = dropCaps;
  request.settings = choice.settings;
  request.fontName = choice.fontName;
  PerformCommand(doc, dcDropCaps, &request);
}

// The dialog starts from the first drop cap's settings, each left undefined
// where the selected drop caps differ in it.
void FormatDropCaps(TDoc& doc) {
  RefreshObjectPlaces(doc);
  const std::vector<TField*> dropCaps = SelectedDropCaps(doc);
  TDropCapChoice choice;
  if (!dropCaps.empty() && dropCaps.front()->dropCap) {
    choice.settings = *dropCaps.front()->dropCap;
    for (const TField* other : dropCaps) {
      if (!other->dropCap) continue;
      const TDropCap& settings = *other->dropCap;
      // A field once undefined stays so, since later values differ from the undefined mark too:
      // with lines of 3, 2 and 3 the second drop cap clears the field and the third cannot bring
      // it back.
      if (settings.position != choice.settings.position) choice.settings.position = kUndefined8;
      if (settings.lines != choice.settings.lines) choice.settings.lines = kUndefined8;
      if (settings.distance != choice.settings.distance) choice.settings.distance = kUndefined16;
    }
    const TDocPos first = dropCaps.front()->start;
    const TParText text = doc.Par(first.paragraph).GetText();
    if (first.offset < text.Length()) choice.previewText = std::u16string(1, text[first.offset]);
  }
  const auto& dialog = Required(ObjectDialogs().dropCap, "drop cap format without its dialog");
  if (!dialog(doc, choice)) return;
  ApplyDropCapChoice(doc, dropCaps, choice);
}

}  // namespace

bool ExecutePictureCommand(TDoc& target, std::int32_t command) {
  TDoc& doc = target;
  if (InCommandSpan(command, kCmdFirstColorDepth, kCmdLastColorDepth)) {
    // The depth travels in the pointer argument as a number, not an address: 15053 passes 3, and
    // 15050 passes 0, so a null pointer here means the first depth.
    PerformCommand(
        doc, dcFormatPictures,
        reinterpret_cast<void*>(static_cast<std::intptr_t>(command - kCmdFirstColorDepth)));
    return true;
  }
  // These spans are tested ahead of the switch, which handles only single numbers. A number in a
  // gap, such as 15094, falls through to false, so the caller learns that it was not handled.
  if (InCommandSpan(command, kCmdInLine, kCmdResetWrapPoints) ||
      InCommandSpan(command, kCmdMoveWithText, kCmdLastPlace)) {
    LayOutPictures(doc, command);
    return true;
  }
  if (InCommandSpan(command, kCmdBringForward, kCmdSendToBack)) {
    Restack(doc, command);
    return true;
  }
  switch (command) {
    case kCmdPictureFormat:
      FormatPictures(doc);
      return true;
    case kCmdHorizontalLineFormat:
      FormatHorizontalLines(doc);
      return true;
    case kCmdSelectPicture:
    case kCmdSelectHorizontalLine:
    case kCmdSelectDropCap:
      SelectObjects(doc, command);
      return true;
    case kCmdCopyPicture:
      CopyPictures(doc);
      return true;
    case kCmdDeletePicture:
      DeleteObjects(doc, kCmdSelectPicture);
      return true;
    case kCmdDeleteHorizontalLine:
      DeleteObjects(doc, kCmdSelectHorizontalLine);
      return true;
    case kCmdDropCapFormat:
      FormatDropCaps(doc);
      return true;
    case kCmdRemoveDropCap:
      RemoveDropCaps(doc);
      return true;
    default:
      return false;
  }
}

std::int32_t HorizontalLineWidth(TDoc& doc) { return AvailableLineWidth(doc); }

// A new drop cap starts from the settings the last one was made with, which
// keep what is chosen for the next.
void InsertDropCap(TDoc& doc) {
  TGeneralOptions& settings = GetConfigMan().Options().general;
  TDropCapChoice choice;
  // The settings are stored as eight raw bytes, so TDropCap must stay trivially copyable and
  // exactly that size, and a reordering of its fields would change what stored bytes mean.
  choice.settings = std::bit_cast<TDropCap>(settings.dropCapProperties);
  choice.fontName = settings.dropCapFont;
  const TParText text = doc.Par(doc.Caret.paragraph).GetText();
  if (doc.Caret.offset < text.Length())
    choice.previewText = std::u16string(1, text[doc.Caret.offset]);
  const auto& dialog = Required(ObjectDialogs().dropCap, "insert drop cap without its dialog");
  if (!dialog(doc, choice)) return;
  // Remembered only once the dialog is accepted; a cancelled one leaves the defaults for the next
  // drop cap alone.
  settings.dropCapProperties = std::bit_cast<std::array<std::uint8_t, 8>>(choice.settings);
  settings.dropCapFont = choice.fontName;
  ApplyDropCapChoice(doc, {}, choice);
}

}  // namespace qm
