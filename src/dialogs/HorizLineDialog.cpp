/*
 * Edits the width, height, colour and alignment of a horizontal line. Changes in the controls go
 * into record_, and Fill writes record_ back to the controls, with filling_ keeping that from
 * counting as input. On OK, CheckInput validates the number boxes, and ExecHorizontalLineDialog
 * copies the record into the caller's properties. The option to skip the dialog and the stored
 * default bypass the record and go straight to the program's options, so Cancel does not undo
 * them.
 */
#include "dialogs/HorizLineDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>

#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/ParagraphControls.h"
#include "formats/PlaceholderPictures.h"
#include "program/OptionHooks.h"
#include "ui/commands/InsertCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kHorizLineHelpTopic = 19100;
// The percent entry is added to the unit box first; the entry after it stands for the user's
// length unit.
constexpr int kPercentEntry = 0;

// Indexed by the number of the measurement unit, so the order matters.
constexpr std::array<const char*, 5> kRuleUnitNames = {"Centimeters", "Inches", "Points", "Picas",
                                                       "Millimeters"};

const char kOmitDialogText[] =
    "From now on Quilmere will not display dialogs when creating horizontal lines. The current "
    "default formatting will automatically be used to create horizontal lines.\r\rTo re-enable "
    "the dialog displayed to create horizontal lines, double-click any horizontal line in a "
    "document, then uncheck the relevant option in the \"Horizontal Line\" dialog.";

}  // namespace

