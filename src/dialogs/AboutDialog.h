// The About box: the program's picture, its name and version, its notices,
// and whether this copy is portable.
#pragma once

#include <string>

#include "ui/dialogs/Forms.h"

class QLabel;
class QPushButton;

namespace qm {

// The box's text: the program's name and version, then the notices, and
// "Portable copy" on the last line of a portable copy.
std::string AboutText(bool portable);

class TAboutForm final : public TFormEx {
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  QLabel& Lbl() const { return *text_; }
  QPushButton& A() const { return *ok_; }
  // OK is the cancel button too: Esc closes the box with OK.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* text_;
  QPushButton* ok_;
};

// Help > About shows the box.
void InstallAboutBox();

}  // namespace qm
