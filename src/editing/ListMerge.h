// Lists brought in by a paste: their definitions enter the document as part
// of the paste's undo step, and pasted list items continue an identical list
// next to them instead of starting a list of their own.
#pragma once

#include <memory>
#include <vector>

#include "document/AutoLists.h"
#include "document/Undo.h"

namespace qm {

class TDoc;
class TCompoundFragment;

// List definitions an insertion brings: executed they join the document's
// lists, undone they leave them again (kept here for a redo).
class TAddListDefsOperation final : public TSubOperation {
 public:
  TAddListDefsOperation(TDoc& document, std::vector<std::unique_ptr<TAutoList>> lists);
  ~TAddListDefsOperation() override;
  void Undo() override;

 private:
  std::vector<TAutoList*> lists_;
  std::vector<std::unique_ptr<TAutoList>> held_;  // while out of the document
};

// Some style of the document links the list.
bool IsListOfStyle(const TDoc& document, const TAutoList& list);

// A list of the document that the paragraphs of the fragment (the selected
// or caret paragraphs when none) should continue: the nearest paragraph
// outside the fragment in its story, before it and then after it, whose
// list has the same definition, is linked by no style, and, when it numbers
// (bullets are always near enough), has an item close to the fragment.
// Null when none.
TAutoList* FindAdjacentList(TDoc& document, const TAutoList& list,
                            const TCompoundFragment* fragment);

// After a paste: each added list whose items (in the caret's story or the
// edited header or footer) have an adjacent list other than an added one is
// replaced there by that list. The selection stays as it was.
void MergeInsertedLists(TDoc& document, const std::vector<TAutoList*>& added);

}  // namespace qm
