// Field update: evaluating fields (page numbers and counts, references,
// document properties, dates, statistics, file data) and writing the
// results into the document, for the user's command, for one page's header
// or footer while pages are laid out and painted, and after edits changed
// the pagination.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/FieldPlaces.h"
#include "document/Positions.h"

namespace qm {

class TDoc;
class TField;
class TPage;
class TCompoundFragment;
struct TCommandArgs;

// The field types the program evaluates; every other type keeps its result.
const TFieldTypeSet& EvaluatedFieldTypes();
// The types whose result depends on the pagination, and those evaluated per
// page in headers and footers.
const TFieldTypeSet& LayoutFieldTypes();
const TFieldTypeSet& PerPageFieldTypes();

// The clock that DATE and TIME read (days since 30 December 1899, local
// time); none restores the system clock. Tests pin it.
using TFieldClock = std::function<double()>;
void SetFieldClock(TFieldClock clock);

// The user name that AUTHOR and LASTSAVEDBY show for template previews.
using TFieldUserName = std::function<std::u16string()>;
void SetFieldUserName(TFieldUserName name);

// Rewrites the results of the fields of the types whose result ranges meet
// the range (when given) or a range of the fragment. Only results that
// differ are rewritten, so an unchanged document records nothing.
void UpdateFields(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                  const TFieldTypeSet& types);
// Completes the pagination and updates every evaluated field of the range
// (or fragment) as one undo step.
void UpdateAllFields(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range);
// Evaluates the fields of a header or footer for one page, recording
// nothing in the undo history.
void UpdateFieldsForPage(TDoc& document, std::int32_t pageIndex, TDocRange range);
// The seam the layout and painting call for a header or footer on a page.
void UpdateHeaderFooterForPage(TDoc& document, TField& headerFooter, TPage& page);
// After the pagination changed: repaginates so that every header and
// footer shows the new page count and statistics. Without `force` a long
// document waits until the user has been idle for a while.
void UpdatePageFields(TDoc& document, bool force);
// The fields as printing shows them: with the option "Update fields on
// print" every field of the main text, then the page fields by force.
void UpdateFieldsForPrinting(TDoc& document);
// The document is being printed now: its print time becomes the current
// time, and headers and footers showing it are brought up to date with the
// page fields.
void StampPrintTime(TDoc& document);
// Installs the update above as the view's hook (print preview calls it).
void InstallFieldUpdateHooks();
// The page (0-based) of the line holding the position; none when its
// paragraph is not laid out.
std::optional<std::int32_t> PageOfPosition(TDoc& document, const TDocPos& position);
// A page index as the number printed on that page, for a place in the
// paragraph: the numbering of its section, walked back over sections that
// continue it, in the numbering style of the section where the walk stops.
std::u16string PageNumberText(TDoc& document, std::int32_t pageIndex, std::int32_t paragraph);
// Milliseconds since the last user input; the idle work installs it.
void SetIdleTimeSource(std::function<std::int64_t()> source);

// The worker of the update fields command: data the fragment, a the range,
// b the field types.
std::uint32_t UpdateFieldsWorker(TDoc& document, const TCommandArgs& args);
// Installs the worker, the layout's header/footer seam and the undo hook
// that evaluates restored header and footer fields.
void InstallFieldUpdate();

}  // namespace qm
