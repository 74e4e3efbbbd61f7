/*
 * Maps the field menu's command numbers to actions on the document's list of marked fields, which
 * is read here but not collected. Select, copy and delete go through the shared mark routines,
 * while update and conversion to text go through PerformCommand. A true result means the number
 * was recognised, even when an empty list left update or conversion nothing to do.
 */
#include "ui/commands/FieldMenuCommands.h"

#include <vector>

#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldUpdate.h"
#include "layout/Pagination.h"
#include "ui/commands/MarkSelection.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdUpdateField = 4900,
  kCmdSelectFields = 4910,
  kCmdCopyFields = 4915,
  kCmdFieldsToText = 4920,
  kCmdDeleteFields = 4925,
};

// The fields of the first one's type: over the selection, or over that
// field without one. A page-dependent type needs the pages laid out first.
void UpdateSelectedFields(TDoc& doc) {
  if (doc.MarkedFieldsOfType.empty()) return;
  const TField& first = *doc.MarkedFieldsOfType.front();
  if (LayoutFieldTypes().test(first.fieldType)) CompletePagination(doc);
  TFieldTypeSet types;
  types.set(first.fieldType);
  if (HasTextSelection(doc)) {
    PerformCommand(doc, dcUpdateFields, &doc.Selection, 0, PointerArg(&types));
  } else {
    // Places are refreshed first because the range is read from the field right after. The range
    // and the types are passed as addresses of locals, valid only until this function returns.
    RefreshObjectPlaces(doc);
    TDocRange range = first.Range();
    PerformCommand(doc, dcUpdateFields, nullptr, PointerArg(&range), PointerArg(&types));
  }
}

}  // namespace

bool RunFieldMenuCommand(TDoc& doc, std::int32_t command) {
  switch (command) {
    case kCmdUpdateField:
      UpdateSelectedFields(doc);
      return true;
    case kCmdSelectFields:
      SelectMarks(doc, doc.MarkedFieldsOfType);
      return true;
    case kCmdCopyFields:
      CopyMarks(doc, doc.MarkedFieldsOfType);
      return true;
    case kCmdFieldsToText: {
      // A copy, so the command's list stays put if the document's own list changes while fields
      // are deleted.
      std::vector<TField*> fields = doc.MarkedFieldsOfType;
      if (!fields.empty()) PerformCommand(doc, dcDeleteFields, &fields);
      return true;
    }
    case kCmdDeleteFields:
      DeleteMarks(doc, doc.MarkedFieldsOfType);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
