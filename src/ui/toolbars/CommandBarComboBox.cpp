// The toolbar boxes' table and the box control of the command bars.
#include "ui/toolbars/CommandBarComboBox.h"


#include <limits>

#include "core/Errors.h"

namespace qm {

// Sets up a toolbar box for one command and tells which entry it really shows. Whether it can be
// edited, settled at construction, also decides whether SelectedItem compares the text in the
// field.
TCommandBarComboBox::TCommandBarComboBox(std::int32_t command, std::int32_t index,
                                         QWidget* parent, bool plainList)
    : TAdvComboBox(parent), listIndex(index), command_(command) {
  const TToolbarBoxInfo* info = FindToolbarBox(command);
  if (!info) throw EInternalError("a toolbar box of a command that has none");
  setEditable(!plainList && info->style == TBoxStyle::kDropDown);
  // Qt gives an editable combo box a completer, which would finish typed text.
  if (isEditable()) setCompleter(nullptr);
}

int TCommandBarComboBox::SelectedItem() const {
  const int index = currentIndex();
  if (index < 0 || !isEditable()) return index;
  return itemText(index) == currentText() ? index : -1;
}

std::int32_t ListIndexOf(const TCommandBarComboBox* box) {
  return box ? box->listIndex : std::numeric_limits<std::int32_t>::max();
}

}  // namespace qm
