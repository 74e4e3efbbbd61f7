// The number boxes.
#include "ui/dialogs/ValueEdit.h"

#include <QEvent>
#include <QKeyEvent>

#include <cstdlib>

#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/UserInterface.h"

namespace qm {
namespace {

TMeasureUnits& Units() { return ProgramState().Part<TMeasureUnits>(); }

// Folds only the ASCII letters; other bytes, such as those of accented letters in UTF-8, must
// match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Stops at nine digits, as 10^9 is the largest power of ten that fits in 32 bits. Zero or negative
// digits give 1.
std::int32_t PowerOfTen(std::int32_t digits) {
  std::int32_t result = 1;
  for (std::int32_t i = 0; i < digits && i < 9; ++i) result *= 10;
  return result;
}

}  // namespace

bool IsAutoText(std::string_view text) { return EqualNoCase(text, UiText(kTxtAuto)); }

// Boxes already on screen keep their text and tail; the new units count from their next
// SetMeasure, GetMeasure or ShowMeasureUnit.
void SetMeasureUnits(TMeasureUnits units) { Units() = std::move(units); }

// ---- TValEdit ----

TValEdit::TValEdit(QWidget* parent) : QLineEdit(parent) {
  resize(70, sizeHint().height());
  // textChanged also fires for setText and clear, so the class's own rewriting passes through
  // TextEdited too, unless changeNotification_ is false.
  connect(this, &QLineEdit::textChanged, this, [this] { TextEdited(); });
  RewriteText();
}

std::optional<std::int32_t> TValEdit::ReadText() const {
  return ReadValueText(text().toStdString(), format_);
}

bool TValEdit::IsValid() const {
  const auto read = ReadText();
  if (!read) return false;
  return !rangeChecking || (*read >= minimum && *read <= maximum);
}

void TValEdit::SetValue(std::int32_t value) {
  if (rangeChecking && (value < minimum || value > maximum)) return;
  // A text that already reads as this value stays as typed and nothing is reported. In the Auto
  // state the call goes on even for an equal value, because it has to end that state.
  if (!auto_ && ReadText() == value && IsValid()) return;
  // Both fields are set before the rewriting: RewriteText does nothing while auto_ is on, and it
  // formats value_.
  value_ = value;
  auto_ = false;
  RewriteText();
  if (onValChange) onValChange();
}

void TValEdit::GetValue(std::int32_t& value) const {
  if (IsValid()) value = value_;
}

void TValEdit::SetMeasure(std::int32_t twips) {
  // Without installed units 720 twips become 720 * 100 / 1440 = 50, half an inch in hundredths.
  // The product is formed in 64 bits, since a large measure times 100 would overflow 32.
  SetValue(Units().twipsToUserUnits ? Units().twipsToUserUnits(twips)
                                    : MulDivRoundHalfUp(std::int64_t{twips} * 100, 1440));
}

// Converts value_, not the text, so while the text is invalid this is still the last valid
// measure.
std::int32_t TValEdit::GetMeasure() const {
  return Units().userUnitsToTwips ? Units().userUnitsToTwips(value_)
                                  : MulDivRoundHalfUp(std::int64_t{value_} * 1440, 100);
}

void TValEdit::ShowMeasureUnit() { SetTailString(Units().unitName ? Units().unitName() : " in"); }

void TValEdit::SetAuto(bool on) {
  auto_ = on;
  if (on) {
    // clear() would reach TextEdited, which ends the Auto state just set; the flag keeps it out.
    changeNotification_ = false;
    clear();
    changeNotification_ = true;
    return;
  }
  RewriteText();
}

void TValEdit::SetSepDigits(std::int32_t digits) {
  format_.sepDigits = digits;
  RewriteText();
}

void TValEdit::SetTailString(std::string tail) {
  format_.tail = std::move(tail);
  RewriteText();
}

void TValEdit::SetNumberingStyle(std::int32_t style) {
  format_.numberingStyle = style;
  RewriteText();
}

// Changes only how text is read, so the shown text is not rewritten.
void TValEdit::SetParseValue(std::function<std::optional<std::int32_t>(std::string_view)> parse) {
  format_.parseValue = std::move(parse);
}

// In the Auto state a new tail or format is just stored and shows once a number returns.
void TValEdit::RewriteText() {
  if (auto_) return;
  setText(QString::fromStdString(FormatValueText(value_, format_)));
}

void TValEdit::TextEdited() {
  if (!changeNotification_) return;
  // Typing ends the Auto state; a valid text becomes the value.
  auto_ = false;
  if (IsValid()) {
    const std::int32_t read = *ReadText();
    if (read != value_) value_ = read;
  }
  // Fires for invalid text as well; a listener that asks Value() then gets the last valid number.
  if (onValChange) onValChange();
}

bool TValEdit::Validate() {
  if (IsValid()) return true;
  ShowInvalidValue();
  return false;
}

bool TValEdit::ValidateAllowAuto() { return auto_ || Validate(); }

void TValEdit::ShowInvalidValue() {
  setFocus();
  // The range is named only when the text is a number and the range is checked, with both limits
  // written in the box's own format.
  const bool number = ReadText().has_value();
  const std::string message =
      !number || !rangeChecking
          ? UiText(kTxtSpecifiedNumberInvalid)
          : FormatUiText(kTxtNumberMustBetween, FormatValueText(minimum, format_),
                         FormatValueText(maximum, format_));
  UserInterface().MessageBox(message, TMsgKind::kWarning, kBtnOK);
}

// ---- TUpDownEdit ----

TUpDownEdit::TUpDownEdit(QWidget* parent)
    : TValEdit(parent), up_(new QToolButton(parent)), down_(new QToolButton(parent)) {
  // The arrows are children of the box's parent, as they lie outside the box. They therefore don't
  // follow it by themselves, and the event overrides below pass on its position, enabling and
  // visibility.
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* arrow : {up_, down_}) {
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
  }
  // increment is read at each click, so a dialog may change it after construction.
  connect(up_, &QToolButton::clicked, this, [this] { Step(increment); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-increment); });
  // A hidden widget gets its move and resize events only when it is shown, so the first placing is
  // done here.
  PlaceArrows();
}

