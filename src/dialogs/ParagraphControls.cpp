// Control placing for the paragraph and tab dialogs.
#include "dialogs/ParagraphControls.h"

#include <QGroupBox>

namespace qm {

std::int32_t UserUnitsOf(std::int32_t twips) {
  // The conversion the boxes use, which the options install.
  TValEdit scratch;
  // The scratch box serves only as a converter, so its own limits must not interfere with the
  // measure.
  scratch.rangeChecking = false;
  scratch.SetMeasure(twips);
  return scratch.Value();
}

std::string MeasureText(std::int32_t twips) {
  TValEdit scratch;
  // The unit has to be switched on before the format is read, or the text would lack it.
  scratch.ShowMeasureUnit();
  TValueFormat format = scratch.Format();
  return FormatValueText(UserUnitsOf(twips), format);
}

QLabel* TDialogPlacer::Label(const char* caption, int x, int y, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(caption), &page_);
  label->move(ScaleByUIFont(x), ScaleByUIFont(y));
  label->adjustSize();
  // The buddy lets the caption's & shortcut move the focus to the control.
  if (buddy) label->setBuddy(buddy);
  return label;
}

QComboBox* TDialogPlacer::Combo(const char* name, const char* caption, int x, int y, int controlX,
                                int width) {
  auto* box = new QComboBox(&page_);
  box->setObjectName(QString::fromUtf8(name));
  // The box starts 3 units above the label's y so that the two texts line up.
  box->setGeometry(ScaleByUIFont(controlX), ScaleByUIFont(y - 3), ScaleByUIFont(width),
                   ScaleByUIFont(22));
  Label(caption, x, y, box);
  return box;
}

void TDialogPlacer::Group(const char* caption, int x, int y, int width, int height) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), &page_);
  group->setGeometry(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(width),
                     ScaleByUIFont(height));
  // The controls are siblings of the frame, not its children, so it goes to the back to avoid
  // covering them.
  group->lower();
}

QCheckBox* TDialogPlacer::Check(const char* name, const char* caption, int x, int y,
                                int attribute) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), &page_);
  box->setObjectName(QString::fromUtf8(name));
  box->move(ScaleByUIFont(x), ScaleByUIFont(y));
  box->adjustSize();
  // The paragraph form reads this property back to learn which attribute a box edits.
  box->setProperty("attribute", attribute);
  return box;
}

}  // namespace qm
