#include "ui/commands/TocCommands.h"

#include <vector>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/StateFlags.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "layout/Pagination.h"
#include "ui/commands/MarkSelection.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdUpdateToc = 4620,
  kCmdUpdateTocPageNumbers = 4630,
  kCmdSelectToc = 4640,
  kCmdCopyToc = 4645,
  kCmdDeactivateToc = 4650,
  kCmdDeleteToc = 4655,
};

// The table is built again from its own code and from the headings as they
// are now.
void RebuildTableOfContents(TDoc& doc) {
  TTOC_Options options;
  ParseTOCField(GetConfigMan().Options().general.tocFieldCode, options);
  options.rebuild = true;
  options.bookmark.clear();
  PerformCommand(doc, dcTableOfContents, &options);
}

// Only the page references inside the first table get new results.
void UpdateTocPageNumbers(TDoc& doc) {
  if (doc.MarkedTocFields.empty()) return;
  RefreshObjectPlaces(doc);
  TDocRange range = doc.MarkedTocFields.front()->Range();
  CompletePagination(doc);
  TFieldTypeSet types;
  types.set(kFieldTypePageRef);
  PerformCommand(doc, dcUpdateFields, nullptr, PointerArg(&range), PointerArg(&types));
}

void DeleteTableOfContents(TDoc& doc) {
  const TFlagScope quiet(doc, kFlagSelectionRepaintHeld);
  const std::vector<TField*> tables = doc.MarkedTocFields;
  if (!SelectMarks(doc, tables)) return;
  const std::int32_t before = doc.UndoIndex;
  doc.KindOverride = kDeleteTextStepKind;
  // The table removed is the first of the document's list (the installed
  // current table of contents).
  PerformCommand(doc, dcRemoveFields, nullptr);
  TDocPos none;
  PerformCommand(doc, dcDeleteRange, &doc.Selection, PointerArg(&none), PointerArg(&none),
                 kDeleteKeepFinalMark);
  LinkStepsSince(doc, before);
}

}  // namespace

bool RunTocCommand(TDoc& doc, std::int32_t command) {
  switch (command) {
    case kCmdUpdateToc:
      RebuildTableOfContents(doc);
      return true;
    case kCmdUpdateTocPageNumbers:
      UpdateTocPageNumbers(doc);
      return true;
    case kCmdSelectToc:
      SelectMarks(doc, doc.MarkedTocFields);
      return true;
    case kCmdCopyToc:
      CopyMarks(doc, doc.MarkedTocFields);
      return true;
    case kCmdDeactivateToc:
      PerformCommand(doc, dcRemoveFields, nullptr);
      return true;
    case kCmdDeleteToc:
      DeleteTableOfContents(doc);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
