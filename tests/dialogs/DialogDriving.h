// Drives the dialogs' controls by their object names, as a user would:
// typing into a box, choosing a list entry, pressing a dialog button.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <stdexcept>
#include <string>

#include "ui/dialogs/Forms.h"

namespace qm::dialogtest {

template <class T>
T& Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(QString::fromUtf8(name));
  if (!child) throw std::runtime_error(std::string("no control ") + name);
  return *child;
}

inline void Type(QWidget& form, const char* name, const char* text) {
  Child<QLineEdit>(form, name).setText(QString::fromUtf8(text));
}

// Selects the entry as a click in the list does, firing `activated`.
inline void Choose(QComboBox& box, int index) {
  box.setCurrentIndex(index);
  Q_EMIT box.activated(index);
}
inline void Choose(QWidget& form, const char* name, int index) {
  Choose(Child<QComboBox>(form, name), index);
}

inline void Press(QWidget& form, TDlgButtonKind kind) {
  TDlgButtons& buttons = static_cast<TStdDlgForm&>(form).Buttons();
  buttons.Press(*buttons.Button(kind));
}

// What a list or a box shows.
inline std::string Shows(QWidget& form, const char* name) {
  if (auto* box = form.findChild<QComboBox*>(QString::fromUtf8(name))) {
    return box->currentText().toStdString();
  }
  return Child<QLineEdit>(form, name).text().toStdString();
}

}  // namespace qm::dialogtest
