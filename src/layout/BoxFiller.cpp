// Filling boxes with lines: LayoutRange walks a range paragraph by
// paragraph under keyed checkpoints (paragraph, keep-with-next chain);
// FillWithLines decides a paragraph's spacing, breaks it when needed and
// places its lines with widow, orphan, drop-cap and footnote rules; GrowBy
// makes room up the tree.
#include "layout/BoxFiller.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/LineBreakerInterface.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/Boxes.h"
#include "layout/FillCheckpoints.h"
#include "layout/LineLayout.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/SelectionServices.h"
#include "layout/ShapePlacement.h"
#include "layout/TableLayout.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Line flags that box filling sets and reads beside the ones the paragraph
// layout names.
constexpr std::uint32_t kLineFittedPicture = 0x4;
constexpr std::uint32_t kLineWidthsValid = 0x8000;

constexpr std::int32_t kNoteSeparatorRoom = 270;
constexpr std::int32_t kDropCapInset = 280;

std::int32_t AttrOrZero(const TParFormat& format, int index) {
  const std::int32_t value = GetAttr(format, index);
  return value == kUndefined ? 0 : value;
}

// Toggles hold 127 for "the opposite of the style" until resolved.
bool Toggle(const TParFormat& format, int index) {
  const std::int32_t value = GetAttr(format, index);
  return value > 0 && value != 127;
}

bool RangeIsEmpty(const TDocRange& range) { return ComparePos(range.start, range.end) >= 0; }

bool PageLayout(const TDoc& doc) { return doc.ViewMode == 0; }

// Folded headings hide the paragraphs under them and the notes they hide
// the references of: those take no lines.
bool HiddenUnderHeading(TDoc& doc, std::int32_t paragraph) {
  return SelectionServices().collapsedHeadingOf.Call(doc, paragraph).value_or(kNone) != kNone;
}

bool IsFirstOfStory(TDoc& doc, std::int32_t paragraph) {
  return paragraph == doc.StoryStart(doc.StoryOfPar(paragraph));
}

bool IsLastOfStory(TDoc& doc, std::int32_t paragraph) {
  return paragraph == doc.StoryEnd(doc.StoryOfPar(paragraph));
}

bool SameStyle(const TPar& a, const TPar& b) {
  return GetAttr(a.format, kParStyle) == GetAttr(b.format, kParStyle);
}

// Both paragraphs belong to the same list.
bool ParsInSameList(const TPar& a, const TPar& b) {
  const std::int32_t list = GetAttr(a.format, kParList);
  return list != 0 && list != kUndefined && list == GetAttr(b.format, kParList);
}

bool LineHolds(const TBox& box, const TLine* line) { return line && line->box == &box; }

TLine* LastHeldLine(const TBox& box) {
  for (auto it = box.Lines.rbegin(); it != box.Lines.rend(); ++it) {
    if (LineHolds(box, *it)) return *it;
  }
  return nullptr;
}

bool HoldsAnyLine(const TBox& box) { return LastHeldLine(box) != nullptr; }

// The note references whose start marks lie in the line's part of the content.
struct TNoteRefs {
  std::vector<TField*> footnotes;
  std::vector<TField*> endnotes;
  bool Empty() const { return footnotes.empty() && endnotes.empty(); }
};

TNoteRefs NoteRefsOnLine(const TLine& line) {
  TNoteRefs refs;
  const TByteBuffer& content = line.paragraph->content;
  const std::size_t end =
      std::min<std::size_t>(content.size(), line.streamOffset + line.streamLength);
  TContentWalker walker(content, line.streamOffset);
  for (TStreamItem item; walker.Offset() < end && walker.Next(item);) {
    if (!item.isTag || item.code != kTagFieldStart) continue;
    TField* field = ObjectFromRef<TField>(item.value);
    if (!field || field->kind != kFieldNoteReference) continue;
    const bool endnote = field->linked && field->linked->noteKind == kEndnote;
    (endnote ? refs.endnotes : refs.footnotes).push_back(field);
  }
  return refs;
}

void AddPending(TCompoundFragment*& fragment, const TDocRange& range) {
  EnsureFragment(fragment);
  if (IsFragmentEmpty(fragment)) {
    fragment->SetRange(range.start.paragraph, range.start.offset, range.end.paragraph,
                       range.end.offset);
  } else {
    fragment->Insert(fragment->Count(), range);
  }
}

bool IsLonePageBreakLine(const TLine& line) {
  const TPar& par = *line.paragraph;
  if (line.charCount < 1 || line.charCount > 2) return false;
  if (par.CharAt(line.firstChar) != kSpecialPageBreak) return false;
  return line.charCount == 1 || line.firstChar + 1 == par.length - 1;
}

bool HoldsOnlySectionBreak(const TPar& par) {
  return par.length == 1 && par.CharAt(0) == kTextSectionBreak;
}

// How line numbering restarts (the page setup's lineNumberRestart); any
// other value numbers on through the document.
constexpr std::int8_t kLineNumbersEachPage = 0;
constexpr std::int8_t kLineNumbersEachSection = 1;

// The nearest placed line with a number before the line: an earlier line of
// its paragraph, else the last numbered line of the nearest earlier
// main-text paragraph that has one (table paragraphs skipped). The search
// gives up (none) where numbering restarts anyway: at another section when
// it restarts each section, at another page when it restarts each page.
const TLine* PreviousNumberedLine(TDoc& doc, const TLine& line, const TPage& page,
                                  std::int8_t restart) {
  const TPar& par = *line.paragraph;
  for (std::int32_t k = line.index - 1; k >= 0; --k) {
    const TLine& earlier = *par.lines[static_cast<std::size_t>(k)];
    if (earlier.box && earlier.lineNumber > 0) return &earlier;
  }
  const TSection& section = doc.SectionOfPar(par.Index());
  for (std::int32_t p = par.Index() - 1; p >= doc.StoryStart(kStoryMain); --p) {
    if (restart == kLineNumbersEachSection && &doc.SectionOfPar(p) != &section) return nullptr;
    if (LaysOutAsTable(doc, p)) continue;
    const TLineList& lines = doc.Par(p).lines;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      const TBox* box = BoxOfLine(**it);
      if (!box) continue;
      if (restart == kLineNumbersEachPage && box->Page != &page) return nullptr;
      if ((*it)->lineNumber > 0) return *it;
    }
  }
  return nullptr;
}

TBox* NewLineBox(TBox& box) {
  std::int32_t top = box.Margins.top;
  if (TBox* last = box.LastChild()) top = last->Bounds.bottom;
  TBox* lineBox = box.AppendChild();
  lineBox->Flags = kBoxLineBox;
  lineBox->Story = box.Story;
  lineBox->Bounds = {0, top, box.Width(), top};
  lineBox->Margins.left = box.Margins.left;
  lineBox->Margins.right = box.Margins.right;
  return lineBox;
}

