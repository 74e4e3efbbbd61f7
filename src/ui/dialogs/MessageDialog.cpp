// Building and answering the message dialog.
#include "ui/dialogs/MessageDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "core/OptionalMessages.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/MessageBoxes.h"

namespace qm {
namespace {

// Distances at 96 pixels per inch; Qt scales them to the screen.
constexpr std::int32_t kMarginX = 15, kMarginY = 13, kButtonWidth = 83, kButtonHeight = 23,
                       kButtonGap = 6, kMaxTextWidth = 450, kNoteGap = 8;

// Indexed by the number of the kind, as kIcons is, so both tables must keep the same order and
// four entries. Build clamps the kind to 0..3 before it reads them.
constexpr std::array<TUiText, 4> kTitles = {kTxtTitleWarning, kTxtTitleError, kTxtTitleInformation,
                                            kTxtTitleConfirm};
constexpr std::array<QStyle::StandardPixmap, 4> kIcons = {
    QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
    QStyle::SP_MessageBoxQuestion};

// Finds the table index whose bit equals the given one exactly; a bit of 0 or a mix of bits
// matches no single entry and should be expected to give -1.
int IndexOfBit(std::uint32_t bit) {
  for (int i = 0; i < kMessageButtonCount; ++i) {
    if (kMessageButtons[static_cast<std::size_t>(i)].bit == bit) return i;
  }
  return -1;
}

// Blanks before "!", ":" and "?" become no-break spaces, so the mark never
// starts a line.
QString WithFrenchSpaces(QString text) {
  // Testing i + 1 keeps the look-ahead inside the text and skips the loop for empty or
  // one-character texts. Only the blank directly before the mark changes: of two blanks before
  // "?", the first stays an ordinary one.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    const QChar next = text[i + 1];
    if (text[i] == ' ' && (next == '!' || next == ':' || next == '?')) text[i] = QChar(0x00A0);
  }
  return text;
}

// The stored texts break lines with CR.
QString DisplayText(const std::string& text) {
  QString result = QString::fromStdString(text);
  // CR LF pairs go first; if single CRs were replaced before them, each pair would turn into two
  // line breaks.
  result.replace("\r\n", "\n");
  result.replace('\r', '\n');
  return result;
}

// The part of the screen that windows may use, without taskbars and the like; MonitorArea gives
// the whole screen. Both fall back to 800 x 600 when Qt reports no screen.
QRect WorkArea(const QWidget& widget) {
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QRect MonitorArea(const QWidget& widget) {
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

}  // namespace

TMessageDlgForm::TMessageDlgForm(TMessageDlgInfo info, QWidget* parent)
    : QDialog(parent), info_(std::move(info)) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(QApplication::font("QMessageBox"));
  Build();
}

// The order matters. The check box must exist before the client width is worked out, the size must
// be fixed before the buttons are placed, and the note comes last because it is put at height(),
// the bottom edge of the finished dialog.
void TMessageDlgForm::Build() {
  const int kind = std::clamp(static_cast<int>(info_.kind), 0, 3);
  setWindowTitle(QString::fromStdString(
      info_.caption.empty() ? UiText(kTitles[static_cast<std::size_t>(kind)]) : info_.caption));

  const std::int32_t width = info_.wideButtons ? 2 * kButtonWidth : kButtonWidth;
  // The mask drops bits that have no entry in the button table. Three buttons of normal width give
  // a row of (83 + 6) * 2 + 83 = 261.
  const std::int32_t count = std::popcount(info_.buttons & ((1u << kMessageButtonCount) - 1));
  const std::int32_t rowWidth = count > 0 ? (width + kButtonGap) * (count - 1) + width : 0;

  // The text, wrapped within the text width, then the icon before it.
  const QString text = WithFrenchSpaces(DisplayText(info_.text));
  const QRect monitor = MonitorArea(*this);
  // The height of 100000 is only a bound that is never reached, so the width alone wraps the text:
  // 450, or half the monitor when that is less, such as 400 on one 800 wide.
  const QRect measured = QFontMetrics(font()).boundingRect(
      QRect(0, 0, std::min(kMaxTextWidth, monitor.width() / 2), 100000),
      Qt::TextWordWrap | Qt::TextExpandTabs, text);
  const std::int32_t iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  QRect textRect(kMarginX + iconSize, 0, measured.width(), measured.height());
  // Taken before the translation below, so it is one margin short of the real right edge; the 2 *
  // kMarginX in clientWidth makes up for it. With an icon of 32 and text 200 wide, textRight is
  // 247, the client width 277, and the text ends at 262, which leaves 15 on the right.
  std::int32_t textRight = textRect.right() + 1;
  const std::int32_t textBottom = std::max(measured.height(), iconSize);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(kIcons[static_cast<std::size_t>(kind)]).pixmap(iconSize));
  icon->setGeometry(kMarginX, kMarginY, iconSize, iconSize);
  textRect.translate(kMarginX, kMarginY);

