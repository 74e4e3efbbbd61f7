// Dialog templates: a dialog's caption and size and its controls placed in
// dialog units, as the built-in templates and a language pack's template
// files describe them. The window layer turns one into a dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The predefined window classes a control may be of.
enum TDialogClass : std::uint16_t {
  kClassButton = 0x80,
  kClassEdit = 0x81,
  kClassStatic = 0x82,
  kClassListBox = 0x83,
  kClassScrollBar = 0x84,
  kClassComboBox = 0x85,
};

// Style bits the window layer reads.
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleDisabled = 0x08000000;
inline constexpr std::uint32_t kStyleGroup = 0x00020000;
inline constexpr std::uint32_t kStyleTabStop = 0x00010000;
inline constexpr std::uint32_t kStyleVScroll = 0x00200000;
inline constexpr std::uint32_t kStyleBorder = 0x00800000;
// The kind of a button is its low four style bits, of a static its low five.
enum TButtonKind : std::uint32_t {
  kButtonPush = 0,
  kButtonDefPush = 1,
  kButtonCheckBox = 2,
  kButtonAutoCheckBox = 3,
  kButtonRadio = 4,
  kButton3State = 5,
  kButtonAuto3State = 6,
  kButtonGroupBox = 7,
  kButtonAutoRadio = 9,
};
inline constexpr std::uint32_t kStaticIcon = 3;
inline constexpr std::uint32_t kStaticKindMask = 0x1F;
inline constexpr std::uint32_t kEditNumber = 0x2000;
inline constexpr std::uint32_t kEditPassword = 0x0020;
inline constexpr std::uint32_t kEditMultiLine = 0x0004;
// A combo box's kind is its low two style bits: 1 simple, 2 drop-down
// (typed text allowed), 3 drop-down list.
inline constexpr std::uint32_t kComboDropDownList = 3;

struct TDialogControl {
  std::string text;                                  // UTF-8; "&" marks the access key
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  std::int32_t id = 0;
  std::uint16_t classAtom = kClassStatic;
  friend bool operator==(const TDialogControl&, const TDialogControl&) = default;
};

struct TDialogTemplate {
  std::string caption;
  std::int32_t width = 0, height = 0;  // dialog units
  std::vector<TDialogControl> controls;
  friend bool operator==(const TDialogTemplate&, const TDialogTemplate&) = default;
};

// The built-in template of the name ("PRINTDLG"); null when there is none.
const TDialogTemplate* BuiltinDialogTemplate(std::string_view name);

}  // namespace qm
