// Places the controls of the paragraph and tab dialogs on a page at fixed
// positions given for a 13-pixel interface font (scaled with it), each
// with its label and object name, and converts twips to the user's
// measurement unit for the boxes' ranges.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <string>

#include "ui/dialogs/ValueEdit.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

// Hundredths of the user's measurement unit for the twips, as a measure box
// shows them.
std::int32_t UserUnitsOf(std::int32_t twips);
// The twips as a measure box shows them: up to two decimals, trailing zeros
// dropped, and the unit.
std::string MeasureText(std::int32_t twips);

class TDialogPlacer {
 public:
  explicit TDialogPlacer(QWidget& page) : page_(page) {}

  // The label at (x, y), the control at `controlX` on the same row.
  QComboBox* Combo(const char* name, const char* caption, int x, int y, int controlX, int width);
  QLabel* Label(const char* caption, int x, int y, QWidget* buddy);
  void Group(const char* caption, int x, int y, int width, int height);
  QCheckBox* Check(const char* name, const char* caption, int x, int y, int attribute);

  // A number box with two decimals; Measure also shows the measurement
  // unit.
  template <class TEdit>
  TEdit* Number(const char* name, const char* caption, int x, int y, int controlX) {
    auto* edit = new TEdit(&page_);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setGeometry(ScaleByUIFont(controlX), ScaleByUIFont(y - 3), ScaleByUIFont(80),
                      ScaleByUIFont(22));
    edit->SetSepDigits(2);
    if (caption) Label(caption, x, y, edit);
    return edit;
  }
  template <class TEdit>
  TEdit* Measure(const char* name, const char* caption, int x, int y, int controlX) {
    TEdit* edit = Number<TEdit>(name, caption, x, y, controlX);
    edit->ShowMeasureUnit();
    return edit;
  }

 private:
  QWidget& page_;
};

}  // namespace qm
