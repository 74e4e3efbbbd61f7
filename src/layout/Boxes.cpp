// Layout boxes: pools, tree queries, coordinates, hit testing, pixel
// rectangles, stacking and page checkpoints.
#include "layout/Boxes.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/Errors.h"
#include "core/Twips.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/ShapePlacement.h"
#include "layout/TableLayout.h"
#include "layout/ViewGeometry.h"

namespace qm {

// What a restore puts back for one box: the length of its line list, its bottom edge and its fill
// height. The serial tells whether the box at this address is still the one that was saved, since
// boxes are reused through the pools.
struct TCheckpointEntry {
  TBox* box;
  std::uint64_t serial;
  std::int32_t lineCount;
  std::int32_t bottom;
  std::int32_t fillHeight;
};

// The two note fragments are copies owned by the checkpoint and released when it is recycled. The
// boxes and shapes are plain pointers and are not owned.
struct TCheckpoint {
  std::vector<TCheckpointEntry> entries;
  std::int32_t nextFootnote = 0;
  std::int32_t nextEndnote = 0;
  TCompoundFragment* footnotes = nullptr;
  TCompoundFragment* endnotes = nullptr;
  std::vector<TShape*> shapes;
};

// State of one hit search, passed down the recursion. With kNoStories boxes of any story take
// part; without anyBox only boxes that have lines can become the best.
struct THitSearch {
  TBox* best = nullptr;
  TStorySet stories = kNoStories;
  bool anyBox = false;
};

namespace {

// Released boxes wait here in one list per kind, because the kinds are different C++ types and a
// pooled box is cast back by its kind. The two counters only grow, so a serial or keep mark is not
// given out twice.
struct TBoxPools {
  std::array<std::vector<std::unique_ptr<TBox>>, kBoxKindCount> free;
  std::vector<std::unique_ptr<TCheckpoint>> checkpoints;
  std::uint64_t nextSerial = 0;
  std::uint64_t nextKeepMark = 0;
};

TBoxPools& Pools() {
  static TBoxPools pools;
  return pools;
}

// A plain int has no destructor, so boxes destroyed together with the pools at program end can
// still count themselves down.
int& LiveBoxes() {
  static int live = 0;
  return live;
}

// The caller owns the result. A pooled checkpoint has empty lists and no fragments but still its
// old note numbers, which SaveCheckpoint overwrites.
TCheckpoint* NewCheckpoint() {
  auto& pool = Pools().checkpoints;
  if (pool.empty()) return new TCheckpoint();
  TCheckpoint* checkpoint = pool.back().release();
  pool.pop_back();
  return checkpoint;
}

// Clearing the vectors keeps their storage, so the next save can fill them without allocating
// again. The fragments must go first, as the pool holds checkpoints without them.
void RecycleCheckpoint(TCheckpoint* checkpoint) {
  if (checkpoint->footnotes) ReleaseFragment(checkpoint->footnotes);
  if (checkpoint->endnotes) ReleaseFragment(checkpoint->endnotes);
  checkpoint->footnotes = checkpoint->endnotes = nullptr;
  checkpoint->entries.clear();
  checkpoint->shapes.clear();
  Pools().checkpoints.emplace_back(checkpoint);
}

TCompoundFragment* CopyOrNone(const TCompoundFragment* fragment) {
  return fragment ? CopyFragment(*fragment) : nullptr;
}

// Makes the page's notes equal to the saved ones without handing over the saved fragment. The
// checkpoint keeps its copy and can therefore be restored again.
void AssignNotes(TCompoundFragment*& current, const TCompoundFragment* saved) {
  if (!saved) {
    if (current) ReleaseFragment(current);
    current = nullptr;
  } else if (current) {
    current->Assign(*saved);
  } else {
    current = CopyFragment(*saved);
  }
}

// Here kNoStories means no filter. A story number of 8 or more has no bit in the set and matches
// only as kAnyStory or without a filter.
bool MatchesForFirstLine(const TBox& box, TStorySet stories) {
  return box.Story == kAnyStory || stories == kNoStories ||
         (box.Story < 8 && (stories & StoryBit(box.Story)));
}

// Unlike MatchesForFirstLine, an empty set does not let everything through: only boxes of
// kAnyStory pass then.
bool MatchesForCollect(const TBox& box, TStorySet stories) {
  return box.Story == kAnyStory || (box.Story < 8 && (stories & StoryBit(box.Story)));
}

bool InStorySet(const TBox& box, TStorySet stories) {
  return box.Story < 8 && (stories & StoryBit(box.Story));
}

// A line counts as held by a box only while it points back at it: a line
// released and reused elsewhere may still stand in an old list.
bool Holds(const TBox& box, const TLine* line) { return line && line->box == &box; }

// The factor is a whole number of at least 1: a value of 9 stays 9 at 96 or 144 dpi and becomes 18
// at 192.
std::int32_t ScreenScaled(const TDoc& doc, std::int32_t value) {
  return value * std::max(1, doc.DpiX / 96);
}

std::int32_t PixelsX(const TDoc& doc, std::int32_t twips) {
  return TwipsToPixels(twips, ViewOf(doc).Zoom, doc.DpiX);
}

std::int32_t PixelsY(const TDoc& doc, std::int32_t twips) {
  return TwipsToPixels(twips, ViewOf(doc).Zoom, doc.DpiY);
}

// Edges are converted one by one, not as position and size, so two boxes that share an edge in
// twips share it in pixels too.
TBoxRect PixelRect(const TDoc& doc, const TBoxRect& r) {
  return {PixelsX(doc, r.left), PixelsY(doc, r.top), PixelsX(doc, r.right), PixelsY(doc, r.bottom)};
}

// Moves the children one under another from y and keeps their heights. A child the filter rejects
// keeps its place and takes up no room in the stack. A null filter selects all.
void StackFrom(TBox& box, std::int32_t y, bool (*selected)(const TBox&)) {
  for (TBox* child : box.Children) {
    if (selected && !selected(*child)) continue;
    const std::int32_t height = child->Height();
    child->Bounds.top = y;
    child->Bounds.bottom = y + height;
    y += height;
  }
}

}  // namespace

// ---- Construction, pools, release --------------------------------------------------

TBox::TBox(TBox* parent) {
  ++LiveBoxes();
  Reset(parent, parent ? parent->Doc : nullptr);
}

// Deletes the children outright instead of returning them to the pools; ReleaseBox is the way that
// recycles. Lines still linked here are unlinked first, so that none points at a dead box.
TBox::~TBox() {
  --LiveBoxes();
  ClearLineLinks();
  for (TBox* child : Children) delete child;
}

// Serves new and pooled boxes alike. Lines, Children and Kind are not touched: ReleaseBox has
// emptied the lists, and the caller sets the kind afterwards.
void TBox::Reset(TBox* parent, TDoc* document) {
  Parent = parent;
  Page = nullptr;
  if (parent) {
    // A page is its own children's Page; deeper boxes inherit it from their parent, so the parent
    // must already be attached to its page.
    Page = parent->Kind == kPageBox ? static_cast<TPage*>(parent) : parent->Page;
  }
  Doc = document;
  Flags = 0;
  Story = kAnyStory;
  HitDepth = 0;
  Column = -1;
  Bounds = {};
  ViewRect = {};
  MaxHeight = kNoHeightLimit;
  Margins = {};
  ViewMargins = {};
  SeparatorHeight = 0;
  BottomSlack = 0;
  FillHeight = 0;
  HitDX = HitDY = 0;
  // A new serial on each reset lets a checkpoint notice that a box was recycled since the save.
  serial_ = ++Pools().nextSerial;
}

void TBox::ClearLineLinks() {
  for (TLine* line : Lines) {
    // A line that has since been linked to another box keeps that link.
    if (Holds(*this, line)) line->box = nullptr;
  }
  Lines.clear();
}

// The layout remembers one table as HandleTable; the link must not outlive the table. A pooled
// table has no Doc and was already unlinked by ReleaseBox.
TTableBox::~TTableBox() {
  if (!Doc) return;
  if (auto* layout = dynamic_cast<TDocLayout*>(Doc->LayoutState.get())) {
    if (layout->HandleTable == this) layout->HandleTable = nullptr;
  }
}

TPage::TPage(TDoc* document) : TBox(nullptr) {
  // The base constructor got no parent and left Doc null, so the document is set here.
  Doc = document;
  Kind = kPageBox;
}

TPage::~TPage() { FreePageState(); }

// Runs both on release to the pool and on destruction. The fragment pointers are set to null and
// the lists emptied, so a second run finds nothing to free. The shapes are only forgotten, not
// deleted.
void TPage::FreePageState() {
  for (TCheckpoint* checkpoint : Checkpoints) RecycleCheckpoint(checkpoint);
  Checkpoints.clear();
  Shapes.clear();
  DeferredShapes.clear();
  ShapeRects.clear();
  if (PendingFootnotes) ReleaseFragment(PendingFootnotes);
  if (PendingEndnotes) ReleaseFragment(PendingEndnotes);
  PendingFootnotes = PendingEndnotes = nullptr;
}

bool TPage::HasPendingNotes() const {
  return !IsFragmentEmpty(PendingFootnotes) || !IsFragmentEmpty(PendingEndnotes);
}

// Does not enter the box in the parent's Children; AppendChild does that. Reuses a pooled box of
// the same kind if there is one.
TBox* NewBox(TBox* parent, TBoxKind kind) {
  Check(parent != nullptr, "a box other than a page needs a parent");
  Check(kind != kPageBox, "pages are made with NewPage");
  auto& pool = Pools().free[kind];
  TBox* box = nullptr;
  if (!pool.empty()) {
    box = pool.back().release();
    pool.pop_back();
    box->Reset(parent, parent->Doc);
    if (kind == kTableBox) {
      auto* table = static_cast<TTableBox*>(box);
      // Reset is also used for plain boxes and knows nothing of these table fields, so a reused
      // table has its header values zeroed here.
      table->HeaderRows = table->HeaderHeight = table->HeaderLastPar = 0;
    }
  } else if (kind == kCellBox) {
    // The type made here must fit the kind, because later code casts by Kind without a check and
    // the pools are sorted by it.
    box = new TCellBox(parent);
  } else if (kind == kTableBox) {
    box = new TTableBox(parent);
  } else {
    box = new TBox(parent);
  }
  box->Kind = kind;
  return box;
}

TPage* NewPage(TDoc& document) {
  auto& pool = Pools().free[kPageBox];
  TPage* page = nullptr;
  if (!pool.empty()) {
    page = static_cast<TPage*>(pool.back().release());
    pool.pop_back();
    page->Reset(nullptr, &document);
    // A reused page still has the values of its former use in its own fields. Its lists and
    // pending notes were already emptied by FreePageState.
    page->PageIndex = 0;
    page->Section = nullptr;
    page->HeaderField = page->FooterField = nullptr;
    page->HeaderBox = page->FooterBox = nullptr;
    page->NextFootnoteNumber = page->NextEndnoteNumber = 0;
  } else {
    page = new TPage(&document);
  }
  page->Kind = kPageBox;
  return page;
}

// Returns a box and its whole subtree to the pools. The caller must have taken it out of its
// parent's Children first, as ReleaseChildren and RemoveChild do. Null is allowed.
void ReleaseBox(TBox* box) {
  if (!box) return;
  box->ClearLineLinks();
  box->ReleaseChildren();
  if (box->Kind == kPageBox) static_cast<TPage*>(box)->FreePageState();
  // This must happen while Doc is still set, since the layout is reached through it.
  if (box->Kind == kTableBox && box->Doc) {
    if (auto* layout = dynamic_cast<TDocLayout*>(box->Doc->LayoutState.get())) {
      if (layout->HandleTable == box) layout->HandleTable = nullptr;
    }
  }
  // A pooled box keeps no link into a document that may go away.
  box->Doc = nullptr;
  box->Parent = nullptr;
  box->Page = nullptr;
  Pools().free[box->Kind].emplace_back(box);
}

int PooledBoxCount(TBoxKind kind) { return static_cast<int>(Pools().free[kind].size()); }
int LiveBoxCount() { return LiveBoxes(); }
int PooledCheckpointCount() { return static_cast<int>(Pools().checkpoints.size()); }

// Clearing a list destroys the boxes in it for good. Boxes still in use are not affected, because
// the pools hold only released ones.
void TrimBoxPools() {
  for (auto& pool : Pools().free) {
    pool.clear();
    pool.shrink_to_fit();
  }
  Pools().checkpoints.clear();
}

TBox* TBox::AppendChild(TBoxKind kind) {
  TBox* child = NewBox(this, kind);
  Children.push_back(child);
  return child;
}

// Each child leaves the list before it is released, so the list does not hold a box that is
// already in the pool.
void TBox::ReleaseChildren() {
  while (!Children.empty()) {
    TBox* child = Children.back();
    Children.pop_back();
    ReleaseBox(child);
  }
}

// Also releases the child, so the caller's pointer must not be used afterwards.
void TBox::RemoveChild(TBox* child) {
  auto at = std::find(Children.begin(), Children.end(), child);
  Check(at != Children.end(), "the box is not a child of this box");
  Children.erase(at);
  ReleaseBox(child);
}

// ---- Tree queries ------------------------------------------------------------------

TLine* TBox::FirstLine(TStorySet stories) const {
  // A box with lines answers alone: if its story does not match or its lines are all stale, its
  // children are not searched. The story of a box without lines is not looked at, so the search
  // goes on below it.
  if (!Lines.empty()) {
    if (!MatchesForFirstLine(*this, stories)) return nullptr;
    for (TLine* line : Lines) {
      if (Holds(*this, line)) return line;
    }
    return nullptr;
  }
  for (const TBox* child : Children) {
    if (TLine* line = child->FirstLine(stories)) return line;
  }
  return nullptr;
}

TLine* TBox::LastLine(TStorySet stories) const {
  if (!Lines.empty()) {
    if (!MatchesForFirstLine(*this, stories)) return nullptr;
    // Mirror of FirstLine: lines and children are taken from the end, with the same rule for boxes
    // that have lines.
    for (auto it = Lines.rbegin(); it != Lines.rend(); ++it) {
      if (Holds(*this, *it)) return *it;
    }
    return nullptr;
  }
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    if (TLine* line = (*it)->LastLine(stories)) return line;
  }
  return nullptr;
}

