/*
 * Runs the paragraph borders dialog from reading the current format to applying the result.
 * VisitBordersAndShading takes the border set index and shading from the format brush or the
 * selection, and ExecBorderDialog turns them into a TBorderRecord that the form and its preview
 * both edit. Shading stays outside the record, in its own box and the preview. On OK the set is
 * interned to an index, and the result goes to the brush or to the paragraphs as a formatting
 * command.
 */
#include "dialogs/BordersDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

#include "core/AttrAccess.h"
#include "core/Colors.h"
#include "core/Formats.h"
#include "dialogs/BorderWidthPainter.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FormattingDialogs.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kBordersHelpTopic = 226100;
constexpr std::int32_t kCmdBordersAndShading = 9285;
// The paragraphs sit this far inside the preview.
constexpr int kPreviewMargin = 25;
constexpr QRgb kEmptyBorderGuide = 0xC0C0C0;

// Expects a real colour: callers replace or skip kAutoColor before coming here.
QColor BordersQColor(std::int32_t color) {
  const auto value = static_cast<TColor>(color);
  return QColor(static_cast<int>(RedOf(value)), static_cast<int>(GreenOf(value)),
                static_cast<int>(BlueOf(value)));
}

QColor PaletteQColor(int slot) {
  return BordersQColor(static_cast<std::int32_t>(ColorManager().DrawingPalette().Color(slot)));
}

// One border as a line along the cell edge from `from` to `to`; none and
// undefined borders leave a faint guide where a click puts one.
void DrawPreviewBorder(QPainter& painter, const TBorder& border, QPoint from, QPoint to) {
  if (border.style == kNoBorder || border.style == kUndefinedBorder) {
    painter.setPen(QPen(QColor::fromRgb(kEmptyBorderGuide), 1, Qt::DotLine));
    painter.drawLine(from, to);
    return;
  }
  const QColor color =
      border.color == kAutoColor ? PaletteQColor(kColorAutoText) : BordersQColor(border.color);
  // The thickness comes from the same function as the bars in the width list, so the two agree.
  // The flat cap keeps a thick line from running on past the corner.
  painter.setPen(QPen(color, BorderWidthPixels(border.width), Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(from, to);
}

}  // namespace

// ---- TBorderPreview ----

TBorderPreview::TBorderPreview(TBorderRecord& record, QWidget* parent)
    : TBorderSample(parent, false), record_(record) {}

std::vector<TZone> TBorderPreview::HotZones() const {
  // These corners must be the same as those in PaintContent, or the pointer would hit beside the
  // drawn lines. The extra 1 is there because the corners are inclusive: a width of 210 gives x1 =
  // 210 - 25 - 1 = 184.
  const auto zones = BorderHotZones(kPreviewMargin, kPreviewMargin, width() - kPreviewMargin - 1,
                                    height() - kPreviewMargin - 1);
  return {zones.begin(), zones.end()};
}

// Layers go from back to front: page, shading, text, then borders, so that neither the shading nor
// the text covers a line.
void TBorderPreview::PaintContent(QPainter& painter) {
  painter.fillRect(rect(), PaletteQColor(kColorPageBackground));
  const int x0 = kPreviewMargin;
  const int y0 = kPreviewMargin;
  const int x1 = width() - kPreviewMargin - 1;
  const int y1 = height() - kPreviewMargin - 1;
  const int middle = (y0 + y1) / 2;
  // Automatic and undefined shading both leave the page background showing.
  if (shading != kAutoColor && shading != kUndefined)
    painter.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), BordersQColor(shading));
  painter.setPen(PaletteQColor(kColorAutoText));
  const QString text = QStringLiteral("    \u00b6");
  painter.drawText(QRect(QPoint(x0 + 4, y0 + 2), QPoint(x1, middle)), Qt::AlignLeft | Qt::AlignTop,
                   text);
  painter.drawText(QRect(QPoint(x0 + 4, middle + 2), QPoint(x1, y1)), Qt::AlignLeft | Qt::AlignTop,
                   text);
  const auto& borders = record_.set.borders;
  DrawPreviewBorder(painter, borders[kBorderLeft], {x0, y0}, {x0, y1});
  DrawPreviewBorder(painter, borders[kBorderTop], {x0, y0}, {x1, y0});
  DrawPreviewBorder(painter, borders[kBorderRight], {x1, y0}, {x1, y1});
  DrawPreviewBorder(painter, borders[kBorderBottom], {x0, y1}, {x1, y1});
  DrawPreviewBorder(painter, borders[kBorderInside], {x0, middle}, {x1, middle});
}

