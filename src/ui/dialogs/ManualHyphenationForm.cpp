// The manual hyphenation dialog and its word box.
#include "ui/dialogs/ManualHyphenationForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <optional>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/ProgramState.h"
#include "layout/Hyphenation.h"
#include "ui/dialogs/DlgButtons.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

// The word is drawn from this x on, the red line of a suggestion 1 pixel left of it.
constexpr int kTextLeft = 4;
// Also the distance by which the red line of a suggestion stops short of the box's top and bottom
// edges.
constexpr int kLineInset = 3;

QFont WordFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(12);
  font.setBold(true);
  return font;
}

// The hook to the custom word list, and where the dialog stood when it was
// last closed (its left and bottom edges) for the rest of the run.
struct TManualHyphState {
  TCustomizeHyphenation customize;
  // Empty until a dialog has closed once; Place() then goes by the main window instead.
  std::optional<QPoint> lastLeftBottom;
};

TManualHyphState& ManualHyphState() { return ProgramState().Part<TManualHyphState>(); }

// The window that holds `widget` wins, shown or not; otherwise the first visible main window is
// taken. Null when there is none, which Place() has to allow for.
QMainWindow* MainWindowOf(QWidget* widget) {
  if (widget) {
    if (auto* main = qobject_cast<QMainWindow*>(widget->window())) return main;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible()) return main;
  }
  return nullptr;
}

}  // namespace

void SetCustomizeHyphenation(TCustomizeHyphenation customize) {
  ManualHyphState().customize = std::move(customize);
}

const TCustomizeHyphenation& CustomizeHyphenation() { return ManualHyphState().customize; }

// gaps_ gets one entry more than the word has characters: advances of 7 and 9 give 0, 8, 18, with
// one spare pixel after each letter. A hyphen at point p stands before character p. Eight letters
// with leading 1 and trailing 2 allow points 2 to 6. The font is set before it is measured, and
// the limits before SetSuggested(), whose choices are clamped to them.
THyphenationBox::THyphenationBox(const std::u16string& word, std::vector<std::int32_t> suggested,
                                 std::int32_t trailing, std::int32_t leading, QWidget* parent)
    : QWidget(parent), word_(QString::fromStdU16String(word)) {
  setFont(WordFont());
  const QFontMetrics metrics(font());
  gaps_.push_back(0);
  for (const QChar c : word_) gaps_.push_back(gaps_.back() + metrics.horizontalAdvance(c) + 1);
  first_ = std::max(leading, 0) + 1;
  last_ = static_cast<std::int32_t>(word_.size()) - std::max(trailing, 0);
  setFixedSize(gaps_.back() + 8, metrics.height() + 8);
  SetSuggested(std::move(suggested));
}

// Keeps the list in the order given but walks a sorted copy, so the greatest allowed suggestion
// ends up chosen: with 5 and 2 both allowed, 2 is chosen first and then 5. When none is allowed
// the earlier choice stands.
void THyphenationBox::SetSuggested(std::vector<std::int32_t> suggested) {
  suggested_ = std::move(suggested);
  std::vector<std::int32_t> ascending = suggested_;
  std::sort(ascending.begin(), ascending.end());
  for (const std::int32_t point : ascending) {
    if (Allowed(point)) Choose(point);
  }
  // Choose() returns early when the choice stays the same, yet the red lines may have changed.
  update();
}

// With limits 2 and 6, point 9 becomes 6 and point 0 becomes 2; a negative point clears the
// choice. Limits that leave no room also give -1, and testing them first matters because
// std::clamp needs its lower bound not above its upper one.
void THyphenationBox::Choose(std::int32_t point) {
  const std::int32_t chosen = point < 0 || last_ < first_ ? -1 : std::clamp(point, first_, last_);
  if (chosen == chosen_) return;
  chosen_ = chosen;
  update();
  // Still empty while the constructor makes the first choice.
  if (onChange) onChange();
}

