/*
 * Builds and runs a modal form for editing a drop cap: three painted pictures for the position,
 * two number boxes and a font list. The form works on its own copy of the choice, which the
 * constructor lays out controls for and Fill shows. Clicks on a picture go through ChoosePosition,
 * which updates that copy and enables or disables the boxes. On OK, CheckInput validates the
 * boxes, and Choice then reads them back, so the caller's value changes only after an accepted
 * dialog.
 */
#include "dialogs/DropCapDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/FontManager.h"
#include "core/FormatTypes.h"
#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

constexpr std::uint32_t kDropCapHelpTopic = 219500;
// 31680, which still fits the signed 16-bit field that the distance is cast to.
constexpr std::int32_t kMaxDropCapDistance = 22 * 1440;
// The alpha byte is zero, but QColor::fromRgb ignores it and paints the grey opaque.
constexpr QRgb kDropCapTextLine = 0xE0E0E0;

QString DropCapQString(std::u16string_view text) {
  // The length is passed because a string view need not end in a null character.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// ---- TDropCapPositionBox ----

TDropCapPositionBox::TDropCapPositionBox(std::int8_t position, QWidget* parent)
    : QWidget(parent), position_(position) {}

// Five grey text lines, the first three (dropped) or all (in the margin)
// after a bold "A" at the top left.
void TDropCapPositionBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = rect();
  painter.fillRect(box, Qt::white);
  const int lineHeight = std::max(1, box.height() / 11);
  QFont letterFont(QStringLiteral("Times New Roman"));
  letterFont.setBold(true);
  letterFont.setPixelSize(std::max(1, position_ == 0 ? box.height() / 6 : box.height() * 11 / 18));
  const QFontMetrics metrics(letterFont);
  const int letterRight = lineHeight + metrics.horizontalAdvance(QLatin1Char('A'));
  const int textLeft = lineHeight;
  const int textRight = box.width() - lineHeight;
  for (int line = 0; line < 5; ++line) {
    // Lines and the gaps between them are equally high. A box 75 pixels high gives lines of 6
    // pixels at y = 6, 18, 30, 42 and 54.
    const int y = lineHeight + 2 * line * lineHeight;
    const bool afterLetter = (position_ == 1 && line < 3) || position_ == 2;
    const int left = afterLetter ? letterRight + lineHeight : textLeft;
    painter.fillRect(QRect(left, y, std::max(0, textRight - left), lineHeight),
                     QColor::fromRgb(kDropCapTextLine));
  }
  painter.setFont(letterFont);
  painter.setPen(Qt::black);
  const int letterLeft = position_ == 2 ? 1 : lineHeight;
  painter.drawText(QRect(letterLeft, 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("A"));
  if (chosen) {
    painter.setPen(QPen(Qt::blue, 2));
    // The two-pixel pen is centred on its path, so the rectangle is inset to keep the frame from
    // being clipped at the widget's edge.
    painter.drawRect(box.adjusted(1, 1, -1, -1));
  } else {
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
}

// Qt delivers a normal press before the double-click event, so a double-click runs onClick first
// and onDoubleClick after it.
void TDropCapPositionBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onClick) onClick();
}

void TDropCapPositionBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

// ---- TDropCapForm ----

TDropCapForm::TDropCapForm(const TDropCapChoice& choice, QWidget* parent)
    : TStdDlgForm(parent),
      choice_(choice),
      lines_(new TUpDownEdit(this)),
      distance_(new TUpDownEdit(this)),
      font_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Drop Cap"));
  SetHelpTopic(kDropCapHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int clientWidth = ScaleByUIFont(300);
  const int boxSide = clientWidth / 4;
  // Three boxes of a quarter width leave a quarter to share among four gaps. With a client width
  // of 300, boxes are 75 wide and gaps 18, so the boxes start at x = 28, 121 and 214.
  const int gap = (clientWidth - 3 * boxSide) / 4;
  const char* captions[] = {"&None", "&Dropped", "In &margin"};
  int bottom = 0;
  for (std::size_t k = 0; k < positions_.size(); ++k) {
    auto* box = new TDropCapPositionBox(static_cast<std::int8_t>(k), this);
    const int x = margin + gap + static_cast<int>(k) * (boxSide + gap);
    box->setGeometry(x, margin, boxSide, boxSide);
    auto* caption = new QLabel(QString::fromUtf8(captions[k]), this);
    caption->setBuddy(box);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setGeometry(x - gap / 2, box->geometry().bottom() + ScaleByUIFont(4), boxSide + gap,
                         ScaleByUIFont(18));
    bottom = caption->geometry().bottom();
    box->setFocusPolicy(Qt::StrongFocus);
    // Copied for the lambdas to capture by value, since they outlive the loop.
    const auto position = static_cast<std::int8_t>(k);
    box->onClick = [this, position] { ChoosePosition(position); };
    box->onDoubleClick = [this, position] {
      // The position is stored before the input check runs, so an accepted double-click returns
      // the picture that was clicked.
      ChoosePosition(position);
      RunCheckInput(positions_[static_cast<std::size_t>(position)]);
    };
    positions_[k] = box;
  }
  const int labelWidth = ScaleByUIFont(130);
  const int rowHeight = ScaleByUIFont(22);
  int y = bottom + ScaleByUIFont(14);
  // Places a label and its control at y, then moves y down. The order of the calls is therefore
  // the order on screen, and the final y sets the form's height.
  const auto row = [&](const char* text, QWidget* control, int width) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setBuddy(control);
    label->setGeometry(margin, y, labelWidth, rowHeight);
    control->setGeometry(margin + labelWidth, y, width, rowHeight);
    y += rowHeight + ScaleByUIFont(8);
  };
  lines_->minimum = 1;
  lines_->maximum = 10;
  lines_->increment = 1;
  lines_->SetSepDigits(0);
  row("&Lines to drop:", lines_, ScaleByUIFont(70));
  distance_->ShowMeasureUnit();
  distance_->minimum = 0;
  // The limit must be in the box's displayed unit. A very wide limit is set first so that the
  // largest distance can be entered, then the value the box shows for it becomes the real maximum.
  // Fill replaces this temporary value later.
  distance_->maximum = 1 << 30;
  distance_->SetMeasure(kMaxDropCapDistance);
  distance_->maximum = distance_->Value();
  row("Dis&tance from text:", distance_, ScaleByUIFont(90));
  font_->addItem(QStringLiteral("(current font)"));
  for (const TRegFont* font : FontManager().GetFontNames())
    font_->addItem(DropCapQString(font->name));
  row("&Font:", font_, clientWidth - labelWidth);
  const TDlgButtons& buttons = Buttons();
  setFixedSize(2 * margin + clientWidth, y + buttons.buttonHeight + buttons.bottomMargin + margin);

  // The handlers are attached after the limits are set up, so the temporary distance above never
  // reaches choice_.
  lines_->onValChange = [this] {
    if (lines_->IsValid()) choice_.settings.lines = static_cast<std::int8_t>(lines_->Value());
  };
  distance_->onValChange = [this] {
    if (distance_->IsValid())
      choice_.settings.distance = static_cast<std::int16_t>(distance_->GetMeasure());
  };
  Fill();
  lines_->setFocus();
}