std::string TBorderPreview::Hint(int side) const { return record_.HintText(side); }

// The zone index serves as the side unchanged, because BorderHotZones lists its zones in side
// order.
bool TBorderPreview::Click(int side, std::int64_t heldMs) { return record_.Click(side, heldMs); }

// ---- TBorderForm ----

TBorderForm::TBorderForm(TBorderRecord& record, std::int32_t shading, QWidget* parent)
    : TStdDlgForm(parent),
      record_(record),
      widthBox_(new QComboBox(this)),
      colorBox_(new TColorPalComboBox(this)),
      preview_(new TBorderPreview(record, this)),
      spacingButton_(new QPushButton(QStringLiteral("Border &Spacing..."), this)),
      shadingBox_(new TColorPalComboBox(this)) {
  setWindowTitle(QStringLiteral("Paragraph Borders & Shading"));
  SetHelpTopic(kBordersHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int boxWidth = ScaleByUIFont(210);
  const int boxHeight = ScaleByUIFont(22);
  const int gap = ScaleByUIFont(4);
  int y = margin;
  // Puts a caption at the current y and moves y just below it, so each call must come right before
  // its control is placed. The buddy receives the focus when the caption's mnemonic is pressed.
  const auto label = [&](const QString& text, QWidget* buddy) {
    auto* caption = new QLabel(text, this);
    caption->setBuddy(buddy);
    caption->move(margin, y);
    caption->adjustSize();
    y = caption->geometry().bottom() + gap;
  };
  label(QStringLiteral("Border &width to apply:"), widthBox_);
  // Adding the first entry selects index 0. The change handler is connected only further down, as
  // it would otherwise write 5 twips into the record here.
  FillBorderWidthBox(*widthBox_);
  widthBox_->setGeometry(margin, y, boxWidth, boxHeight);
  y = widthBox_->geometry().bottom() + 2 * gap;
  label(QStringLiteral("Border &color to apply:"), colorBox_);
  TColorPal& borderPal = colorBox_->Pal();
  borderPal.specialValues[0] = kPalAutomaticColor;
  borderPal.specialSwatches[0] = ColorManager().DrawingPalette().Color(kColorAutoText);
  borderPal.specialCaptions[0] = "Auto";
  colorBox_->setGeometry(margin, y, boxWidth, boxHeight);
  y = colorBox_->geometry().bottom() + 2 * gap;
  label(QStringLiteral("Click below to apply borders:"), preview_);
  preview_->setGeometry(margin, y, boxWidth, ScaleByUIFont(150));
  preview_->shading = shading;
  y = preview_->geometry().bottom() + gap;
  presets_ = MakeBorderPresetButtons(*this, margin, boxWidth, y, [this](int preset) {
    // The button index is cast straight to the enum, so the button row and TBorderPreset must keep
    // the same order.
    record_.ApplyPreset(static_cast<TBorderPreset>(preset));
    Changed();
  });
  // The 25 repeats the button side used in MakeBorderPresetButtons; if one changes, the other must
  // follow or the controls below will overlap or drift.
  y += ScaleByUIFont(25) + 2 * gap;
  spacingButton_->setGeometry(margin, y, boxWidth, ScaleByUIFont(24));
  y = spacingButton_->geometry().bottom() + 2 * gap;
  label(QStringLiteral("Sha&ding:"), shadingBox_);
  TColorPal& shadingPal = shadingBox_->Pal();
  shadingPal.specialValues[0] = kPalAutomaticColor;
  shadingPal.specialSwatches[0] = ColorManager().DrawingPalette().Color(kColorPageBackground);
  shadingPal.specialCaptions[0] = "(None)";
  shadingBox_->setGeometry(margin, y, boxWidth, boxHeight);
  y = shadingBox_->geometry().bottom();
  const TDlgButtons& buttons = Buttons();
  setFixedSize(margin + boxWidth + margin,
               y + margin + buttons.buttonHeight + buttons.bottomMargin + gap);

  // The boxes get their opening values before any handler is attached, so showing them does not
  // count as a user change.
  ShowChosenWidthAndColor();
  shadingBox_->SetValue(static_cast<TColor>(shading));
  connect(widthBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The box reports -1 when it has no current entry, which is not a valid table index.
    if (index >= 0) record_.width = kOfferedBorderWidths[static_cast<std::size_t>(index)].twips;
  });
  // A new colour affects only later clicks, so the preview needs no repaint.
  colorBox_->onChange = [this](TColorPalComboBox& box) {
    record_.color = static_cast<std::int32_t>(box.Value());
  };
  shadingBox_->onChange = [this](TColorPalComboBox& box) {
    preview_->shading = static_cast<std::int32_t>(box.Value());
    Changed();
  };
  preview_->onChanged = [this] { Changed(); };
  // A long press has changed the record's width and colour, so the boxes have to catch up. The
  // width box's handler then writes the same width back.
  preview_->onPicked = [this] { ShowChosenWidthAndColor(); };
  widthBox_->setFocus();
  connect(spacingButton_, &QPushButton::clicked, this, [this] { EditSpacing(); });
  // Gives the spacing button its first enabled state, which depends on the borders the dialog
  // opens with.
  Changed();
}

