// The "File Conversion" dialog: which encoding a plain-text file is read in,
// or which encoding and line ends a document is saved as plain text with,
// each choice shown at once in a preview of the text.
#pragma once

#include <QListWidget>

#include "formats/text/PlainText.h"
#include "ui/dialogs/Forms.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace qm {

class TDoc;

class TTextConvForm final : public TStdDlgForm {
 public:
  explicit TTextConvForm(const TTextConvInfo& info, QWidget* parent = nullptr);

  // The record as the dialog leaves it.
  const TTextConvInfo& Info() const { return info_; }
  QListWidget& Encodings() const { return *list_; }
  QComboBox& LineEnds() const { return *lineEnds_; }
  QPlainTextEdit& Preview() const { return *preview_; }

 private:
  void ControlChange();
  void FillPreview();

  TTextConvInfo info_;
  QListWidget* list_;
  QComboBox* lineEnds_;
  QPlainTextEdit* preview_;
  bool filled_ = false;
};

// The twelve encodings in code order, and the four line ends in style order.
void FillEncodingList(QListWidget& list);
void FillLineEndBox(QComboBox& box);

// On OK the edited record is copied back and the result is true.
bool ExecTextConvDialog(TTextConvInfo& info);

// Before a document (or its selection) is saved as plain text: when the
// settings leave the encoding to each save, the dialog asks for it, starting
// from the document's and showing the text to be saved, and stores the
// choice in the document. False when cancelled.
bool ChooseTextEncoding(TDoc& document, bool selection = false);

void InstallTextConvDialog();

}  // namespace qm