// Returns the page to the checkpoint (dropping the ones taken after it) and
// drops it.
void RestoreAndDrop(TPage& page, TCheckpoint* checkpoint) {
  while (page.TopCheckpoint() != checkpoint) {
    Check(!page.Checkpoints.empty(), "a checkpoint of the fill is missing");
    page.DropCheckpoint();
  }
  page.RestoreCheckpoint();
  page.DropCheckpoint();
}

class TCurrentParGuard {
 public:
  explicit TCurrentParGuard(const TPar& paragraph) { SetCurrentPar(&paragraph); }
  ~TCurrentParGuard() { ClearCurrentPar(); }
  TCurrentParGuard(const TCurrentParGuard&) = delete;
  TCurrentParGuard& operator=(const TCurrentParGuard&) = delete;
};

// ---- Paragraph spacing -----------------------------------------------------------------

struct TSpacing {
  std::int32_t before = 0;
  std::int32_t after = 0;
};

TSpacing DecideSpacing(TDoc& doc, const TBox& lineBox, std::int32_t p, bool atTop) {
  const TPar& par = doc.Par(p);
  const bool inCell = const_cast<TBox&>(lineBox).EnclosingCell() != nullptr;
  // In a cell, its first and last paragraphs count as the story's.
  const bool first = IsFirstOfStory(doc, p) || (inCell && CellFirstPar(doc, p) == p);
  const bool last = IsLastOfStory(doc, p) || (inCell && EndsCell(doc, p));
  const TPar* prev = first ? nullptr : &doc.Par(p - 1);
  const TPar* next = last ? nullptr : &doc.Par(p + 1);
  const bool contextual = Toggle(par.format, kParNoSpaceSameStyle);
  const std::int32_t beforeAttr = AttrOrZero(par.format, kParSpaceBefore);
  const std::int32_t afterAttr = AttrOrZero(par.format, kParSpaceAfter);

  TSpacing spacing;
  if (beforeAttr != 0) {
    if (inCell || !FollowsTable(lineBox)) {
      if (contextual && prev && SameStyle(*prev, par)) {
        spacing.before = 0;
      } else {
        std::int32_t value = beforeAttr;
        if (value == kAutoSpacing) {
          value = (!HoldsAnyLine(lineBox) || (prev && ParsInSameList(*prev, par)))
                      ? 0
                      : kAutoSpacingTwips;
        }
        if (!PageLayout(doc)) {
          if (prev) value = std::max(0, value - prev->spacingBelow);
        } else {
          if (const TLine* above = LastHeldLine(lineBox)) {
            value = std::max(0, value - above->paragraph->spacingBelow);
          }
          const bool mainAtTop =
              atTop && !HoldsAnyLine(lineBox) && !inCell && doc.StoryOfPar(p) == kStoryMain;
          if (mainAtTop && p != 0) {
            const bool breakBefore = Toggle(par.format, kParPageBreakBefore);
            const bool prevEndsWithBreak =
                prev && prev->LineCount() > 0 && prev->lines.back()->EndsWithBreak();
            if (!breakBefore && !prevEndsWithBreak) value = 0;
          }
        }
        spacing.before = value;
      }
    } else {
      spacing.before = beforeAttr == kAutoSpacing ? kAutoSpacingTwips : beforeAttr;
    }
  }

  if (afterAttr != 0) {
    const bool nextStartsTable = !inCell && next && !last && LaysOutAsTable(doc, p + 1);
    if (nextStartsTable) {
      spacing.after = afterAttr == kAutoSpacing ? kAutoSpacingTwips : afterAttr;
    } else if (contextual && next && SameStyle(*next, par)) {
      spacing.after = 0;
    } else if (afterAttr == kAutoSpacing) {
      spacing.after = (last || (next && ParsInSameList(par, *next))) ? 0 : kAutoSpacingTwips;
    } else {
      spacing.after = afterAttr;
    }
  }
  return spacing;
}

// ---- Filling one paragraph ------------------------------------------------------------

class TLineFiller {
 public:
  TLineFiller(TBox& lineBox, TDocRange& range)
      : box_(lineBox),
        doc_(*lineBox.Doc),
        page_(*lineBox.Page),
        range_(range),
        p_(range.start.paragraph),
        par_(doc_.Par(p_)),
        start_(range.start) {}

  std::uint8_t Run() {
    atTop_ = box_.IsAtPageTop();
    headerFooter_ = box_.Story == kStoryHeadersFooters;
    balancing_ = doc_.Flag(kFlagBalancingColumns);
    const std::int32_t width = box_.LayoutWidthForPar(p_);
    par_.ResolveFormats();

    if (BreakBeforeStopsHere()) return kFillPageBreak | kFillNothing;
    // A shape newly placed changes where every line of the page may go: the
    // page is laid out again with it among the obstacles.
    if (PlaceNewShapes()) return kFillShapePlaced | kFillNothing;

    std::int32_t rightIndent = AttrOrZero(par_.format, kParRightIndent);
    if (rightIndent < 0 && !PageLayout(doc_)) rightIndent = 0;
    breakWidth_ = width - rightIndent;

    BreakIfNeeded();
    if (!stopped_) PlaceLines();
    FinishCheckpoints();

    std::uint8_t result = result_;
    if (ComparePos(range_.start, start_) == 0) {
      RemoveDropCapBox();
      result |= kFillNothing;
    } else if (RangeIsEmpty(range_)) {
      result |= kFillComplete;
    } else {
      result |= kFillPartial;
    }
    return result;
  }

 private:
  TBox& box_;
  TDoc& doc_;
  TPage& page_;
  TDocRange& range_;
  const std::int32_t p_;
  TPar& par_;
  const TDocPos start_;
  std::uint8_t result_ = 0;
  bool atTop_ = false;
  bool headerFooter_ = false;
  bool balancing_ = false;
  bool stopped_ = false;
  bool stoppedForRoom_ = false;
  bool freshlyBroken_ = false;
  std::int32_t breakWidth_ = 0;
  std::int32_t placedHere_ = 0;  // lines of this paragraph placed in this call
  TCheckpoint* orphanCheckpoint_ = nullptr;
  TCheckpoint* widowCheckpoint_ = nullptr;
  TWrapContext wrap_;
  bool hasObstacles_ = false;
  // The lowest bottom of the shapes standing in the cell being filled,
  // from the line box's top.
  std::int32_t cellShapesBottom_ = 0;

  // A drop cap placed by this call goes again when nothing of its
  // paragraph stays in the box.
  void RemoveDropCapBox() {
    for (TBox* child : box_.Children) {
      if (!child->Has(kBoxDropCap) || child->Lines.empty()) continue;
      const TLine* capLine = child->Lines.front();
      if (LineHolds(*child, capLine) && capLine->paragraph == &par_) {
        box_.RemoveChild(child);
        return;
      }
    }
  }

