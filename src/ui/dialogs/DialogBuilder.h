// Turns a dialog template into a dialog: each control becomes the Qt control
// of its class and style, placed where the template puts it in dialog units
// of the interface font (x: units × average character width ÷ 4, y: units
// × font height ÷ 8). Nothing moves what the template places.
#pragma once

#include <QWidget>

#include <map>
#include <memory>

#include "resources/DialogTemplates.h"
#include "ui/dialogs/Forms.h"

namespace qm {

// The pixel sizes of one dialog unit in the font.
struct TDialogUnits {
  std::int32_t averageCharWidth = 0;
  std::int32_t fontHeight = 0;
  std::int32_t X(std::int32_t units) const;
  std::int32_t Y(std::int32_t units) const;
};
TDialogUnits DialogUnitsOf(const QFont& font);

class TTemplateDialog final : public TFormEx {
 public:
  TTemplateDialog(const TDialogTemplate& dialogTemplate, QWidget* parent = nullptr);

  // The first control of the id; null when there is none.
  QWidget* Control(std::int32_t id) const;
  const TDialogUnits& Units() const { return units_; }

 private:
  QWidget* MakeControl(const TDialogControl& control);

  TDialogUnits units_;
  std::multimap<std::int32_t, QWidget*> controls_;
};

}  // namespace qm