namespace {

// A box whose story does not match drops out with its whole subtree, unlike in FirstLine. With a
// null list the lines are only counted.
void Collect(const TBox& box, TStorySet stories, TLineList* into, std::int32_t& count) {
  if (!MatchesForCollect(box, stories)) return;
  for (TLine* line : box.Lines) {
    if (!Holds(box, line)) continue;
    ++count;
    if (into) into->push_back(line);
  }
  for (const TBox* child : box.Children) Collect(*child, stories, into, count);
}

// Counts the lines before `line`; true once the box holding it is reached.
bool CountBefore(const TBox& box, const TLine& line, bool headerSide, std::int32_t& count) {
  if (&box == line.box) {
    for (const TLine* held : box.Lines) {
      if (held == &line) return true;
      if (Holds(box, held)) ++count;
    }
    // Also reached when the line points at this box but is missing from its list; the count then
    // includes all the lines the box holds.
    return true;
  }
  // Story 3 is counted apart from the other stories. If story 3 holds 2 lines and an earlier body
  // box 5, the second line of the next body box gets 5 + 1 = 6.
  if (!box.Lines.empty() && (box.Story == 3) == headerSide) {
    for (const TLine* held : box.Lines) count += Holds(box, held) ? 1 : 0;
  }
  for (const TBox* child : box.Children) {
    if (CountBefore(*child, line, headerSide, count)) return true;
  }
  return false;
}

}  // namespace

