// List numbering: the number and rendered label of every list paragraph,
// number texts in the numbering styles, sample labels for previews, and the
// copy and restore of list definitions around a cancelled dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class TDoc;
class TAutoList;

// The text of a number in a numbering style; the paragraph only selects the
// language of the ordinal and word styles. Unknown styles and bullets give "".
std::u16string NumberToText(TDoc& document, std::int32_t paragraph, std::int32_t number,
                            std::int32_t style);

// Recomputes the number and label of every list paragraph (all stories, in
// paragraph order). A label whose content, indents, tab table and alignment
// stay the same is left alone and nothing is marked for layout.
void RenumberLists(TDoc& document);

// A number text produced for a sample label, with the level it shows.
using TSampleNumber = std::pair<std::u16string, int>;

// The sample label of one level (or, in a single-level list, preview row)
// with fixed numbers; every number text produced is added to `numbers`.
std::u16string ListLevelNumberText(TDoc& document, const TAutoList& list, int levelOrRow,
                                   std::vector<TSampleNumber>* numbers = nullptr);

// Copies of every list definition of the document, in order.
std::vector<std::unique_ptr<TAutoList>> CopyAutoLists(const TDoc& document);
// Assigns each copy back over the definition at its index (last to first)
// and frees the copies. The document holding fewer definitions is our bug.
void RestoreAutoLists(TDoc& document, std::vector<std::unique_ptr<TAutoList>> copies);

// Set whenever a label of the document changes; the lists panel clears it
// once it has rebuilt its previews.
bool ListLabelsChanged(const TDoc& document);
void ClearListLabelsChanged(TDoc& document);

}  // namespace qm