  TLine& LineAt(std::int32_t k) const { return *par_.lines[static_cast<std::size_t>(k)]; }

  // A forced growth while the box still holds nothing at the top of a page
  // is what guarantees that every page takes something.
  bool FirstOnPage() const { return atTop_ && !HoldsAnyLine(box_); }

  bool BreakBeforeStopsHere() const {
    if (!PageLayout(doc_) || box_.Story != kStoryMain || range_.start.offset != 0) return false;
    // Inside a table a page break before would split a row: it is ignored.
    if (const_cast<TBox&>(box_).EnclosingCell()) return false;
    if (!Toggle(par_.format, kParPageBreakBefore) || p_ == 0) return false;
    return page_.FirstLine(StoryBit(kStoryMain)) != nullptr;
  }

  void Layout(std::int32_t firstLine, bool withObstacles) {
    TWrapContext* context = nullptr;
    if (withObstacles && hasObstacles_) {
      wrap_.rowTop = 0;
      wrap_.rightLimit = breakWidth_;
      wrap_.segments.clear();
      context = &wrap_;
    }
    par_.Layout(firstLine, breakWidth_, context);
    par_.flags |= kParLaidOut;
    if (!context) return;
    // The paragraph layout places rows relative to the paragraph's top.
    for (std::int32_t k = firstLine; k < par_.LineCount(); ++k) {
      TLine& line = LineAt(k);
      if (line.flags & kLinePlacedByObstacleMode) line.top += box_.FillHeight;
    }
  }

  // In every view: outside page layout shapes stand against their
  // paragraph and column only. Headers and footers are laid out in page
  // layout alone.
  bool PlacesFloatingShapes() const {
    return box_.Story == kStoryMain || box_.Story == kStoryHeadersFooters;
  }

  const TCellBox* Cell() const {
    TBox* cell = const_cast<TBox&>(box_).EnclosingCell();
    return cell && cell->Kind == kCellBox ? static_cast<const TCellBox*>(cell) : nullptr;
  }

  // A shape anchored in a table cell stands in its cell and only the
  // cell's text wraps around it; the text outside tables wraps around the
  // shapes anchored outside them.
  bool Concerns(const TShape& shape) const {
    if (!shape.paragraph) return false;
    const std::int32_t anchor = shape.paragraph->Index();
    if (const TCellBox* cell = Cell()) {
      return anchor >= cell->CellRange.start.paragraph && anchor <= cell->CellRange.end.paragraph;
    }
    return !LaysOutAsTable(doc_, anchor);
  }

  // The shape's rectangle relative to this box's top left: a shape bound
  // to a cell's line box already is, a placed one stands on the page.
  TShapeRect RectInBox(const TShape& shape) const {
    const TShapeRect& r = shape.placedRect;
    if (shape.cellBox) return r;
    const TBoxPoint origin = box_.ClientToAncestorTwips({0, 0}, &page_);
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  }

  TPlacementFrame FrameForParagraph() const {
    return PlacementFrameAt(box_, par_, box_.FillHeight, Cell() != nullptr);
  }

  bool WaitsForPlacement(const TShape& shape) const {
    if (shape.paragraph != &par_ || shape.props.wrapType == kWrapInline) return false;
    if (shape.charIndex < range_.start.offset) return false;
    const auto on = [&shape](const std::vector<TShape*>& list) {
      return std::find(list.begin(), list.end(), &shape) != list.end();
    };
    return !on(page_.Shapes) && !on(page_.DeferredShapes);
  }

  // The page's shapes that a newly placed one must not overlap: those that
  // text wraps around or is kept clear of, in the new shape's coordinates
  // (the line box's in a cell, else the page's).
  std::vector<TShapeRect> RectsOfShapesAvoided() const {
    std::vector<TShapeRect> rects;
    const bool inCell = Cell() != nullptr;
    for (const TShape* placed : page_.Shapes) {
      const std::int32_t type = placed->WrapType(true);
      if (type == kWrapInline || type == kWrapNone || !Concerns(*placed)) continue;
      rects.push_back(inCell ? RectInBox(*placed) : placed->placedRect);
    }
    return rects;
  }

  bool PlaceNewShapes() {
    if (doc_.Shapes.empty() || !PlacesFloatingShapes()) return false;
    bool placed = false;
    for (const auto& owned : doc_.Shapes) {
      TShape& shape = *owned;
      if (!WaitsForPlacement(shape)) continue;
      TShapeRect stored{shape.props.floatRect[0], shape.props.floatRect[1],
                        shape.props.floatRect[2], shape.props.floatRect[3]};
      if (stored.left == kUndefined || stored.top == kUndefined || stored.right == kUndefined ||
          stored.bottom == kUndefined) {
        const auto [width, height] = shape.DisplayedSize();
        stored = {0, 0, width, height};
      }
      // Offsets and sizes from a file are held where page arithmetic stays
      // within 32 bits.
      constexpr std::int32_t kMost = limits::kMaxShapeOffsetTwips;
      stored.left = std::clamp(stored.left, -kMost, kMost);
      stored.top = std::clamp(stored.top, -kMost, kMost);
      stored.right = std::clamp(stored.right, stored.left, stored.left + kMost);
      stored.bottom = std::clamp(stored.bottom, stored.top, stored.top + kMost);
      const TPlacementFrame frame = FrameForParagraph();
      shape.cellBox = nullptr;
      shape.placedRect = ApplyAlignment(stored, shape.props, frame);
      if (frame.pageLayout) {
        const TShapeRect below =
            MoveBelowOverlappedShapes(shape.placedRect, RectsOfShapesAvoided());
        // In a cell the shape stays inside the cell's width and may reach
        // below it: the cell grows.
        shape.placedRect = frame.tableParagraph ? PushInsidePage(below, box_.Width(), 0, false)
                                                : PushInsidePage(below, frame.pageWidth,
                                                                 frame.pageHeight, !frame.inFooter);
      }
      if (frame.tableParagraph) shape.cellBox = &box_;
      shape.wrapRegionValid = false;
      page_.Shapes.push_back(&shape);
      placed = true;
    }
    return placed;
  }

