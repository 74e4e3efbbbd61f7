/*
 * Lets the user choose whether saving plain text asks for its options or uses fixed ones. A
 * negative textEncoding stands for asking; the constructor turns it into the choice between ask_
 * and fixed_, and Store turns it back. The encoding list and line-end box sit on panel_, which is
 * enabled only while fixed_ is chosen. ExecPlainTextSettingsDialog calls Store only after OK, so
 * Cancel leaves the options unchanged.
 */
#include "dialogs/TxtSettingsDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "dialogs/TextConvDialog.h"
#include "formats/FormatServices.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

TTxtSettingsForm::TTxtSettingsForm(const TLoadSaveOptions& options, QWidget* parent)
    : TStdDlgForm(parent),
      ask_(new QRadioButton(QStringLiteral("&show the \"File Conversion\" dialog"), this)),
      fixed_(new QRadioButton(QStringLiteral("&always use the following options:"), this)),
      panel_(new QWidget(this)),
      list_(new QListWidget(panel_)),
      lineEnds_(new QComboBox(panel_)) {
  setWindowTitle(QStringLiteral("Plain Text Files"));
  const int margin = ScaleByUIFont(10);
  const int row = ScaleByUIFont(22);
  const int width = ScaleByUIFont(300);
  auto* intro = new QLabel(QStringLiteral("On \"Save As\","), this);
  intro->setGeometry(margin, margin, width, row);
  ask_->setGeometry(margin, margin + row, width, row);
  fixed_->setGeometry(margin, margin + 2 * row, width, row);
  const int indent = ScaleByUIFont(20);
  panel_->setGeometry(margin + indent, margin + 3 * row + ScaleByUIFont(4), width - indent,
                      ScaleByUIFont(170));
  auto* encodingLabel = new QLabel(QStringLiteral("En&coding:"), panel_);
  encodingLabel->setBuddy(list_);
  encodingLabel->setGeometry(0, 0, width - indent, ScaleByUIFont(18));
  list_->setGeometry(0, ScaleByUIFont(18), width - indent, ScaleByUIFont(116));
  auto* lineLabel = new QLabel(QStringLiteral("&End lines with:"), panel_);
  lineLabel->setBuddy(lineEnds_);
  lineLabel->setGeometry(0, ScaleByUIFont(145), ScaleByUIFont(100), ScaleByUIFont(18));
  lineEnds_->setGeometry(ScaleByUIFont(100), ScaleByUIFont(142), ScaleByUIFont(140), row);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(width + 2 * margin,
               panel_->geometry().bottom() + margin + buttons.buttonHeight + buttons.bottomMargin);

  // Both lists have to be filled before a row is selected, as an empty list ignores the selection.
  FillEncodingList(*list_);
  FillLineEndBox(*lineEnds_);
  const bool asking = options.textEncoding < 0;
  // While asking, the list still has an encoding preselected for a user who switches to fixed_.
  // Too large a stored value is cut to the last row.
  list_->setCurrentRow(asking ? kEncodingUtf8Bom
                              : std::min(options.textEncoding, kEncodingCount - 1));
  lineEnds_->setCurrentIndex(std::clamp(options.textLineEnd, 0, 3));
  // Disabling panel_ disables the controls on it too.
  const auto follow = [this] { panel_->setEnabled(fixed_->isChecked()); };
  connect(ask_, &QRadioButton::toggled, this, follow);
  connect(fixed_, &QRadioButton::toggled, this, follow);
  (asking ? ask_ : fixed_)->setChecked(true);
  follow();
}

void TTxtSettingsForm::Store(TLoadSaveOptions& options) const {
  if (ask_->isChecked()) {
    // Returns with textLineEnd left at its old value.
    options.textEncoding = -1;
    return;
  }
  // Qt reports -1 when nothing is selected; raising it to 0 keeps a fixed choice from being stored
  // as asking.
  options.textEncoding = std::max(list_->currentRow(), 0);
  options.textLineEnd = std::max(lineEnds_->currentIndex(), 0);
}

bool ExecPlainTextSettingsDialog(TLoadSaveOptions& options) {
  TTxtSettingsForm form(options);
  if (form.exec() != kModalOK) return false;
  form.Store(options);
  return true;
}

}  // namespace qm
