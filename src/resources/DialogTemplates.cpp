// The built-in dialog templates.
#include "resources/DialogTemplates.h"

namespace qm {
namespace {

// Builds the two print dialogs as data: each control is a text, a rectangle in dialog units, style
// bits, an id and a window class. The constants combine the style bits for each kind of control,
// Adder appends controls to a template in the order of the calls, and BuiltinDialogTemplate hands
// out the finished templates by name. The ids are what other code can find a control by, since
// captions may be empty or translated, so they have to stay as they are when the layout changes.
constexpr std::uint32_t kChild = 0x40000000 | kStyleVisible;
constexpr std::uint32_t kLabel = kChild;
constexpr std::uint32_t kGroupBox = kChild | kButtonGroupBox;
// kButtonPush is 0, so the kind bits stay clear and kButtonDefPush can be added with "|" for an OK
// button. The other button kinds here already fill those bits and cannot be combined that way.
constexpr std::uint32_t kPush = kChild | kStyleTabStop | kButtonPush;
constexpr std::uint32_t kCheck = kChild | kStyleTabStop | kButtonAutoCheckBox;
// Has no tab stop of its own; the first radio button of a group adds kStyleTabStop and kStyleGroup
// where it is created.
constexpr std::uint32_t kRadio = kChild | kButtonAutoRadio;
constexpr std::uint32_t kList = kChild | kStyleTabStop | kStyleVScroll | kComboDropDownList;
constexpr std::uint32_t kEdit = kChild | kStyleTabStop | kStyleBorder | 0x80;

TDialogControl Control(std::string text, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::uint32_t style, std::int32_t id,
                       std::uint16_t classAtom) {
  // The values follow the member order of TDialogControl; the 0 between style and id is exStyle.
  return {std::move(text), x, y, width, height, style, 0, id, classAtom};
}

// Adds controls to the template, each from its text, place, style, id and
// class.
auto Adder(TDialogTemplate& t) {
  // The closure keeps a reference to the template, so it must not be used after that template is
  // gone.
  return [&t](std::string text, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
              std::uint32_t style, std::int32_t id, std::uint16_t cls) {
    t.controls.push_back(Control(std::move(text), x, y, w, h, style, id, cls));
  };
}

// The print dialog: the printer, range and copies controls that printing
// expects of its dialog, and the program's options beside them.
TDialogTemplate PrintDialog() {
  // Below the printer box the dialog has two columns, x 7 to 191 and 196 to 373. Print range (92 +
  // 116) and Copies (176 + 32) both end at y 208, so a change of height on one side needs its
  // match on the other.
  TDialogTemplate t{"Print", 380, 254, {}};
  const auto add = Adder(t);
  add("Printer", 7, 4, 366, 84, kGroupBox, 1075, kClassButton);
  add("&Name:", 14, 18, 38, 8, kLabel, 1093, kClassStatic);
  // The height of a drop-down list includes its opened part: this one spans y 16 to 136, across
  // the rows beneath it, though only one line shows while it is closed.
  add("", 56, 16, 232, 120, kList | 0x100, 1139, kClassComboBox);
  add("&Properties...", 296, 15, 70, 14, kPush, 1025, kClassButton);
  add("Status:", 14, 34, 38, 8, kLabel, 1095, kClassStatic);
  // An empty label for the value beside its caption. In these four rows the value's id is the
  // caption's plus 4: 1095 and 1099, 1094 and 1098, 1097 and 1101, 1096 and 1100.
  add("", 56, 34, 232, 8, kLabel, 1099, kClassStatic);
  add("Type:", 14, 46, 38, 8, kLabel, 1094, kClassStatic);
  add("", 56, 46, 232, 8, kLabel, 1098, kClassStatic);
  add("Where:", 14, 58, 38, 8, kLabel, 1097, kClassStatic);
  add("", 56, 58, 232, 8, kLabel, 1101, kClassStatic);
  add("Comment:", 14, 70, 38, 8, kLabel, 1096, kClassStatic);
  add("", 56, 70, 232, 8, kLabel, 1100, kClassStatic);
  add("Print to fi&le", 296, 70, 70, 10, kCheck, 1040, kClassButton);
  add("Print range", 7, 92, 184, 116, kGroupBox, 1072, kClassButton);
  // Opens the group of four radio buttons, which relies on them being added one after another. The
  // "%d" is stored as written, a place for a page count.
  add("&All pages (%d)", 14, 104, 170, 10, kRadio | kStyleGroup | kStyleTabStop, 1056,
      kClassButton);
  add("Curr&ent page (%d)", 14, 116, 170, 10, kRadio, 1065, kClassButton);
  add("&Selection", 14, 128, 170, 10, kRadio, 1057, kClassButton);
  add("Pa&ges:", 14, 140, 44, 10, kRadio, 1066, kClassButton);
  // kStyleGroup here starts a new group and so ends that of the radio buttons above.
  add("", 60, 139, 124, 12, kEdit | kStyleGroup, 1161, kClassEdit);
  add("Enter page numbers and/or page ranges separated by commas. For example, 1,3,7-14", 14, 154,
      170, 18, kLabel, 1107, kClassStatic);
  add("Re&verse page order (... 3, 2, 1)", 14, 176, 170, 10, kCheck, 1049, kClassButton);
  add("Pr&int:", 14, 192, 30, 8, kLabel, 1102, kClassStatic);
  add("", 48, 190, 136, 60, kList, 1150, kClassComboBox);
  add("", 196, 92, 177, 80, kGroupBox, 61440, kClassButton);
  add("T&wo-sided printing", 203, 104, 100, 10, kCheck, 1051, kClassButton);
  add("Op&tions...", 310, 102, 56, 14, kPush, 1036, kClassButton);
  add("Print &booklets:", 203, 122, 70, 10, kCheck, 1050, kClassButton);
  // Starts disabled, so it takes no input until something enables it.
  add("", 276, 120, 40, 120, kList | kStyleDisabled, 1149, kClassComboBox);
  add("pages per boo&klet", 203, 138, 164, 8, kLabel, 1104, kClassStatic);
  add("Print c&ut lines", 203, 154, 100, 10, kCheck, 1053, kClassButton);
  add("Copies", 196, 176, 177, 32, kGroupBox, 1073, kClassButton);
  add("Number of &copies:", 203, 190, 64, 8, kLabel, 1092, kClassStatic);
  add("1", 270, 188, 32, 12, kEdit | kEditNumber, 1154, kClassEdit);
  // kLabel leaves the kind bits of a static at 0, so adding kStaticIcon makes this one an icon.
  add("", 308, 186, 16, 16, kLabel | kStaticIcon, 1086, kClassStatic);
  add("C&ollate", 328, 190, 40, 10, kCheck, 1041, kClassButton);
  add("", 14, 216, 100, 8, kLabel, 1103, kClassStatic);
  add("", 118, 214, 73, 80, kList, 1151, kClassComboBox);
  add("Actual paper si&ze:", 196, 216, 70, 8, kLabel, 1105, kClassStatic);
  add("", 268, 214, 105, 120, kList, 1148, kClassComboBox);
  // A hidden button that holds id 1. The visible OK below has id 1039, so code that reacts to OK
  // has to look for 1039.
  add("", 0, 0, 1, 1, kChild & ~kStyleVisible, 1, kClassButton);
  add("OK", 262, 234, 52, 14, kPush | kButtonDefPush, 1039, kClassButton);
  add("Cancel", 320, 234, 52, 14, kPush, 2, kClassButton);
  return t;
}

// The envelope print dialog: the printer, printing to a file and the copies.
TDialogTemplate PrintEnvelopesDialog() {
  // Each id used here means the same control as in the print dialog, so code that looks controls
  // up by id can serve both. There are no range, booklet or paper controls, and no hidden button
  // with id 1.
  TDialogTemplate t{"Print Envelopes", 300, 150, {}};
  const auto add = Adder(t);
  add("Printer", 7, 4, 286, 84, kGroupBox, 1075, kClassButton);
  add("&Name:", 14, 18, 38, 8, kLabel, 1093, kClassStatic);
  add("", 56, 16, 230, 120, kList | 0x100, 1139, kClassComboBox);
  add("Status:", 14, 34, 38, 8, kLabel, 1095, kClassStatic);
  // Narrower than in the print dialog: the values end at x 216, which leaves room for the check
  // box at 222.
  add("", 56, 34, 160, 8, kLabel, 1099, kClassStatic);
  add("Type:", 14, 46, 38, 8, kLabel, 1094, kClassStatic);
  add("", 56, 46, 160, 8, kLabel, 1098, kClassStatic);
  add("Where:", 14, 58, 38, 8, kLabel, 1097, kClassStatic);
  add("", 56, 58, 160, 8, kLabel, 1101, kClassStatic);
  add("Comment:", 14, 70, 38, 8, kLabel, 1096, kClassStatic);
  add("", 56, 70, 160, 8, kLabel, 1100, kClassStatic);
  add("Print to fi&le", 222, 70, 64, 10, kCheck, 1040, kClassButton);
  add("Copies", 7, 92, 286, 32, kGroupBox, 1073, kClassButton);
  add("Number of &copies:", 14, 106, 64, 8, kLabel, 1092, kClassStatic);
  add("1", 82, 104, 32, 12, kEdit | kEditNumber, 1154, kClassEdit);
  add("C&ollate", 130, 106, 60, 10, kCheck, 1041, kClassButton);
  add("OK", 182, 130, 52, 14, kPush | kButtonDefPush, 1039, kClassButton);
  add("Cancel", 240, 130, 52, 14, kPush, 2, kClassButton);
  return t;
}

}  // namespace

const TDialogTemplate* BuiltinDialogTemplate(std::string_view name) {
  // Both templates are built on the first call, whichever name is asked for, and last until the
  // program ends. Callers may keep the pointer but must not delete it. Names are compared with
  // regard to case.
  static const TDialogTemplate printDialog = PrintDialog();
  static const TDialogTemplate printEnvelopesDialog = PrintEnvelopesDialog();
  if (name == "PRINTDLG") return &printDialog;
  if (name == "PRINTENVDLG") return &printEnvelopesDialog;
  return nullptr;
}

}  // namespace qm
