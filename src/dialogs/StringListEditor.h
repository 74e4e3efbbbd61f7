// The string-list editor: a sorted list of words or phrases with add,
// delete, delete-all and load/save of plain text files (user dictionaries,
// overused words, exception lists, favourite fonts). It works on a copy; the
// caller's list changes only on OK.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/StringListFile.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qm {

// Places a control of a fixed-layout editor: the design's pixels scaled by
// the interface font.
void PlaceScaled(QWidget& control, int x, int y, int width, int height);

// The working list and the rules of its buttons, without widgets.
class TStringListEditRecord {
 public:
  explicit TStringListEditRecord(std::vector<std::u16string> items, TStringListCheck accept = {});

  const std::vector<std::u16string>& Items() const { return items_; }
  // The index of exactly this item; -1 when it is not in the list.
  int IndexOf(const std::u16string& entry) const;
  // The first item that begins with the text, ignoring case; -1 for none.
  int FirstStartingWith(const std::u16string& prefix) const;
  // A non-empty entry that is not in the list yet and passes the check.
  bool CanAdd(const std::u16string& entry) const;
  // Puts the item at its sorted place and returns that index.
  int Add(const std::u16string& entry);
  // Deletes the item; returns the row to select afterwards (-1: none left).
  int Delete(int index);
  void Clear() { items_.clear(); }
  // Replaces the list by a file's lines: sorted, without empty, rejected or
  // repeated lines.
  void Replace(std::vector<std::u16string> lines);

 private:
  std::vector<std::u16string> items_;
  TStringListCheck accept_;
};

class TStrLstEditForm;

struct TStringListEditorOptions {
  // Items offered in a drop-down instead of free text (not owned); null: free text.
  const std::vector<std::u16string>* predefined = nullptr;
  std::string caption;
  std::string label;
  // Explains the entries below the list; empty: nothing.
  std::string note;
  std::uint32_t helpTopic = 0;
  bool loadAndSave = false;
  // Accepts one item; empty: every item.
  TStringListCheck accept;
  // Whether OK may close; empty: always.
  std::function<bool()> okCheck;
  // Runs once the form is filled, before it shows.
  std::function<void(TStrLstEditForm&)> setUp;
};

class TStrLstEditForm final : public TStdDlgForm {
 public:
  TStrLstEditForm(const std::vector<std::u16string>& items, TStringListEditorOptions options,
                  QWidget* parent = nullptr);

  const TStringListEditRecord& Record() const { return record_; }
  // What the entry holds: the drop-down's item or the typed text.
  std::u16string Entry() const;
  // The load and save steps once a file is chosen; a file error is shown
  // and leaves the list as it was.
  void LoadFile(const std::u16string& path);
  void SaveFile(const std::u16string& path);
  // The name the save dialog proposes.
  std::u16string ProposedFileName() const;

 protected:
  void CheckInput(QObject* sender) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FreeText() const { return options_.predefined == nullptr; }
  void Refill();
  void UpdateButtons();
  void ListClicked();
  void EntryChanged();
  void AddClicked();
  void DeleteClicked();
  void DeleteAllClicked();
  void SelectRow(int row, int topRow);

  TStringListEditorOptions options_;
  TStringListEditRecord record_;
  QLabel* label_;
  QLineEdit* edit_;
  QComboBox* predefined_;
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* deleteAll_;
  QPushButton* load_;
  QPushButton* save_;
  bool liveChanges_ = false;
  bool listClick_ = false;
};

// The entry the next editor starts with; taken (and emptied) by the next call.
std::u16string& NextStringListEntry();

// Edits the list; true on OK with the list replaced by the edited items in
// sorted order, false on Cancel with the list untouched.
bool ExecStringListEditor(std::vector<std::u16string>& list, TStringListEditorOptions options);

void InstallStringListEditor();

}  // namespace qm
