// A toolbar box: a combo box on a command bar bound to a command number
// (the boxes' table is ToolbarBoxTable).
#pragma once

#include <cstdint>

#include "ui/commands/ToolbarSets.h"
#include "ui/controls/AdvComboBox.h"

namespace qm {

class TCommandBarComboBox : public TAdvComboBox {
 public:
  // A box of one of the table's commands with the table's style; `plainList`
  // (a list of commands to customise, or a bar being customised) makes it a
  // plain list whatever the table says.
  TCommandBarComboBox(std::int32_t command, std::int32_t listIndex, QWidget* parent,
                      bool plainList = false);

  std::int32_t Command() const { return command_; }
  // The command's place in the list the bar was built from.
  std::int32_t listIndex = 0;

  // The item the box shows as chosen: -1 when the text in its edit field is
  // no longer the current item's (the user typed over it).
  int SelectedItem() const;

 private:
  std::int32_t command_;
};

// The place of the item in a bar's list; the largest integer for none.
std::int32_t ListIndexOf(const TCommandBarComboBox* box);

}  // namespace qm