void TBorderForm::ShowChosenWidthAndColor() {
  // A width outside the offered list leaves the box on its present entry.
  if (const auto index = OfferedBorderWidthIndex(record_.width))
    widthBox_->setCurrentIndex(*index);
  colorBox_->SetValue(static_cast<TColor>(record_.color));
}

// Whatever alters the borders has to end here, because the spacing button depends on them as much
// as the preview does.
void TBorderForm::Changed() {
  spacingButton_->setEnabled(record_.SpacingEnabled());
  preview_->update();
}

void TBorderForm::EditSpacing() {
  // The spacing dialog works on a copy, so cancelling it leaves the record untouched.
  std::array<std::int32_t, 4> spacings = record_.Spacings();
  if (!ExecBorderSpacingDialog(spacings)) return;
  record_.SetSpacings(spacings);
  Changed();
}

std::int32_t TBorderForm::Shading() const {
  return static_cast<std::int32_t>(shadingBox_->Value());
}

// ---- TBorderSpaceForm ----

TBorderSpaceForm::TBorderSpaceForm(const std::array<std::int32_t, 4>& spacings, QWidget* parent)
    : TStdDlgForm(parent) {
  setWindowTitle(QStringLiteral("Border Spacing"));
  const int margin = ScaleByUIFont(10);
  const int labelWidth = ScaleByUIFont(60);
  const int boxWidth = ScaleByUIFont(80);
  const int rowHeight = ScaleByUIFont(22);
  auto* caption = new QLabel(QStringLiteral("Distance from text:"), this);
  caption->move(margin, margin);
  caption->adjustSize();
  int y = caption->geometry().bottom() + ScaleByUIFont(6);
  const char* labels[] = {"&Left:", "&Top:", "&Right:", "&Bottom:"};
  // Boxes, labels and spacings share one order: left, top, right, bottom.
  for (std::size_t k = 0; k < boxes_.size(); ++k) {
    auto* box = new TUpDownEdit(this);
    box->minimum = 0;
    box->maximum = 3100;
    box->increment = 100;
    box->SetSepDigits(2);
    box->SetTailString(" pt");
    // Spacings are twips and the box counts hundredths of a point, so one twip is 5 units: 20
    // twips become 100, shown as 1.00 pt. The maximum of 3100 is 31 pt, or 620 twips.
    box->SetValue(spacings[k] * 5);
    auto* label = new QLabel(QString::fromUtf8(labels[k]), this);
    label->setBuddy(box);
    label->setGeometry(margin + ScaleByUIFont(10), y, labelWidth, rowHeight);
    box->setGeometry(margin + ScaleByUIFont(10) + labelWidth, y, boxWidth, rowHeight);
    y += rowHeight + ScaleByUIFont(6);
    boxes_[k] = box;
  }
  boxes_[0]->setFocus();
  const TDlgButtons& buttons = Buttons();
  // The wider of the input row and the two dialog buttons decides the width, so neither is cut
  // off.
  setFixedSize(std::max(margin * 3 + labelWidth + boxWidth + ScaleByUIFont(20),
                        2 * buttons.buttonWidth + buttons.spacing + 2 * buttons.rightMargin),
               y + buttons.buttonHeight + buttons.bottomMargin + margin);
}

