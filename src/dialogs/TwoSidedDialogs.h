// Two-sided printing on any printer: the wizard that learns, once per
// printer, whether it prints both sides itself and otherwise which side of
// a sheet it prints and how sheets come out; and the prompt shown before
// each pass of a two-sided print the user turns by hand.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <cstdint>
#include <string>

#include "output/print/PrintChoice.h"
#include "ui/dialogs/Forms.h"

namespace qm {

// Picture overlays, combined as bits: 0 ink on the upper face of the fed
// sheet, 1 ink on its lower face, 2 the printed stack fed back blank side
// up, 3 fed back blank side down, 4 a stack in the input tray, 5 printed
// face up in the output tray, 6 a sheet in the output tray. Pictures with
// 5 or 6 show the printer with its output tray.
QPixmap DrawDuplexPicture(std::uint8_t bits);
// The two kinds of binding: the back page upright (book) or turned
// (tablet, read calendar-style).
QPixmap DrawBindingPicture(bool tablet);

class TTwoSidedOptionsWizard final : public TFormEx {
 public:
  enum TPage { kMainPage, kNonDuplexPage1, kNonDuplexPage2, kDuplexPage };

  TTwoSidedOptionsWizard(const std::string& printer, TDuplexCode code, QWidget* parent = nullptr);

  // What the user chose; the caller keeps it only on OK.
  TDuplexCode Code() const { return code_; }
  TPage Page() const { return static_cast<TPage>(pages_->currentIndex()); }

 private:
  QWidget* AddPage();
  QRadioButton* AddChoice(QWidget* page, int row, const QPixmap& picture, const char* text,
                          const char* name);
  void Choose(QRadioButton* radio);
  void Next();
  void Back();
  void Refresh();

  TDuplexCode code_;
  QLabel* mainLabel_;
  QStackedWidget* pages_;
  QRadioButton* nonDuplex_ = nullptr;
  QRadioButton* duplex_ = nullptr;
  QRadioButton* printsToTop_ = nullptr;
  QRadioButton* printsToBottom_ = nullptr;
  QRadioButton* outputPrinted_ = nullptr;
  QRadioButton* outputBlank_ = nullptr;
  QRadioButton* book_ = nullptr;
  QRadioButton* tablet_ = nullptr;
  QPushButton* back_;
  QPushButton* next_;
};

// Runs the wizard; on OK the code holds the user's answers.
bool ExecTwoSidedOptionsWizard(const std::string& printer, TDuplexCode& code);

// The prompt before pass 0 (blank sheets in the tray) or pass 1 (the
// printed stack back in the tray).
class TTwoSidedPrompt final : public TStdDlgForm {
 public:
  TTwoSidedPrompt(const std::string& printer, std::int32_t sheets, std::int32_t pass,
                  TDuplexCode code, QWidget* parent = nullptr);
};

bool ExecTwoSidedPrompt(const std::string& printer, std::int32_t sheets, std::int32_t pass,
                        TDuplexCode code);

}  // namespace qm
