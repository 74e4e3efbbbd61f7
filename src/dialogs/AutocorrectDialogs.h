// The AutoCorrect option dialogs: the options of one language (switches,
// quotes, the replace list editor and the buttons to the other lists), the
// smart spacing sets, and the language's own rules.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/AutocorrectRecord.h"
#include "dialogs/StringListEditor.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace qm {

class TAutocorrectOptionsForm final : public TStdDlgForm {
 public:
  // Edits the live options of the language; Cancel puts all back.
  TAutocorrectOptionsForm(std::int32_t language, const std::u16string& textToReplace,
                          QWidget* parent = nullptr);
  ~TAutocorrectOptionsForm() override;

  const TAutocorrectListRecord& Record() const { return *record_; }
  QCheckBox& SwitchBox(std::size_t index) { return *switchBoxes_.at(index); }
  QLineEdit& ReplaceEdit() { return *replaceEdit_; }
  QLineEdit& WithEdit() { return *withEdit_; }
  QTreeWidget& List() { return *list_; }
  QPushButton& AddButton() { return *add_; }
  QPushButton& ReplaceButton() { return *replace_; }
  QPushButton& DeleteButton() { return *delete_; }
  QPushButton& RestoreButton() { return *restore_; }
  // The two option menus' toggles as the menus carry them out.
  void ToggleDisplayBit(std::int32_t bit);
  void ToggleAutoBullet(int bit);
  // The file steps once a name is chosen; errors are shown.
  void LoadFile(const std::u16string& path);
  void SaveFile(const std::u16string& path);
  std::u16string ProposedFileName() const;

 protected:
  void CheckInput(QObject* sender) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WriteBack();
  void Refresh();
  void Changed();
  void FillList(int selectRow);
  void SelectRow(int row);
  int SelectedRow() const;
  void RowClicked();
  void ReplaceTyped();
  void WithTyped();
  void PickInto(QLineEdit& edit);
  void ShowOptionMenu(QToolButton& button, bool bullets);
  // Edits a copy of a list in the list editor; OK hands it to `keep`.
  void EditList(TStringListEditorOptions editor, std::vector<std::u16string> items,
                const std::function<void(std::vector<std::u16string>)>& keep);
  void EditExceptions(bool capitalisation);
  void EditOrdinals();
  void EditExtensions();

  TAutocorrectLangOptions& options_;
  TAutocorrectSwitches& switches_;
  std::int32_t& displayFlags_;
  TAutocorrectSnapshot snapshot_;
  std::unique_ptr<TAutocorrectListRecord> record_;
  std::array<QCheckBox*, 11> switchBoxes_{};
  QCheckBox* quotes_;
  std::array<QRadioButton*, 4> quoteStyles_{};
  QPushButton* exceptions_;
  QPushButton* rules_;
  QPushButton* ordinals_;
  QPushButton* moreOptions_;
  QLineEdit* replaceEdit_;
  QLineEdit* withEdit_;
  QTreeWidget* list_;
  QPushButton* add_;
  QPushButton* replace_;
  QPushButton* delete_;
  QPushButton* restore_;
  bool updating_ = false;
};

class TAutocorrectRulesForm final : public TStdDlgForm {
 public:
  explicit TAutocorrectRulesForm(TAutocorrectLangOptions& options, QWidget* parent = nullptr);
  QLineEdit& Before() { return *before_; }
  QLineEdit& After() { return *after_; }
  QCheckBox& Box(int bit);

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void UpdateThinBoxes();
  void Pick(QLineEdit& edit);

  TAutocorrectLangOptions& options_;
  QLineEdit* before_;
  QLineEdit* after_;
  std::vector<std::pair<int, QCheckBox*>> boxes_;
  QLabel* thinLabel_;
};

class TLangSpecificFlagsForm final : public TStdDlgForm {
 public:
  TLangSpecificFlagsForm(const std::string& caption, const std::vector<std::string>& rules,
                         std::uint32_t flags, QWidget* parent = nullptr);
  QListWidget& Rules() { return *rules_; }
  std::vector<bool> Ticks() const;

 private:
  QListWidget* rules_;
};

void ShowAutocorrectOptions(std::int32_t language, const std::u16string& textToReplace);
bool ExecSmartSpaceDialog(TAutocorrectLangOptions& options);
// The rules of the language's row; true on OK with their bits set.
bool ExecLangSpecificFlagsDialog(const std::string& caption, std::int32_t language,
                                 std::uint32_t& flags);

// Installs the options dialog and the pop-up.
void InstallAutocorrectDialogs();

}  // namespace qm
