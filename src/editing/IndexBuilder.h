// The index: the index-entry fields of the document sorted in the index's
// language, each text written once with its pages and cross-references,
// as paragraphs in the index styles inside one INDEX field at the caret
// (replacing the index that stands there).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TDoc;
class TField;

// An index-entry field and the page (0-based) it was laid out on.
struct TIndexEntryPage {
  TField* field = nullptr;
  std::int32_t page = 0;
  std::u16string code;  // the field's code when it was collected
  friend bool operator==(const TIndexEntryPage&, const TIndexEntryPage&) = default;
};

// Completes the pagination and lists the document's index entries sorted by
// their code, each with the page it lies on.
std::vector<TIndexEntryPage> CollectIndexEntries(TDoc& document);

// Entry texts compared level by level (parts between ":") in the language's
// collation; a text that runs out of parts first sorts first.
int CompareIndexEntryTexts(std::int32_t language, std::u16string_view a, std::u16string_view b);

// Builds the index with the INDEX code from the entries; runs inside the
// open operation.
void MakeIndex(TDoc& document, const std::u16string& code,
               const std::vector<TIndexEntryPage>& entries);

// After an index was built: true when the entries or their pages are no
// longer those it was built from, so that it must be built again.
bool IndexOutOfDate(TDoc& document, const std::vector<TIndexEntryPage>& builtFrom);

// Command 80: code = data (std::u16string*), entries = A (the collected
// std::vector<TIndexEntryPage>*; collected by the worker when none).
void InstallIndexWorker();

}  // namespace qm