TLineList TBox::CollectLines(TStorySet stories) const {
  TLineList lines;
  std::int32_t count = 0;
  Collect(*this, stories, &lines, count);
  return lines;
}

std::int32_t TBox::CountLines(TStorySet stories) const {
  std::int32_t count = 0;
  Collect(*this, stories, nullptr, count);
  return count;
}

// The ordinal starts at 0. For a line outside this subtree the walk runs to its end and the result
// is the number of lines on its side.
std::int32_t TBox::LineOrdinal(const TLine& line) const {
  const TBox* holder = BoxOfLine(line);
  const bool headerSide = holder && holder->Story == 3;
  std::int32_t count = 0;
  CountBefore(*this, line, headerSide, count);
  return count;
}

// Boxes whose children are all empty count as empty too, and stale list entries do not count as
// lines.
bool TBox::IsEmpty() const {
  for (const TLine* line : Lines) {
    if (Holds(*this, line)) return false;
  }
  return std::all_of(Children.begin(), Children.end(), [](const TBox* c) { return c->IsEmpty(); });
}

bool TBox::AllLinesInParRange(TStorySet stories, const TDocRange& range) const {
  // A box outside the story set is not checked itself, but its children still are. Both ends of
  // the range are included, and a tree without matching lines gives true.
  if (InStorySet(*this, stories)) {
    for (const TLine* line : Lines) {
      if (!Holds(*this, line)) continue;
      const std::int32_t paragraph = line->paragraph->Index();
      if (paragraph < range.start.paragraph || paragraph > range.end.paragraph) return false;
    }
  }
  return std::all_of(Children.begin(), Children.end(),
                     [&](const TBox* c) { return c->AllLinesInParRange(stories, range); });
}

