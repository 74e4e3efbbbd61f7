// The tree of layout boxes that a laid-out document is made of: the four box
// kinds and their pools, the queries that walk a tree, coordinate
// conversions, hit testing, the pixel rectangles derived from the twips
// ones, the stacking of children, and the page checkpoints through which a
// page's subtree is saved and rolled back while it is filled.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "canvas/Rects.h"
#include "document/Lines.h"
#include "document/Positions.h"

namespace qm {

class TDoc;
class TField;
class TSection;
class TShape;
class TPage;
class TCompoundFragment;
// The table model; the table layout gives cell boxes their rows and cells.
class TTableRow;
struct TCellFormat;
struct THitSearch;

enum TBoxKind : std::uint8_t {
  kPlainBox = 0,
  kCellBox = 1,
  kTableBox = 2,
  kPageBox = 3,
};
inline constexpr int kBoxKindCount = 4;

enum TBoxFlag : std::uint32_t {
  kBoxSectionBlock = 0x0001,  // the part of one section on a page; holds the column bodies
  kBoxBody = 0x0002,          // one column of a section part; holds the story areas
  kBoxArea = 0x0004,          // children stand one below the other
  kBoxLineBox = 0x0008,       // a leaf into which paragraphs are filled with lines
  kBoxTablePart = 0x0010,
  kBoxCellPart = 0x0020,
  kBoxNewCell = 0x0040,
  kBoxCellComplete = 0x0080,
  kBoxFirstRow = 0x0100,
  kBoxRowEnd = 0x0200,
  kBoxMerged = 0x0400,  // covered by a vertical merge: never drawn, never hit
  kBoxTableStart = 0x0800,
  kBoxTableEnd = 0x1000,
  kBoxRestoring = 0x2000,  // page: a restore keeps the current shape list
  kBoxFooter = 0x4000,
  kBoxRepeatedHeader = 0x8000,
  kBoxDropCap = 0x10000,
};

// Story numbers of the text in a box; kAnyStory for boxes that only group.
inline constexpr std::uint8_t kAnyStory = 255;
inline constexpr std::int32_t kNoHeightLimit = 0x7FFFFFFF;

// A set of stories 0..7, one bit each; kAnyStory is never a member.
using TStorySet = std::uint8_t;
inline constexpr TStorySet kNoStories = 0;
constexpr TStorySet StoryBit(int story) { return static_cast<TStorySet>(1u << story); }
inline constexpr TStorySet kFlowStories = StoryBit(0) | StoryBit(1) | StoryBit(2);

class TBox {
 public:
  // Plain, cell and table boxes share this constructor; the parent may be
  // none only for a page.
  explicit TBox(TBox* parent);
  virtual ~TBox();
  TBox(const TBox&) = delete;
  TBox& operator=(const TBox&) = delete;

  TDoc* Doc = nullptr;
  std::uint32_t Flags = 0;
  std::uint8_t Kind = kPlainBox;
  std::uint8_t Story = kAnyStory;
  std::uint8_t HitDepth = 0;  // scratch of hit testing
  std::int8_t Column = -1;    // column index in a body of several columns
  TBox* Parent = nullptr;
  TPage* Page = nullptr;  // none in a page itself
  TLineList Lines;        // leaf boxes only; the paragraphs own the lines
  TBoxRect Bounds;        // twips, relative to the parent's Bounds origin
  TBoxRect ViewRect;      // pixels, relative to the parent's ViewRect origin
  std::int32_t MaxHeight = kNoHeightLimit;
  TBoxRect Margins;  // insets of the content: left, top, right, bottom (twips)
  TBoxRect ViewMargins;
  std::uint16_t SeparatorHeight = 0;
  std::uint16_t BottomSlack = 0;
  std::int32_t FillHeight = 0;  // the top of the next line, from the content top
  std::int32_t HitDX = 0, HitDY = 0;
  std::vector<TBox*> Children;  // owned

