// The Optional Messages dialog: which optional questions are asked, and the
// answer given in the user's place for those that are not.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/OptionalMessages.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;

namespace qm {

class TCheckListBox;

// The ids in the order the list shows them: related messages side by side.
extern const std::array<int, kOptionalMessageCount> kOptionalMessageOrder;

// A message's text as one list line: line breaks become blanks, the text
// ends before any other control character (the marks some messages carry),
// and each format placeholder reads "***".
std::string OptionalMessageLine(std::string_view text);

class TOptionalMsgForm final : public TStdDlgForm {
 public:
  explicit TOptionalMsgForm(const TOptionalAnswers& answers, QWidget* parent = nullptr);

  const TOptionalAnswers& Answers() const { return answers_; }
  TCheckListBox& List() const { return *list_; }
  QComboBox& AnswerCmbBx() const { return *answer_; }
  QLabel& Lbl2() const { return *answerLabel_; }
  // The id of the list's item.
  int IdAt(int row) const;

 private:
  void ChecksChanged();
  void ShowAnswerOf(int row);
  void AnswerChosen();

  TOptionalAnswers answers_;
  TCheckListBox* list_;
  QLabel* answerLabel_;
  QComboBox* answer_;
  bool filling_ = false;
};

// Runs the dialog on the table; true on OK, with the table replaced.
bool ExecOptionalMessagesDialog(TOptionalAnswers& answers);

void InstallOptionalMessagesDialog();

}  // namespace qm
