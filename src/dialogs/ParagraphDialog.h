// The "Paragraph Format" dialog: edits one paragraph format in place (mixed
// attributes stay undefined unless touched), and the visit of the
// "Paragraph format" command that applies what changed as one step.
#pragma once

#include <cstdint>
#include <functional>

#include "core/FormatTypes.h"
#include "dialogs/ParagraphRecord.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QTabWidget;
class QPushButton;
class QMenu;

namespace qm {

class TDoc;
class TValEdit;
class TUpDownEdit;

// Mode flags: undefined values allowed (styles, the brush, find formats:
// every value control gets "&Clear" and check boxes take the grayed
// state); the outline level is ruled by a heading style.
inline constexpr std::uint8_t kParDialogUndefinedAllowed = 1;
inline constexpr std::uint8_t kParDialogFixedOutline = 2;

// The Borders & Shading dialog on a paragraph record (its borders and
// shading), for the dialog's "More" menu; empty: the item is disabled.
void SetParagraphBordersEditor(
    std::function<bool(TParFormat& format, bool undefinedAllowed)> editor);

class TParFormatForm final : public TStdDlgForm {
 public:
  TParFormatForm(const TParFormat& format, std::uint8_t flags, QWidget* parent = nullptr);

  const TParFormat& Format() const { return record_.Format(); }
  // The page shown; OK remembers it for the next opening.
  QTabWidget& Pages() const { return *pages_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void BuildIndentsPage(QWidget& page);
  void BuildBreaksPage(QWidget& page);
  void BuildButtons();
  void AttachClear(QWidget& control, int attribute);
  void Fill();
  // The one change handler: reads the fired control into the record and
  // fills the controls again.
  void Changed(QObject* sender);
  void MakeDefault();
  void EditTabs();
  void EditBorders();

  TParagraphRecord record_;
  std::uint8_t flags_;
  bool filling_ = false;
  QObject* editing_ = nullptr;

  QTabWidget* pages_;
  QComboBox* alignBx_ = nullptr;
  QComboBox* outlineBx_ = nullptr;
  TValEdit* liEdt_ = nullptr;
  TValEdit* riEdt_ = nullptr;
  QComboBox* fiBx_ = nullptr;
  TValEdit* fiEdt_ = nullptr;
  TUpDownEdit* sbEdt_ = nullptr;
  TUpDownEdit* saEdt_ = nullptr;
  QComboBox* lspBx_ = nullptr;
  TValEdit* lspEdt_ = nullptr;
  QCheckBox* contextBx_ = nullptr;
  std::vector<QCheckBox*> checks_;
  QPushButton* pasteBtn_ = nullptr;
  QMenu* moreMenu_ = nullptr;
};

// Runs the dialog on the format: true on OK with the format changed and the
// page remembered; Cancel leaves it untouched.
bool ExecParFormatDialog(TParFormat& format, std::uint8_t flags, std::uint32_t helpTopic);

// The visit of the "Paragraph format" command: the selection's paragraphs
// (or the Format Brush's format while the brush is on).
void ParagraphFormatVisit(TDoc& document, std::int32_t command);

void InstallParagraphDialogs();

}  // namespace qm