bool TBox::HasAncestor(const TBox* other) const {
  // The search starts at the parent, so a box is not its own ancestor.
  for (const TBox* box = Parent; box; box = box->Parent) {
    if (box == other) return true;
  }
  return false;
}

bool TBox::InFooter() const {
  // Starts at the parent too: the footer box itself gives false, the boxes inside it true.
  for (const TBox* box = Parent; box; box = box->Parent) {
    if (box->Has(kBoxFooter)) return true;
  }
  return false;
}

// True for an empty box with nothing laid out above it in its body and no earlier section block
// beside its own. A box outside a body needs only to be empty.
bool TBox::IsAtPageTop() const {
  if (!IsEmpty()) return false;
  const TBox* body = const_cast<TBox*>(this)->EnclosingBody();
  if (!body) return true;
  const TBox* block = body->Parent;
  if (block && block->Parent) {
    for (const TBox* sibling : block->Parent->Children) {
      if (sibling == block) break;
      if (sibling->Has(kBoxSectionBlock)) return false;
    }
  }
  // EnclosingBody found the body on this chain of parents, so the climb is sure to reach it. Each
  // box on the way must be the first child, except cells.
  for (const TBox* box = this; box != body; box = box->Parent) {
    const TBox* parent = box->Parent;
    if (box->Has(kBoxCellPart)) {
      // Cells of one row stand side by side, so being a later child does not put a cell lower.
      // Only a cell with a smaller top counts: at top 240 a sibling at 0 gives false, one at 240
      // does not.
      for (const TBox* sibling : parent->Children) {
        if (sibling->Has(kBoxCellPart) && sibling->Bounds.top < box->Bounds.top) return false;
      }
      continue;
    }
    if (parent->Children.front() != box) return false;
  }
  return true;
}

TSection* TBox::FirstLineSection() const {
  const TLine* line = FirstLine(kFlowStories);
  if (!line || !Doc) return nullptr;
  return &Doc->SectionOfPar(line->paragraph->Index());
}

// ---- Enclosing boxes -------------------------------------------------------------

TBox* TBox::EnclosingBody() {
  // This and the next three searches begin with the box itself, not with its parent.
  for (TBox* box = this; box; box = box->Parent) {
    if (box->Has(kBoxBody)) return box;
  }
  return nullptr;
}

TBox* TBox::EnclosingTextArea() {
  // A body prevails over an area nearer to the box.
  if (TBox* body = EnclosingBody()) return body;
  for (TBox* box = this; box; box = box->Parent) {
    // Table and cell boxes can carry the area flag as well; they are passed over so that the area
    // around the table is found.
    if (box->Has(kBoxArea) && !box->Has(kBoxTablePart | kBoxCellPart)) return box;
  }
  return nullptr;
}

