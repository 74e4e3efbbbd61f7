// "Hot Key": one key for one target (a symbol, a Format Palette entry),
// refusing the reserved keys and asking before it takes a key from whatever
// holds it; and "Choose Hot Key", the list of keys nothing holds yet.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "resources/HotKeyTable.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class THotKeyBox;

class TChooseHotKeyForm final : public TStdDlgForm {
 public:
  explicit TChooseHotKeyForm(bool withTwoStroke, QWidget* parent = nullptr);

  QListWidget& List() { return *list_; }
  const std::vector<THotKey>& Keys() const { return keys_; }
  // The selected key; 0 when none is.
  THotKey ChosenKey() const;

 private:
  std::vector<THotKey> keys_;
  QListWidget* list_;
};

// True with the chosen key on OK.
bool ExecChooseHotKeyDialog(THotKey& key, bool withTwoStroke);

class THotKeyForm final : public TStdDlgForm {
 public:
  // `target` names what gets the key in the question about a key in use.
  THotKeyForm(THotKey key, std::string target, bool withTwoStroke, QWidget* parent = nullptr);

  THotKeyBox& HotKeyBox() { return *hotKey_; }
  QPushButton& ChooseButton() { return *choose_; }
  QPushButton& ClearButton() { return *clear_; }
  THotKey Key() const;

  // What "..." runs; the Choose Hot Key dialog unless a test replaces it.
  std::function<bool(THotKey& key, bool withTwoStroke)> chooseKey = ExecChooseHotKeyDialog;

 protected:
  // A reserved key, or a key in use that the user does not take away from
  // its owner, keeps the dialog open.
  void CheckInput(QObject* sender) override;

 private:
  bool KeyMayBeGiven(THotKey key);

  THotKey openingKey_;
  std::string target_;
  THotKeyBox* hotKey_;
  QPushButton* choose_;
  QPushButton* clear_;
};

// True with the new key (0: cleared) on OK.
bool ExecHotKeyDialog(THotKey& key, const std::string& target, bool withTwoStroke);

// The Symbols window's "Cha&nge...", the Format Palette's hot key and the
// Hot Keys dialog's "..." open these dialogs.
void InstallHotKeyDialogs();

}  // namespace qm