// Finds the gap nearest to x among those before a letter; the gap after the last letter is left
// out. The strict comparison gives a tie to the left one. The std::max keeps the clamp valid when
// the limits leave no room, and Choose() then turns the result into -1.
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
  const std::int32_t length = static_cast<std::int32_t>(word_.size());
  painter.fillRect(box, QColor(192, 192, 192));
  // Either limit can lie outside a short word, so both are clamped before they index a gap. What
  // stays grey is the part where no hyphen may go.
  const int whiteFrom = GapX(std::clamp(first_, 0, length)) + kLineInset;
  const int whiteTo = GapX(std::clamp(last_, 0, length)) + kLineInset;
  if (whiteTo > whiteFrom) {
    // A QRect made from two points includes both corners, hence the -1.
    painter.fillRect(QRect(QPoint(whiteFrom, 0), QPoint(whiteTo - 1, box.bottom())), Qt::white);
  }
  painter.setPen(Qt::red);
  for (const std::int32_t point : suggested_) {
    // Suggestions are stored unfiltered, so the word's start and points past its end are dropped
    // here.
    if (point <= 0 || point >= static_cast<std::int32_t>(gaps_.size())) continue;
    const int x = LineX(point);
    painter.drawLine(x, kLineInset, x, box.bottom() - kLineInset);
  }
  painter.setPen(palette().color(QPalette::WindowText));
  for (int i = 0; i < word_.size(); ++i) {
    // Letters are drawn one at a time in the measured gaps; drawn as one string, they would drift
    // from the lines by the spare pixel per letter.
    painter.drawText(QRect(GapX(i) + kTextLeft, 0, GapX(i + 1) - GapX(i), box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, word_.mid(i, 1));
  }
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  painter.drawLine(0, 0, box.right(), 0);
  painter.drawLine(0, 0, 0, box.bottom());
  painter.setPen(QPen(palette().color(QPalette::Light), 1));
  painter.drawLine(box.right(), 1, box.right(), box.bottom());
  painter.drawLine(1, box.bottom(), box.right(), box.bottom());
  if (chosen_ < 0) return;
  const bool suggestion =
      std::find(suggested_.begin(), suggested_.end(), chosen_) != suggested_.end();
  const int x = LineX(chosen_);
  painter.setPen(Qt::blue);
  // Two arrowheads, 9 pixels wide at the edge and narrowing by 2 a row to 1, point inwards from
  // the top and the bottom.
  for (int row = 0; row < 5; ++row) {
    const int half = 4 - row;
    painter.drawLine(x - half, row, x + half, row);
    painter.drawLine(x - half, box.bottom() - row, x + half, box.bottom() - row);
  }
  painter.setPen(suggestion ? Qt::red : Qt::blue);
  painter.drawLine(x, 7, x, box.bottom() - 7);
}

TManualHyphForm::TManualHyphForm(const std::u16string& word, std::int32_t language,
                                 const std::vector<std::int32_t>& suggested, std::int32_t trailing,
                                 std::int32_t leading, QWidget* parent)
    : TStdDlgForm(parent),
      word_(word),
      language_(language),
      box_(new THyphenationBox(word, suggested, trailing, leading, this)),
      customize_(new QPushButton(QStringLiteral("C&ustomize..."), this)) {
  setWindowTitle(QStringLiteral("Manual Hyphenation: %1")
                     .arg(QString::fromStdString(GetLanguageName(language))));
  SetHelpTopic(37520);
  const int margin = ScaleByUIFont(12);
  auto* prompt = new QLabel(QStringLiteral("Click where you want to insert a hyphen:"), this);
  prompt->move(margin, margin);
  prompt->adjustSize();
  int width = prompt->width();
  int y = prompt->geometry().bottom() + 1 + 10;
  box_->move(margin + std::max(0, (prompt->width() - box_->width()) / 2), y);
  width = std::max(width, box_->width());
  y = box_->geometry().bottom() + 1;
  if (!suggested.empty()) {
    auto* hint =
        new QLabel(QStringLiteral("The red lines show hyphenation suggested by Quilmere."), this);
    hint->move(margin, y + 10);
    hint->adjustSize();
    width = std::max(width, hint->width());
    y = hint->geometry().bottom() + 1;
  }
  TDlgButtons& buttons = Buttons();
  buttons.buttonSet = TDlgButtons::kSetOK | TDlgButtons::kSetApply | TDlgButtons::kSetCancel;
  buttons.buttonWidth = 110;
  buttons.ScaleAndBuild();
  buttons.Button(TDlgButtonKind::kOK)->setText(QStringLiteral("&Hyphenate"));
  buttons.Button(TDlgButtonKind::kApply)->setText(QStringLiteral("Do&n't Hyphenate"));
  connect(customize_, &QPushButton::clicked, this, [this] { Customize(); });
  box_->onChange = [this] { ChoiceChanged(); };
  // The box made its first choice before onChange was connected, so the buttons are brought into
  // line here.
  ChoiceChanged();
  const int row = 4 * buttons.buttonWidth + 3 * buttons.spacing + buttons.rightMargin + margin;
  setFixedSize(std::max(width + 2 * margin, row),
               y + 20 + buttons.buttonHeight + buttons.bottomMargin);
  // Tab follows the order in which resizeEvent() lays the row out.
  setTabOrder(buttons.Button(TDlgButtonKind::kApply), customize_);
  setTabOrder(customize_, buttons.Button(TDlgButtonKind::kCancel));
}

