// The row of dialog buttons every standard dialog has: OK, Apply and Cancel
// as the dialog asks, right-aligned along its bottom edge, with one click
// event through which the dialog checks its input before it closes.
#pragma once

#include <QPushButton>

#include <array>
#include <cstdint>
#include <functional>

namespace qm {

enum class TDlgButtonKind : std::uint8_t { kOK = 0, kApply = 1, kCancel = 2 };
inline constexpr std::uint8_t kNoDlgButton = 255;

// A push button of the row that knows its kind.
class TDlgButton final : public QPushButton {
 public:
  TDlgButton(TDlgButtonKind kind, QWidget* parent);
  TDlgButtonKind Kind() const { return kind_; }

 private:
  TDlgButtonKind kind_;
};

class TDlgButtons {
 public:
  // Kinds as bits: 1 << kind.
  static constexpr std::uint32_t kSetOK = 1u << 0;
  static constexpr std::uint32_t kSetApply = 1u << 1;
  static constexpr std::uint32_t kSetCancel = 1u << 2;

  explicit TDlgButtons(QWidget* form);
  TDlgButtons(const TDlgButtons&) = delete;
  TDlgButtons& operator=(const TDlgButtons&) = delete;

  // Dimensions in pixels, designed for a 13-pixel interface font.
  std::int32_t buttonWidth = 74;
  std::int32_t buttonHeight = 22;
  std::int32_t rightMargin = 8;
  std::int32_t bottomMargin = 8;
  std::int32_t spacing = 6;
  std::uint32_t buttonSet = kSetOK | kSetCancel;
  // Called with the pressed button after its modal result is set.
  std::function<void(TDlgButton& sender)> onClick;
  // Gives each pressed button's modal result to the form (set before onClick).
  std::function<void(int modalResult)> setModalResult;

  // Scales the five dimensions by the interface font once, then builds.
  void ScaleAndBuild();
  // Replaces the buttons by one for each kind of the set, OK, Apply, Cancel
  // in that order; references to the old buttons become invalid.
  void Rebuild();
  // Places the buttons against the form's bottom right corner.
  void Place();

  TDlgButton* Button(TDlgButtonKind kind) const { return buttons_[static_cast<std::size_t>(kind)]; }
  // The kind of the last pressed button; kNoDlgButton before any press.
  std::uint8_t LastButton() const { return lastButton_; }
  bool HasCancel() const { return Button(TDlgButtonKind::kCancel) != nullptr; }
  // Presses a button by program, as a click would.
  void Press(TDlgButton& button);

 private:
  QWidget* form_;
  std::array<TDlgButton*, 3> buttons_{};
  std::uint8_t lastButton_ = kNoDlgButton;
};

}  // namespace qm
