// The Footnote & Endnote dialog: inserting a note with an automatic number
// or a custom mark, and the note options (location, number format, start,
// restart) of a scope; and the Convert Notes dialog.
#pragma once

#include <cstdint>
#include <string>

#include "editing/SectionWorkers.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qm {

class TDoc;
class TUpDownEdit;

enum TNoteDialogKind : std::uint8_t { kNoteDialogFootnote = 1, kNoteDialogEndnote = 2 };
// Full: insert a note or apply options; options only; one section's
// options (no scope, no mark, "OK" applies).
enum class TNoteDialogMode { kFull, kOptionsOnly, kSection };
enum TNoteDialogResult : int { kNoteInsert = 0, kNoteCancelled = 1, kNoteApply = 2 };

// What the dialog edits, without its widgets.
struct TNotesRecord {
  TNotesRequest options;
  std::uint8_t kind = kNoteDialogFootnote;
  std::u16string customMark;
  std::u16string customMarkFont;  // a mark from the symbol dialog; empty when typed

  TNoteOptions& Chosen() { return kind == kNoteDialogEndnote ? options.endnotes : options.footnotes; }
  const TNoteOptions& Chosen() const {
    return kind == kNoteDialogEndnote ? options.endnotes : options.footnotes;
  }
  // The restart modes the kind offers: footnotes also restart each page.
  int RestartModes() const { return kind == kNoteDialogEndnote ? 2 : 3; }
};

// The number styles of the format list, in order.
inline constexpr std::int32_t kNoteNumberStyles[] = {0, 1, 2, 3, 4, 9};

class TFootnoteForm final : public TStdDlgForm {
 public:
  TFootnoteForm(TDoc& document, const TNotesRecord& record, TNoteDialogMode mode,
                QWidget* parent = nullptr);
  const TNotesRecord& Record() const { return record_; }
  int Scope() const;
  // kNoteInsert, kNoteApply or kNoteCancelled.
  int Result() const { return result_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Changed(QObject* cause);
  void Refresh(QObject* cause);
  void ChooseSymbol();

  TDoc& document_;
  TNotesRecord record_;
  int result_ = kNoteCancelled;
  bool filling_ = false;
  std::uint8_t shownStyle_ = 255;
  QRadioButton* footBtn_;
  QRadioButton* endBtn_;
  QComboBox* footLocation_;
  QComboBox* endLocation_;
  QComboBox* numberFormat_;
  QLineEdit* customMark_;
  QPushButton* symbolBtn_;
  TUpDownEdit* startAt_;
  QComboBox* numbering_;
  QComboBox* applyBx_;
  QPushButton* insertBtn_;
  QPushButton* applyBtn_;
  QPushButton* convertBtn_;
  QPushButton* cancelBtn_;
};

class TConvertNotesForm final : public TStdDlgForm {
 public:
  explicit TConvertNotesForm(TDoc& document, QWidget* parent = nullptr);
  // 0 footnotes to endnotes, 1 endnotes to footnotes, 2 swap; -1 none.
  int Choice() const;

 private:
  QRadioButton* choices_[3];
};

// The notes the choice converts, in document order.
std::vector<TField*> NotesToConvert(TDoc& document, int choice);
// The Convert Notes dialog: true when notes were converted.
bool ExecConvertNotesDialog(TDoc& document);

// Commands "Footnote & endnote" and "Note options": the dialog on the
// caret section's options; apply and insert as one undo step.
void RunNotesDialog(TDoc& document, bool optionsOnly);

void InstallNotesDialog();

}  // namespace qm