// Four buttons in one row at the bottom right: the button row's three with
// Customize between Don't Hyphenate and Cancel.
void TManualHyphForm::resizeEvent(QResizeEvent* event) {
  // The base class goes first, since the other three buttons are placed from Cancel's position:
  // with width 110 and spacing 10 they stand 120, 240 and 360 pixels to its left.
  TStdDlgForm::resizeEvent(event);
  TDlgButtons& buttons = Buttons();
  const QRect cancel = buttons.Button(TDlgButtonKind::kCancel)->geometry();
  const int step = buttons.buttonWidth + buttons.spacing;
  customize_->setGeometry(cancel.translated(-step, 0));
  buttons.Button(TDlgButtonKind::kApply)->setGeometry(cancel.translated(-2 * step, 0));
  buttons.Button(TDlgButtonKind::kOK)->setGeometry(cancel.translated(-3 * step, 0));
}

// Without a choice Enter means Don't Hyphenate, and the disabled Hyphenate button cannot close the
// form with -1 as its point.
void TManualHyphForm::ChoiceChanged() {
  QPushButton* hyphenate = Buttons().Button(TDlgButtonKind::kOK);
  QPushButton* skip = Buttons().Button(TDlgButtonKind::kApply);
  const bool chosen = box_->Chosen() >= 0;
  hyphenate->setEnabled(chosen);
  hyphenate->setDefault(chosen);
  skip->setDefault(!chosen);
}

// The word in lower case with a hyphen at every suggestion goes to the
// custom word list; what the list then says is suggested anew.
void TManualHyphForm::Customize() {
  const TCustomizeHyphenation& customize = CustomizeHyphenation();
  Check(static_cast<bool>(customize), "manual hyphenation without the custom word list");
  std::u16string text = QString::fromStdU16String(word_).toLower().toStdU16String();
  std::vector<std::int32_t> points = box_->Suggested();
  std::sort(points.begin(), points.end());
  // Going from the last point back keeps the earlier positions valid: "computer" with 3 and 6
  // becomes "comput-er", then "com-put-er". Going forwards would put the second hyphen a letter
  // too early.
  for (auto point = points.rbegin(); point != points.rend(); ++point) {
    if (*point > 0 && *point < static_cast<std::int32_t>(text.size()))
      text.insert(static_cast<std::size_t>(*point), 1, u'-');
  }
  if (!customize(language_, text)) return;
  // Stays empty without a manager or data for the language, which clears the red lines but not the
  // choice.
  std::vector<std::int32_t> renewed;
  if (THyphManager* manager = GetHyphManager()) {
    if (const TLangHyphData* hyphenation = manager->DataForLang(language_))
      hyphenation->GetHyphenPoints(word_, renewed);
  }
  box_->SetSuggested(std::move(renewed));
}

void TManualHyphForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (sender == Buttons().Button(TDlgButtonKind::kApply)) {
    // Both answers close the form with kModalOK; this flag is how Answer() tells them apart.
    skipped_ = true;
    SetModalResult(kModalOK);
  }
}

// The window's inner rectangle is placed and remembered: its frame is not
// known before the window manager has framed it.
void TManualHyphForm::Place() {
  const std::optional<QPoint>& last = ManualHyphState().lastLeftBottom;
  if (last) {
    // bottom() is the last row inside a QRect, hence the +1: bottom 599 and height 200 give top
    // 400. Keeping the bottom edge lets forms of different heights stand on the same line.
    setGeometry(last->x(), last->y() - height() + 1, width(), height());
    return;
  }
  QMainWindow* main = MainWindowOf(parentWidget());
  if (!main) return;
  const QRect client(main->mapToGlobal(QPoint(0, 0)), main->size());
  int bottom = client.bottom();
  if (const QStatusBar* status = main->findChild<QStatusBar*>(); status && status->isVisible())
    bottom -= status->height();
  // Centred, and raised by 15% of the main window's height: with bottom 799, height 800, a form of
  // 200 and no status bar, the top is 480.
  setGeometry(client.center().x() - width() / 2, bottom - height() + 1 - client.height() * 15 / 100,
              width(), height());
}

void TManualHyphForm::done(int result) {
  // Runs for Cancel as well as OK, so the place is remembered either way.
  ManualHyphState().lastLeftBottom = geometry().bottomLeft();
  TStdDlgForm::done(result);
}

int TManualHyphForm::Answer() const {
  if (ModalResult() != kModalOK) return kCancel;
  return skipped_ ? kSkip : box_->Chosen();
}

// Returns the chosen point, kSkip or kCancel. Place() comes before exec() so that the form opens
// in its position.
int ExecManualHyphDialog(const std::u16string& word, std::int32_t language,
                         const std::vector<std::int32_t>& suggested, std::int32_t trailing,
                         std::int32_t leading) {
  TManualHyphForm form(word, language, suggested, trailing, leading, QApplication::activeWindow());
  form.Place();
  form.exec();
  return form.Answer();
}

}  // namespace qm