  bool Has(std::uint32_t flag) const { return (Flags & flag) != 0; }
  std::int32_t Width() const { return Bounds.Width(); }
  std::int32_t Height() const { return Bounds.Height(); }
  std::int32_t ContentHeight() const { return Height() - Margins.top - Margins.bottom; }
  std::int32_t ContentWidth() const { return Width() - Margins.left - Margins.right; }
  TBox* LastChild() const { return Children.empty() ? nullptr : Children.back(); }
  // A new child of the kind appended after the others.
  TBox* AppendChild(TBoxKind kind = kPlainBox);
  // Releases every child, the last first, and empties the list.
  void ReleaseChildren();
  // Removes the child from the list and releases it.
  void RemoveChild(TBox* child);

  // ---- Tree queries ---------------------------------------------------------
  // First (last) line of the subtree; a leaf answers when its story is
  // kAnyStory, the set is empty or holds its story.
  TLine* FirstLine(TStorySet stories) const;
  TLine* LastLine(TStorySet stories) const;
  // Lines of the boxes whose story is kAnyStory or in the set; other boxes
  // are skipped with their subtrees (an empty set matches kAnyStory only).
  TLineList CollectLines(TStorySet stories) const;
  std::int32_t CountLines(TStorySet stories) const;
  // Lines before the line in tree order, counting only leaves on the same
  // side of the header/footer divide as the line's box.
  std::int32_t LineOrdinal(const TLine& line) const;
  bool IsEmpty() const;
  // False when a line of a box of a story in the set lies in a paragraph
  // outside the range's first to last paragraph.
  bool AllLinesInParRange(TStorySet stories, const TDocRange& range) const;
  bool HasAncestor(const TBox* other) const;
  bool InFooter() const;
  // No line in the subtree, and nothing above it in its column.
  bool IsAtPageTop() const;
  // The section of the paragraph of the first line of stories 0 to 2.
  TSection* FirstLineSection() const;

  // ---- Enclosing boxes (the walk starts at the box itself) -------------------
  TBox* EnclosingBody();
  TBox* EnclosingTextArea();
  TBox* EnclosingCell();
  TBox* EnclosingTable();
  // The enclosing body's area of the story, made when there is none.
  TBox* GetStoryArea(int story);
  bool CellIsSelected() const;

  // ---- Coordinates -------------------------------------------------------------
  // The point plus the ViewRect origins of the box and of its ancestors below
  // `ancestor` (none: up to and including the page, giving view pixels).
  TBoxPoint ClientToAncestor(TBoxPoint point, const TBox* ancestor) const;
  TBoxPoint ClientToAncestorTwips(TBoxPoint point, const TBox* ancestor) const;
  TBoxPoint ClientToView(std::int32_t x, std::int32_t y) const;
  TBoxPoint ViewOrigin() const;
  // Pixels relative to the page's top-left corner.
  TBoxPoint ClientToPage(TBoxPoint point) const;

  // ---- Hit testing --------------------------------------------------------------
  // The box of the subtree nearest to a point in this box's pixel
  // coordinates; a candidate holds lines unless `anyBox`.
  TBox* BoxAtPoint(std::int32_t x, std::int32_t y, TStorySet stories, bool anyBox);
  // HitDepth of the box or of its nearest ancestor that contains the point;
  // -1 when the walk reaches the page.
  std::int32_t HitContainDepth() const;

  // The width in twips within which the paragraph's lines are broken.
  std::int32_t LayoutWidthForPar(std::int32_t paragraph) const;
  // Pixels left of a heading line's start at which its collapse button stands.
  std::int32_t CollapseButtonOffset() const;

  // ---- Pixel rectangles and arrangement --------------------------------------
  void UpdateViewRects();
  void StackChildrenTop();
  // StackChildrenTop for the children of stories 0 and 3 only.
  void StackStoryAreas();
  void CenterChildren();
  // With `moveShapes`, the page's floating shapes anchored in a moved child
  // move with it (those that stand against their paragraph).
  void StackChildrenBottom(bool moveShapes);
  void MoveShapesAnchoredInside(std::int32_t dy);

