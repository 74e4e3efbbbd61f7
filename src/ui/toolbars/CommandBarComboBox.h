// A toolbar box: a combo box on a command bar bound to a command number, and
// the table of the five boxes with their combo styles and default widths.
#pragma once

#include <array>
#include <cstdint>

#include "ui/controls/AdvComboBox.h"

namespace qm {

inline constexpr std::int32_t kBoxZoom = 206100;
inline constexpr std::int32_t kBoxStyle = 209050;
inline constexpr std::int32_t kBoxOutlineLevel = 209150;
inline constexpr std::int32_t kBoxFont = 212100;
inline constexpr std::int32_t kBoxFontSize = 212200;

// Numbers in this range on a bar are boxes, not buttons.
inline constexpr std::int32_t kFirstBoxCommand = 200000;
inline constexpr std::int32_t kLastBoxCommand = 300000;
inline bool IsBoxCommandRange(std::int32_t command) {
  return command >= kFirstBoxCommand && command <= kLastBoxCommand;
}

// The combo styles of the boxes.
enum class TBoxStyle : std::uint8_t {
  kDropDown = 0,          // an edit field with a list
  kDropDownList = 2,      // a list only
  kOwnerDrawnList = 3,    // a list only, whose items the box draws
};

enum class TButtonSize : std::uint8_t { kSmall = 0, kNormal = 1, kLarge = 2 };

struct TToolbarBoxInfo {
  std::int32_t command;
  TBoxStyle style;
  // Pixels at 96 DPI by button size × 2 + compact spacing: small, small
  // compact, normal, normal compact, large, large compact.
  std::array<std::int16_t, 6> widths;
};

const std::array<TToolbarBoxInfo, 5>& ToolbarBoxTable();
// The entry of a box's command; null for a number that is no box.
const TToolbarBoxInfo* FindToolbarBox(std::int32_t command);
std::int32_t DefaultBoxWidth(const TToolbarBoxInfo& box, TButtonSize size, bool compactSpacing);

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