  std::int32_t checkWidth = 0;
  if (info_.optionalId >= 0) {
    const bool okAlone = info_.buttons == kBtnOK;
    checkBox_ = new QCheckBox(
        QString::fromStdString(UiText(okAlone ? kTxtDoNotShowAgain : kTxtDoNotAskAgain)), this);
    checkBox_->resize(checkBox_->sizeHint());
    checkWidth = checkBox_->width();
    // Lines up the bottom of the check box with the bottom of the button row, whose top is at
    // textBottom + 2 * kMarginY.
    checkBox_->move(kMarginX / 2, textBottom + 2 * kMarginY + kButtonHeight - checkBox_->height());
    // A box with OK alone gets no note, and CheckBoxToggled uses note_ and bevel_ without a test,
    // so it must not be connected there.
    if (!okAlone) {
      connect(checkBox_, &QCheckBox::toggled, this, [this](bool on) { CheckBoxToggled(on); });
    }
  }

  const std::int32_t clientWidth =
      std::max(textRight, rowWidth + (checkBox_ ? checkWidth + 2 * kMarginX : 0)) + 2 * kMarginX;
  const std::int32_t clientHeight = textBottom + kButtonHeight + 3 * kMarginY;
  setFixedSize(clientWidth, clientHeight);
  CenterWindow(*this);

  label_ = new QLabel(text, this);
  // Plain text keeps Qt from reading markup in a message, such as a file name with angle brackets.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setGeometry(textRect);

  PlaceButtons(clientWidth, textBottom + 2 * kMarginY);
  if (checkBox_ && info_.buttons != kBtnOK) BuildNote(clientWidth);
}

