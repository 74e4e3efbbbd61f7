/*
 * Puts a question about one change to the user and returns the number of the button pressed, using
 * a single window that is kept between questions. Ask fills the window and runs a nested event
 * loop until SetAnswer stores a non-zero answer, while timerEvent undoes and redoes the change in
 * the active document. StopBlinking has to run before Ask returns, so that an undone change is
 * redone before the caller acts on the answer. The language and word of the current question stay
 * in the form because the exception and options buttons read them when clicked.
 */
#include "dialogs/AutocorrectPopup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "core/Languages.h"
#include "core/TextLocalization.h"
#include "dialogs/AutocorrectDialogs.h"
#include "document/Document.h"
#include "language/AutocorrectOptions.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "resources/UiTexts.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/StatusBar.h"

namespace qm {

namespace {

constexpr std::uint32_t kPopupHelpTopic = 20100;
// These numbers are positions in kCaptions counted from 1, so reordering the captions means
// changing them too.
constexpr int kAnswerReject = 4;
constexpr int kAnswerCancel = 6;

// Kept outside the form so that AutocorrectPopupActive can be asked without creating the window.
bool& PopupActive() {
  static bool active = false;
  return active;
}

}  // namespace

TAutocorrectForm::TAutocorrectForm(QWidget* parent) : TFormEx(parent) {
  // A window of its own: the tool disables the program's windows while it
  // asks, and a child of one would be disabled with it.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
  // The waiting is done by the event loop in Ask, not by modality.
  setModal(false);
  suggestion_ = new QLabel(this);
  QFont bold = suggestion_->font();
  bold.setBold(true);
  suggestion_->setFont(bold);
  suggestion_->setAlignment(Qt::AlignCenter);
  suggestion_->setGeometry(ScaleByUIFont(10), ScaleByUIFont(8), ScaleByUIFont(676),
                           ScaleByUIFont(40));
  exception_ = new QToolButton(this);
  exception_->setText(QStringLiteral("\u2715"));
  options_ = new QToolButton(this);
  options_->setText(QStringLiteral("\u2699"));
  options_->setToolTip(QString::fromStdString(GetCommandManager().GetCaption(860)));
  int x = 10;
  for (QToolButton* button : {exception_, options_}) {
    button->setGeometry(ScaleByUIFont(x), ScaleByUIFont(54), ScaleByUIFont(23), ScaleByUIFont(23));
    x += 25;
  }
  x += 6;
  static constexpr const char* kCaptions[6] = {"&Accept", "Accept A&ll", "A&utoCorrect All",
                                               "&Reject", "R&eject All", "Cancel"};
  for (int i = 0; i < 6; ++i) {
    auto* button = new QPushButton(QString::fromUtf8(kCaptions[i]), this);
    button->setGeometry(ScaleByUIFont(x), ScaleByUIFont(54), ScaleByUIFont(100), ScaleByUIFont(23));
    // Without this a focused button would become the default, and Enter would no longer mean
    // Accept.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, i] { SetAnswer(i + 1); });
    answers_[static_cast<std::size_t>(i)] = button;
    x += 104;
  }
  answers_[0]->setDefault(true);
  connect(exception_, &QToolButton::clicked, this, [this] {
    TAutocorrectLangOptions& options = GetAutocorrectManager().LangOptions(language_);
    std::vector<std::u16string> words = options.OtherExceptions();
    // The word is added once only, even if it is already an exception.
    if (!options.IsOtherException(word_)) words.push_back(word_);
    options.SetOtherExceptions(std::move(words));
    // Going through the Reject button gives the exception the same answer, 4, as a plain
    // rejection.
    AnswerButton(kAnswerReject).click();
  });
  connect(options_, &QToolButton::clicked, this, [this] {
    TStatusBar* bar = MainWindow() ? MainWindow()->StatusBarWidget() : nullptr;
    if (bar) bar->SaveProgressState();
    ShowAutocorrectOptions(language_, {});
    if (bar) bar->RestoreProgressState();
  });
  // The last button ends at 66 + 5 * 104 + 100 = 686 and x is now 690, so the width of 696 leaves
  // a margin of 10, as on the left.
  setFixedSize(ScaleByUIFont(x + 6), ScaleByUIFont(86));
}

int TAutocorrectForm::Ask(const std::string& suggestion, const std::u16string& word,
                          std::int32_t language, bool noWait) {
  PopupActive() = true;
  asking_ = true;
  language_ = language;
  word_ = word;
  answer_ = 0;
  setEnabled(true);
  if (!placed_) PlaceAtMainWindowBottom();
  if (noWait) {
    // Without waiting, one round of events is handled, so a pending click on Cancel gives 6 and
    // otherwise 0 is returned. No timer starts, so nothing blinks.
    for (QPushButton* button : answers_) button->setEnabled(button == answers_.back());
    exception_->hide();
    options_->hide();
    show();
    QApplication::processEvents();
  } else {
    SetHelpTopic(kPopupHelpTopic);
    setWindowTitle(
        QString::fromStdString(FormatUiText(kTxtAutoCorrectTitle, GetLanguageName(language))));
    QString text = QString::fromStdString(suggestion);
    text.replace(u'\r', u'\n');
    suggestion_->setText(text);
    for (QPushButton* button : answers_) button->setEnabled(true);
    exception_->setVisible(!word.empty());
    exception_->setToolTip(QStringLiteral("Add \"%1\" to the exceptions").arg(QString::fromStdU16String(word)));
    options_->show();
    blink_ = 0;
    undone_ = false;
    timer_ = startTimer(kBlinkMilliseconds);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    while (answer_ == 0) loop.processEvents(QEventLoop::WaitForMoreEvents);
    StopBlinking();
  }
  asking_ = false;
  PopupActive() = false;
  // Between questions the window stays; once the tool is done and the
  // program idles again, it goes.
  QTimer::singleShot(0, this, [this] {
    // Runs when control is back in an event loop. If the next question has begun by then, asking_
    // is set again and the window stays up without flicker.
    if (!asking_) hide();
  });
  return answer_;
}

void TAutocorrectForm::SetAnswer(int answer) {
  // The first answer wins; later clicks or a close cannot change it before Ask returns.
  if (answer_ == 0) answer_ = answer;
}

void TAutocorrectForm::StopBlinking() {
  if (timer_ != 0) killTimer(timer_);
  timer_ = 0;
  if (undone_ && undoneDocument_) undoneDocument_->Redo();
  undone_ = false;
  undoneDocument_ = nullptr;
}

// The change goes away for one step out of seven and comes back.
void TAutocorrectForm::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_ || answer_ != 0) return;
  TDoc* document = CommandContext().ActiveDocument();
  // The counter runs from 0 to 6, so a cycle is 7 * 200 = 1400 ms: the change is undone at 6 and
  // redone one tick later at 0.
  blink_ = (blink_ + 1) % (kBlinkSteps + 1);
  if (!document) return;
  if (blink_ == kBlinkSteps && !undone_) {
    document->Undo();
    undone_ = true;
    // Remembered so that the redo reaches the same document even if another one has become active.
    undoneDocument_ = document;
  } else if (blink_ == 0 && undone_) {
    undoneDocument_->Redo();
    undone_ = false;
    undoneDocument_ = nullptr;
  }
}

