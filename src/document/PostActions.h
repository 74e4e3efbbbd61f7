// The notes that sub-operations leave for the update after an operation (the
// first page whose layout changed, the caret and selection to show, the
// point to scroll to and the part that alone needs repainting), and the seam
// through which that update reaches the layout.
#pragma once

#include <cstdint>

#include "core/FormatTypes.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

struct TPostActions {
  // The first page to paginate again; kNone: nothing to lay out again.
  std::int32_t RelayoutFrom = kNone;
  // The earliest paragraph marked for re-layout, whether or not a page was
  // known for it; kNone: none.
  std::int32_t RelayoutFromPar = kNone;
  // When not empty, the only part of the document that needs repainting.
  TDocRange RepaintRange{};
  TDocPos Caret{};
  // One empty range: no selection.
  TCompoundFragment Selection;
  // A point to bring into view (twips, relative to the box of the line
  // holding ScrollPos); ScrollX kNone: none.
  std::int32_t ScrollX = kNone;
  std::int32_t ScrollY = 0;
  TDocPos ScrollPos{};

  // Nothing to lay out, repaint or scroll to; no selection. The caret stays.
  void Reset();
};

// What the post actions need of the layout. The layout library implements it
// and installs it once for the process; without it a mark knows a page only
// from the layout state's placement of the paragraph's first line, and an
// edited paragraph is always laid out again from its page. Without it, and
// for a document without a window, the update restores caret and selection
// without laying out, scrolling or painting.
class IPostActionLayout {
 public:
  virtual ~IPostActionLayout() = default;
  // The page whose layout a change of the paragraph starts to affect: the
  // page of its first line; for a paragraph whose lines the change already
  // dropped, the page of the line placed last before it; for a header or
  // footer paragraph, the first page that shows its object. kNone when no
  // page shows the paragraph.
  virtual std::int32_t PageOfParForRelayout(TDoc& document, std::int32_t paragraph) = 0;
  // TDoc::RelayoutPar.
  virtual void RelayoutPar(TDoc& document, std::int32_t paragraph) = 0;
  // The layout's part of TDoc::UpdateAfterOperation for a document shown in
  // a window: paginates from the marked page, places caret and selection
  // where the view can show them, scrolls, repaints and resets the record.
  virtual void UpdateView(TDoc& document, TPostActions& actions) = 0;
};

// Brings a caret into the document: its paragraph into the list, its offset
// to a character of the paragraph (the mark at the most).
void ClampCaret(const TDoc& document, TDocPos& caret);

// The installed layout, or none.
IPostActionLayout* PostActionLayout();
// Installs a layout (none uninstalls); returns the one it replaces.
IPostActionLayout* SetPostActionLayout(IPostActionLayout* layout);

}  // namespace qm
