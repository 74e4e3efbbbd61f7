// The toolbar boxes' table and the box control of the command bars.
#include "ui/toolbars/CommandBarComboBox.h"


#include <limits>

#include "core/Errors.h"

namespace qm {

const std::array<TToolbarBoxInfo, 5>& ToolbarBoxTable() {
  static constexpr std::array<TToolbarBoxInfo, 5> kBoxes{{
      {kBoxZoom, TBoxStyle::kDropDown, {60, 54, 68, 62, 76, 70}},
      {kBoxStyle, TBoxStyle::kDropDown, {128, 112, 143, 128, 161, 145}},
      {kBoxOutlineLevel, TBoxStyle::kOwnerDrawnList, {80, 80, 80, 80, 80, 80}},
      {kBoxFont, TBoxStyle::kDropDown, {88, 75, 103, 93, 116, 108}},
      {kBoxFontSize, TBoxStyle::kDropDown, {44, 42, 46, 42, 51, 45}},
  }};
  return kBoxes;
}

const TToolbarBoxInfo* FindToolbarBox(std::int32_t command) {
  for (const TToolbarBoxInfo& box : ToolbarBoxTable()) {
    if (box.command == command) return &box;
  }
  return nullptr;
}

std::int32_t DefaultBoxWidth(const TToolbarBoxInfo& box, TButtonSize size, bool compactSpacing) {
  const std::size_t column = static_cast<std::size_t>(size) * 2 + (compactSpacing ? 1 : 0);
  return box.widths.at(column);
}

TCommandBarComboBox::TCommandBarComboBox(std::int32_t command, std::int32_t index,
                                         QWidget* parent, bool plainList)
    : TAdvComboBox(parent), listIndex(index), command_(command) {
  const TToolbarBoxInfo* info = FindToolbarBox(command);
  if (!info) throw EInternalError("a toolbar box of a command that has none");
  setEditable(!plainList && info->style == TBoxStyle::kDropDown);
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
