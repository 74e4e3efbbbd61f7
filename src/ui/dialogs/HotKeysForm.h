// The Hot Keys dialog: gives keys to commands and to font names, sizes,
// font colours and highlight colours, takes keys away and restores the
// built-in ones, working directly on the hot-key manager's data; and the
// Assigned Hot Keys window, which lists every key in use.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resources/HotKeyTable.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class THotKeyBox;

// Tags of the category list: the toolbar numbers 0 to 30 but the custom
// toolbars 7 to 9, All Commands, then the value kinds as -1 - kind.
inline constexpr int kHotKeyCategoryAllCommands = 32;
inline constexpr int kHotKeyCategoryFonts = -1;
inline constexpr int kHotKeyCategoryFontSizes = -2;
inline constexpr int kHotKeyCategoryFontColors = -3;
inline constexpr int kHotKeyCategoryHighlightColors = -4;

// The item data role that holds a list item's tag (a category, a command
// number, a size in half-points, a colour or a key).
inline constexpr int kHotKeyTagRole = Qt::UserRole;

class THotKeysForm final : public TStdDlgForm {
 public:
  explicit THotKeysForm(QWidget* parent = nullptr);

  QListWidget& CategoryList() { return *categories_; }
  QListWidget& CommandList() { return *commands_; }
  QListWidget& AssignedList() { return *assigned_; }
  QListWidget& OriginalList() { return *original_; }
  THotKeyBox& HotKeyBox() { return *hotKey_; }
  QPushButton& RemoveButton() { return *remove_; }
  QPushButton& ChooseButton() { return *choose_; }
  QPushButton& AssignButton() { return *assign_; }
  QPushButton& RestoreButton() { return *restore_; }
  QPushButton& RestoreAllButton() { return *restoreAll_; }
  QPushButton& ShowAllButton() { return *showAll_; }

  // Selects the category with the tag, then the item with the tag (a
  // command number, a size or colour; for fonts, the name). False when
  // either is not listed.
  bool Select(int category, std::int64_t item, const QString& font = QString());

 protected:
  // OK with a key typed but not assigned asks before the dialog closes.
  void CheckInput(QObject* sender) override;

 private:
  // The value kind of the selected category; -1 for commands.
  int ValueKind() const;
  // The selected item's value in the form the value lists keep it.
  std::string SelectedValue() const;
  std::int32_t SelectedCommand() const;
  std::string TargetName() const;
  void FillCategories();
  void CategoryClicked();
  void CommandClicked();
  void UpdateAssignButton();
  void Choose();
  void Assign();
  void Remove();
  void Restore();
  void RestoreAll();

  QListWidget* categories_;
  QListWidget* commands_;
  QListWidget* assigned_;
  QListWidget* original_;
  THotKeyBox* hotKey_;
  QPushButton* remove_;
  QPushButton* choose_;
  QPushButton* assign_;
  QPushButton* restore_;
  QPushButton* restoreAll_;
  QPushButton* showAll_;
  // The selected item's current keys, for the Assign button.
  std::vector<THotKey> currentKeys_;
  int allCommandsIndex_ = -1;
};

// A row of the Assigned Hot Keys list: the key's text, a tab and the name
// of what it runs; the user's keys (not from the built-in table) are bold.
struct TAssignedHotKeyRow {
  std::string text;
  bool users = false;
};
// Every key of the catalogue's commands, values, symbols and palette
// entries, each row once, sorted by text.
std::vector<TAssignedHotKeyRow> AssignedHotKeyRows();

class TAssignedHotKeysForm final : public TFormEx {
 public:
  explicit TAssignedHotKeysForm(QWidget* parent = nullptr);

  QListWidget& List() { return *list_; }
  QPushButton& CopyButton() { return *copy_; }
  QPushButton& CloseButton() { return *close_; }

 private:
  // Puts every row on the clipboard as lines of text.
  void CopyRows();

  QListWidget* list_;
  QPushButton* copy_;
  QPushButton* close_;
};

// Runs the dialog: the system-wide keys are let go meanwhile and registered
// again afterwards; OK refreshes menus and bars, Cancel puts every key back
// as it was. `run` shows the form and returns its modal result (tests
// drive it); empty: exec. True on OK.
bool ShowHotKeysDialog(QWidget* parent = nullptr,
                       const std::function<int(THotKeysForm&)>& run = {});
void ShowAssignedHotKeys(QWidget* parent = nullptr);

// The dialog of free keys that "..." opens: true with the chosen key on OK.
// Until one is installed, "..." offers them in the plain list choice.
void SetChooseHotKeyDialog(std::function<bool(THotKey& key, bool withTwoStroke)> dialog);

}  // namespace qm
