/*
 * Edits a list of font sizes kept in half-points while the entry box works in tenths of a point,
 * so sizes are converted on the way in and again for display. The form changes its own
 * TFontSizeList, taken from FormattingOptions() when it is built. Each edit goes through that list
 * and then ShowList, which redraws the rows from it. ExecFontSizesDialog hands the result to
 * SetOfferedFontSizes after OK; any other way out leaves the program-wide list as it was.
 */
#include "dialogs/FontSizesDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <iterator>

#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "editing/FormattingWorkers.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/dialogs/ValueText.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

// Tenths of a point: the sizes everything else keeps are 2..2000
// half-points, so the box stops at 1000 pt (a larger size would be dropped
// when the settings are read again).
constexpr std::int32_t kMinFontSizeTenths = 10;
constexpr std::int32_t kMaxFontSizeTenths = 10000;
constexpr std::int32_t kStartFontSizeTenths = 100;

std::vector<std::int32_t> DefaultOfferedSizes() {
  return {std::begin(kDefaultFontSizes), std::end(kDefaultFontSizes)};
}

}  // namespace

int TFontSizeList::Add(std::int32_t tenths) {
  // Rounds tenths of a point to the nearest half-point: 102 gives 104 / 5 = 20 (10 pt), while 103
  // gives 105 / 5 = 21 (10.5 pt). The duplicate search runs on the rounded value, so 103 and 105
  // count as the same size.
  const std::int32_t size = (tenths + 2) / 5;
  const auto found = std::ranges::find(sizes_, size);
  if (found != sizes_.end()) return static_cast<int>(found - sizes_.begin());
  // With no larger size the search yields end(), and the insert appends. An ascending list
  // therefore stays ascending.
  const auto larger = std::ranges::find_if(sizes_, [size](std::int32_t s) { return s > size; });
  const auto inserted = sizes_.insert(larger, size);
  return static_cast<int>(inserted - sizes_.begin());
}

std::optional<int> TFontSizeList::Remove(int index) {
  if (sizes_.size() <= 1 || index < 0 || index >= static_cast<int>(sizes_.size()))
    return std::nullopt;
  sizes_.erase(sizes_.begin() + index);
  // The entry that moved into the gap is selected, or the new last one when the tail was removed:
  // taking index 4 out of five sizes leaves four, and min(4, 3) selects 3.
  return std::min(index, static_cast<int>(sizes_.size()) - 1);
}

void TFontSizeList::RestoreDefault() { sizes_ = DefaultOfferedSizes(); }

bool TFontSizeList::IsDefault() const { return sizes_ == DefaultOfferedSizes(); }

std::string FontSizeText(std::int32_t halfPoints) {
  TValueFormat tenths;
  tenths.sepDigits = 1;
  // One half-point is five tenths, so 21 becomes 105 and shows as 10.5 with one separated digit.
  return FormatValueText(halfPoints * 5, tenths);
}

TFontSizesForm::TFontSizesForm(QWidget* parent)
    : TStdDlgForm(parent),
      sizes_(FormattingOptions().offeredFontSizes),
      list_(new QListWidget(this)),
      size_(new TUpDownEdit(this)),
      add_(new QPushButton(QStringLiteral("&Add"), this)),
      remove_(new QPushButton(QStringLiteral("&Remove"), this)),
      default_(new QPushButton(QStringLiteral("Restore &Default"), this)) {
  setWindowTitle(QStringLiteral("Font Sizes"));
  const int margin = ScaleByUIFont(10);
  const int gap = ScaleByUIFont(6);
  const int rowHeight = ScaleByUIFont(22);
  const int listWidth = ScaleByUIFont(110);
  const int buttonWidth = ScaleByUIFont(110);
  // The box leaves room for its arrows beside it, above the list's edge.
  size_->setGeometry(margin, margin, listWidth - ScaleByUIFont(18), rowHeight);
  list_->setGeometry(margin, margin + rowHeight + gap, listWidth, ScaleByUIFont(170));
  const int buttonX = margin + listWidth + 2 * gap;
  int y = margin;
  for (QPushButton* button : {add_, remove_, default_}) {
    button->setGeometry(buttonX, y, buttonWidth, ScaleByUIFont(24));
    y += ScaleByUIFont(24) + gap;
  }
  // The box counts in tenths, so the limits are 1 pt and 1000 pt, and a step of 5 is half a point,
  // the finest difference the list can hold.
  size_->minimum = kMinFontSizeTenths;
  size_->maximum = kMaxFontSizeTenths;
  size_->increment = 5;
  size_->SetSepDigits(1);
  size_->SetValue(kStartFontSizeTenths);
  size_->setFocus();
  const TDlgButtons& buttons = Buttons();
  setFixedSize(buttonX + buttonWidth + margin, list_->geometry().bottom() + margin +
                                                   buttons.buttonHeight + buttons.bottomMargin);
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
  connect(default_, &QPushButton::clicked, this, [this] {
    sizes_.RestoreDefault();
    ShowList(0);
  });
  ShowList(0);
}

void TFontSizesForm::ShowList(int selected) {
  list_->clear();
  for (const std::int32_t size : sizes_.Sizes())
    list_->addItem(QString::fromStdString(FontSizeText(size)));
  // Clearing the list loses the current row, so every caller passes the one to select again.
  list_->setCurrentRow(selected);
  default_->setEnabled(!sizes_.IsDefault());
}

void TFontSizesForm::Add() {
  if (!size_->Validate()) return;
  ShowList(sizes_.Add(size_->Value()));
}

void TFontSizesForm::Remove() {
  // Tested here as well as in TFontSizeList::Remove, because the empty result there also covers a
  // list with no current row, which must not bring up this message.
  if (sizes_.Sizes().size() <= 1) {
    UserInterface().MessageBox("Font sizes must include at least one item.",
                               TMsgKind::kInformation, kBtnOK);
    return;
  }
  if (const auto next = sizes_.Remove(list_->currentRow())) ShowList(*next);
}

void SetOfferedFontSizes(const std::vector<std::int32_t>& sizes) {
  FormattingOptions().offeredFontSizes = sizes;
  // The running program and the saved options hold separate copies, so both are set together to
  // keep them in step.
  GetConfigMan().Options().general.fontSizes = sizes;
}

bool ExecFontSizesDialog() {
  TFontSizesForm form;
  if (form.exec() != kModalOK) return false;
  SetOfferedFontSizes(form.Sizes().Sizes());
  return true;
}

}  // namespace qm