TBox* TBox::EnclosingCell() {
  for (TBox* box = this; box; box = box->Parent) {
    if (box->Has(kBoxCellPart)) return box;
  }
  return nullptr;
}

TBox* TBox::EnclosingTable() {
  for (TBox* box = this; box; box = box->Parent) {
    if (box->Has(kBoxTablePart)) return box;
  }
  return nullptr;
}

// Returns the body's area for the story, making it if there is none. The box must lie inside a
// column body.
TBox* TBox::GetStoryArea(int story) {
  TBox* body = EnclosingBody();
  Check(body != nullptr, "a story area is asked for outside a column body");
  for (TBox* child : body->Children) {
    if (child->Story == story) return child;
  }
  // A new area starts with no height right under the last child, or at the top margin of an empty
  // body. If the last child ends at 760, top and bottom are both 760.
  std::int32_t top = body->Margins.top;
  if (TBox* last = body->LastChild()) top = last->Bounds.bottom;
  TBox* area = body->AppendChild();
  area->Flags = kBoxArea;
  area->Story = static_cast<std::uint8_t>(story);
  area->Bounds = {0, top, body->Width(), top};
  // The area spans the full body width, so it takes over the side margins to keep its text in line
  // with the body's.
  area->Margins.left = body->Margins.left;
  area->Margins.right = body->Margins.right;
  return area;
}

bool TBox::CellIsSelected() const {
  if (!Doc || IsFragmentEmpty(&Doc->Selection)) return false;
  const TBox* cell = const_cast<TBox*>(this)->EnclosingCell();
  if (!cell || cell->Kind != kCellBox) return false;
  // The end of the cell decides: a selection that covers only earlier text of the cell does not
  // select it.
  return PosInFragmentInclusive(static_cast<const TCellBox*>(cell)->CellRange.end, Doc->Selection);
}

// ---- Coordinates ---------------------------------------------------------------------

TBoxPoint TBox::ClientToAncestor(TBoxPoint point, const TBox* ancestor) const {
  // Adds the offsets up to the ancestor but without the ancestor's own. With null, or a box that
  // is not above this one, the sum runs through the page's position and gives view coordinates.
  for (const TBox* box = this; box && box != ancestor; box = box->Parent) {
    point.x += box->ViewRect.left;
    point.y += box->ViewRect.top;
  }
  return point;
}

TBoxPoint TBox::ClientToAncestorTwips(TBoxPoint point, const TBox* ancestor) const {
  for (const TBox* box = this; box && box != ancestor; box = box->Parent) {
    point.x += box->Bounds.left;
    point.y += box->Bounds.top;
  }
  return point;
}

TBoxPoint TBox::ClientToView(std::int32_t x, std::int32_t y) const {
  return ClientToAncestor({x, y}, nullptr);
}

TBoxPoint TBox::ViewOrigin() const { return ClientToView(0, 0); }

TBoxPoint TBox::ClientToPage(TBoxPoint point) const {
  // A page has no Page of its own, so the call below would climb to the root and add the page's
  // place in the view.
  if (Kind == kPageBox) return point;
  return ClientToAncestor(point, Page);
}

// ---- Hit testing -----------------------------------------------------------------------

void TBox::HitWorker(std::int32_t x, std::int32_t y, std::uint8_t depth, THitSearch& search) {
  // A merged cell is skipped with all its children, as is a box of a story not asked for.
  if (Has(kBoxMerged)) return;
  if (search.stories != kNoStories && Story != kAnyStory && !InStorySet(*this, search.stories)) {
    return;
  }
  const std::int32_t width = ViewRect.Width();
  const std::int32_t height = ViewRect.Height();
  // Distance to the box, 0 inside. With width 100, x = -3 gives 3, x = 99 gives 0 and x = 100
  // gives 1. It is stored even for boxes that cannot win, because HitContainDepth reads it from
  // the ancestors.
  HitDX = x < 0 ? -x : (x >= width ? x - width + 1 : 0);
  HitDY = y < 0 ? -y : (y >= height ? y - height + 1 : 0);
  HitDepth = depth;
  if (search.anyBox || !Lines.empty()) {
    TBox* best = search.best;
    // A box that contains the point replaces the best so far. As parents are visited before
    // children and siblings from the last, the deeper box wins, and among overlapping siblings the
    // first.
    bool better = (HitDX == 0 && HitDY == 0) || !best;
    if (!better) {
      // Otherwise the box inside the deeper container of the point wins, which keeps a click
      // beside a text in its own cell or column. At equal depth the smaller distance decides, and
      // a tie goes to the box visited later.
      const std::int32_t mine = HitContainDepth();
      const std::int32_t theirs = best->HitContainDepth();
      better = mine > theirs || (mine == theirs && best->HitDX + best->HitDY >= HitDX + HitDY);
    }
    if (better) search.best = this;
  }
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    TBox* child = *it;
    child->HitWorker(x - child->ViewRect.left, y - child->ViewRect.top,
                     static_cast<std::uint8_t>(depth + 1), search);
  }
}

