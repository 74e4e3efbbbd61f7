// The Page Settings dialog: paper, orientation, margins, header and footer
// distances, odd/even and first-page headers, endnotes and line numbering
// of a page setup whose fields may be mixed, with a preview, and the scope
// that receives it. Also the page preview box the section dialogs share.
#pragma once

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

#include "dialogs/PageSettingsRecord.h"
#include "layout/CaretShapes.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace qm {

class TDoc;
class TUpDownEdit;

// A page thumbnail drawn from the preview record on the dialog's face.
class TPagePreviewBox final : public QWidget {
 public:
  explicit TPagePreviewBox(QWidget* parent);
  TPagePreview preview;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Which scopes the "Apply to" box offers.
enum class TPageScopeLimit { kAny, kThisSection, kWholeDocument };

// Fills a scope box: the one fixed item (disabled) or the choices that fit
// the document, preselecting the first of `allowed` (bit per scope).
void FillScopeBox(QComboBox& box, TDoc* document, TPageScopeLimit limit, std::uint8_t allowed);

class TPageFormatForm final : public TStdDlgForm {
 public:
  TPageFormatForm(TDoc* document, const TPageParams& page, TPageScopeLimit limit,
                  QWidget* parent = nullptr);

  const TPageParams& Page() const { return record_.page; }
  int Scope() const;
  QTabWidget& Tabs() const { return *tabs_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  using TField32 = std::int32_t TPageParams::*;
  using TField8 = std::int8_t TPageParams::*;
  void BuildMarginsPage(QWidget& page);
  void BuildFormatPage(QWidget& page);
  void BuildLayoutPage(QWidget& page);
  void Changed(QObject* cause);
  void Refresh(QObject* cause);
  void AllowGrayed();
  bool PrinterMarginsAccepted();

  TPageSettingsRecord record_;
  TDoc* document_;
  bool filling_ = false;
  QTabWidget* tabs_;
  std::vector<std::pair<TUpDownEdit*, TField32>> edits_;
  std::vector<std::pair<QCheckBox*, TField8>> checks_;
  QLabel* leftLabel_ = nullptr;
  QLabel* rightLabel_ = nullptr;
  QComboBox* sizeBx_ = nullptr;
  QRadioButton* portBtn_ = nullptr;
  QRadioButton* landBtn_ = nullptr;
  QLabel* portImg_ = nullptr;
  QLabel* landImg_ = nullptr;
  QPushButton* pasteBtn_ = nullptr;
  TPagePreviewBox* preview_;
  QComboBox* applyBx_;
};

// The dialog on a page setup: true on OK with the edited record and the
// chosen scope; Cancel touches neither.
bool ExecPageFormatDialog(TDoc* document, TPageParams& page, int& scope,
                          TPageScopeLimit limit = TPageScopeLimit::kAny);

// Page settings of the selection: the merged page setup in the dialog, the
// result applied to the chosen scope as one step.
void EditPageSettings(TDoc& document);

void InstallPageSettingsDialog();
// Page Settings, Columns, the note dialogs and the page and line numbering
// dialogs.
void InstallSectionDialogs();

}  // namespace qm