void TMessageDlgForm::PlaceButtons(std::int32_t clientWidth, std::int32_t top) {
  const std::int32_t width = info_.wideButtons ? 2 * kButtonWidth : kButtonWidth;
  const std::int32_t count = std::popcount(info_.buttons & ((1u << kMessageButtonCount) - 1));
  const std::int32_t rowWidth = count > 0 ? (width + kButtonGap) * (count - 1) + width : 0;
  std::int32_t left = (clientWidth - rowWidth) / 2;
  if (checkBox_) {
    const std::int32_t room = checkBox_->width() + 2 * kMarginX;
    // The check box takes the left part, and the row starts after a quarter of the space still
    // free. With a client width of 500, room of 200 and a row of 172, left is 200 + 128 / 4 = 232.
    left = room + (clientWidth - room - rowWidth) / 4;
  }

  const std::uint32_t defaultBit =
      info_.defaultButton >= 0 && info_.defaultButton < kMessageButtonCount
          ? kMessageButtons[static_cast<std::size_t>(info_.defaultButton)].bit
          : 0;
  const int defaultIndex = IndexOfBit(DefaultButton(info_.buttons, defaultBit));
  // Turns the Esc answer back into a button bit. If the set does not hold that button, place never
  // meets the bit and escape_ stays null.
  const std::uint32_t escapeBit = EscapeResult(info_.buttons) == kResultCancel ? kBtnCancel
                                  : EscapeResult(info_.buttons) == kResultNo   ? kBtnNo
                                                                               : kBtnOK;
  // Each call moves left on by one button, so the order of the calls is the order on the screen.
  const auto place = [&](int index) {
    const TMessageButtonInfo& button = kMessageButtons[static_cast<std::size_t>(index)];
    const std::string& replaced = info_.buttonCaptions[static_cast<std::size_t>(index)];
    auto* push = new QPushButton(
        QString::fromStdString(replaced.empty() ? UiText(button.caption) : replaced), this);
    push->setGeometry(left, top, width, kButtonHeight);
    // Without this, a button that gets the focus would become the default one in a QDialog, and
    // Enter would no longer press the chosen default.
    push->setAutoDefault(false);
    connect(push, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    buttons_[static_cast<std::size_t>(index)] = push;
    if (index == defaultIndex) push->setDefault(true);
    if (button.bit == escapeBit) escape_ = push;
    left += width + kButtonGap;
  };
  for (int index = 0; index < kMessageButtonCount; ++index) {
    const bool shown = (info_.buttons & kMessageButtons[static_cast<std::size_t>(index)].bit) != 0;
    // The last button is held back here and placed after the loop. With buttons 0, 1 and 2 in the
    // set and lastButton 0, the row reads 1, 2, 0.
    if (shown && index != info_.lastButton) place(index);
  }
  if (info_.lastButton >= 0 && info_.lastButton < kMessageButtonCount &&
      (info_.buttons & kMessageButtons[static_cast<std::size_t>(info_.lastButton)].bit) != 0) {
    place(info_.lastButton);
  }
  if (defaultIndex >= 0 && Button(defaultIndex)) Button(defaultIndex)->setFocus();
}

// The note is laid out at its final width before its full height is asked for. It sits just below
// the client area, and its y later serves as the height of the dialog without the note.
void TMessageDlgForm::BuildNote(std::int32_t clientWidth) {
  bevel_ = new QFrame(this);
  bevel_->setFrameStyle(QFrame::Box | QFrame::Sunken);
  note_ = new TRichViewer(this);
  note_->setFont(font());
  note_->resize(clientWidth - kMarginX - 4, 100);
  note_->SetText(Utf8ToUtf16(UiText(kTxtOptionalMsgNote)));
  note_->setGeometry(kMarginX / 2 + 2, height(), clientWidth - kMarginX - 4, note_->FullHeight());
  bevel_->setGeometry(note_->geometry().adjusted(-2, -2, 2, 2));
  note_->hide();
  bevel_->hide();
}

void TMessageDlgForm::CheckBoxToggled(bool ticked) {
  // Since note_->y() is the original client height, unticking restores it exactly. With a height
  // of 120 and a note of 60, ticking gives 120 + 60 + 8 = 188.
  const std::int32_t newHeight = ticked ? note_->y() + note_->height() + kNoteGap : note_->y();
  setFixedSize(width(), newHeight);
  note_->setVisible(ticked);
  bevel_->setVisible(ticked);
  // The grown box stays inside the work area.
  const QRect area = WorkArea(*this);
  // The title bar and borders are the difference between the two heights; the new client height is
  // added to them. QRect::bottom() is the last row inside, hence the + 1: a bottom of 1039 and a
  // frame height of 230 allow a y of at most 810.
  const std::int32_t frameHeight = frameGeometry().height() - height() + newHeight;
  if (pos().y() > area.bottom() + 1 - frameHeight) move(x(), area.bottom() + 1 - frameHeight);
}

void TMessageDlgForm::ButtonClicked(int index) {
  // The flag is read and cleared at once, so it counts for this click only and a later mouse click
  // is not taken for Esc.
  const bool byEscape = pressedByEscape_;
  pressedByEscape_ = false;
  // Cancel and Esc are not remembered, even with the box ticked. Otherwise the note box runs
  // nested here, before done() closes this dialog.
  if (checkBox_ && checkBox_->isChecked() && index != kCancelButtonIndex && !byEscape) {
    OptionalAnswers().Remember(info_.optionalId, index);
    NoteOptionalMessageSwitchedOff();
  }
  const int result = kMessageButtons[static_cast<std::size_t>(index)].result;
  // A button whose table result is 0 leaves the dialog open.
  if (result != 0) done(result);
}

void TMessageDlgForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Esc presses its button, which then remembers nothing; without one
    // Esc does nothing.
    if (escape_) {
      // Set before click(), which calls ButtonClicked before it returns. The return below keeps
      // Esc from reaching QDialog, which would reject the dialog.
      pressedByEscape_ = true;
      escape_->click();
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closing by the title bar arrives here through QDialog, past ButtonClicked, so nothing is
// remembered. RunDialog turns this result into the Esc answer when the set has no Cancel.
void TMessageDlgForm::reject() { done(kResultCancel); }

}  // namespace qm