// Shows choice_ in the controls. A position that matches no picture leaves all three unframed but
// the boxes enabled, as only position 0 disables them.
void TDropCapForm::Fill() {
  const TDropCap& settings = choice_.settings;
  for (TDropCapPositionBox* box : positions_) {
    box->chosen = box->Position() == settings.position;
    box->update();
  }
  // An undefined value has no number to show, so the box is put in its auto state instead.
  if (settings.lines == kUndefined8) {
    lines_->SetAuto(true);
  } else {
    lines_->SetValue(settings.lines);
  }
  if (settings.distance == kUndefined16) {
    distance_->SetAuto(true);
  } else {
    distance_->SetMeasure(settings.distance);
  }
  const int found =
      choice_.fontName.empty() ? -1 : font_->findText(DropCapQString(choice_.fontName));
  // Entry 0 is the "(current font)" text and not a font name, so only later entries count as a
  // match. An empty name leaves nothing selected.
  font_->setCurrentIndex(found > 0 ? found : -1);
  const bool valued = settings.position != 0;
  lines_->setEnabled(valued);
  distance_->setEnabled(valued);
  font_->setEnabled(valued);
}

// Disabling the boxes for position 0 leaves their contents alone, so going back to another
// position brings the same values into use.
void TDropCapForm::ChoosePosition(std::int8_t position) {
  choice_.settings.position = position;
  for (TDropCapPositionBox* box : positions_) {
    box->chosen = box->Position() == position;
    box->update();
  }
  const bool valued = position != 0;
  lines_->setEnabled(valued);
  distance_->setEnabled(valued);
  font_->setEnabled(valued);
}

// The base class settles the modal result first, and the boxes are checked only if that is OK. The
// first box that fails withdraws the OK and ends the check.
void TDropCapForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  for (TUpDownEdit* box : {lines_, distance_}) {
    // An empty box keeps what differs between the drop caps.
    if (box->text().trimmed().isEmpty()) continue;
    if (!box->Validate()) {
      SetModalResult(kModalNone);
      return;
    }
  }
}

// Starts from choice_, which supplies the position, and takes lines, distance and font from the
// controls. Empty number boxes become the undefined values, the reverse of what Fill does.
TDropCapChoice TDropCapForm::Choice() const {
  TDropCapChoice choice = choice_;
  if (lines_->text().trimmed().isEmpty()) {
    choice.settings.lines = kUndefined8;
  } else {
    choice.settings.lines = static_cast<std::int8_t>(lines_->Value());
  }
  if (distance_->text().trimmed().isEmpty()) {
    choice.settings.distance = kUndefined16;
  } else {
    choice.settings.distance = static_cast<std::int16_t>(distance_->GetMeasure());
  }
  const int index = font_->currentIndex();
  // Both no selection (-1) and "(current font)" (0) give an empty name, so that caption is never
  // returned as a font.
  choice.fontName = index > 0 ? font_->itemText(index).toStdU16String() : std::u16string();
  return choice;
}

bool ExecDropCapDialog(TDropCapChoice& choice) {
  TDropCapForm form(choice);
  if (form.exec() != kModalOK) return false;
  choice = form.Choice();
  return true;
}

void InstallDropCapDialog() {
  // The whole set is read, one entry replaced and the set stored again, which keeps the other
  // dialogs already installed.
  TObjectDialogs dialogs = ObjectDialogs();
  dialogs.dropCap = [](TDoc&, TDropCapChoice& choice) { return ExecDropCapDialog(choice); };
  SetObjectDialogs(std::move(dialogs));
}

}  // namespace qm