  // The page's floating shapes that reach below the next line, in the
  // paragraph's coordinates.
  void CollectShapeObstacles() {
    if (page_.Shapes.empty() || !PlacesFloatingShapes()) return;
    const std::int32_t width = box_.ContentWidth();
    const bool inCell = Cell() != nullptr;
    for (TShape* shape : page_.Shapes) {
      if (!Concerns(*shape)) continue;
      if (inCell && shape->cellBox) {
        // The cell's line box made again on a relayout stands where the
        // one the shape was placed in stood.
        shape->cellBox = &box_;
        cellShapesBottom_ = std::max(cellShapesBottom_, shape->placedRect.bottom);
      }
      const bool pageLayout = PageLayout(doc_);
      const std::int32_t type = shape->WrapType(pageLayout);
      if (type == kWrapInline || type == kWrapNone) continue;
      const TShapeRect r = RectInBox(*shape);
      const TShapeRect inBox{r.left - box_.Margins.left, r.top - box_.Margins.top,
                             r.right - box_.Margins.left, r.bottom - box_.Margins.top};
      const auto add = [&](const TShapeRect& area) {
        if (area.bottom <= box_.FillHeight || area.right <= 0 || area.left >= width) return;
        wrap_.obstacles.push_back(
            {area.left, area.top - box_.FillHeight, area.right, area.bottom - box_.FillHeight});
        par_.flags |= kParTouchesObstacles;
      };
      if ((type == kWrapTight || type == kWrapThrough) && shape->props.HasCustomWrapPolygon()) {
        // The polygon's bands, each widened like the shape's own rectangle.
        for (const TShapeRect& band : BuildWrapRegion(*shape)) {
          const TShapeRect scaled{inBox.left + band.left * 8, inBox.top + band.top * 8,
                                  inBox.left + band.right * 8, inBox.top + band.bottom * 8};
          add(WrapRect(*shape, scaled, width, pageLayout));
        }
      } else {
        add(WrapRect(*shape, inBox, width, pageLayout));
      }
    }
  }

  void CollectDropCapObstacles() {
    wrap_.obstacles.clear();
    cellShapesBottom_ = 0;
    CollectShapeObstacles();
    for (const TBox* child : box_.Children) {
      // A drop cap that ends above the next line has nothing to wrap.
      if (!child->Has(kBoxDropCap) || child->Bounds.bottom <= box_.FillHeight) continue;
      wrap_.obstacles.push_back(
          {child->Bounds.left - box_.Margins.left, child->Bounds.top - box_.FillHeight,
           child->Bounds.right - box_.Margins.left, child->Bounds.bottom - box_.FillHeight});
    }
    hasObstacles_ = !wrap_.obstacles.empty();
  }

  bool HasNotes() const {
    return doc_.StoryLen[kStoryFootnotes] > 0 || doc_.StoryLen[kStoryEndnotes] > 0;
  }

  std::int32_t FirstLineToPlace() const {
    if (range_.start.offset == 0) {
      return par_.LineCount() > 0 && (LineAt(0).flags & kLineDropCap) ? 1 : 0;
    }
    return FirstLineWhere([&](const TLine& line) { return line.firstChar >= range_.start.offset; });
  }

