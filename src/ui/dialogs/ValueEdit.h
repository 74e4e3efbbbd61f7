// The number boxes of dialogs: TValEdit holds an integer shown as a fixed-
// point number with its unit (or in another numbering style), keeps the
// last valid value while the user types, and checks its text before a
// dialog closes; TUpDownEdit adds arrow buttons and key stepping.
#pragma once

#include <QLineEdit>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/dialogs/ValueText.h"

namespace qm {

// Whether the text is the interface's word "Auto", in any case; dialogs use
// it in their own readings of texts.
bool IsAutoText(std::string_view text);

// Conversions between twips and hundredths of the user's measurement unit,
// and the unit's name; the options install them. Empty: twips are shown as
// hundredths of an inch with the tail " in".
struct TMeasureUnits {
  std::function<std::int32_t(std::int32_t twips)> twipsToUserUnits;
  std::function<std::int32_t(std::int32_t hundredths)> userUnitsToTwips;
  std::function<std::string()> unitName;
};
void SetMeasureUnits(TMeasureUnits units);

class TValEdit : public QLineEdit {
 public:
  explicit TValEdit(QWidget* parent = nullptr);

  std::int32_t minimum = 0;
  std::int32_t maximum = 100;
  bool rangeChecking = true;
  // Fired when the value changes.
  std::function<void()> onValChange;

  // Stores a value within the range (others are ignored) and shows it.
  void SetValue(std::int32_t value);
  // The last valid value; unchanged when the text is not valid.
  void GetValue(std::int32_t& value) const;
  std::int32_t Value() const { return value_; }
  void SetMeasure(std::int32_t twips);
  std::int32_t GetMeasure() const;
  void ShowMeasureUnit();

  // Auto shows no number (an undefined or mixed value); the value stays.
  void SetAuto(bool on);
  bool IsAuto() const { return auto_; }
  void SetSepDigits(std::int32_t digits);
  void SetTailString(std::string tail);
  void SetNumberingStyle(std::int32_t style);
  void SetParseValue(std::function<std::optional<std::int32_t>(std::string_view)> parse);
  const TValueFormat& Format() const { return format_; }

  // The text reads as a number within the range.
  bool IsValid() const;
  // IsValid, else the warning and false.
  bool Validate();
  // True in the Auto state, else as Validate.
  bool ValidateAllowAuto();
  // Takes the focus and says why the text is refused.
  void ShowInvalidValue();

 protected:
  // While false, typing does not update the value.
  bool changeNotification_ = true;
  void RewriteText();
  std::optional<std::int32_t> ReadText() const;

 private:
  void TextEdited();

  TValueFormat format_;
  std::int32_t value_ = 0;
  bool auto_ = false;
};

class TUpDownEdit : public TValEdit {
 public:
  explicit TUpDownEdit(QWidget* parent = nullptr);

  std::int32_t increment = 10;
  // Fired after every step.
  std::function<void()> onAfterStep;

  // Cuts the value toward zero to a multiple of the step, adds the step and
  // keeps within the range; a typed "+" survives.
  void Step(std::int32_t delta);
  // Places the arrows beside the box (after a dialog moved it).
  void PlaceArrows();
  // The arrows go with the box, also when it is hidden before its window
  // first shows (no hide event comes then).
  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace qm
