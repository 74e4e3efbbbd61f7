// The "Spellcheckers & Dictionaries" dialog: the installed spellcheckers
// with Uninstall, the selected one's main dictionaries, and its user
// dictionaries with Add, New, Remove and Edit. Its buttons change files at
// once, so the files are backed up first and Cancel puts them back.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>

#include "ui/dialogs/Forms.h"

namespace qm {

class TOpenDialog;
class TSpellchecker;

class TSpellcheckEditForm final : public TStdDlgForm {
 public:
  explicit TSpellcheckEditForm(QWidget* parent = nullptr);

  QListWidget& SpellcheckerList() { return *spellcheckers_; }
  QListWidget& MainDictionaryList() { return *mainDictionaries_; }
  QListWidget& UserDictionaryList() { return *userDictionaries_; }
  QPushButton& UninstallButton() { return *uninstall_; }
  QPushButton& AddButton() { return *add_; }
  QPushButton& NewButton() { return *new_; }
  QPushButton& RemoveButton() { return *remove_; }
  QPushButton& EditButton() { return *edit_; }

  int SelectedSpellchecker() const { return selectedSpellchecker_; }
  int SelectedUserDictionary() const { return selectedUserDictionary_; }

  // Runs the open and save dialogs of Add and New (tests answer them);
  // empty: the dialogs themselves.
  std::function<bool(TOpenDialog& dialog)> runFileDialog;

  // Refills every list from the manager (a list only when its names changed).
  void FillLists();

 private:
  TSpellchecker* Selected() const;
  void SpellcheckerClicked();
  void UserDictionaryClicked();
  void Uninstall();
  // Add (an existing file) or New (a new one): asks until the file lies in
  // the spellcheck folder or the dialog is cancelled.
  void AddUserDictionary(bool create);
  void RemoveUserDictionary();
  void EditUserDictionary();

  QListWidget* spellcheckers_;
  QListWidget* mainDictionaries_;
  QListWidget* userDictionaries_;
  QPushButton* uninstall_;
  QPushButton* add_;
  QPushButton* new_;
  QPushButton* remove_;
  QPushButton* edit_;
  int selectedSpellchecker_ = 0;
  int selectedUserDictionary_ = -1;
  bool updating_ = false;
};

// Backs the spellchecker files up (an earlier backup, the options dialog's,
// is set aside meanwhile), runs the dialog and on Cancel restores them. The
// options' backup is current again afterwards. `run` shows the form and
// returns its modal result (tests drive it); empty: exec.
int ExecSpellcheckersDialog(QWidget* parent = nullptr,
                            const std::function<int(TSpellcheckEditForm&)>& run = {});

}  // namespace qm