TBox* TBox::BoxAtPoint(std::int32_t x, std::int32_t y, TStorySet stories, bool anyBox) {
  // The search root and the boxes above it take no part; mark them as not
  // containing the point so that depths count from the root's children.
  for (TBox* box = this; box; box = box->Parent) box->HitDX = box->HitDY = 1;
  // The result is null when no box below the root qualifies.
  THitSearch search;
  search.stories = stories;
  search.anyBox = anyBox;
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    TBox* child = *it;
    child->HitWorker(x - child->ViewRect.left, y - child->ViewRect.top, 0, search);
  }
  return search.best;
}

std::int32_t TBox::HitContainDepth() const {
  // Depth of the nearest box, this one included, that contains the point; -1 when there is none
  // below the page. It reads values left by the current search, so it has a meaning only during
  // one.
  for (const TBox* box = this; box && box->Kind != kPageBox; box = box->Parent) {
    if (box->HitDX == 0 && box->HitDY == 0) return box->HitDepth;
  }
  return -1;
}

std::int32_t TBox::LayoutWidthForPar(std::int32_t paragraph) const {
  TDoc& doc = *Doc;
  // In view mode 0, and for table paragraphs in every mode, the box sets the width. Mode 1 takes
  // the page setup's text width, other modes the layout width if it is above 0.
  if (doc.ViewMode == 0 || LaysOutAsTable(doc, paragraph)) return ContentWidth();
  if (doc.ViewMode == 1) return TextWidthOf(PageSetupOfPar(doc, paragraph));
  const std::int32_t width = LayoutOf(doc).LayoutWidth;
  return width > 0 ? width : TextWidthOf(PageSetupOfPar(doc, paragraph));
}

std::int32_t TBox::CollapseButtonOffset() const {
  // One and a half button widths, rounded down, but not more than the left margin: 9 pixels give
  // 13, 18 give 27.
  const std::int32_t button = ScreenScaled(*Doc, 9);
  return std::min(ViewMargins.left, button * 3 / 2);
}

// ---- Pixel rectangles and arrangement --------------------------------------------

void TBox::UpdateViewRects() {
  // Parents are done before their children, because a child is cut to its parent's new pixel size.
  // Run it after the twip bounds are final.
  const TDoc& doc = *Doc;
  if (Kind == kPageBox) {
    // A page's position in the view belongs to the view geometry.
    ViewRect.right = ViewRect.left + PixelsX(doc, Bounds.Width());
    ViewRect.bottom = ViewRect.top + PixelsY(doc, Bounds.Height());
  } else {
    ViewRect = PixelRect(doc, Bounds);
    if (Parent) {
      // The parent's pixel width is the difference of two converted edges and may come out smaller
      // than the child's converted right edge, so the child is cut back.
      ViewRect.right = std::min(ViewRect.right, Parent->ViewRect.Width());
      ViewRect.bottom = std::min(ViewRect.bottom, Parent->ViewRect.Height());
    }
  }
  ViewMargins = PixelRect(doc, Margins);

  if (Kind == kTableBox) {
    auto& table = static_cast<TTableBox&>(*this);
    table.ViewExtent = PixelRect(doc, table.Extent);
    const std::int32_t handle = ScreenScaled(doc, 15);
    // Handles are kept in table pixels but limited by the page, so the table's place on the page
    // is needed. The ancestors' rectangles are already up to date here.
    const TBoxPoint origin = ClientToPage({0, 0});
    const TPage& page = *Page;
    if (Has(kBoxTableStart)) {
      TBoxRect& h = table.MoveHandle;
      h = {table.ViewExtent.left - handle, table.ViewExtent.top - handle, table.ViewExtent.left,
           table.ViewExtent.top};
      const std::int32_t topLimit = doc.ViewMode != 0 ? page.ViewMargins.top : 0;
      // The handle sits outside the top left corner and is pushed back onto the page. With
      // origin.x 5 and h.left -15 it would start at -10, so it moves 10 to the right.
      const std::int32_t dx = std::max(0, -(origin.x + h.left));
      const std::int32_t dy = std::max(0, topLimit - (origin.y + h.top));
      h = {h.left + dx, h.top + dy, h.right + dx, h.bottom + dy};
    }
    if (Has(kBoxTableEnd)) {
      TBoxRect& h = table.ResizeHandle;
      // About half the move handle: 15 / 2 + 1 gives 8 pixels.
      const std::int32_t size = handle / 2 + 1;
      h = {table.ViewExtent.right, table.ViewExtent.bottom, table.ViewExtent.right + size,
           table.ViewExtent.bottom + size};
      // The same limit for the other corner: the handle moves left or up by as much as it would
      // stick out of the page.
      const std::int32_t dx = std::max(0, origin.x + h.right - page.ViewRect.Width());
      const std::int32_t dy = std::max(0, origin.y + h.bottom - page.ViewRect.Height());
      h = {h.left - dx, h.top - dy, h.right - dx, h.bottom - dy};
    }
  }
  if (Kind == kCellBox && !Has(kBoxRowEnd | kBoxMerged)) {
    UpdateCellBorderPixels(static_cast<TCellBox&>(*this));
  }
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) (*it)->UpdateViewRects();
}

