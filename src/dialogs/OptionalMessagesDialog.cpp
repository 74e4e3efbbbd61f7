/*
 * Lets the user choose which optional messages appear and which button answers for those switched
 * off. The form edits its own copy of the answer table, and the caller's table is replaced only
 * when the dialog ends with OK. A message has one byte there: the switched-off flag and, in the
 * low seven bits, the index of a remembered button. Rows are tied to messages by the id stored in
 * the item, because the list order differs from the id order.
 */
#include "dialogs/OptionalMessagesDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidgetItem>

#include <cstdint>
#include <optional>

#include "core/MessageButtons.h"
#include "core/TextLocalization.h"
#include "ui/controls/CheckListBox.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

// The ids 0 to 48 stand here once each. A missing id would have no row, and a repeated one would
// have two rows whose check marks could disagree.
const std::array<int, kOptionalMessageCount> kOptionalMessageOrder = {
    0,  45, 3,  4,  8,  1,  2,  44, 46, 47, 20, 19, 18, 13, 5,  11, 42, 26, 31, 38, 12, 29, 6,  7, 48,
    27, 17, 14, 30, 10, 23, 24, 25, 32, 33, 34, 39, 40, 41, 21, 22, 9,  16, 15, 37, 35, 28, 36, 43};

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr std::uint8_t kSwitchedOff = TOptionalAnswers::kSwitchedOff;

std::uint32_t ButtonsOf(int id) { return OptionalMessageInfo(id).buttons; }

// The index is a position in kMessageButtons, not a button flag.
bool HasButton(int id, int index) { return AnswerOfButton(index, ButtonsOf(id)).has_value(); }

// The first button of the message that answers in the user's place.
std::optional<int> FirstAnswerButton(int id) {
  // Cancel is passed over, so a message with no other button yields nothing and the caller has to
  // bring a fallback.
  for (int index = 0; index < kMessageButtonCount; ++index)
    if (index != kCancelButtonIndex && HasButton(id, index)) return index;
  return std::nullopt;
}

QString WithoutAccelerator(std::string caption) {
  std::erase(caption, '&');
  return QString::fromStdString(caption);
}

}  // namespace

std::string OptionalMessageLine(std::string_view text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      line += ' ';
      continue;
    }
    // The cast keeps UTF-8 bytes from 128 up from counting as negative where char is signed, which
    // would end the line at the first accented letter.
    if (static_cast<unsigned char>(c) < 32) break;
    if (c != '%') {
      line += c;
      continue;
    }
    // In "Save %0:s?" the loop skips "0:", the next test takes the "s", and the line reads "Save
    // ***?".
    std::size_t next = i + 1;
    while (next < text.size() && ((text[next] >= '0' && text[next] <= '9') || text[next] == ':'))
      ++next;
    if (next < text.size() && (text[next] == 'd' || text[next] == 's')) ++next;
    line += "***";
    // One less, because the loop's own increment then moves to the character after the
    // placeholder.
    i = next - 1;
  }
  return line;
}

