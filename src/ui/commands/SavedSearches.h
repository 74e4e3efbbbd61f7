// Searches saved by name (texts, options, find and replace formats), kept
// in the settings as one RTF document, and the named batches of saved
// searches that run as Replace All over several documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/DocumentSearchText.h"

namespace qm {

class TDoc;
class TFindReplace;

enum TSavedSearchOption : std::uint8_t {
  kSavedExact = 1,
  kSavedWholeWords = 2,
  kSavedWildcards = 8,
  kSavedOptionMask = kSavedExact | kSavedWholeWords | kSavedWildcards,
};

struct TSavedSearch {
  std::u16string name;
  // Saved with the lower half of the dialog shown: the replace text and
  // format belong to it.
  bool replace = false;
  std::uint8_t options = 0;  // TSavedSearchOption bits; the direction is not kept
  std::u16string findText;
  std::u16string replaceText;
  TFindFormat findFormat;
  TFindFormat replaceFormat;

  TSavedSearch();
  // The same options, texts and formats, whatever the names.
  bool SameSearch(const TSavedSearch& other) const;
};
using TSavedSearchList = std::vector<TSavedSearch>;

// The stored form. A text that does not read, or whose paragraphs are no
// multiple of five, gives no searches; an unreadable group ends the list.
TSavedSearchList SavedSearchesFromRtf(std::string_view rtf);
// Empty for an empty list.
std::string SavedSearchesToRtf(const TSavedSearchList& searches);
// By name, in the user's locale, ignoring case.
void SortSavedSearches(TSavedSearchList& searches);
int IndexOfSavedSearch(const TSavedSearchList& searches, std::u16string_view name);

// The program's list, read from the settings on first use.
TSavedSearchList& SavedSearches();
void StoreSavedSearches();
const TSavedSearch* FindSavedSearch(std::u16string_view name);

// The lines that describe a search, joined by line breaks.
std::string DescribeSearch(const TSavedSearch& search);
// The hint lines of one format: "Search for ..." (find) or "Format found
// text with ..." (replace), one per part given, each without a full stop;
// empty parts are left out.
std::vector<std::string> DescribeFindFormat(const TFindFormat& format, bool replace);

// The message that refuses a trimmed name for a saved search (the one at
// `except` may keep its own), or empty when the name will do.
std::string SavedSearchNameRefusal(const TSavedSearchList& searches, std::u16string_view name,
                                   int except);

// Between the search being composed and a saved one: the Replace with text
// and format belong to a search saved with More on.
TSavedSearch CurrentSearch(const TFindReplace& search);
void ApplySavedSearch(TFindReplace& search, const TSavedSearch& saved);
// Saves the search being composed under a name the user gives (proposed:
// its find text), after asking when the same search is saved already or
// the name is taken; stores the list. True when saved.
bool SaveCurrentSearchAs(const TFindReplace& search);

// Batches: each line is the batch's name, then "|" and a saved search's
// name for each of its searches.
std::vector<std::u16string> BatchLines();
void SetBatchLines(const std::vector<std::u16string>& lines);
std::u16string BatchName(std::u16string_view line);
std::vector<std::u16string> BatchItems(std::u16string_view line);
std::u16string BatchLine(std::u16string_view name, const std::vector<std::u16string>& items);
std::string BatchNameRefusal(const std::vector<std::u16string>& lines, std::u16string_view name,
                             int except);
// The messages of OK: empty when every batch holds searches that exist; else
// the message and the batch and item (-1: the batch itself) it is about.
struct TBatchProblem {
  std::string message;
  int batch = -1;
  int item = -1;
};
TBatchProblem CheckBatches(const std::vector<std::u16string>& lines);

// Runs every search of the batch as a quiet Replace All over each document,
// the last first, one undo step per document; each document comes to the
// front and leaves header and footer editing first. A search the batch names but
// that does not exist stops it before anything runs: its name is told and
// `editBatch` (when given) opens on the batch and that item. False when a
// missing search or Esc stopped it; `total` receives the replacements.
struct TBatchRun {
  bool completed = false;
  std::int32_t total = 0;
  std::u16string missing;
  int missingItem = -1;
};
TBatchRun RunBatch(TFindReplace& search, std::u16string_view line,
                   const std::vector<TDoc*>& documents);

}  // namespace qm