  // The first line for which `reached` holds, LineCount() for none: lines
  // stand in the order of their text, so a binary search finds it, which
  // keeps a paragraph of many pages from being scanned once per page.
  template <class Reached>
  std::int32_t FirstLineWhere(Reached reached) const {
    std::int32_t low = 0, high = par_.LineCount();
    while (low < high) {
      const std::int32_t middle = low + (high - low) / 2;
      if (reached(LineAt(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

  std::int32_t LastLineToPlace() const {
    const std::int32_t last = par_.LineCount() - 1;
    if (range_.end.paragraph != p_ || range_.end.offset >= par_.length) return last;
    return std::min(last, FirstLineWhere([&](const TLine& line) {
                      return line.firstChar + line.charCount >= range_.end.offset;
                    }));
  }

  // The cell holds its shapes: its line box reaches at least to their
  // lowest bottom.
  bool GrowForCellShapes() {
    const std::int32_t missing = cellShapesBottom_ - box_.Height();
    if (missing <= 0) return true;
    std::int32_t granted = 0;
    const bool force = FirstOnPage() && !balancing_;
    return GrowBy(*box_.Parent, box_, missing, force, granted) || headerFooter_;
  }

  void BreakIfNeeded() {
    CollectDropCapObstacles();
    if (!GrowForCellShapes()) {
      stopped_ = stoppedForRoom_ = true;
      return;
    }
    const bool dropCap = (par_.flags & kParStartsWithDropCap) != 0;
    bool spacingChanged = false;
    if (range_.start.offset == 0) {
      const TSpacing spacing = DecideSpacing(doc_, box_, p_, atTop_);
      spacingChanged = spacing.before != par_.spacingAbove || spacing.after != par_.spacingBelow;
      par_.spacingAbove = static_cast<std::int16_t>(spacing.before);
      par_.spacingBelow = static_cast<std::int16_t>(spacing.after);
    }
    const bool neverLaidOut = !(par_.flags & kParLaidOut) || par_.LineCount() == 0;
    if (spacingChanged || neverLaidOut || (dropCap && range_.start.offset == 0)) {
      Layout(0, true);
      if (HasNotes() && par_.LineCount() > 0 && !NoteRefsOnLine(LineAt(0)).Empty()) {
        std::int32_t footnotes = page_.NextFootnoteNumber;
        std::int32_t endnotes = page_.NextEndnoteNumber;
        if (par_.NumberNoteRefs(0, footnotes, endnotes)) Layout(0, true);
      }
      freshlyBroken_ = true;
      if (dropCap && par_.LineCount() > 0 && (LineAt(0).flags & kLineDropCap)) PlaceDropCap();
      if (stopped_) return;
    }

    const std::int32_t first = FirstLineToPlace();
    if (first >= par_.LineCount()) return;
    const int story = doc_.StoryOfPar(p_);
    if (story == kStoryFootnotes || story == kStoryEndnotes) {
      if (par_.SyncNoteMarkText()) Layout(first, true);
    } else if (HasNotes()) {
      std::int32_t footnotes = page_.NextFootnoteNumber;
      std::int32_t endnotes = page_.NextEndnoteNumber;
      if (par_.NumberNoteRefs(first, footnotes, endnotes)) Layout(first, true);
    }
    if (!hasObstacles_) {
      // Lines beyond a page's height cannot be placed by this fill in a box
      // that stops when full; the next fill checks them.
      const bool stopsWhenFull = !headerFooter_ && !box_.Has(kBoxMerged | kBoxRowEnd);
      std::int64_t heightChecked = 0;
      for (std::int32_t k = first; k < par_.LineCount(); ++k) {
        TLine& line = LineAt(k);
        if (stopsWhenFull && heightChecked > page_.Height()) break;
        heightChecked += std::max(line.height, 0);
        const bool reusable = line.width == breakWidth_ &&
                              !(line.flags & (kLineBesideObstacles | kLineFittedPicture));
        if (!reusable) {
          Layout(k, false);
          break;
        }
        line.flags &= ~static_cast<std::uint32_t>(kLinePlacedByObstacleMode);
      }
    } else if (!freshlyBroken_) {
      Layout(first, true);
    }
  }

  // The drop-cap letters get a box of their own at the paragraph's top left,
  // and the rest of the paragraph is broken again around it.
  void PlaceDropCap() {
    TLine& capLine = LineAt(0);
    const std::int32_t room = box_.ContentHeight() - box_.FillHeight;
    if (capLine.height > room) {
      const bool force = (FirstOnPage() || headerFooter_) && !balancing_;
      std::int32_t granted = 0;
      if (!GrowBy(*box_.Parent, box_, capLine.height - room, force, granted)) {
        stopped_ = stoppedForRoom_ = true;
        return;
      }
    }
    const TField* field = doc_.DropCapOfPar(p_);
    const TDropCap* settings = field ? field->dropCap.get() : nullptr;
    TBox* capBox = box_.AppendChild();
    capBox->Flags = kBoxLineBox | kBoxDropCap;
    capBox->Story = kStoryMain;
    capLine.top = 0;
    capLine.box = capBox;
    capBox->Lines.push_back(&capLine);
    const std::int32_t distance = settings ? settings->distance : 0;
    ILineBreaker* breaker = LineBreaker();
    const std::int32_t lettersWidth = breaker ? breaker->MeasuredWidth(capLine) : 0;
    const std::int32_t capWidth = lettersWidth + distance + kDropCapInset;
    // The box reaches its inset into the margin so that the letters stand
    // on the column's edge, but never past the text area's own edge.
    const std::int32_t left = box_.Margins.left - kDropCapInset;
    TBoxRect bounds{left, box_.FillHeight, left + capWidth, box_.FillHeight + capLine.height};
    std::int32_t shift = AttrOrZero(par_.format, kParLeftIndent);
    if (settings && settings->position == 2) shift -= capWidth;
    const TBox* area = box_.EnclosingTextArea();
    const std::int32_t leftInArea =
        area ? box_.ClientToAncestorTwips({bounds.left + shift, 0}, area).x : bounds.left + shift;
    shift += std::max(0, -leftInArea);
    bounds.left += shift;
    bounds.right += shift;
    capBox->Bounds = bounds;
    capBox->Margins.left = kDropCapInset;
    wrap_.obstacles.push_back(
        {bounds.left - box_.Margins.left, 0, bounds.right - box_.Margins.left, capLine.height});
    hasObstacles_ = true;
    Layout(1, true);
  }

  void TakeCheckpointsBefore(std::int32_t k, std::int32_t first, std::int32_t last,
                             bool hasFootnote, TCheckpoint*& noteCheckpoint) {
    if (!PageLayout(doc_)) return;
    const std::int32_t count = par_.LineCount();
    if (!headerFooter_ && count > 1) {
      const bool widowControl = Toggle(par_.format, kParWidowControl);
      const bool together = Toggle(par_.format, kParKeepTogether);
      if (k == 0 && !FirstOnPage() && (widowControl || together)) {
        page_.SaveCheckpoint();
        orphanCheckpoint_ = page_.TopCheckpoint();
      }
      if (k == count - 2 && k >= 2 && k != first && widowControl && !together &&
          last == count - 1) {
        page_.SaveCheckpoint();
        widowCheckpoint_ = page_.TopCheckpoint();
      }
    }
    if (hasFootnote) {
      page_.SaveCheckpoint();
      noteCheckpoint = page_.TopCheckpoint();
    }
  }

  // True when the line may be placed; false when the box is full.
  bool MakeRoomFor(const TLine& line, std::int32_t k) {
    const std::int32_t top = (line.flags & kLinePlacedByObstacleMode) ? line.top : box_.FillHeight;
    const std::int32_t bottom = top + line.height;
    const std::int32_t content = box_.ContentHeight();
    if (bottom <= content) return true;
    const bool lone = IsLonePageBreakLine(line);
    const bool force = !balancing_ && (FirstOnPage() || lone || headerFooter_);
    std::int32_t granted = 0;
    if (GrowBy(*box_.Parent, box_, bottom - content, force, granted)) return true;
    const bool mayStop =
        !headerFooter_ && !box_.Has(kBoxMerged | kBoxRowEnd) && !(lone && !balancing_);
    if (!mayStop) return true;
    const bool lastOfMainFlow = k == par_.LineCount() - 1 && box_.Story == kStoryMain &&
                                PageLayout(doc_) && !balancing_ && !box_.EnclosingCell() &&
                                IsLastInMainFlow(box_);
    if (!lastOfMainFlow) return false;
    const std::int32_t withoutSpaceAfter = bottom - par_.spacingBelow;
    if (withoutSpaceAfter <= box_.ContentHeight()) return true;
    return GrowBy(*box_.Parent, box_, withoutSpaceAfter - box_.ContentHeight(), false, granted);
  }

  // The number line numbering gives the line: in page layout view, in the
  // main text outside tables, when the section numbers its lines; one more
  // than the nearest numbered line before it unless numbering restarts.
  std::int32_t LineNumberFor(const TLine& line) {
    if (!PageLayout(doc_) || box_.Story != kStoryMain || box_.EnclosingCell()) return 0;
    const TPageParams& setup = doc_.SectionOfPar(p_).pageSetup;
    if (setup.lineNumberCountBy <= 0 || setup.lineNumberCountBy == kUndefined) return 0;
    if ((line.flags & kLineSegment) && !(line.flags & kLineBandStart)) return 0;
    if (Toggle(par_.format, kParSuppressLineNumbers) || HoldsOnlySectionBreak(par_)) return 0;
    const std::int32_t first = setup.lineNumberStart == kUndefined ? 1 : setup.lineNumberStart;
    const std::int8_t restart = setup.lineNumberRestart;
    const TLine* earlier = PreviousNumberedLine(doc_, line, page_, restart);
    if (!earlier) return first;
    if (restart == kLineNumbersEachPage && BoxOfLine(*earlier)->Page != &page_) return first;
    if (restart == kLineNumbersEachSection &&
        &doc_.SectionOfPar(earlier->paragraph->Index()) != &doc_.SectionOfPar(p_))
      return first;
    return earlier->lineNumber + 1;
  }

  void PlaceBeside(TLine& line, TLine& previous) {
    previous.flags |= kLineHasBeside;
    line.flags |= kLineBeside;
    line.flags &= ~kLineWidthsValid;
    line.top = previous.top;
    line.lineNumber = 0;
    const TPar& previousPar = *previous.paragraph;
    const bool previousIsFirst = previous.index == 0;
    par_.spacingAbove = previousIsFirst ? previousPar.spacingAbove : 0;
    par_.spacingBelow = 0;
    Append(line);
  }

  void Append(TLine& line) {
    line.box = &box_;
    line.flags |= kLineNew;
    box_.Lines.push_back(&line);
    ++placedHere_;
  }

  // Lays the footnotes referenced on the line out on this page; false when
  // the line must be taken back.
  bool PlaceFootnotes(const TNoteRefs& refs, bool lineFirstOnPage) {
    for (const TField* ref : refs.footnotes) {
      if (ref->linked) AddPending(page_.PendingFootnotes, ref->linked->Range());
    }
    TBox* body = box_.EnclosingBody();
    if (!body) return true;
    const std::uint8_t placed = LayOutNotes(*body, kStoryFootnotes);
    return placed == kFillComplete || lineFirstOnPage;
  }

  void PlaceLines() {
    const std::int32_t first = FirstLineToPlace();
    const std::int32_t last = LastLineToPlace();
    for (std::int32_t k = first; k <= last && !stopped_; ++k) {
      TLine& line = LineAt(k);
      line.flags &= ~(kLineHasBeside | kLineBeside);
      // A picture fitted to the page starts a page of its own.
      if (FittedPictureInPlainBody(line) && HoldsAnyLine(box_)) {
        result_ |= kFillPageBreak;
        break;
      }
      const TNoteRefs refs = HasNotes() ? NoteRefsOnLine(line) : TNoteRefs{};
      const bool hasFootnote = !refs.footnotes.empty();
      const bool firstOnPage = FirstOnPage();
      TCheckpoint* noteCheckpoint = nullptr;
      TakeCheckpointsBefore(k, first, last, hasFootnote && PageLayout(doc_), noteCheckpoint);

      TLine* previous = LastHeldLine(box_);
      if (PageLayout(doc_) && HoldsOnlySectionBreak(par_) && previous) {
        PlaceBeside(line, *previous);
      } else {
        if (!MakeRoomFor(line, k)) {
          if (noteCheckpoint) page_.DropCheckpointEntry(noteCheckpoint);
          stopped_ = stoppedForRoom_ = true;
          break;
        }
        if (!(line.flags & kLinePlacedByObstacleMode)) line.top = box_.FillHeight;
        box_.FillHeight = std::max(box_.FillHeight, line.top + line.height);
        Append(line);
        line.lineNumber = LineNumberFor(line);
      }

      if (!refs.footnotes.empty()) {
        if (PageLayout(doc_)) {
          if (!PlaceFootnotes(refs, firstOnPage)) {
            RestoreAndDrop(page_, noteCheckpoint);
            --placedHere_;
            stopped_ = stoppedForRoom_ = true;
            break;
          }
          page_.DropCheckpointEntry(noteCheckpoint);
        }
        page_.NextFootnoteNumber = refs.footnotes.back()->number + 1;
      }
      if (!refs.endnotes.empty()) page_.NextEndnoteNumber = refs.endnotes.back()->number + 1;

      range_.start = k == par_.LineCount() - 1 ? MakePos(p_ + 1, 0)
                                               : MakePos(p_, line.firstChar + line.charCount);
      NoteBreaks(line);
      const bool notesWaiting = !refs.footnotes.empty() && !IsFragmentEmpty(page_.PendingFootnotes);
      if ((result_ & kFillBreaks) || notesWaiting) stopped_ = true;
    }
  }

  bool FittedPictureInPlainBody(const TLine& line) {
    if (!PageLayout(doc_) || !(line.flags & kLineFittedPicture) || box_.Story != kStoryMain)
      return false;
    const TBox* body = box_.EnclosingBody();
    return body && body->Column < 0 && !box_.EnclosingCell();
  }

  void NoteBreaks(const TLine& line) {
    const bool pageLayout = PageLayout(doc_);
    if (pageLayout && BreaksBeforeEnd(line)) {
      result_ |= kFillPageBreak;
      return;
    }
    if (FittedPictureInPlainBody(line)) result_ |= kFillPageBreak;
    if (line.charCount <= 0) return;
    const char16_t last = par_.CharAt(line.firstChar + line.charCount - 1);
    if (last == kTextSectionBreak) result_ |= kFillSectionBreak;
    if (pageLayout && last == kSpecialColumnBreak) result_ |= kFillColumnBreak;
    if (pageLayout && last == kSpecialPageBreak) result_ |= kFillPageBreak;
  }

  void FinishCheckpoints() {
    if (stoppedForRoom_) {
      const std::int32_t count = par_.LineCount();
      const bool lastPlaced = count > 0 && LineAt(count - 1).box == &box_;
      if (widowCheckpoint_ && !lastPlaced) {
        RestoreAndDrop(page_, widowCheckpoint_);
        widowCheckpoint_ = nullptr;
        range_.start = MakePos(p_, LineAt(count - 2).firstChar);
        --placedHere_;
      }
      if (orphanCheckpoint_) {
        const bool together = Toggle(par_.format, kParKeepTogether);
        if (placedHere_ <= 1 || (together && !lastPlaced)) {
          if (widowCheckpoint_) {
            page_.DropCheckpointEntry(widowCheckpoint_);
            widowCheckpoint_ = nullptr;
          }
          RestoreAndDrop(page_, orphanCheckpoint_);
          orphanCheckpoint_ = nullptr;
          range_.start = start_;
        }
      }
    }
    if (widowCheckpoint_) page_.DropCheckpointEntry(widowCheckpoint_);
    if (orphanCheckpoint_) page_.DropCheckpointEntry(orphanCheckpoint_);
    widowCheckpoint_ = orphanCheckpoint_ = nullptr;
  }
};

}  // namespace

TPlacementFrame PlacementFrameAt(TBox& lineBox, const TPar& paragraph, std::int32_t parTop,
                                 bool relativeToBox) {
  TPage& page = *lineBox.Page;
  TDoc& doc = *lineBox.Doc;
  const TPageParams& setup = page.Section->pageSetup;
  TPlacementFrame frame;
  frame.tableParagraph = lineBox.EnclosingCell() != nullptr;
  frame.pageIndex = page.PageIndex;
  frame.pageLayout = PageLayout(doc);
  frame.headerFooter = lineBox.Story == kStoryHeadersFooters;
  bool inFooter = false;
  for (const TBox* box = &lineBox; box && box != &page; box = box->Parent) {
    inFooter = inFooter || box->Has(kBoxFooter);
  }
  frame.inFooter = frame.headerFooter && inFooter;
  frame.pageWidth = setup.pageWidth;
  frame.pageHeight = setup.pageHeight;
  std::tie(frame.leftMargin, frame.rightMargin) = SideMarginsOf(setup, page.PageIndex);
  frame.topMargin = setup.topMargin;
  frame.bottomMargin = setup.bottomMargin;
  frame.topWithHeader = TopMarginWithHeader(page);
  frame.bottomWithFooter = BottomMarginWithFooter(page);
  // A shape in a cell stands against the cell's line box until the row
  // is finished and the box's place on the page is known.
  const TBoxPoint content{lineBox.Margins.left, lineBox.Margins.top};
  const TBoxPoint origin = relativeToBox ? content : lineBox.ClientToAncestorTwips(content, &page);
  frame.columnLeft = origin.x;
  frame.paragraphTop = origin.y + parTop;
  frame.layoutWidth = lineBox.LayoutWidthForPar(paragraph.Index());
  frame.leftIndent = AttrOrZero(paragraph.format, kParLeftIndent);
  frame.rightIndent = AttrOrZero(paragraph.format, kParRightIndent);
  return frame;
}

std::optional<TShapeRect> StoredRectAtLine(const TShape& shape, const TLine* anchor,
                                           const TShapeRect& placed, TShapeProps* references) {
  TBox* box = anchor ? BoxOfLine(*anchor) : nullptr;
  if (box && box->Has(kBoxDropCap)) box = box->Parent;
  if (!box || !box->Page || !box->Page->Section) return std::nullopt;
  // The paragraph starts where the lines before it in the box end: its
  // own first line may stand lower, below a shape it could not pass.
  std::int32_t parTop = 0;
  for (const TLine* line : box->Lines) {
    if (line->paragraph == anchor->paragraph) break;
    if (LineHolds(*box, line)) parTop = std::max(parTop, line->top + line->height);
  }
  const TPlacementFrame frame = PlacementFrameAt(*box, *anchor->paragraph, parTop, false);
  TShapeProps props = shape.props;
  const TShapeRect stored = ApplyAnchorReference(placed, props, frame);
  if (references) *references = std::move(props);
  return stored;
}

std::optional<TShapeRect> StoredRectOfPlacement(const TShape& shape, const TShapeRect& placed,
                                                TShapeProps* references) {
  return StoredRectAtLine(shape, AnchorLine(shape), placed, references);
}

bool BreaksBeforeEnd(const TLine& line) {
  const TPar& par = *line.paragraph;
  TDoc* doc = par.document;
  if (!doc || !PageLayout(*doc) || line.charCount < 2) return false;
  if (line.firstChar + line.charCount != par.length) return false;
  if (par.CharAt(par.length - 2) != kSpecialPageBreak) return false;
  return !IsLastOfStory(*doc, par.Index());
}

bool KeepsWithNext(TDoc& document, std::int32_t paragraph) {
  if (LaysOutAsTable(document, paragraph)) return TableParKeepsWithNext(document, paragraph);
  const TPar& par = document.Par(paragraph);
  return Toggle(par.format, kParKeepWithNext) && !par.HasBreakChar(true);
}

bool IsLastInMainFlow(const TBox& lineBox) {
  const TBox* area = lineBox.Parent;
  if (!area || area->LastChild() != &lineBox) return false;
  const TBox* body = area->Parent;
  if (!body || !body->Has(kBoxBody) || body->LastChild() != area) return false;
  const TBox* block = body->Parent;
  if (!block || !block->Parent) return false;
  const auto& siblings = block->Parent->Children;
  auto at = std::find(siblings.begin(), siblings.end(), block);
  for (++at; at != siblings.end(); ++at) {
    if (!(*at)->Has(kBoxFooter)) return false;
  }
  return true;
}

bool FollowsTable(const TBox& lineBox) {
  const TBox* area = lineBox.Parent;
  if (!area) return false;
  const auto& siblings = area->Children;
  auto at = std::find(siblings.begin(), siblings.end(), &lineBox);
  return at != siblings.begin() && at != siblings.end() && (*std::prev(at))->Has(kBoxTablePart);
}

// How far a growing table must move down to stand below the page's
// floating shapes it would overlap (those anchored in tables, and those
// that text ignores, excepted): its cells' span from its content top to
// its bottom grown by the amount, in page twips.
std::int32_t TablePush(const TBox& table, std::int32_t amount) {
  const TPage* page = table.Page;
  if (!page || page->Shapes.empty()) return 0;
  const TDoc& doc = *table.Doc;
  std::vector<TShapeRect> obstacles;
  for (const TShape* shape : page->Shapes) {
    if (shape->props.wrapType == kWrapNone || !shape->paragraph) continue;
    if (InTableRow(doc, shape->paragraph->Index())) continue;
    obstacles.push_back(shape->placedRect);
  }
  std::int32_t left = 0x7FFFFFFF, right = -0x7FFFFFFF;
  for (const TBox* cell : table.Children) {
    if (cell->Kind != kCellBox || cell->Has(kBoxRowEnd)) continue;
    left = std::min(left, cell->Bounds.left);
    right = std::max(right, cell->Bounds.right);
  }
  if (obstacles.empty() || left >= right) return 0;
  const TBoxPoint origin = table.ClientToAncestorTwips({0, 0}, page);
  const TShapeRect span{origin.x + left, origin.y + table.Margins.top, origin.x + right,
                        origin.y + table.Height() + amount};
  return MoveBelowOverlappedShapes(span, obstacles).top - span.top;
}

bool GrowBy(TBox& box, TBox& child, std::int32_t amount, bool force, std::int32_t& granted) {
  granted = 0;
  force = force || box.Doc->Flag(kFlagGrowFreely);
  const std::int32_t push = child.Kind == kTableBox ? TablePush(child, amount) : 0;
  amount += push;
  std::int32_t grant = amount;
  if (child.Height() + amount > child.MaxHeight) {
    if (!force) return false;
    grant = child.MaxHeight - child.Height();
    if (grant <= 0) return false;
  }

  std::int32_t needed = 0;
  if (box.Kind == kTableBox) {
    needed = child.Bounds.bottom;
    if (child.Kind == kCellBox) needed += CellSharedBottomBorderHalf(static_cast<TCellBox&>(child));
  } else if (box.Has(kBoxBody | kBoxArea) || box.Kind == kPageBox) {
    for (const TBox* c : box.Children) needed += c->Height();
  } else {
    needed = child.Height();
  }
  std::int32_t mustGrow = needed + grant - box.ContentHeight();
  if (box.Kind == kCellBox) {
    // The row's height: at least so high from the first line on, or exactly.
    const std::int32_t rowHeight = CellRowHeight(static_cast<TCellBox&>(box));
    const bool empty = box.Height() == 0;
    if (rowHeight > 0 && empty) mustGrow = std::max(mustGrow, rowHeight);
    if (rowHeight < 0) mustGrow = empty ? -rowHeight : 0;
  }
  if (mustGrow > 0) {
    std::int32_t got = 0;
    const bool ok = box.Parent && GrowBy(*box.Parent, box, mustGrow, force, got);
    if (!ok && !force) return false;
    // A table the parent pushed below shapes got more than it asked for:
    // only a shortfall reduces the grant.
    grant = std::max(0, grant - std::max(0, mustGrow - got));
  }
  child.Margins.top += push;
  child.Bounds.bottom += grant;
  granted = grant;
  return force || grant == amount;
}

std::uint8_t FillWithLines(TBox& lineBox, TDocRange& range) {
  Check(lineBox.Has(kBoxLineBox) && lineBox.Page != nullptr,
        "lines are filled into a line box on a page");
  Check(range.end.paragraph == range.start.paragraph, "a fill covers one paragraph");
  return TLineFiller(lineBox, range).Run();
}

std::uint8_t LayoutRange(TBox& box, TDocRange& range) {
  Check(box.Page != nullptr, "a range is laid out into a box on a page");
  TDoc& doc = *box.Doc;
  std::uint8_t result = 0;
  TKeyedCheckpoints keyed(*box.Page, result);
  struct {
    bool open = false;
    bool atTop = false;
    std::int32_t last = 0;
    TDocPos start;
  } chain;
  bool stoppedOnNothing = false;
  bool shapePlaced = false;

  auto satisfyChain = [&] {
    keyed.Commit(kKeyChain);
    chain.open = false;
  };
  auto moveChainOn = [&] {
    keyed.RollBack(kKeyChain);
    range.start = chain.start;
    chain.open = false;
  };

  while (!RangeIsEmpty(range)) {
    const std::int32_t p = range.start.paragraph;
    if (range.start.offset == 0 && HiddenUnderHeading(doc, p)) {
      range.start = p < range.end.paragraph ? MakePos(p + 1, 0) : range.end;
      if (RangeIsEmpty(range)) {
        result |= kFillComplete;
        result &= static_cast<std::uint8_t>(~kFillPartial);
      }
      continue;
    }
    if (LaysOutAsTable(doc, p) && !box.Has(kBoxCellPart)) {
      const std::uint8_t table = LayoutTablePart(box, range);
      result |= table & (kFillBreaks | kFillShapePlaced);
      if (table & kFillNothing) {
        if (chain.open) chain.atTop ? satisfyChain() : moveChainOn();
        stoppedOnNothing = true;
        break;
      }
      // A row placed satisfies a chain that leads into the table.
      if (chain.open) satisfyChain();
      if ((table & kFillComplete) && RangeIsEmpty(range)) {
        result |= kFillComplete;
        result &= static_cast<std::uint8_t>(~kFillPartial);
        break;
      }
      result |= kFillPartial;
      if (!(table & kFillComplete) || (result & kFillBreaks)) break;
      continue;
    }
    TPar& par = doc.Par(p);
    const int story = doc.StoryOfPar(p);

    if (!chain.open && range.start.offset == 0 && story <= kStoryEndnotes &&
        !box.Has(kBoxCellPart) && KeepsWithNext(doc, p)) {
      std::int32_t last = p;
      const std::int32_t storyEnd = doc.StoryEnd(story);
      while (last + 1 <= range.end.paragraph && last + 1 <= storyEnd &&
             KeepsWithNext(doc, last + 1)) {
        // A row of a table keeps with next as a whole.
        last = LaysOutAsTable(doc, last + 1) ? RowLastPar(doc, last + 1) : last + 1;
      }
      chain.atTop = box.IsAtPageTop() ||
                    (story == kStoryMain && p > doc.StoryStart(story) && KeepsWithNext(doc, p - 1));
      chain.last = last;
      chain.start = range.start;
      chain.open = true;
      keyed.Push(kKeyChain);
    }

    TBox* lineBox = box.LastChild();
    if (!lineBox || !lineBox->Has(kBoxLineBox)) {
      keyed.Push(kKeyParagraph);
      lineBox = NewLineBox(box);
    }
    TDocRange sub{range.start, range.end};
    if (range.end.paragraph != p) sub.end = MakePos(p, par.length);
    std::uint8_t fill = 0;
    {
      TCurrentParGuard current(par);
      fill = FillWithLines(*lineBox, sub);
    }
    result |= fill & kFillBreaks;

    if (fill & kFillNothing) {
      keyed.RollBack(kKeyParagraph);
      if (chain.open) {
        if (chain.atTop || (fill & kFillPageBreak)) {
          satisfyChain();
        } else {
          moveChainOn();
        }
      }
      if (fill & kFillShapePlaced) {
        shapePlaced = true;
        result &= static_cast<std::uint8_t>(~kFillPartial);
      }
      stoppedOnNothing = true;
      break;
    }
    keyed.Commit(kKeyParagraph);
    range.start = sub.start;
    if (range.start.paragraph == p && range.start.offset >= par.length)
      range.start = MakePos(p + 1, 0);
    if (chain.open) {
      const std::int32_t next = chain.last + 1;
      if (RangeIsEmpty(range) || range.start.paragraph > next ||
          (range.start.paragraph == next && range.start.offset != 0)) {
        satisfyChain();
      }
    }
    if (fill & kFillPartial) {
      result |= kFillPartial;
      if (chain.open) {
        if (chain.atTop) {
          satisfyChain();
        } else {
          moveChainOn();
        }
      }
      break;
    }
    if (RangeIsEmpty(range)) {
      result |= kFillComplete;
      result &= static_cast<std::uint8_t>(~kFillPartial);
    } else {
      result |= kFillPartial;
    }
    if (result & kFillBreaks) {
      if (chain.open) satisfyChain();
      break;
    }
  }
  if (stoppedOnNothing && !(result & kFillPartial)) result |= kFillNothing;
  if (shapePlaced) result |= kFillShapePlaced;
  if (result == 0) result = kFillNothing;
  return result;
}

std::uint8_t LayOutNotes(TBox& body, int story) {
  TPage& page = *body.Page;
  TCompoundFragment*& pending =
      story == kStoryFootnotes ? page.PendingFootnotes : page.PendingEndnotes;
  if (IsFragmentEmpty(pending)) return kFillComplete;
  TDoc& doc = *body.Doc;
  page.SaveCheckpoint();
  TBox* area = body.GetStoryArea(story);
  bool placedAny = false;
  bool room = true;
  if (area->Children.empty()) {
    const bool atStoryStart = pending->Range(0).start.paragraph == doc.StoryStart(story) &&
                              pending->Range(0).start.offset == 0;
    if (PageLayout(doc) || atStoryStart) {
      area->Margins.top = kNoteSeparatorRoom;
      std::int32_t granted = 0;
      room = GrowBy(body, *area, kNoteSeparatorRoom, false, granted);
    }
  }
  std::uint8_t result = kFillComplete;
  while (room) {
    // A restore inside may reassign the fragment: work on a copy.
    TDocRange range = pending->Range(0);
    const std::uint8_t placed = LayoutRange(*area, range);
    pending->Range(0) = range;
    if (!(placed & kFillNothing)) placedAny = true;
    if (!(placed & kFillComplete)) {
      result = kFillPartial;
      break;
    }
    if (pending->Count() > 1) {
      pending->Delete(0);
    } else {
      ClearFragment(*pending);
      break;
    }
  }
  if (!placedAny) {
    page.RestoreCheckpoint();
    result = kFillNothing;
  }
  page.DropCheckpoint();
  return result;
}

}  // namespace qm
