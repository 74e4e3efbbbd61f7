// The Lists panel's commands (9330-9335) on the list it highlights: select
// its paragraphs, include the selection in it, start a new list, apply a
// copy of it, edit its format, remove it. The panel installs the hooks
// through which the commands reach it; without them the commands are not
// offered.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

class TAutoList;
class TDoc;

struct TListsPanelHooks {
  // The list highlighted for the document; none when nothing is.
  std::function<TAutoList*(TDoc&)> highlighted;
  // The panel forgets its highlight (the list stays in the document).
  std::function<void(TDoc&)> clearHighlight;
  // The document window takes the focus after a command.
  std::function<void(TDoc&)> focusDocument;
};
void SetListsPanelHooks(TListsPanelHooks hooks);
bool ListsPanelInstalled();

// Which kinds the panel shows ([View] "LstManType"): 0 simple bulleted,
// 1 simple numbered, 2 outline, 3 all.
inline constexpr int kListsOfAllKinds = 3;
int ListsPanelKindFilter();

// The paragraphs of the list in the main text and notes, one range each (a
// cell's end mark left out unless the whole cell is in the list); none in
// an empty fragment.
// Makes them the selection, the caret at the start of the first; false,
// after telling the user, when the list has no such paragraph.
bool SelectListParagraphs(TDoc& document, const TAutoList& list);

// The document's selection lies wholly in the list's paragraphs, or those
// paragraphs wholly in the selection.
bool SelectionInList(TDoc& document, const TAutoList& list);
bool ListWhollySelected(TDoc& document, const TAutoList& list);

// Runs a panel command on the active document; false for other numbers.
bool RunListsPanelCommand(TDoc& document, std::int32_t command);

}  // namespace qm
