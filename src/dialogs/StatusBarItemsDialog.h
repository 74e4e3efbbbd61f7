// The Status Bar dialog: which items the status bar shows. Every change
// shows on the status bar at once; Cancel puts the items back.
#pragma once

#include <cstdint>

#include "ui/dialogs/Forms.h"

namespace qm {

class TCheckListBox;

inline constexpr int kStatusBarItemCount = 21;
// The notification indicator is always shown.
inline constexpr std::uint32_t kStatusItemNotifications = 1u << 20;

class TCustomizeStatusBarForm final : public TStdDlgForm {
 public:
  explicit TCustomizeStatusBarForm(QWidget* parent = nullptr);

  TCheckListBox& List() const { return *list_; }

 private:
  void ItemsChanged();

  TCheckListBox* list_;
};

// Runs the dialog on the live items; true on OK, else they are as before.
bool ExecStatusBarItemsDialog();

void InstallStatusBarItemsDialog();

}  // namespace qm