void TBox::StackChildrenTop() { StackFrom(*this, Margins.top, nullptr); }

// Areas of stories other than 0 and 3 stay where they are and leave no gap in the stack.
void TBox::StackStoryAreas() {
  StackFrom(*this, Margins.top,
            [](const TBox& child) { return child.Story == 0 || child.Story == 3; });
}

void TBox::CenterChildren() {
  if (Children.empty()) return;
  // Height from the first child's top to the last one's bottom. With height 1000, margins of 100
  // and 300 used, the offset is 250 and the stack starts at 350. Content that is too tall gives a
  // negative offset.
  const std::int32_t used = Children.back()->Bounds.bottom - Children.front()->Bounds.top;
  const std::int32_t offset = (Height() - Margins.bottom - Margins.top - used) / 2;
  StackFrom(*this, Margins.top + offset, nullptr);
}

void TBox::StackChildrenBottom(bool moveShapes) {
  // Works from the last child upwards. The shift of each child is measured before its bounds
  // change, so that shapes anchored in it can follow by the same distance.
  std::int32_t y = Height() - Margins.bottom;
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    TBox* child = *it;
    const std::int32_t height = child->Height();
    const std::int32_t dy = y - child->Bounds.bottom;
    child->Bounds.bottom = y;
    child->Bounds.top = y - height;
    y -= height;
    if (moveShapes && dy != 0) child->MoveShapesAnchoredInside(dy);
  }
}

void TBox::MoveShapesAnchoredInside(std::int32_t dy) {
  if (!Page) return;
  for (TShape* shape : Page->Shapes) {
    const TLine* line = AnchorLine(*shape);
    TBox* lineBox = line ? BoxOfLine(*line) : nullptr;
    // Climbs from the line that anchors the shape; if this box is on the way, the shape is moved
    // once and the climb ends.
    for (const TBox* box = lineBox; box; box = box->Parent) {
      if (box != this) continue;
      if (shape->cellBox) {
        // Bound to a cell's line box: it moves with the box by itself.
      } else if (lineBox->EnclosingCell()) {
        // In page twips now, and placed against its cell whatever
        // reference it stores: it goes where the cell goes.
        shape->placedRect.top += dy;
        shape->placedRect.bottom += dy;
      } else {
        ShiftWithText(*shape, dy, false);
      }
      break;
    }
  }
}

std::pair<std::int32_t, std::int32_t> TCellBox::ColumnBounds() const {
  // A row-end box does not ask for column bounds but returns the same very large number for both.
  if (Has(kBoxRowEnd)) return {0x3FFFFFFF, 0x3FFFFFFF};
  return CellColumnBounds(*this);
}

void TCellBox::ApplyVerticalAlignment() {
  if (Children.empty()) return;
  // 1 centres, 2 aligns to the bottom, other values to the top. The bottom case passes false, so
  // anchored shapes are not moved by it.
  switch (CellVerticalAlignment(*this)) {
    case 1:
      CenterChildren();
      break;
    case 2:
      StackChildrenBottom(false);
      break;
    default:
      StackChildrenTop();
      break;
  }
}

// ---- Checkpoints ------------------------------------------------------------------------

void TPage::SaveCheckpoint() {
  // Checkpoints form a stack: this pushes one, RestoreCheckpoint goes back to the last one but
  // leaves it there, and DropCheckpoint removes it. A trial layout can thus be undone several
  // times from one save.
  TCheckpoint* checkpoint = NewCheckpoint();
  // A box, then its children from the last.
  std::vector<TBox*> pending{this};
  while (!pending.empty()) {
    TBox* box = pending.back();
    pending.pop_back();
    // Only the number of lines is kept, not the lines. After a save, lines may be added at the end
    // of a list, but changes among the earlier ones cannot be undone.
    checkpoint->entries.push_back({box, box->serial_, static_cast<std::int32_t>(box->Lines.size()),
                                   box->Bounds.bottom, box->FillHeight});
    pending.insert(pending.end(), box->Children.begin(), box->Children.end());
  }
  checkpoint->nextFootnote = NextFootnoteNumber;
  checkpoint->nextEndnote = NextEndnoteNumber;
  checkpoint->footnotes = CopyOrNone(PendingFootnotes);
  checkpoint->endnotes = CopyOrNone(PendingEndnotes);
  checkpoint->shapes = Shapes;
  Checkpoints.push_back(checkpoint);
}