// The three alignment buttons start as null because their parent, the group box, is made only in
// the body.
THRForm::THRForm(const TShapeProps& props, std::int32_t availableWidth, QWidget* parent)
    : TStdDlgForm(parent),
      record_(props, availableWidth),
      width_(new TUpDownEdit(this)),
      widthUnit_(new QComboBox(this)),
      height_(new TUpDownEdit(this)),
      color_(new TColorPalComboBox(this)),
      left_(nullptr),
      center_(nullptr),
      right_(nullptr),
      omit_(new QCheckBox(this)),
      default_(new QPushButton(QStringLiteral("&Default..."), this)) {
  setWindowTitle(QStringLiteral("Horizontal Line"));
  SetHelpTopic(kHorizLineHelpTopic);
  width_->setObjectName(QStringLiteral("WEdt"));
  widthUnit_->setObjectName(QStringLiteral("WCmbBx"));
  height_->setObjectName(QStringLiteral("HEdt"));
  color_->setObjectName(QStringLiteral("ColorBox"));
  omit_->setObjectName(QStringLiteral("OmitBox"));
  default_->setObjectName(QStringLiteral("DefBtn"));

  const int margin = ScaleByUIFont(10);
  const int labelWidth = ScaleByUIFont(70);
  const int boxWidth = ScaleByUIFont(110);
  const int rowHeight = ScaleByUIFont(22);
  const int gap = ScaleByUIFont(8);
  const int clientWidth = ScaleByUIFont(400);
  // The number boxes' arrows stand to their right.
  const int arrows = ScaleByUIFont(22);
  int y = margin;
  const int secondLabelWidth = ScaleByUIFont(76);
  // Captures y by reference, so a caption lands in the row being laid out at the time of the call.
  // Its width depends on whether x is the first column.
  const auto label = [&](const char* text, QWidget* buddy, int x) {
    auto* caption = new QLabel(QString::fromUtf8(text), this);
    caption->setBuddy(buddy);
    caption->setGeometry(x, y, x == margin ? labelWidth : secondLabelWidth, rowHeight);
  };
  label("&Width:", width_, margin);
  width_->setGeometry(margin + labelWidth, y, boxWidth, rowHeight);
  // In unscaled units the second column starts at 10 + 70 + 110 + 22 + 8 = 220, which leaves 400 -
  // 220 - 76 = 104 for its fields.
  const int secondColumn = margin + labelWidth + boxWidth + arrows + gap;
  label("&Measure in:", widthUnit_, secondColumn);
  widthUnit_->setGeometry(secondColumn + secondLabelWidth, y,
                          clientWidth - secondColumn - secondLabelWidth, rowHeight);
  y += rowHeight + gap;
  label("&Height:", height_, margin);
  height_->setGeometry(margin + labelWidth, y, boxWidth, rowHeight);
  label("C&olor:", color_, secondColumn);
  color_->setGeometry(secondColumn + secondLabelWidth, y,
                      clientWidth - secondColumn - secondLabelWidth, rowHeight);
  y += rowHeight + gap;

  auto* alignment = new QGroupBox(QStringLiteral("Alignment:"), this);
  alignment->setGeometry(margin, y, clientWidth - margin, rowHeight * 2 + gap);
  // Unscaled this is (400 - 10 - 16) / 3 = 124, so the buttons start at 8, 132 and 256 and end at
  // 380, inside the box of 390.
  const int third = (clientWidth - margin - 2 * gap) / 3;
  const std::array<const char*, 3> alignNames = {"&left", "&center", "&right"};
  const std::array<const char*, 3> alignObjects = {"LBtn", "CBtn", "RBtn"};
  std::array<QRadioButton*, 3> buttons{};
  // The loop index is also the alignment stored in the record: 0 left, 1 centre, 2 right. Fill
  // relies on the same numbers.
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    buttons[k] = new QRadioButton(QString::fromUtf8(alignNames[k]), alignment);
    buttons[k]->setObjectName(QString::fromUtf8(alignObjects[k]));
    buttons[k]->setGeometry(gap + static_cast<int>(k) * third, rowHeight, third, rowHeight);
    const auto value = static_cast<std::int32_t>(k);
    connect(buttons[k], &QRadioButton::clicked, this, [this, value] {
      record_.SetAlignment(value);
    });
  }
  left_ = buttons[0];
  center_ = buttons[1];
  right_ = buttons[2];
  y += alignment->height() + gap;

  omit_->setText(QStringLiteral("Do&n't display this dialog to create horizontal lines.\n"
                                "Automatically use the default formatting."));
  omit_->setGeometry(margin, y, clientWidth - margin, rowHeight * 2);
  y += rowHeight * 2 + gap;
  const TDlgButtons& dialogButtons = Buttons();
  default_->setGeometry(margin, y, ScaleByUIFont(90), dialogButtons.buttonHeight);
  y += dialogButtons.buttonHeight + gap;
  setFixedSize(clientWidth + margin,
               y + dialogButtons.buttonHeight + dialogButtons.bottomMargin + margin);

  widthUnit_->addItem(QStringLiteral("Percent"));
  // Limited to the five names, so that an unexpected setting cannot index past the table.
  const int unit = std::clamp(TOptionsSnapEnvironment().MeasurementUnit(), 0, 4);
  widthUnit_->addItem(QString::fromUtf8(kRuleUnitNames[static_cast<std::size_t>(unit)]));
  height_->SetSepDigits(2);
  height_->SetTailString(" pt");
  // The box counts hundredths of a point: at least 0.10 pt, in steps of 1 pt. The upper limit is
  // converted from twips, each of which is 5 hundredths.
  height_->minimum = 10;
  height_->maximum = kMaxRuleLength * 5;
  height_->increment = 100;
  color_->Pal().showSpecial1 = false;

  // In percent mode the box counts hundredths and the record tenths of a percent: 50.00 % is 5000
  // here and 500 there, and a last digit is cut off. Invalid input leaves the record at its last
  // valid width.
  width_->onValChange = [this] {
    if (filling_ || !width_->IsValid()) return;
    record_.SetWidth(record_.PercentMode() ? width_->Value() / 10 : width_->GetMeasure());
  };
  // For example 0.78 pt is 78, and (78 + 2) / 5 gives 16 twips, while 77 gives 15.
  height_->onValChange = [this] {
    // Hundredths of a point to twips, rounded.
    if (!filling_ && height_->IsValid()) record_.SetHeight((height_->Value() + 2) / 5);
  };
  // activated is sent only for the user's choice, so Fill can set the index without converting the
  // width. The record switches first, then Fill gives the width box its new limits, unit and
  // value.
  connect(widthUnit_, &QComboBox::activated, this, [this](int index) {
    if (index == kPercentEntry) {
      record_.SwitchToPercent();
    } else {
      record_.SwitchToLength();
    }
    Fill(widthUnit_);
  });
  color_->onChange = [this](TColorPalComboBox& box) {
    if (!filling_) record_.SetColor(static_cast<std::int32_t>(box.Value()));
  };
  // Takes effect at once, without waiting for OK. As clicked is not sent by setChecked, the
  // message appears only when the user ticks the box.
  connect(omit_, &QCheckBox::clicked, this, [this](bool checked) {
    InsertOptions().horizontalLineWithoutDialog = checked;
    if (checked) UserInterface().MessageBox(kOmitDialogText, TMsgKind::kInformation, kBtnOK);
  });
  connect(default_, &QPushButton::clicked, this, [this] { StoreAsDefault(); });
  Fill();
  width_->setFocus();
}

