// Placing a form's controls by hand: rectangles designed for a 13-pixel
// interface font, scaled to the one in use, and controls named for the
// tests that find them.
#pragma once

#include <QRect>
#include <QString>

#include "ui/windows/ScreenUnits.h"

namespace qm {

inline QRect Scaled(int x, int y, int w, int h) {
  return {ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h)};
}

template <class T>
T* Placed(T* control, const char* name, QRect where) {
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(where);
  return control;
}

}  // namespace qm