void TPage::RestoreCheckpoint() {
  Check(!Checkpoints.empty(), "no checkpoint to restore");
  const TCheckpoint& checkpoint = *Checkpoints.back();
  NextFootnoteNumber = checkpoint.nextFootnote;
  NextEndnoteNumber = checkpoint.nextEndnote;
  AssignNotes(PendingFootnotes, checkpoint.footnotes);
  AssignNotes(PendingEndnotes, checkpoint.endnotes);
  // While the page carries the restoring mark its current shape list stays in force.
  if (!Has(kBoxRestoring)) Shapes = checkpoint.shapes;

  // Each restore takes a new mark, so marks left on boxes by earlier restores need no clearing.
  const std::uint64_t mark = ++Pools().nextKeepMark;
  for (const TCheckpointEntry& entry : checkpoint.entries) {
    TBox& box = *entry.box;
    Check(box.serial_ == entry.serial, "a box saved in a checkpoint was handed out again");
    box.keptMark_ = mark;
    const auto count = static_cast<std::size_t>(entry.lineCount);
    if (box.Lines.size() > count) {
      for (std::size_t i = count; i < box.Lines.size(); ++i) {
        // Lines added since the save lose their link to the box, unless they already belong to
        // another one.
        if (Holds(box, box.Lines[i])) box.Lines[i]->box = nullptr;
      }
      box.Lines.resize(count);
    }
    // The top edge and the other fields keep their present values.
    box.Bounds.bottom = entry.bottom;
    box.FillHeight = entry.fillHeight;
  }
  // Boxes are never moved between parents, so everything below a box made
  // after the save was made after it too.
  std::vector<TBox*> pending{this};
  while (!pending.empty()) {
    TBox* box = pending.back();
    pending.pop_back();
    auto& children = box->Children;
    // Going backwards, an erase does not shift the children still to be looked at.
    for (std::size_t i = children.size(); i-- > 0;) {
      TBox* child = children[i];
      if (child->keptMark_ == mark) {
        pending.push_back(child);
        continue;
      }
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      // The page's direct pointers must be cleared before the box goes to the pool, or they would
      // lead to a box that may be handed out again.
      if (child == HeaderBox) HeaderBox = nullptr;
      if (child == FooterBox) FooterBox = nullptr;
      ReleaseBox(child);
    }
  }
}

// Forgets the last save and leaves the page as it is now.
void TPage::DropCheckpoint() {
  Check(!Checkpoints.empty(), "no checkpoint to drop");
  RecycleCheckpoint(Checkpoints.back());
  Checkpoints.pop_back();
}

// Takes out a given checkpoint at any place in the stack; the order of the others is kept.
void TPage::DropCheckpointEntry(TCheckpoint* checkpoint) {
  auto at = std::find(Checkpoints.begin(), Checkpoints.end(), checkpoint);
  Check(at != Checkpoints.end(), "the checkpoint is not on this page");
  Checkpoints.erase(at);
  RecycleCheckpoint(checkpoint);
}

// ---- Dump ----------------------------------------------------------------------------------

namespace {

constexpr struct {
  std::uint32_t flag;
  const char* name;
} kFlagNames[] = {
    {kBoxSectionBlock, "block"}, {kBoxBody, "body"},
    {kBoxArea, "area"},          {kBoxLineBox, "lines"},
    {kBoxTablePart, "table"},    {kBoxCellPart, "cell"},
    {kBoxNewCell, "new-cell"},   {kBoxCellComplete, "cell-complete"},
    {kBoxFirstRow, "first-row"}, {kBoxRowEnd, "row-end"},
    {kBoxMerged, "merged"},      {kBoxTableStart, "table-start"},
    {kBoxTableEnd, "table-end"}, {kBoxRestoring, "restoring"},
    {kBoxFooter, "footer"},      {kBoxRepeatedHeader, "repeated-header"},
    {kBoxDropCap, "drop-cap"},
};

// Indexed by the box kind, so the words must stand in the order of the kind values.
constexpr const char* kKindNames[] = {"box", "cell", "table", "page"};

std::string RectText(const TBoxRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

void Dump(const TBox& box, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += kKindNames[box.Kind];
  if (box.Kind == kPageBox) out += " #" + std::to_string(static_cast<const TPage&>(box).PageIndex);
  for (const auto& entry : kFlagNames) {
    if (box.Has(entry.flag)) out += std::string(" ") + entry.name;
  }
  if (box.Story != kAnyStory) out += " story=" + std::to_string(box.Story);
  if (box.Column >= 0) out += " col=" + std::to_string(box.Column);
  out += " [" + RectText(box.Bounds) + "]";
  if (box.Margins != TBoxRect{}) out += " margins=" + RectText(box.Margins);
  if (box.MaxHeight != kNoHeightLimit) out += " max=" + std::to_string(box.MaxHeight);
  if (box.FillHeight != 0) out += " fill=" + std::to_string(box.FillHeight);
  if (box.BottomSlack != 0) out += " slack=" + std::to_string(box.BottomSlack);
  if (box.SeparatorHeight != 0) out += " separator=" + std::to_string(box.SeparatorHeight);
  if (!box.Lines.empty()) {
    out += " lines:";
    for (const TLine* line : box.Lines) {
      // A stale entry shows as a dash, so its paragraph is not read.
      if (!Holds(box, line)) {
        out += " -";
        continue;
      }
      // For example p2.0@240 is the first line of paragraph 2 with its top at 240.
      out += " p" + std::to_string(line->paragraph->Index()) + "." + std::to_string(line->index) +
             "@" + std::to_string(line->top);
    }
  }
  out += '\n';
  for (const TBox* child : box.Children) Dump(*child, depth + 1, out);
}

}  // namespace

std::string DumpBoxTree(const TBox& box) {
  std::string out;
  Dump(box, 0, out);
  return out;
}

}  // namespace qm