// With a step of 10, 37 is cut to 30 and becomes 40, or 20 on the way down; -37 is cut to -30 and
// becomes -20 on the way up. The sum is 64 bits wide, so it cannot overflow before the limits
// apply, and they apply even with rangeChecking off.
void TUpDownEdit::Step(std::int32_t delta) {
  if (delta == 0) return;
  const bool typedPlus = text().startsWith('+');
  const std::int64_t cut = std::int64_t{Value()} - std::int64_t{Value()} % std::llabs(delta);
  std::int64_t next = cut + delta;
  next = std::min<std::int64_t>(next, maximum);
  next = std::max<std::int64_t>(next, minimum);
  // Keeps the rewriting and the restored "+" out of TextEdited, so onValChange comes from SetValue
  // alone. At a limit SetValue may find nothing to change, yet onAfterStep still fires.
  changeNotification_ = false;
  SetValue(static_cast<std::int32_t>(next));
  if (typedPlus && !text().isEmpty() && !text().startsWith('+')) setText('+' + text());
  changeNotification_ = true;
  if (onAfterStep) onAfterStep();
}

void TUpDownEdit::PlaceArrows() {
  // At the box's right edge plus one pixel, as tall as the box.
  const int left = x() + width() + 1;
  // The lower arrow takes the odd pixel: a height of 21 gives 10 and 11.
  const int half = height() / 2;
  up_->setGeometry(left, y(), 16, half);
  down_->setGeometry(left, y() + half, 16, height() - half);
}

void TUpDownEdit::keyPressEvent(QKeyEvent* event) {
  // The page keys step by one whole unit whatever increment is: with two decimals the unit is 100,
  // which shows as 1.00.
  const std::int32_t unit = PowerOfTen(Format().sepDigits);
  switch (event->key()) {
    case Qt::Key_PageUp:
      Step(unit);
      return;
    case Qt::Key_PageDown:
      Step(-unit);
      return;
    case Qt::Key_Up:
      Step(increment);
      return;
    case Qt::Key_Down:
      Step(-increment);
      return;
    default:
      TValEdit::keyPressEvent(event);
  }
}

void TUpDownEdit::moveEvent(QMoveEvent* event) {
  TValEdit::moveEvent(event);
  PlaceArrows();
}

void TUpDownEdit::resizeEvent(QResizeEvent* event) {
  TValEdit::resizeEvent(event);
  PlaceArrows();
}

void TUpDownEdit::changeEvent(QEvent* event) {
  TValEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    up_->setEnabled(isEnabled());
    down_->setEnabled(isEnabled());
  }
}

void TUpDownEdit::setVisible(bool visible) {
  TValEdit::setVisible(visible);
  up_->setVisible(visible);
  down_->setVisible(visible);
}

void TUpDownEdit::showEvent(QShowEvent* event) {
  TValEdit::showEvent(event);
  up_->show();
  down_->show();
}

void TUpDownEdit::hideEvent(QHideEvent* event) {
  TValEdit::hideEvent(event);
  up_->hide();
  down_->hide();
}

}  // namespace qm
