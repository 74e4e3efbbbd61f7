// A line edit that only shows a value: read-only, on the dialog's face
// colour, so that it does not look like a place to type.
#pragma once

#include <QLineEdit>
#include <QPalette>

namespace qm {

inline void MakeReadOnlyField(QLineEdit& edit) {
  edit.setReadOnly(true);
  QPalette face = edit.palette();
  face.setColor(QPalette::Base, face.color(QPalette::Window));
  edit.setPalette(face);
}

}  // namespace qm
