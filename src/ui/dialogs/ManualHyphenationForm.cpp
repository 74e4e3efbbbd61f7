// The manual hyphenation dialog and its word box.
#include "ui/dialogs/ManualHyphenationForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "ui/dialogs/DlgButtons.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The word is drawn from this x on, the red line of a suggestion 1 pixel left of it.
constexpr int kTextLeft = 4;
constexpr int kLineInset = 3;

QFont WordFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(12);
  font.setBold(true);
  return font;
}

}  // namespace

THyphenationBox::THyphenationBox(const std::u16string& word, std::vector<std::int32_t> suggested,
                                 QWidget* parent)
    : QWidget(parent), word_(QString::fromStdU16String(word)), suggested_(std::move(suggested)) {
  setFont(WordFont());
  const QFontMetrics metrics(font());
  gaps_.push_back(0);
  for (const QChar c : word_) gaps_.push_back(gaps_.back() + metrics.horizontalAdvance(c) + 1);
  last_ = static_cast<std::int32_t>(word_.size()) - 1;
  setFixedSize(gaps_.back() + 8, metrics.height() + 8);
  for (const std::int32_t point : suggested_) {
    if (Allowed(point)) chosen_ = point;
  }
}

void THyphenationBox::Choose(std::int32_t point) {
  const std::int32_t chosen = point < 0 || last_ < first_ ? -1 : std::clamp(point, first_, last_);
  if (chosen == chosen_) return;
  chosen_ = chosen;
  update();
  if (onChange) onChange();
}

std::int32_t THyphenationBox::PointAt(int x) const {
  std::int32_t nearest = 0;
  for (std::int32_t gap = 1; gap + 1 < static_cast<std::int32_t>(gaps_.size()); ++gap) {
    if (std::abs(GapX(gap) + kTextLeft - x) < std::abs(GapX(nearest) + kTextLeft - x))
      nearest = gap;
  }
  return std::clamp(nearest, first_, std::max(first_, last_));
}

void THyphenationBox::mousePressEvent(QMouseEvent* event) {
  Choose(PointAt(static_cast<int>(event->position().x())));
}

void THyphenationBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = rect();
  painter.fillRect(box, QColor(192, 192, 192));
  painter.fillRect(QRect(QPoint(GapX(first_) + kLineInset, 0),
                         QPoint(GapX(std::max(first_, last_)) + kLineInset, box.bottom())),
                   Qt::white);
  painter.setPen(Qt::red);
  for (const std::int32_t point : suggested_) {
    if (point <= 0 || point >= static_cast<std::int32_t>(gaps_.size())) continue;
    const int x = GapX(point) + kLineInset;
    painter.drawLine(x, kLineInset, x, box.bottom() - kLineInset);
  }
  painter.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i < word_.size(); ++i) {
    painter.drawText(QRect(GapX(i) + kTextLeft, 0, GapX(i + 1) - GapX(i), box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, word_.mid(i, 1));
  }
  if (chosen_ < 0) return;
  const bool suggestion =
      std::find(suggested_.begin(), suggested_.end(), chosen_) != suggested_.end();
  const int x = GapX(chosen_) + kLineInset;
  painter.setPen(Qt::blue);
  for (int row = 0; row < 5; ++row) {
    const int half = 4 - row;
    painter.drawLine(x - half, row, x + half, row);
    painter.drawLine(x - half, box.bottom() - row, x + half, box.bottom() - row);
  }
  painter.setPen(suggestion ? Qt::red : Qt::blue);
  painter.drawLine(x, 7, x, box.bottom() - 7);
}

TManualHyphForm::TManualHyphForm(const std::u16string& word, const std::string& languageName,
                                 const std::vector<std::int32_t>& suggested, QWidget* parent)
    : TStdDlgForm(parent), box_(new THyphenationBox(word, suggested, this)) {
  setWindowTitle(
      QStringLiteral("Manual Hyphenation: %1").arg(QString::fromStdString(languageName)));
  const int margin = ScaleByUIFont(12);
  auto* prompt = new QLabel(QStringLiteral("Click where you want to insert a hyphen:"), this);
  prompt->move(margin, margin);
  prompt->adjustSize();
  int width = prompt->width();
  int y = prompt->geometry().bottom() + 10;
  box_->move(margin + std::max(0, (prompt->width() - box_->width()) / 2), y);
  width = std::max(width, box_->width());
  y = box_->geometry().bottom() + 10;
  if (!suggested.empty()) {
    auto* hint =
        new QLabel(QStringLiteral("The red lines show hyphenation suggested by Quilmere."), this);
    hint->move(margin, y);
    hint->adjustSize();
    width = std::max(width, hint->width());
    y = hint->geometry().bottom() + 10;
  }
  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetApply | TDlgButtons::kSetCancel;
  buttons.buttonWidth = 110;
  buttons.ScaleAndBuild();
  buttons.Button(TDlgButtonKind::kOK)->setText(QStringLiteral("&Hyphenate"));
  buttons.Button(TDlgButtonKind::kApply)->setText(QStringLiteral("Do&n't Hyphenate"));
  box_->onChange = [this] { ChoiceChanged(); };
  ChoiceChanged();
  setFixedSize(std::max(width + 2 * margin, 3 * ScaleByUIFont(120) + 2 * margin),
               y + 10 + buttons.buttonHeight + 2 * buttons.bottomMargin);
}

void TManualHyphForm::ChoiceChanged() {
  QPushButton* hyphenate = Buttons().Button(TDlgButtonKind::kOK);
  QPushButton* skip = Buttons().Button(TDlgButtonKind::kApply);
  const bool chosen = box_->Chosen() >= 0;
  hyphenate->setEnabled(chosen);
  hyphenate->setDefault(chosen);
  skip->setDefault(!chosen);
}

void TManualHyphForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (sender == Buttons().Button(TDlgButtonKind::kApply)) {
    skipped_ = true;
    SetModalResult(kModalOK);
  }
}

int TManualHyphForm::Answer() const {
  if (ModalResult() != kModalOK) return kCancel;
  return skipped_ ? kSkip : box_->Chosen();
}

int ExecManualHyphDialog(const std::u16string& word, const std::string& languageName,
                         const std::vector<std::int32_t>& suggested) {
  TManualHyphForm form(word, languageName, suggested, QApplication::activeWindow());
  form.exec();
  return form.Answer();
}

}  // namespace qm
