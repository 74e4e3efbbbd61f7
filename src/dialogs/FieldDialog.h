// The Field dialog: a field type from a fixed list and the switches that
// format its result, for a new field or for the fields being edited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/FieldDialogRecord.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QWidget;

namespace qm {

class TDoc;
class TField;

class TFieldForm final : public TStdDlgForm {
 public:
  // `codes`: the codes after the field name, one per field (one empty code
  // for a new field); `fieldType` 0 when none is given.
  TFieldForm(TDoc& document, std::uint8_t fieldType, const std::vector<std::u16string>& codes,
             QWidget* parent = nullptr);

  int Entry() const;
  // The codes the choices make, one per field given; a note without a
  // bookmark gets one first (its own undo step).
  std::vector<std::u16string> BuildCodes();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  struct TNoteItem {
    TField* reference;
    std::u16string bookmark;  // empty: none yet
  };

  void FillNotes();
  void ReadCodes();
  void EntryChanged();
  void FillDates();
  void UpdateOk();
  QListWidget& NoteList() const;
  std::u16string BookmarkOfSelectedNote();

  TDoc& document_;
  std::vector<std::u16string> codes_;
  std::uint8_t givenType_;
  bool numberClicked_ = false;
  std::vector<TNoteItem> notes_[2];
  std::vector<std::u16string> dateFormats_, timeFormats_;

  QListWidget* fields_;
  QLabel* description_;
  QLabel* formattingLabel_;
  QListWidget* cases_;
  QListWidget* numbers_;
  QListWidget* dates_;
  QListWidget* times_;
  QListWidget* styles_;
  QWidget* searchPanel_;
  QRadioButton* fromBottom_;
  QListWidget* bookmarks_;
  QCheckBox* hyperlink_;
  QCheckBox* relative_;
  QWidget* notePanel_;
  QComboBox* noteKind_;
  QLabel* whichNote_;
  QListWidget* footnotes_;
  QListWidget* endnotes_;
  QCheckBox* formatted_;
};

// True on OK: the type becomes the chosen entry's and every code the one
// built for it.
bool ExecFieldDialog(TDoc& document, std::uint8_t& fieldType, std::vector<std::u16string>& codes);

void InstallFieldDialog();

}  // namespace qm