// The control passed as editing is left as it is where a check below names it, so that its content
// does not change under the user's hands; null fills them all.
void THRForm::Fill(const QWidget* editing) {
  filling_ = true;
  if (editing != width_) {
    if (record_.PercentMode()) {
      // Limits of 1.00 % to 100.00 % in hundredths. A record width of 500 tenths becomes 5000 and
      // is shown as 50.00 %.
      width_->minimum = 100;
      width_->maximum = 10000;
      width_->increment = 100;
      width_->SetSepDigits(2);
      width_->SetTailString(" %");
      width_->SetValue(record_.Width() * 10);
    } else {
      width_->SetSepDigits(2);
      width_->ShowMeasureUnit();
      width_->minimum = UserUnitsOf(kMinRuleWidth);
      // If the available width is below the smallest rule width, the minimum serves as maximum
      // too, so the range is not turned round.
      width_->maximum = std::max(width_->minimum, UserUnitsOf(record_.AvailableWidth()));
      width_->increment = 10;
      width_->SetMeasure(record_.Width());
    }
  }
  if (editing != widthUnit_) widthUnit_->setCurrentIndex(record_.PercentMode() ? 0 : 1);
  // Twips to hundredths of a point: 30 twips become 150, shown as 1.50 pt.
  if (editing != height_) height_->SetValue(record_.Height() * 5);
  color_->SetValue(static_cast<TColor>(record_.Color()));
  const std::int32_t alignment = record_.Alignment();
  left_->setChecked(alignment == 0);
  center_->setChecked(alignment == 1);
  right_->setChecked(alignment == 2);
  omit_->setChecked(InsertOptions().horizontalLineWithoutDialog);
  filling_ = false;
}

// Stops at the first invalid box, so the height is checked only once the width is valid.
bool THRForm::ValidateBoxes() { return width_->Validate() && height_->Validate(); }

void THRForm::StoreAsDefault() {
  // The record keeps the last valid values, so without this check the stored default could differ
  // from what the boxes show.
  if (!ValidateBoxes()) return;
  const TMsgResult answer =
      UserInterface().MessageBox("Do you want the current horizontal line formatting to become "
                                 "default?",
                                 TMsgKind::kConfirmation, kBtnYes | kBtnNo);
  if (answer != kResultYes) return;
  GetConfigMan().Options().general.horizontalLineProperties =
      HorizLineDefaultsText(record_.Props());
}

void THRForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class has set the result by now. Taking an OK back keeps the dialog open until both
  // boxes are valid.
  if (ModalResult() == kModalOK && !ValidateBoxes()) SetModalResult(kModalNone);
}

bool ExecHorizontalLineDialog(TShapeProps& props, std::int32_t availableWidth) {
  THRForm form(props, availableWidth);
  // Any other result leaves the caller's properties untouched.
  if (form.exec() != kModalOK) return false;
  props = form.Record().Props();
  // Works on the properties just copied, so it has to follow the assignment.
  InitHorizRuleProps(props);
  return true;
}

void InstallHorizontalLineDialog() {
  // Changes one entry of the present set and puts it back, so the other object dialogs remain.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.horizontalLine = [](TDoc&, TShapeProps& line, std::int32_t availableWidth) {
    return ExecHorizontalLineDialog(line, availableWidth);
  };
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