TOptionalMsgForm::TOptionalMsgForm(const TOptionalAnswers& answers, QWidget* parent)
    : TStdDlgForm(parent),
      answers_(answers),
      list_(new TCheckListBox(this)),
      answerLabel_(new QLabel(QStringLiteral("The highlighted message will not be shown. Quilmere "
                                             "will assume that your default answer is:"),
                              this)),
      answer_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("Optional Messages"));
  list_->setObjectName(QStringLiteral("CheckListBox"));
  answerLabel_->setObjectName(QStringLiteral("Lbl2"));
  answer_->setObjectName(QStringLiteral("AnswerCmbBx"));
  const auto s = [](int n) { return ScaleByUIFont(n); };
  auto* caption = new QLabel(QStringLiteral("&Check the messages that you want to be shown:"), this);
  caption->setBuddy(list_);
  caption->setGeometry(s(10), s(8), s(440), s(18));
  list_->setGeometry(s(10), s(28), s(440), s(250));
  answerLabel_->setWordWrap(true);
  answerLabel_->setGeometry(s(10), s(286), s(440), s(32));
  answer_->setGeometry(s(10), s(320), s(200), s(22));
  const TDlgButtons& buttons = Buttons();
  setFixedSize(s(460), s(352) + buttons.buttonHeight + buttons.bottomMargin);

  // The room for a line: the list's width less the check mark, the frame
  // and three average characters.
  const QFontMetrics metrics = list_->fontMetrics();
  const int room = list_->width() - list_->CheckAreaWidth() - 2 * list_->frameWidth() -
                   3 * metrics.averageCharWidth();
  for (int id : kOptionalMessageOrder) {
    const QString full =
        QString::fromStdString(OptionalMessageLine(UiText(OptionalMessageInfo(id).text)));
    const QString shown = metrics.elidedText(full, Qt::ElideRight, room);
    auto* item = new QListWidgetItem(shown, list_);
    item->setData(kIdRole, id);
    if (shown != full) item->setToolTip(full);
    list_->SetChecked(list_->count() - 1,
                      (answers_.Byte(id) & kSwitchedOff) == 0 ? kChecked : kUnchecked);
  }
  list_->onClickCheck = [this](TCheckListBox&) { ChecksChanged(); };
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ShowAnswerOf(row); });
  connect(answer_, &QComboBox::activated, this, [this] { AnswerChosen(); });
  list_->setCurrentRow(0);
  // Shows the first answer even if the call above left the current row as it was and so sent no
  // signal.
  ShowAnswerOf(0);
}

int TOptionalMsgForm::IdAt(int row) const { return list_->item(row)->data(kIdRole).toInt(); }

// The handler is not told which row was clicked, so it compares each row with the table. Rows that
// agree are skipped and keep their remembered answer.
void TOptionalMsgForm::ChecksChanged() {
  for (int row = 0; row < list_->count(); ++row) {
    const int id = IdAt(row);
    const std::uint8_t byte = answers_.Byte(id);
    const bool shown = list_->GetChecked(row) == kChecked;
    if (shown == ((byte & kSwitchedOff) == 0)) continue;
    if (shown) {
      answers_.Enable(id);
      continue;
    }
    // A message being switched off needs an answer it can give: the remembered button if the
    // message has it, else its first button other than Cancel.
    const int remembered = byte & 0x7F;
    answers_.Remember(id, HasButton(id, remembered) ? remembered
                                                    : FirstAnswerButton(id).value_or(remembered));
  }
  ShowAnswerOf(list_->currentRow());
}

// An answer is offered just for a switched-off message with a choice to make, so not for one with
// OK alone. Row -1, no selection, hides both controls.
void TOptionalMsgForm::ShowAnswerOf(int row) {
  const bool offered = row >= 0 && row < list_->count() && ButtonsOf(IdAt(row)) != kBtnOK &&
                       (answers_.Byte(IdAt(row)) & kSwitchedOff) != 0;
  if (offered) {
    const int id = IdAt(row);
    filling_ = true;
    answer_->clear();
    for (int index = 0; index < kMessageButtonCount; ++index) {
      if (index == kCancelButtonIndex || !HasButton(id, index)) continue;
      answer_->addItem(
          WithoutAccelerator(UiText(kMessageButtons[static_cast<std::size_t>(index)].caption)),
          index);
    }
    // A remembered button that is not in the list gives -1 and leaves the box without a choice.
    answer_->setCurrentIndex(answer_->findData(answers_.Byte(id) & 0x7F));
    filling_ = false;
  }
  answerLabel_->setVisible(offered);
  answer_->setVisible(offered);
}

void TOptionalMsgForm::AnswerChosen() {
  const int row = list_->currentRow();
  if (filling_ || row < 0 || answer_->currentIndex() < 0) return;
  answers_.Remember(IdAt(row), answer_->currentData().toInt());
}

bool ExecOptionalMessagesDialog(TOptionalAnswers& answers) {
  TOptionalMsgForm form(answers, QApplication::activeWindow());
  if (form.exec() != kModalOK) return false;
  answers = form.Answers();
  return true;
}

void InstallOptionalMessagesDialog() {
  ToolWindows().optionalMessages = ExecOptionalMessagesDialog;
}

}  // namespace qm