 private:
  friend TBox* NewBox(TBox* parent, TBoxKind kind);
  friend TPage* NewPage(TDoc& document);
  friend class TPage;
  friend void ReleaseBox(TBox* box);
  void Reset(TBox* parent, TDoc* document);
  void ClearLineLinks();
  void HitWorker(std::int32_t x, std::int32_t y, std::uint8_t depth, THitSearch& search);

  std::uint64_t serial_ = 0;  // changes whenever the box is handed out again
  std::uint64_t keptMark_ = 0;
};

class TCellBox : public TBox {
 public:
  explicit TCellBox(TBox* parent) : TBox(parent) {}
  std::int32_t CellIndex = 0;  // -1 for a row-end box
  TDocRange CellRange{};
  TCellFormat* CellRecord = nullptr;
  std::int32_t MergeLastRow = 0;
  TTableRow* CellRow = nullptr;
  TDocRange RowRange{};

  // Left and right edge of the cell's column in twips; (0x3FFFFFFF,
  // 0x3FFFFFFF) for a row-end box.
  std::pair<std::int32_t, std::int32_t> ColumnBounds() const;
  void ApplyVerticalAlignment();
};

class TTableBox : public TBox {
 public:
  explicit TTableBox(TBox* parent) : TBox(parent) {}
  ~TTableBox() override;
  std::int32_t FirstPar = 0;
  TBoxRect Extent;  // twips: union of the cells' Bounds
  TBoxRect ViewExtent;
  TBoxRect MoveHandle;  // pixels
  TBoxRect ResizeHandle;
  std::int32_t HeaderRows = 0;
  std::int32_t HeaderHeight = 0;
  std::int32_t HeaderLastPar = 0;
  // The index of the page holding the table's first part: a later part finds
  // it there instead of searching every page back.
  std::int32_t StartPage = -1;
};

// One saved state of a page's subtree.
struct TCheckpoint;

class TPage : public TBox {
 public:
  explicit TPage(TDoc* document);
  ~TPage() override;

  std::int32_t PageIndex = 0;
  TSection* Section = nullptr;  // whose page setup the page uses
  TField* HeaderField = nullptr;
  TField* FooterField = nullptr;
  TBox* HeaderBox = nullptr;
  TBox* FooterBox = nullptr;
  std::int32_t NextFootnoteNumber = 0;
  std::int32_t NextEndnoteNumber = 0;
  // Note text still to be laid out on this page; none when nothing waits.
  TCompoundFragment* PendingFootnotes = nullptr;
  TCompoundFragment* PendingEndnotes = nullptr;
  std::vector<TCheckpoint*> Checkpoints;
  std::vector<TShape*> Shapes;  // floating shapes placed on the page
  std::vector<TShape*> DeferredShapes;
  std::vector<TBoxRect> ShapeRects;

  void SaveCheckpoint();
  // Returns the subtree to the top checkpoint, which stays.
  void RestoreCheckpoint();
  void DropCheckpoint();
  void DropCheckpointEntry(TCheckpoint* checkpoint);
  TCheckpoint* TopCheckpoint() const { return Checkpoints.empty() ? nullptr : Checkpoints.back(); }

  bool HasPendingNotes() const;

 private:
  friend void ReleaseBox(TBox* box);
  void FreePageState();
};

// A box of the kind under the parent (not yet among its children), reused
// from the kind's pool when one is free.
TBox* NewBox(TBox* parent, TBoxKind kind);
TPage* NewPage(TDoc& document);
// Puts the box and its subtree back into the pools.
void ReleaseBox(TBox* box);

int PooledBoxCount(TBoxKind kind);
// Boxes that exist (in trees or pools); for leak checks.
int LiveBoxCount();
int PooledCheckpointCount();
// Frees every pooled box and checkpoint block (memory trimming).
void TrimBoxPools();

// A readable dump of the subtree, one box a line, for tests and debugging.
std::string DumpBoxTree(const TBox& box);

// The box holding a line, or none.
inline TBox* BoxOfLine(const TLine& line) { return static_cast<TBox*>(line.box); }

}  // namespace qm
