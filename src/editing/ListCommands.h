// Applying an automatic list to paragraphs and taking it away: markers the
// user typed ("* ", "1. ") go, and paragraphs indented at different depths
// get list levels in the order of their indents.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Document.h"

namespace qm {

class TAutoList;

// Command 51: the selected paragraphs (or the caret's) join the list, with
// the indents its items in the story share at their level (else the
// level's own).
void ApplyList(TDoc& document, const TAutoList& list);
// Command 52: the selected paragraphs (or the caret's) leave their lists and
// take the indents of their style.
void RemoveListFormat(TDoc& document);

// The paragraph or its style belongs to a list.
bool IsListParagraph(const TPar& paragraph);

// What the list commands work on: the selected paragraphs (not one that a
// range only reaches the start of), else the caret's; in document order.
std::vector<std::int32_t> ListTargetPars(const TDoc& document);

void InstallListCommandWorkers();

}  // namespace qm
