// Insert Page Numbers (where the page-number fields go) and Page Numbering
// Format (the number kind and start of a section).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "core/UserInterface.h"
#include "document/Undo.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace qm {

class TDoc;
class TPagePreviewBox;
class TUpDownEdit;

// "1, 2, 3, 4, 5, 6, 7, ..." as the numbers are formatted: the items of the
// number format lists.
QString NumberSequenceText(const std::function<std::u16string(std::int32_t)>& format);

class TPageNumForm final : public TStdDlgForm {
 public:
  // The preview shows the page setup of the document's caret section; none
  // shows a default page.
  TPageNumForm(const TPageNumberSettings& settings, TDoc* document, QWidget* parent = nullptr);
  const TPageNumberSettings& Settings() const { return settings_; }

 private:
  void Changed();

  TPageNumberSettings settings_;
  TDoc* document_;
  QComboBox* position_;
  QComboBox* alignment_;
  QCheckBox* firstPage_;
  TPagePreviewBox* preview_;
};

class TPgnFmtForm final : public TStdDlgForm {
 public:
  explicit TPgnFmtForm(const TPageNumbering& numbering, QWidget* parent = nullptr);
  const TPageNumbering& Numbering() const { return numbering_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void Refresh();

  TPageNumbering numbering_;
  bool filling_ = false;
  QComboBox* format_;
  QRadioButton* continue_;
  QRadioButton* restart_;
  TUpDownEdit* start_;
};

// True on OK; the numbering is written back only when it changed.
bool ExecPageNumberFormatDialog(TPageNumbering& numbering);
bool ExecPageNumbersDialog(TPageNumberSettings& settings);

void InstallPageNumbersDialogs();

}  // namespace qm
