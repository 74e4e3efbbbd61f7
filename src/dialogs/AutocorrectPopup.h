// The AutoCorrect tool's question about one change: the suggestion, six
// answers, a button that makes the word an exception and one to the
// options; meanwhile the change blinks in the document.
#pragma once

#include <QPushButton>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <string>

#include "ui/dialogs/Forms.h"

class QLabel;

namespace qm {

class TDoc;

class TAutocorrectForm final : public TFormEx {
 public:
  static constexpr int kBlinkMilliseconds = 200;
  static constexpr int kBlinkSteps = 6;

  explicit TAutocorrectForm(QWidget* parent = nullptr);

  // 1 Accept, 2 Accept All, 3 AutoCorrect All, 4 Reject, 5 Reject All,
  // 6 Cancel; 0 while none came. With `noWait` only Cancel is offered and
  // the answer so far returns at once.
  int Ask(const std::string& suggestion, const std::u16string& word, std::int32_t language,
          bool noWait);

  QPushButton& AnswerButton(int answer) { return *answers_.at(static_cast<std::size_t>(answer - 1)); }
  QToolButton& ExceptionButton() { return *exception_; }
  QToolButton& OptionsButton() { return *options_; }
  QLabel& Suggestion() { return *suggestion_; }
  int Answer() const { return answer_; }
  int BlinkCounter() const { return blink_; }
  bool Undone() const { return undone_; }

 protected:
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void SetAnswer(int answer);
  void StopBlinking();
  void PlaceAtMainWindowBottom();

  QLabel* suggestion_;
  std::array<QPushButton*, 6> answers_{};
  QToolButton* exception_;
  QToolButton* options_;
  std::int32_t language_ = 0;
  std::u16string word_;
  int answer_ = 0;
  int blink_ = 0;
  bool undone_ = false;
  TDoc* undoneDocument_ = nullptr;
  int timer_ = 0;
  bool asking_ = false;
  bool placed_ = false;
};

// The one pop-up, made on first use.
TAutocorrectForm& AutocorrectPopup();
int ShowAutocorrectPopup(const std::string& suggestion, const std::u16string& word,
                         std::int32_t language, bool noWait);
// A pop-up question is running.
bool AutocorrectPopupActive();

}  // namespace qm
