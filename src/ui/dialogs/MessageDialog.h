// The program's message dialog: the text in the message font beside the
// icon of its kind, a row of buttons chosen by a button set, and for an
// optional message a check box that switches it off and remembers the
// button pressed, with a note below that appears while it is ticked.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/MessageButtons.h"
#include "core/UserInterface.h"
#include "ui/windows/RichViewer.h"

namespace qm {

// Everything one box shows.
struct TMessageDlgInfo {
  std::string text;  // UTF-8, shown as it is ("&" is no access key)
  TMsgKind kind = TMsgKind::kInformation;
  std::uint32_t buttons = kBtnOK;
  int defaultButton = -1;  // a button index, or -1 for the usual rule
  int lastButton = -1;     // a button index placed after all others, or -1
  std::string caption;     // empty: the title of the kind
  int optionalId = -1;     // the optional message shown, or -1
  bool wideButtons = false;
  // Captions that replace the built-in ones for this box (empty: built-in).
  std::array<std::string, kMessageButtonCount> buttonCaptions{};
};

class TMessageDlgForm final : public QDialog {
 public:
  explicit TMessageDlgForm(TMessageDlgInfo info, QWidget* parent = nullptr);

  // The button of an index; null when the set does not show it.
  QPushButton* Button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
  QCheckBox* CheckBox() const { return checkBox_; }
  TRichViewer* Note() const { return note_; }
  QLabel* TextLabel() const { return label_; }
  // The button that Esc presses; null when none does.
  QPushButton* EscapeButton() const { return escape_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void Build();
  void PlaceButtons(std::int32_t clientWidth, std::int32_t top);
  void BuildNote(std::int32_t clientWidth);
  void CheckBoxToggled(bool ticked);
  void ButtonClicked(int index);

  TMessageDlgInfo info_;
  std::array<QPushButton*, kMessageButtonCount> buttons_{};
  QLabel* label_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  TRichViewer* note_ = nullptr;
  QFrame* bevel_ = nullptr;
  QPushButton* escape_ = nullptr;
  bool pressedByEscape_ = false;
};

}  // namespace qm