std::array<std::int32_t, 4> TBorderSpaceForm::Spacings() const {
  std::array<std::int32_t, 4> spacings{};
  // Adding 2 rounds to the nearest twip instead of down: 103 gives 105 / 5 = 21, while 102 gives
  // 104 / 5 = 20.
  for (std::size_t k = 0; k < boxes_.size(); ++k) spacings[k] = (boxes_[k]->Value() + 2) / 5;
  return spacings;
}

void TBorderSpaceForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  // The base class settles the modal result first. Anything but OK skips the checks, so the dialog
  // can be cancelled with bad input in a box.
  if (ModalResult() != kModalOK) return;
  for (TUpDownEdit* box : boxes_) {
    if (!box->Validate()) {
      // Withdrawing the result keeps the dialog open; the first box that fails ends the check.
      SetModalResult(kModalNone);
      return;
    }
  }
}

// ---- Entry routines ----

bool ExecBorderDialog(std::int32_t& index, std::int32_t& shading, std::uint8_t flags) {
  // Bit 0 of the flags only alters the hint for undefined borders: "No border specified" instead
  // of "Mix of different border types".
  TBorderRecord record(index, (flags & 1) != 0);
  // This must come before the form is built, because its constructor shows the record's width and
  // colour.
  record.PickFromLeftBorder();
  TBorderForm form(record, shading);
  if (form.exec() != kModalOK) return false;
  const bool bordersDefined = record.set.borders[kBorderLeft].style != kUndefinedBorder;
  const std::int32_t chosenShading = form.Shading();
  // With borders and shading both still undefined there is nothing to apply, so OK counts as a
  // cancel.
  if (!bordersDefined && chosenShading == kUndefined) return false;
  // While the borders are undefined the caller's index stays as it was, and a change of shading
  // alone still goes through.
  if (bordersDefined) index = InternBorderSet(record.set);
  shading = chosenShading;
  return true;
}

bool ExecBorderSpacingDialog(std::array<std::int32_t, 4>& spacings) {
  TBorderSpaceForm form(spacings);
  // The caller's array is written only after OK.
  if (form.exec() != kModalOK) return false;
  spacings = form.Spacings();
  return true;
}

void VisitBordersAndShading(TDoc& doc, const TBorderDialogRun& dialog) {
  const bool brush = IsFormatBrushCommand(kCmdBordersAndShading);
  const TParFormat current = brush ? FormatBrush().parFormat : ViewOf(doc).CurrentParFormat;
  std::int32_t index = GetAttr(current, kParBorderSet);
  std::int32_t shading = GetAttr(current, kParShading);
  if (!dialog(index, shading, brush ? 1 : 0)) return;
  // The brush keeps a complete format, so its change starts from the current one. For paragraphs
  // it starts all undefined, so that only the border set and shading are put into it.
  TParFormat change = brush ? current : AllUndefinedParFormat();
  SetAttr(change, kParBorderSet, index);
  SetAttr(change, kParShading, shading);
  if (brush) {
    FormatBrush().parFormat = change;
    RefreshFormatBrushStyle();
    // The brush path ends here, so no paragraph of the document is touched.
    return;
  }
  RemoveEqualParAttrs(change, current);
  // Held in a variable so that the fragment lives until the command has returned.
  const TPooledFragment paragraphs = SelectionOrCaretPar(doc);
  PerformCommand(doc, dcFormatPars, paragraphs.get(), 0, PointerArg(&change));
}

void InstallBordersDialogs() {
  // Starts from the dialogs already installed and replaces one entry, so the others survive the
  // call below.
  TParagraphDialogs dialogs = ParagraphDialogs();
  dialogs.bordersAndShading = [](TDoc& doc) { VisitBordersAndShading(doc, ExecBorderDialog); };
  SetParagraphDialogs(std::move(dialogs));
}

}  // namespace qm
