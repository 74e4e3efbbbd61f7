// The Mark Index Entry dialog over the instruction of an index entry: the
// entry with its subentries, the identifier, what the entry refers to (its
// page, a cross-reference or the page range of a bookmark) and the look of
// its page number. It marks one entry or every occurrence of the text, and
// edits an existing entry in its Modify form.
#pragma once

#include <QPushButton>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/TocIndexRecords.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qm {

class TDoc;

// Modal results besides Cancel: one entry marked (or OK), every occurrence.
inline constexpr int kXEResultMark = 1;
inline constexpr int kXEResultMarkAll = 8;

enum class TXEDialogMode { kNew = 0, kModify = 1 };

class TXEForm final : public TFormEx {
 public:
  TXEForm(TDoc& document, const std::u16string& instruction, TXEDialogMode mode,
          QWidget* parent = nullptr);

  // The record the controls show.
  TXERecord Record() const;
  // Runs the checks of the pressed button and closes the dialog when they pass.
  void Press(int result);

  QLineEdit& EntryEdit() { return *entry_; }
  QComboBox& IdentifierBox() { return *identifier_; }
  QRadioButton& ReferenceButton(TXEReference kind) { return *references_[static_cast<int>(kind)]; }
  QLineEdit& CrossReferenceEdit() { return *crossReference_; }
  QComboBox& BookmarkBox() { return *bookmark_; }
  QCheckBox& BoldBox() { return *bold_; }
  QCheckBox& ItalicBox() { return *italic_; }
  QPushButton& MarkButton() { return *mark_; }
  QPushButton& MarkAllButton() { return *markAll_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDoc& document_;
  QLineEdit* entry_;
  QComboBox* identifier_;
  QRadioButton* references_[3];
  QLineEdit* crossReference_;
  QComboBox* bookmark_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QPushButton* mark_;
  QPushButton* markAll_;
  QPushButton* cancel_;
};

// The distinct non-empty identifiers of the document's index entries.
std::vector<std::u16string> IndexEntryIdentifiers(TDoc& document);
// The document's bookmark names in the order of the sort option.
std::vector<std::u16string> DocumentBookmarkNames(TDoc& document);

// The dialog's modal result: kXEResultMark, kXEResultMarkAll or
// kModalCancel; unless cancelled the instruction is the one built.
int ExecMarkIndexEntryDialog(TDoc& document, std::u16string& instruction, TXEDialogMode mode);

// "New index entry": the selected text (in one paragraph) or the word at
// the caret proposed, then one entry marked, or every occurrence with the
// count told.
void NewIndexEntry(TDoc& document);

}  // namespace qm
