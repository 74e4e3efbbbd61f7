// Lists that a paragraph style controls: direct list formatting of such
// paragraphs is refused with an offer to edit the style's list format, which
// the list format dialog does in one undoable step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/AutoLists.h"
#include "document/Document.h"

namespace qm {

// How the list format dialog presents itself.
enum TListDialogFlags : std::uint32_t {
  kListDialogGallery = 1,   // the List Gallery is offered
  kListDialogNoList = 2,    // "(No list)" may be chosen
  kListDialogOneKind = 4,   // only lists of the current list's kind are offered
  kListDialogAskScope = 8,  // "Apply changes to" asks whether the whole list changes
};

// The question put to the list format dialog and its answer.
struct TListFormatRequest {
  TDoc* document = nullptr;
  std::string caption;  // UTF-8
  std::uint32_t flags = 0;
  // The style whose look the previews take, -1 for the paragraphs' own.
  int previewStyle = -1;
  // In: the current list (one of the document's, which the dialog may edit
  // in place) or none, and its level. Out on OK: that list; or a new list
  // in `created`, handed over to the caller; or neither for "(No list)".
  TAutoList* list = nullptr;
  // In: the selection holds several lists, or listed and unlisted text.
  bool mixed = false;
  std::unique_ptr<TAutoList> created;
  std::int32_t level = 0;
  // Out: 0 the paragraphs change, 1 the whole list (with kListDialogAskScope).
  std::int32_t scope = 0;
};

// True when the caret's or selection's paragraph style links no list. Else
// the user is told that the list format is the style's and offered to edit
// it (EditStyleListFormat), and the answer is false: direct list formatting
// must not go on.
bool CheckStyleListFormat(TDoc& document);

// The style's list and level through the list format dialog; on OK the
// style takes the chosen list and level (or none), the chosen list joins the
// document and edits the dialog made to the document's lists in place become
// part of the same undo step. Cancel leaves the document as it was.
void EditStyleListFormat(TDoc& document, int styleIndex);

}  // namespace qm