void TAutocorrectForm::closeEvent(QCloseEvent* event) {
  if (asking_) {
    SetAnswer(kAnswerCancel);
    // The window must stay open here, since Ask is still in its loop and takes it down itself.
    event->ignore();
    return;
  }
  TFormEx::closeEvent(event);
}

void TAutocorrectForm::reject() {
  if (asking_) {
    SetAnswer(kAnswerCancel);
    return;
  }
  TFormEx::reject();
}

// Centred on the main window with its bottom on the window's, above the
// status bar when that shows.
void TAutocorrectForm::PlaceAtMainWindowBottom() {
  TMainWindow* window = MainWindow();
  if (!window) return;
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  int bottom = inner.bottom();
  if (window->StatusBarShown() && window->StatusBarWidget())
    bottom -= window->StatusBarWidget()->height();
  const QSize size = frameSize().isValid() && frameSize().height() > height() ? frameSize() : this->size();
  // QRect::bottom() is the last row inside, hence the + 1: with bottom 779 and height 86 the top
  // is 694, and the rows 694 to 779 are covered.
  move(frame.center().x() - size.width() / 2, bottom - size.height() + 1);
  // Set only after a real placement, so a missing main window means another try at the next
  // question, and afterwards the user's own position is kept.
  placed_ = true;
}

TAutocorrectForm& AutocorrectPopup() {
  // The QPointer turns null when the form is deleted, so a later call makes a new one instead of
  // using a dangling pointer.
  static QPointer<TAutocorrectForm> popup;
  if (!popup) {
    popup = new TAutocorrectForm();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, popup, &QObject::deleteLater);
  }
  return *popup;
}

int ShowAutocorrectPopup(const std::string& suggestion, const std::u16string& word,
                         std::int32_t language, bool noWait) {
  return AutocorrectPopup().Ask(suggestion, word, language, noWait);
}

bool AutocorrectPopupActive() { return PopupActive(); }

}  // namespace qm
